// The unit screen's curves: each kind's full curve per repaint (121 level points, or the
// 241 response points with the engine mirror designed), the process-wide OX-15 and DL-88
// table builds, and one SK-1 level entry measured from its engine (what the table test and
// its generator run per entry).

#include "dsp/rack/Sk1LevelTable.h"
#include "editor/units/RackResponses.h"
#include "editor/units/UnitResponses.h"
#include "tests/editor/units/UnitCurveSupport.h"

#include <benchmark/benchmark.h>

namespace
{
    // Times taking the bay's snapshot as well as the curve. The points run from -60 dB to 0 dB in
    // steps of 0.5, both ends included, and the sum keeps the compiler from dropping the
    // evaluations.
    void levelCurve (benchmark::State& state)
    {
        const unitcurvetest::FakeBay bay ((int) state.range (0));
        for (auto _ : state)
        {
            const auto s = bay.snapshot();
            double sum = 0.0;
            for (int i = 0; i <= 120; ++i)
                sum += unitcurves::levelCurveAt (s, -60.0 + 0.5 * i);
            benchmark::DoNotOptimize (sum);
        }
        state.SetLabel (moduleKindChoiceText ((int) state.range (0)));
    }

    // The mirror must be updated from a snapshot before the curve is asked for. One untimed round
    // gets the single-time work out of the way; each timed pass then takes a snapshot, updates the
    // mirror and computes the curve.
    void responseCurve (benchmark::State& state)
    {
        const unitcurvetest::FakeBay bay ((int) state.range (0));
        unitcurves::EngineMirror mirror;
        {
            const auto warm = bay.snapshot();
            mirror.update (warm);                       // the prepare at the bay's rate happens once
            benchmark::DoNotOptimize (unitcurves::responseCurve (warm, mirror));   // and the tables' first build
        }
        for (auto _ : state)
        {
            const auto s = bay.snapshot();
            mirror.update (s);
            benchmark::DoNotOptimize (unitcurves::responseCurve (s, mirror));
        }
        state.SetLabel (moduleKindChoiceText ((int) state.range (0)));
    }

    /** The curve alone, the mirror designed once: what the evaluators cost. */
    void responseEvaluation (benchmark::State& state)
    {
        const unitcurvetest::FakeBay bay ((int) state.range (0));
        // Snapshot and mirror are made before the loop, so the difference from responseCurve for
        // the same kind is the cost of those two.
        const auto s = bay.snapshot();
        unitcurves::EngineMirror mirror;
        mirror.update (s);
        for (auto _ : state)
            benchmark::DoNotOptimize (unitcurves::responseCurve (s, mirror));
        state.SetLabel (moduleKindChoiceText ((int) state.range (0)));
    }

    // Four bands at 201 frequencies each, 804 evaluations a pass. The frequencies are evenly
    // spaced in ratio: j = 0 gives 20 Hz, j = 100 about 632 Hz and j = 200 gives 20 kHz.
    void multibandCurves (benchmark::State& state)
    {
        const unitcurvetest::FakeBay bay (ModuleKind::multiband);
        for (auto _ : state)
        {
            const auto s = bay.snapshot();
            double sum = 0.0;
            for (int band = 0; band < 4; ++band)
                for (int j = 0; j <= 200; ++j)
                    sum += unitcurves::multibandBandLevelDb (s, band, 20.0 * std::pow (1000.0, j / 200.0), 0.0);
            benchmark::DoNotOptimize (sum);
        }
    }

    // Both results come from one snapshot, so the time covers the curve and the test tone's
    // analysis together.
    void saturationCurves (benchmark::State& state)
    {
        const unitcurvetest::FakeBay bay (ModuleKind::saturation);
        for (auto _ : state)
        {
            const auto s = bay.snapshot();
            benchmark::DoNotOptimize (unitcurves::saturationCurve (s));
            benchmark::DoNotOptimize (unitcurves::analyseTestTone (s));
        }
    }

    // Calls the table builder directly, so every pass pays for a full build and not for a lookup
    // in a table kept from before.
    void ox15Rebuild (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (rackresponse::ox15BuildResponseTable ((int) state.range (0), unitcurves::gridFrequencies()));
    }

    // The first value is held at 45, so the two runs differ only in the argument, 48000 or 96000.
    void dl88Rebuild (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (rackresponse::dl88BuildResponseTable (45, (double) state.range (0), unitcurves::gridFrequencies()));
    }

    // Measures a single point. If the entries cost about the same, 2 ms here would mean about 1.05
    // s for all 525.
    void sk1TableEntry (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (sk1MeasuredLevelDb (0.5, -12.0));
        state.SetLabel ("one of 525 entries");
    }
}

// The arguments are module kinds, listed by hand, so a new kind with a level curve is timed only
// once it is added here.
BENCHMARK (levelCurve)->Unit (benchmark::kMicrosecond)
    ->Arg (1)->Arg (7)->Arg (8)->Arg (9)->Arg (10)->Arg (11)->Arg (12)->Arg (13)->Arg (14)->Arg (15)->Arg (16)
    ->Arg (22)->Arg (23)->Arg (31)->Arg (43)->Arg (17)->Arg (4)->Arg (5)->Arg (6)->Arg (38)->Arg (39);
BENCHMARK (responseCurve)->Unit (benchmark::kMicrosecond)
    ->Arg (18)->Arg (19)->Arg (21)->Arg (24)->Arg (25)->Arg (27)->Arg (30)->Arg (32)->Arg (33)->Arg (34)->Arg (36)->Arg (37)->Arg (40)->Arg (41)
    ->Arg (20)->Arg (28)->Arg (29)->Arg (42);
// These kinds are all in the responseCurve list as well, so each time here has a full one to be
// compared with.
BENCHMARK (responseEvaluation)->Unit (benchmark::kMicrosecond)->Arg (21)->Arg (24)->Arg (32)->Arg (18)
    ->Arg (20)->Arg (28)->Arg (29)->Arg (42);
BENCHMARK (multibandCurves)->Unit (benchmark::kMicrosecond);
BENCHMARK (saturationCurves)->Unit (benchmark::kMicrosecond);
// DenseRange includes both ends, which makes five runs, 0 to 4.
BENCHMARK (ox15Rebuild)->Unit (benchmark::kMillisecond)->DenseRange (0, 4);
BENCHMARK (dl88Rebuild)->Unit (benchmark::kMillisecond)->Arg (48000)->Arg (96000);
BENCHMARK (sk1TableEntry)->Unit (benchmark::kMillisecond);
