/*
 * Plays mono noise, sines and non-finite samples through the engine and compares the result with a
 * reference: a chain run by hand, a second engine, a level in dB or the stored tables. A run keeps
 * its engine between calls, so filter memories and weights carry over, and several tests rely on
 * that by changing the knobs between two blocks. The coefficient tests prepare an engine for a
 * rate and read its sections directly. Where both sides should compute the same numbers the
 * comparison is exact; tolerances are kept for measured levels and frequency responses.
 */
#include "dsp/rack_tone/Mq4Engine.h"
#include "dsp/rack_tone/Mq4Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using toneTest::rms;
    using toneTest::sine;

    // Indexed by the engine's fittedRate, which is also the first index of the section tables, so
    // the order here must match theirs.
    constexpr double fitted[4] { 44100.0, 48000.0, 88200.0, 96000.0 };

    // The neutral setting the tests start from: 0.5 lands on step 10, where the band weights are
    // exactly 0, q_airf 0 turns the air weight to 0, and trim 1.0 is the 0 dB end of its range.
    Mq4Params flatParams()
    {
        Mq4Params p;
        p.q_sub = p.q_40 = p.q_160 = p.q_650 = p.q_2k5 = 0.5f;
        p.q_air = 0.0f;
        p.q_airf = 0;
        p.q_trim = 1.0f;
        p.q_in = true;
        return p;
    }

    struct Mq4Run
    {
        std::unique_ptr<Mq4Engine> engine = std::make_unique<Mq4Engine>();
        Mq4Params params = flatParams();
        float inPeak = 0.0f, outPeak = 0.0f;

        // Takes the signal by value and works in place on that copy, so the caller's input stays
        // intact for comparison. The whole vector goes in as one block, and both peaks restart
        // from 0 for it.
        std::vector<float> process (std::vector<float> x, double fs = 48000.0, float mix = 1.0f)
        {
            std::vector<float> ramp (x.size(), 1.0f);
            float* ch[] { x.data() };
            inPeak = outPeak = 0.0f;
            engine->process (ch, 1, (int) x.size(), params, ramp.data(), fs, inPeak, outPeak, mix);
            return x;
        }
    };

    std::vector<float> noise (size_t n, float amplitude) { return toneTest::noise (n, amplitude, 4242u); }

    // Evaluates the section on the unit circle. The leading denominator coefficient is taken as 1,
    // and a1 and a2 are added here, which makes them subtracted in the time-domain recursion.
    std::complex<double> responseOf (const ToneBiquad& s, double hz, double fs)
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / fs);
        return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
    }

    // Skips r[3]: a section has no field for it.
    ToneBiquad row (const double* r) { return { r[0], r[1], r[2], r[4], r[5] }; }

    // Largest magnitude among the roots of z^2 + a1 z + a2. The square root is complex so that a
    // negative discriminant gives a conjugate pair instead of NaN: a1 = 0, a2 = 0.25 gives roots
    // at +-0.5i and a radius of 0.5.
    double poleRadius (const ToneBiquad& s)
    {
        const auto d = std::sqrt (std::complex<double> (s.a1 * s.a1 - 4.0 * s.a2, 0.0));
        return std::max (std::abs ((-s.a1 + d) / 2.0), std::abs ((-s.a1 - d) / 2.0));
    }

    /** Every section of an engine prepared for a rate. */
    std::vector<ToneBiquad> allSections (const Mq4Engine& e)
    {
        // The order (main, bands, air) matters: the warping test builds its list of stored rows in
        // the same order and compares by index.
        std::vector<ToneBiquad> v (std::begin (e.main), std::end (e.main));
        for (const auto& b : e.band)
            v.insert (v.end(), std::begin (b), std::end (b));
        v.insert (v.end(), std::begin (e.air), std::end (e.air));
        return v;
    }
}

TEST (Mq4, KnobStepsAndTheirWeights)
{
    // The knob is scaled by 20 and rounded with halves going up: 0.47 gives 9.4 and step 9, 0.475
    // gives 9.5 and step 10. Values outside 0..1 end at steps 0 and 20.
    const std::pair<float, int> steps[] { { 0.0f, 0 }, { 0.47f, 9 }, { 0.475f, 10 }, { 0.5f, 10 }, { 0.5249f, 10 },
                                          { 0.525f, 11 }, { 0.53f, 11 }, { 1.0f, 20 }, { -3.0f, 0 }, { 7.0f, 20 } };
    for (const auto& [knob, step] : steps)
        EXPECT_EQ (mq4KnobStep (knob), step) << knob;

    // The weights at the bottom of the knob are slightly negative, so a band turned fully down
    // cuts a little instead of mirroring its boost.
    const double stepZero[5] { -0.06023, -0.0764, -0.06202, -0.0677, -0.05823 };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (mq4BandWeights[k][0], stepZero[k]);
        EXPECT_EQ (mq4BandWeights[k][10], 0.0);
        EXPECT_EQ (mq4BandWeights[k][20], 1.0);
        EXPECT_EQ (mq4BandWeightFor (k, 0.49f), 0.0);
        for (int s = 0; s < 20; ++s)
            EXPECT_LT (mq4BandWeights[k][s], mq4BandWeights[k][s + 1]) << k << " " << s;
    }
    // Unlike the bands, the air weight stays above 0 at the bottom step, so a selected air band
    // with its knob at 0 still lifts slightly.
    EXPECT_EQ (mq4AirWeights[0], 0.0118);
    EXPECT_EQ (mq4AirWeights[20], 1.0);
    for (int s = 0; s < 20; ++s)
        EXPECT_LT (mq4AirWeights[s], mq4AirWeights[s + 1]);

    // The air weight is 0 while the air band is off, whatever its knob.
    auto p = flatParams();
    p.q_air = 1.0f;
    EXPECT_EQ (mq4AirWeightFor (p), 0.0);
    p.q_airf = 2;
    EXPECT_EQ (mq4AirWeightFor (p), 1.0);
    // The selector is one ahead of the section index and is held within the five sections. Off (0)
    // also maps to section 0, so it is the zero weight that silences it.
    EXPECT_EQ (mq4AirSection (0), 0);
    EXPECT_EQ (mq4AirSection (9), 4);
}

TEST (Mq4, FlatKnobsAirOffAndFullTrimPlayTheMainChainAlone)
{
    Mq4Run run;
    const auto input = noise (4096, 0.5f);
    const auto out = run.process (input);
    run.engine->reset();

    // The main chain by itself, section by section.
    std::vector<Mq4Engine::Tdf2> z (Mq4Engine::mainCount);
    bool differs = false;
    for (size_t n = 0; n < input.size(); ++n)
    {
        double y = input[n];
        for (int i = 0; i < Mq4Engine::mainCount; ++i)
        {
            // The operations and their order must mirror the engine's, in double with a single
            // cast to float at the end, because the comparison is exact. s1 has to be updated
            // before s2, as it needs the previous sample's s2.
            const auto& s = run.engine->main[i];
            const double o = s.b0 * y + z[(size_t) i].s1;
            z[(size_t) i].s1 = s.b1 * y - s.a1 * o + z[(size_t) i].s2;
            z[(size_t) i].s2 = s.b2 * y - s.a2 * o;
            y = o;
        }
        ASSERT_EQ (out[n], (float) y) << n;
        differs = differs || out[n] != input[n];
    }
    EXPECT_TRUE (differs);   // the main chain colours: not a copy of the input
}

TEST (Mq4, EqInOffPassesTheInputBitExactly)
{
    Mq4Run run;
    // The settings below are far from neutral, so a band, air or trim leaking through the bypass
    // would change the samples.
    run.params.q_in = false;
    run.params.q_160 = 1.0f;
    run.params.q_airf = 3;
    run.params.q_air = 1.0f;
    run.params.q_trim = 0.0f;
    const auto input = noise (2048, 0.9f);
    EXPECT_EQ (run.process (input), input);
    float peak = 0.0f;
    for (float v : input)
        peak = std::max (peak, std::abs (v));
    EXPECT_EQ (run.outPeak, peak);
    EXPECT_EQ (run.inPeak, peak);
}

TEST (Mq4, EqInSwitchedOnPlaysItsSettingFromTheFirstSample)
{
    // While "EQ In" is off the sections still run on the input, but the knobs, air and
    // trim it holds are not heard: switched on, the equaliser plays its setting at once,
    // sample for sample what an engine held at that setting all along plays. (Gliding on
    // from the unheard weights, a trim lowered from 0 to -12 dB under it played its first
    // milliseconds up to 12 dB hot.)
    Mq4Run switched, held;
    switched.params.q_in = false;
    switched.params.q_650 = 1.0f;
    switched.params.q_air = 1.0f;
    // Both engines select the same air section from the start. An unselected section does not
    // advance, so a different choice here would leave different memories at the switch.
    switched.params.q_airf = 3;
    switched.params.q_trim = 1.0f;
    held.params.q_650 = 0.3f;
    held.params.q_2k5 = 0.8f;
    held.params.q_air = 0.6f;
    held.params.q_airf = 3;
    held.params.q_trim = 0.5f;
    const auto input = noise (9600, 0.5f);
    const std::vector<float> first (input.begin(), input.begin() + 4800), second (input.begin() + 4800, input.end());
    switched.process (first);
    held.process (first);
    switched.params = held.params;
    const auto a = switched.process (second), b = held.process (second);
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    EXPECT_EQ (worst, 0.0);
}

TEST (Mq4, KnobsTrimAndAirMoveTheLevelAsDesigned)
{
    // Measured tone levels against the flat unit at the same frequency.
    struct Case
    {
        const char* what;
        double hz;
        void (*set) (Mq4Params&);
        double db, tolerance;
    };
    // A band adds its weight times (peak gain - 1) to the main chain. With a 10 dB peak, 10^0.5 =
    // 3.162, a weight of -0.0677 gives 1 - 0.0677 * 2.162 = 0.854, about -1.4 dB; the air weight
    // 0.0118 gives about +0.2 dB. Trim spans 24 dB linearly: -24 + 24 * 0.75 = -6 dB.
    const Case cases[] {
        { "160 Hz band full", 160.0, [] (Mq4Params& p) { p.q_160 = 1.0f; }, 10.0, 0.3 },
        { "40 Hz band full", 40.0, [] (Mq4Params& p) { p.q_40 = 1.0f; }, 12.0, 0.4 },
        { "650 Hz band at its slight cut", 650.0, [] (Mq4Params& p) { p.q_650 = 0.0f; }, 20.0 * std::log10 (1.0 - 0.0677 * (std::pow (10.0, 0.5) - 1.0)), 0.1 },
        { "trim at 0", 1000.0, [] (Mq4Params& p) { p.q_trim = 0.0f; }, -24.0, 1e-3 },
        { "trim at 0.75", 1000.0, [] (Mq4Params& p) { p.q_trim = 0.75f; }, -6.0, 1e-3 },
        { "air 10 kHz full", 10000.0, [] (Mq4Params& p) { p.q_airf = 3; p.q_air = 1.0f; }, 10.0, 0.5 },
        { "air 10 kHz knob at 0", 10000.0, [] (Mq4Params& p) { p.q_airf = 3; p.q_air = 0.0f; }, 20.0 * std::log10 (1.0 + 0.0118 * (std::pow (10.0, 0.5) - 1.0)), 0.1 },
    };
    for (const auto& c : cases)
    {
        const auto tone = sine (48000, c.hz, 48000.0, 0.1f);
        Mq4Run flat, changed;
        c.set (changed.params);
        // Dividing by the flat run cancels the main chain's own colour at that frequency, and
        // measuring from half a second in leaves out the start-up.
        const double db = 20.0 * std::log10 (rms (changed.process (tone), 24000) / rms (flat.process (tone), 24000));
        EXPECT_NEAR (db, c.db, c.tolerance) << c.what;
    }
}

TEST (Mq4, SectionsAreWarpedOnlyAwayFromTheFittedRates)
{
    // The nearest fitted rate is chosen: 46000 is 1900 Hz from 44100 and 2000 Hz from 48000, so it
    // takes index 0. A rate less than 1 Hz off plays the stored rows unchanged, while 44101,
    // exactly 1 Hz off, is warped.
    const std::pair<double, int> rates[] { { 44100.0, 0 }, { 44100.5, 0 }, { 44101.0, 0 }, { 46000.0, 0 },
                                           { 47000.0, 1 }, { 48000.0, 1 }, { 88200.0, 2 }, { 192000.0, 3 } };
    for (const auto& [fs, r] : rates)
    {
        Mq4Engine e;
        e.prepare (fs);
        EXPECT_EQ (e.fittedRate, r) << fs;
        const bool warp = std::abs (fs - fitted[r]) >= 1.0;
        EXPECT_EQ (e.warped, warp) << fs;
        auto expect = [&] (const ToneBiquad& got, const double* stored) {
            const ToneBiquad s = row (stored);
            const ToneBiquad want = warp ? warpBiquadToRate (s, fitted[r], fs) : s;
            EXPECT_EQ (got.b0, want.b0);
            EXPECT_EQ (got.b1, want.b1);
            EXPECT_EQ (got.a2, want.a2);
            if (warp)
            {
                // Guards against a warp that hands back its input, which the comparisons with
                // warpBiquadToRate alone would accept.
                EXPECT_NE (got.a1, s.a1) << fs;
            }
        };
        expect (e.main[3], mq4MainSections[r][3]);
        expect (e.band[2][1], mq4BandSections[r][2][1]);
        expect (e.air[4], mq4AirSections[r][4]);

        if (! warp)
            continue;
        // The warped section at f plays what the fitted one plays at the frequency whose
        // half-angle tangent is scaled by fs / fitted.
        const auto sections = allSections (e);
        std::vector<ToneBiquad> stored;
        for (const auto& s : mq4MainSections[r]) stored.push_back (row (s));
        for (const auto& b : mq4BandSections[r]) for (const auto& s : b) stored.push_back (row (s));
        for (const auto& s : mq4AirSections[r]) stored.push_back (row (s));
        for (size_t i = 0; i < sections.size(); ++i)
            for (double hz : { 30.0, 400.0, 5000.0, 15000.0 })
            {
                // For example, at 192 kHz with rows fitted at 96 kHz, 15 kHz has a half-angle
                // tangent of 0.2505; doubled to 0.501 it maps back to about 14.19 kHz.
                const double mapped = fitted[r] / M_PI * std::atan (fs / fitted[r] * std::tan (M_PI * hz / fs));
                const auto a = responseOf (sections[i], hz, fs), b = responseOf (stored[i], mapped, fitted[r]);
                EXPECT_NEAR (std::abs (a - b), 0.0, 1e-9 * std::max (1.0, std::abs (b))) << fs << " section " << i << " at " << hz;
            }
    }
}

TEST (Mq4, EverySectionIsStableAtEveryRate)
{
    // Covers rates below, between and above the fitted ones, since warping moves the poles. A
    // radius of 1 or more would let a section ring on without decaying.
    for (double fs : { 22050.0, 32000.0, 44100.0, 44101.0, 46000.0, 47000.0, 48000.0, 50000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        Mq4Engine e;
        e.prepare (fs);
        const auto sections = allSections (e);
        for (size_t i = 0; i < sections.size(); ++i)
            EXPECT_LT (poleRadius (sections[i]), 1.0) << fs << " section " << i;
    }
}

TEST (Mq4, OnlyTheSelectedAirSectionAdvances)
{
    Mq4Run run;
    run.params.q_airf = 2;
    run.params.q_air = 0.7f;
    run.process (noise (1000, 0.5f));
    // A copy, not a reference: it has to keep the memories as they were before the second block
    // for the comparison below to mean anything.
    const auto held = run.engine->channel[0].air[1];
    EXPECT_NE (held.s1, 0.0);

    run.params.q_airf = 4;
    run.process (noise (1000, 0.5f));
    const auto& ch = run.engine->channel[0];
    EXPECT_EQ (ch.air[1].s1, held.s1);
    EXPECT_EQ (ch.air[1].s2, held.s2);
    EXPECT_NE (ch.air[3].s1, 0.0);
    for (int i : { 0, 2, 4 })
        EXPECT_EQ (ch.air[i].s1, 0.0) << i;
}

TEST (Mq4, ANonFiniteBlockIsForgottenAfterIt)
{
    Mq4Run run, fresh;
    run.params.q_40 = fresh.params.q_40 = 0.8f;
    run.process (noise (512, 0.5f));
    std::vector<float> bad (512, 0.25f);
    bad[100] = std::numeric_limits<float>::quiet_NaN();
    bad[200] = std::numeric_limits<float>::infinity();
    for (float v : run.process (bad))
        ASSERT_TRUE (std::isfinite (v));
    // The sections are recursive, so one NaN left in a memory would feed back into every later
    // sample.
    EXPECT_TRUE (run.engine->channel[0].finite());

    // The next block plays as from cleared states (the weights have settled in both).
    fresh.process (std::vector<float> (512, 0.0f));
    const auto tone = sine (2048, 300.0, 48000.0, 0.3f);
    // Exact equality holds only if the noise and the bad block left nothing behind, since the
    // other engine has heard nothing but silence.
    EXPECT_EQ (run.process (tone), fresh.process (tone));
}

TEST (Mq4, EqInSwitchedOnTakesALoweredMixWithIt)
{
    // "EQ In" switched on brings the equalised wet in at once; a mix lowered with it comes
    // at once too, so the switched engine plays, sample for sample, what one held at the
    // new setting and mix all along plays. (On its 10 ms glide, a mix lowered from 94 % to
    // 8 % weighed a wet boosted 8 dB and more at nearly the old share.)
    Mq4Run switched, held;
    switched.params.q_in = false;
    switched.params.q_airf = 3;   // only the selected air section runs
    held.params.q_sub = held.params.q_160 = 1.0f;
    held.params.q_air = 1.0f;
    held.params.q_airf = 3;
    const auto input = noise (9600, 0.5f);
    const std::vector<float> first (input.begin(), input.begin() + 4800), second (input.begin() + 4800, input.end());
    switched.process (first, 48000.0, 0.94f);
    held.process (first, 48000.0, 0.08f);
    switched.params = held.params;
    // Both engines heard the same first half, and the section memories do not depend on the knobs
    // or the mix, so only the weights, trim and mix could still differ here.
    const auto a = switched.process (second, 48000.0, 0.08f), b = held.process (second, 48000.0, 0.08f);
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    // Exactly zero, because even a short remnant of a glide from the old mix or weights would show
    // in the first samples.
    EXPECT_EQ (worst, 0.0);
}
