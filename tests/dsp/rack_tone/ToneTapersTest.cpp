/*
 * Checks the knob tapers of the tone engines, the functions and tables that turn a knob position
 * of 0..1 into decibels or another setting. The tests pin both ends of a taper, stated points
 * between them and, for many tapers, the reading at the default knob. They then walk the knob with
 * firstFall to show that turning it up does not lower the value. Expected numbers are written out
 * here rather than derived from the tables, so a changed table entry has to be matched by a change
 * here wherever it is pinned. The tests share no state and can run in any order.
 */
#include "dsp/rack_tone/Ax102Tapers.h"
#include "dsp/rack_tone/Cx3Tapers.h"
#include "dsp/rack_tone/Fr4Tapers.h"
#include "dsp/rack_tone/Hx69Tapers.h"
#include "dsp/rack_tone/Nv73Tapers.h"
#include "dsp/rack_tone/Rm1Tapers.h"
#include "dsp/rack_tone/Sx1Tapers.h"
#include "dsp/rack_tone/Te2Tapers.h"
#include "dsp/rack_tone/Tp610Tapers.h"
#include "dsp/rack_tone/Vs212Tapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    /** Walks a knob over 0..1 in fine steps; returns the first knob where the taper falls
        (or, with strict, fails to rise), or -1 when it never does. */
    double firstFall (const std::function<double (double)>& taper, bool strict = false,
                      double from = 0.0, double to = 1.0)
    {
        // One step over 0..1 is 0.00005, so a table with 201 entries gets 100 samples between
        // neighbouring entries. That catches a fault in the interpolation as well as one in the
        // entries.
        constexpr int steps = 20000;
        double previous = taper (from);
        for (int k = 1; k <= steps; ++k)
        {
            // Computed from k rather than by adding a step, so rounding does not build up and the
            // walk over 0..1 ends exactly at 1.0.
            const double knob = from + (to - from) * k / steps;
            const double v = taper (knob);
            // Without strict a flat stretch passes; with strict two equal neighbours count as a
            // failure. The knob returned lies above `from`, which is why callers can test for
            // success with "less than 0".
            if (v < previous || (strict && v == previous))
                return knob;
            previous = v;
        }
        return -1.0;
    }

    // Tenths such as 45.2 have no exact binary form, so the scaled value is compared with its
    // nearest whole number within a small tolerance.
    bool isTenths (double v) { return std::abs (v * 10.0 - std::round (v * 10.0)) < 1e-9; }

    /** A default knob position reaches a taper as the stored float and, through the
        parameter's 0.0001 grid, snapped; both must read 0.0 dB (never "-0.0 dB"). */
    void expectReadsZeroDbAtDefault (const std::function<double (double)>& taper, float defaultKnob)
    {
        // Snapping can move the knob either way: 0.799988 goes up to 0.8, while 0.827545 goes down
        // to 0.8275. The taper has to hold its zero reading on both sides of the stored default.
        const float snapped = 0.0001f * std::round (defaultKnob / 0.0001f);
        for (float knob : { defaultKnob, snapped })
        {
            const double db = taper ((double) knob);
            // With one decimal shown, a slightly negative value would print as "-0.0" and 0.05 or
            // more could round up to 0.1, hence the lopsided range.
            EXPECT_GE (db, 0.0) << knob;
            EXPECT_LT (db, 0.05) << knob;
        }
    }

    // NV-73 ------------------------------------------------------------------------------------

    TEST (Nv73Level, TablePointsAndEnds)
    {
        // The floor is a fixed value returned for zero and for anything below it, so it is
        // compared exactly; a logarithm of the knob would have no finite value here.
        EXPECT_EQ (nv73LevelToDb (0.0), -200.0);
        EXPECT_EQ (nv73LevelToDb (-1.0), -200.0);
        EXPECT_DOUBLE_EQ (nv73LevelToDb (0.025), -66.56597789101238);
        EXPECT_DOUBLE_EQ (nv73LevelToDb (1.0), 9.945858209282054);
        EXPECT_DOUBLE_EQ (nv73LevelToDb (1.5), 9.945858209282054);
        // The table has no entry for knob 0: entry 0 belongs to knob 0.025 and entry 39 to knob
        // 1.0, hence k + 1.
        for (int k = 0; k < 40; ++k)
            EXPECT_NEAR (nv73LevelToDb (0.025 * (k + 1)), nv73LevelTaper[k], 1e-9) << k;
        // Halfway between the first two entries the reading is their mean, about -62.453 dB:
        // interpolation is linear in decibels, not in gain.
        EXPECT_NEAR (nv73LevelToDb (0.0375), 0.5 * (-66.56597789101238 - 58.3409), 1e-9);
    }

    // Under knob 0.025 the gain shrinks in proportion to the knob, so the level is the first entry
    // plus 20 * log10 (knob / 0.025). Knob 0.0125 gives -6.02 - 66.57, about -72.59 dB, and a
    // tenth of the first point gives 20 dB less.
    TEST (Nv73Level, FadesOutLogarithmicallyBelowTheFirstPoint)
    {
        EXPECT_NEAR (nv73LevelToDb (0.0125), 20.0 * std::log10 (0.5) - 66.56597789101238, 1e-9);
        EXPECT_NEAR (nv73LevelToDb (0.0025), -20.0 - 66.56597789101238, 1e-9);
        EXPECT_NEAR (nv73LevelToDb (0.025 - 1e-12), nv73LevelToDb (0.025), 1e-6);   // no jump
        // The walk starts just above zero, where the fade reads about -154.5 dB, still over the
        // -200 dB floor.
        EXPECT_LT (firstFall (nv73LevelToDb, true, 1e-6, 1.0), 0.0);
    }

    TEST (Nv73BandGains, EndsCentreAndRisingOrder)
    {
        const struct { const char* name; double (*taper) (double); const double* table; double low, high; } bands[] {
            { "HF", nv73GainTaperHf, nv73GainTaperHfTable, -22.0, 19.6 },
            { "MF", nv73GainTaperMf, nv73GainTaperMfTable, -19.0, 19.4 },
            { "LF", nv73GainTaperLf, nv73GainTaperLfTable, -16.7, 14.8 } };
        for (const auto& b : bands)
        {
            // The same assertions run for each band, so the trace is what tells which band failed.
            SCOPED_TRACE (b.name);
            EXPECT_DOUBLE_EQ (b.taper (0.0), b.low);
            EXPECT_DOUBLE_EQ (b.table[1], b.low);      // the first entries repeat the minimum
            EXPECT_DOUBLE_EQ (b.taper (0.5), 0.0);
            EXPECT_DOUBLE_EQ (b.taper (1.0), b.high);
            EXPECT_DOUBLE_EQ (b.taper (-1.0), b.low);
            EXPECT_DOUBLE_EQ (b.taper (2.0), b.high);
            // Over the full range only falling is ruled out, because the repeated minimum at the
            // bottom is flat. The strict walk starts at 0.02, past that flat stretch.
            EXPECT_LT (firstFall (b.taper), 0.0);
            EXPECT_LT (firstFall (b.taper, true, 0.02, 1.0), 0.0);
        }
    }

    // HX-69 ---------------------------------------------------------------------------------------

    TEST (Hx69Level, KnotsSkipOnePosition)
    {
        EXPECT_DOUBLE_EQ (hx69LevelKnot (0), 0.001);
        EXPECT_DOUBLE_EQ (hx69LevelKnot (777), 0.778);
        // Knob 0.779 has no knot. Up to index 777 the knot is (index + 1) / 1000, but from here
        // that formula is one position short, so a level table must be read through the knot
        // function.
        EXPECT_DOUBLE_EQ (hx69LevelKnot (778), 0.780);
        EXPECT_DOUBLE_EQ (hx69LevelKnot (hx69LevelKnotCount - 1), 1.0);
    }

    TEST (Hx69Level, AnchorsAndEnds)
    {
        EXPECT_EQ (hx69LevelToDb (0.0), -400.0);
        EXPECT_EQ (hx69LevelToDb (-0.5), -400.0);
        // Below the first knot the level fades with the knob's logarithm: half of 0.001 is 6.02 dB
        // under -101, about -107.02 dB.
        EXPECT_NEAR (hx69LevelToDb (0.0005), 20.0 * std::log10 (0.5) - 101.0, 1e-9);
        EXPECT_NEAR (hx69LevelToDb (0.001), -101.0, 1e-9);
        EXPECT_NEAR (hx69LevelToDb (1.0), 10.0, 1e-9);
        EXPECT_EQ (hx69LevelToDb (1.2), 10.0);
        expectReadsZeroDbAtDefault (hx69LevelToDb, 0.799988f);
        EXPECT_LT (firstFall (hx69LevelToDb, true, 1e-6, 1.0), 0.0);
    }

    // AX-102 --------------------------------------------------------------------------------------

    TEST (Ax102Levels, AnchorsAndEnds)
    {
        // The knob position 0.001 itself still belongs to the silent floor. Just above it the
        // taper leaps to -72.9 dB, so the comparison at the boundary must include equality.
        EXPECT_EQ (ax102RecLevelToDb (0.001), -200.0);
        EXPECT_EQ (ax102RecLevelToDb (0.0), -200.0);
        EXPECT_NEAR (ax102RecLevelToDb (0.001 + 1e-12), -72.9, 1e-6);
        EXPECT_EQ (ax102RecLevelToDb (1.0), 9.5);
        // Approaching 1.0 from below must lead to the same 9.5 dB as the end itself, which shows
        // that the top has no jump.
        EXPECT_NEAR (ax102RecLevelToDb (0.999999999), 9.5, 1e-5);
        expectReadsZeroDbAtDefault (ax102RecLevelToDb, 0.63501f);

        EXPECT_EQ (ax102ReproLevelToDb (0.001), -200.0);
        EXPECT_NEAR (ax102ReproLevelToDb (0.001 + 1e-12), -79.3, 1e-6);
        EXPECT_EQ (ax102ReproLevelToDb (1.0), 9.3);
        EXPECT_NEAR (ax102ReproLevelToDb (0.999999999), 9.3, 1e-5);
        expectReadsZeroDbAtDefault (ax102ReproLevelToDb, 0.827545f);

        EXPECT_DOUBLE_EQ (ax102RecKnot (ax102RecKnotCount - 1), 1.0);
        EXPECT_DOUBLE_EQ (ax102ReproKnot (ax102ReproKnotCount - 1), 1.0);
        // The strict walks start above 0.001, since the floor below is flat and would be reported
        // at the first step.
        EXPECT_LT (firstFall (ax102RecLevelToDb, true, 0.0011, 1.0), 0.0);
        EXPECT_LT (firstFall (ax102ReproLevelToDb, true, 0.0011, 1.0), 0.0);
    }

    // FR-4 -----------------------------------------------------------------------------------------

    TEST (Fr4Output, HalfToDoubleLevel)
    {
        EXPECT_DOUBLE_EQ (fr4OutputToDb (0.0), -6.0205954875576335);
        EXPECT_DOUBLE_EQ (fr4OutputToDb (0.5), 0.0);
        EXPECT_DOUBLE_EQ (fr4OutputToDb (1.0), 6.020604339001614);
        EXPECT_DOUBLE_EQ (fr4OutputToDb (-3.0), fr4OutputToDb (0.0));
        // Entry 100 is the centre, knob 0.5. Entries equally far from it cancel out only to within
        // 1e-4, as the two ends already differ in size by about 0.00001 dB.
        for (int i = 0; i <= 100; ++i)
            EXPECT_NEAR (fr4OutputTaper[100 + i], -fr4OutputTaper[100 - i], 1e-4) << i;
        EXPECT_LT (firstFall (fr4OutputToDb, true), 0.0);
    }

    // VS-212 ----------------------------------------------------------------------------------------

    TEST (Vs212Dials, EndsDefaultAndTenths)
    {
        EXPECT_DOUBLE_EQ (vs212GainToDb (true, 0.0), 30.0);
        EXPECT_DOUBLE_EQ (vs212GainToDb (true, 0.6), 45.2);     // the mic default reads 45.2 dB
        EXPECT_DOUBLE_EQ (vs212GainToDb (true, 1.0), 65.0);
        EXPECT_DOUBLE_EQ (vs212GainToDb (false, 0.0), 0.0);
        EXPECT_DOUBLE_EQ (vs212GainToDb (false, 1.0), 12.0);
        EXPECT_DOUBLE_EQ (vs212GainToDb (false, 7.0), 12.0);
        for (int i = 0; i < 201; ++i)
        {
            EXPECT_TRUE (isTenths (vs212MicDialTable[i])) << i;
            EXPECT_TRUE (isTenths (vs212LineDialTable[i])) << i;
        }
        // Equal neighbours are allowed because the dials are rounded to tenths. The line dial has
        // 120 tenths to cover in 200 intervals, so some neighbouring entries must repeat.
        EXPECT_LT (firstFall ([] (double k) { return vs212GainToDb (true, k); }), 0.0);
        EXPECT_LT (firstFall ([] (double k) { return vs212GainToDb (false, k); }), 0.0);
    }

    // CX-3 -------------------------------------------------------------------------------------------

    TEST (Cx3Amount, StatedPointsAndClamping)
    {
        EXPECT_FLOAT_EQ (cx3AmountToDb (0.0f), -60.0f);
        EXPECT_FLOAT_EQ (cx3AmountToDb (0.01f), -38.6f);
        EXPECT_FLOAT_EQ (cx3AmountToDb (0.5f), 0.0f);
        EXPECT_FLOAT_EQ (cx3AmountToDb (1.0f), 12.0f);
        // A knob between the stated points, reading 2.15 dB above the one at 0.01.
        EXPECT_NEAR (cx3AmountToDb (0.015f), -36.45f, 1e-3f);
        EXPECT_FLOAT_EQ (cx3AmountToDb (-1.0f), -60.0f);
        EXPECT_FLOAT_EQ (cx3AmountToDb (2.0f), 12.0f);
        // The cast to float keeps the walk meaningful: its steps of 0.00005 are far wider than the
        // spacing of floats near 1, so neighbouring knobs stay distinct.
        EXPECT_LT (firstFall ([] (double a) { return cx3AmountToDb ((float) a); }, true), 0.0);
    }

    // TP-610 -----------------------------------------------------------------------------------------

    TEST (Tp610Tables, LevelEndsAndReferences)
    {
        EXPECT_DOUBLE_EQ (tp610TableDb (tp610LevelTableA, 0.0), -51.252);
        EXPECT_DOUBLE_EQ (tp610TableDb (tp610LevelTableA, 1.0), 29.208);
        expectReadsZeroDbAtDefault ([] (double k) { return tp610TableDb (tp610LevelTableA, k); }, (float) tp610LevelReferenceA);
        // Table B starts from a silent entry and its next one is already -53.869 dB, whereas table
        // A bottoms out at an audible -51.252 dB.
        EXPECT_DOUBLE_EQ (tp610TableDb (tp610LevelTableB, 0.0), -300.0);
        EXPECT_DOUBLE_EQ (tp610LevelTableB[1], -53.869);
        EXPECT_DOUBLE_EQ (tp610TableDb (tp610LevelTableB, 1.0), 21.029);
        expectReadsZeroDbAtDefault ([] (double k) { return tp610TableDb (tp610LevelTableB, k); }, (float) tp610LevelReferenceB);
        EXPECT_LT (firstFall ([] (double k) { return tp610TableDb (tp610LevelTableA, k); }, true), 0.0);
        EXPECT_LT (firstFall ([] (double k) { return tp610TableDb (tp610LevelTableB, k); }, true), 0.0);
    }

    TEST (Tp610Tables, OutputIsSilentAtTheBottomThenRises)
    {
        const struct { const double* table; double first, top; } outputs[] {
            { tp610OutputTableA, -26.633, 12.051 }, { tp610OutputTableB, -26.6, 12.01 } };
        for (const auto& o : outputs)
        {
            // Knob 0 .. 0.055 is silent: the bottom of the knob is never louder than 0.06.
            for (int i = 0; i <= 11; ++i)
                EXPECT_EQ (o.table[i], -300.0) << i;
            // Checked at the entry positions and with equality allowed, since the silent entries
            // are all the same; the strict rise is asked for only from entry 12 on.
            for (int i = 0; i < 200; ++i)
                EXPECT_LE (tp610TableDb (o.table, i / 200.0), tp610TableDb (o.table, (i + 1) / 200.0)) << i;
            EXPECT_DOUBLE_EQ (o.table[12], o.first);
            EXPECT_DOUBLE_EQ (o.table[100], 0.0);
            EXPECT_DOUBLE_EQ (o.table[200], o.top);
            for (int i = 12; i < 200; ++i)
                EXPECT_LT (o.table[i], o.table[i + 1]) << i;
        }
    }

    // RM-1 ---------------------------------------------------------------------------------------------

    TEST (Rm1Output, StatedPoints)
    {
        const struct { int entry; double db; } stated[] {
            { 0, -60 }, { 1, -39.22 }, { 20, -13.9468 }, { 40, -7.9466 }, { 80, -1.9362 }, { 100, 0 },
            { 120, 4.0816 }, { 160, 8.9429 }, { 200, 12.04119983 } };
        // Entry n sits at knob n / 200, so entry 20 is read at knob 0.1 and must come back without
        // any share of its neighbours.
        for (const auto& s : stated)
            EXPECT_DOUBLE_EQ (rm1OutputToDb (s.entry / 200.0), s.db) << s.entry;
        EXPECT_LT (firstFall (rm1OutputToDb, true), 0.0);
    }

    // TE-2 -----------------------------------------------------------------------------------------------

    TEST (Te2Output, StatedPointsAndTheTenDbSwing)
    {
        const int entries[] { 0, 60, 100, 140, 200 };
        const double pe[] { -10.3787, -3.3654, -0.3787, 5.0344, 9.6213 };
        const double me[] { -9.8187, -3.9854, 0.1813, 4.3479, 10.1813 };
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_DOUBLE_EQ (te2PeOutputTaper[entries[k]], pe[k]) << entries[k];
            EXPECT_DOUBLE_EQ (te2MeOutputTaper[entries[k]], me[k]) << entries[k];
        }
        // The offset centres each table: -0.3787 + 0.3787 is 0 for PE and 0.1813 - 0.1813 is 0 for
        // ME, with the ends at -10 and +10. Only these three knobs lie on the straight line; at
        // knob 0.7 PE reads about 5.41 dB, not 4.
        for (double knob : { 0.0, 0.5, 1.0 })
        {
            const double expected = (knob - 0.5) * 20.0;
            EXPECT_NEAR (te2OutputTaperDb (te2PeOutputTaper, knob) + te2PeOutputOffsetDb, expected, 1e-4);
            EXPECT_NEAR (te2OutputTaperDb (te2MeOutputTaper, knob) + te2MeOutputOffsetDb, expected, 1e-4);
        }
        EXPECT_LT (firstFall ([] (double k) { return te2OutputTaperDb (te2PeOutputTaper, k); }, true), 0.0);
        EXPECT_LT (firstFall ([] (double k) { return te2OutputTaperDb (te2MeOutputTaper, k); }, true), 0.0);
    }

    // SX-1 -------------------------------------------------------------------------------------------------

    TEST (Sx1Tapers, LevelAnchors)
    {
        const struct { int entry; float db; } stated[] {
            { 0, -200.0f }, { 1, -58.897f }, { 10, -50.4143f }, { 50, -22.5091f }, { 100, -8.0f },
            { 140, 0.0f }, { 200, 12.0f } };
        for (const auto& s : stated)
            EXPECT_NEAR (sx1LevelTaper[s.entry], s.db, 1e-4f) << s.entry;
        // The upper half is a straight line of 0.2 dB per entry: from -8 dB at entry 100, 40
        // entries lead to 0 dB at entry 140 and 100 entries to 12 dB at the top.
        for (int i = 100; i < 200; ++i)
            EXPECT_NEAR (sx1LevelTaper[i + 1] - sx1LevelTaper[i], 0.2f, 1e-4f) << i;
        EXPECT_NEAR (sx1TaperValue (sx1LevelTaper, 0.7f), 0.0f, 1e-4f);
        EXPECT_LT (firstFall ([] (double k) { return sx1TaperValue (sx1LevelTaper, (float) k); }, true), 0.0);
    }

    TEST (Sx1Tapers, LawsReadTheirDefaults)
    {
        // The window law gives 2 + 18 * 0.666667 squared, which is 10; the crossfade law below
        // gives 0.1 + 99.9 * 0.22147 squared, about 5.
        EXPECT_NEAR (sx1TaperValue (sx1WindowTaper, 0.666667f), 10.0f, 1e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1CrossfadeTaper, 0.22147f), 5.0f, 2e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1BrightTaper, 0.35f), 35.0f, 1e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1LoudTaper, 0.14f), -86.0f, 1e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1NoiseTaper, 0.45f), 45.0f, 1e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1SMaxTaper, 0.930233f), 0.0f, 1e-3f);
        EXPECT_NEAR (sx1TaperValue (sx1SMinTaper, 0.232558f), -60.0f, 1e-3f);
        for (int i = 0; i <= 200; ++i)
        {
            const float t = (float) i / 200.0f;
            EXPECT_NEAR (sx1WindowTaper[i], 2.0f + 18.0f * t * t, 1e-4f) << i;
            EXPECT_NEAR (sx1CrossfadeTaper[i], 0.1f + 99.9f * t * t, 1e-4f) << i;
            // Both tables carry the same law and must match exactly, so a change to one has to be
            // made in the other. Only the default knobs differ, reading 0 and -60.
            EXPECT_EQ (sx1SMaxTaper[i], sx1SMinTaper[i]) << i;
        }
    }
}
