#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Nv73Tapers.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::sine;

    struct Nv73Run
    {
        std::unique_ptr<Nv73Engine> engine = std::make_unique<Nv73Engine>();
        Nv73Params params;
        float mix = 1.0f;
        double fs = 48000.0;

        std::vector<float> process (std::vector<float> x, int block = 512)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < x.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, x.size() - start);
                float* ch[] { x.data() + start };
                float inPeak = 0, outPeak = 0;
                engine->process (ch, 1, n, params, ramp.data(), fs, inPeak, outPeak, mix);
            }
            return x;
        }
    };

    double rmsTail (const std::vector<float>& v)
    {
        return toneTest::rms (v, v.size() / 2);
    }

    double analogDb (const double* p, double hz)
    {
        std::complex<double> h = std::exp (p[0]);
        const std::complex<double> s (0.0, 2.0 * M_PI * hz);
        for (int k = 0; k < 3; ++k)
        {
            const double wz = std::exp (p[1 + 4 * k]), qz = std::exp (p[2 + 4 * k]);
            const double wp = std::exp (p[3 + 4 * k]), qp = std::exp (p[4 + 4 * k]);
            h *= (s * s + s * wz / qz + wz * wz) / (s * s + s * wp / qp + wp * wp);
        }
        return 20.0 * std::log10 (std::abs (h));
    }
}

TEST (Nv73, LatencyByRate)
{
    const std::pair<double, int> cases[] { { 44100, 59 }, { 48000, 59 }, { 59999, 59 }, { 64000, 55 }, { 69999, 55 },
                                           { 70000, 107 }, { 88200, 107 }, { 96000, 107 }, { 192000, 107 } };
    for (const auto& [fs, samples] : cases)
    {
        EXPECT_EQ (nv73LatencySamples (fs), samples) << fs;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::nv73, fs, Sx1Params {}), samples) << fs;
        Nv73Engine e;
        e.prepare (fs);
        EXPECT_EQ (e.latency, samples) << fs;
        EXPECT_EQ (e.factor, fs < 60000 ? 4 : 2) << fs;
    }
}

TEST (Nv73, OffOnTheActiveGainSwitchGivesTheDelayedDry)
{
    for (int input : { 0, 1 })
        for (float mix : { 0.3f, 1.0f })
        {
            Nv73Run r;
            r.params.a_input = input;
            r.params.a_line = input == 0 ? 7 : 2;
            r.params.a_mic = input == 1 ? 7 : 2;
            r.mix = mix;
            const auto in = sine (4096, 300.0, r.fs, 0.4f);
            const auto out = r.process (in);
            for (size_t i = 59; i < out.size(); ++i)
                ASSERT_EQ (out[i], in[i - 59]) << input << " " << mix << " at " << i;

            // The model still runs: its drive readout follows the level.
            const float quietDrive = r.engine->drive;
            r.params.a_line = input == 0 ? 7 : 6;
            r.params.a_mic = input == 1 ? 7 : 13;
            r.process (sine (4096, 300.0, r.fs, 1.0f));
            EXPECT_GE (r.engine->drive, 0.0f);
            EXPECT_LE (r.engine->drive, 12.0f);
            r.params.a_level = 1.0f;
            r.params.a_out = 0.0f;
            r.process (sine (4096, 300.0, r.fs, 1.0f));
            EXPECT_GT (r.engine->drive, quietDrive) << input;
        }
}

TEST (Nv73, OutputKnobAndLevelZero)
{
    const std::pair<float, double> cases[] { { 0.0f, -24.0 }, { 0.25f, -12.0 }, { 1.0f, 12.0 } };
    Nv73Run reference;
    const auto tone = sine (16384, 1000.0, reference.fs, 0.05f);
    const double ref = rmsTail (reference.process (tone));
    for (const auto& [knob, db] : cases)
    {
        EXPECT_DOUBLE_EQ (nv73OutputDb (knob), db);
        Nv73Run r;
        r.params.a_out = knob;
        EXPECT_NEAR (20.0 * std::log10 (rmsTail (r.process (tone)) / ref), db, 1e-3) << knob;
    }
    EXPECT_DOUBLE_EQ (nv73OutputDb (0.5), 0.0);

    Nv73Run silent;
    silent.params.a_level = 0.0f;
    EXPECT_LT (rmsTail (silent.process (tone)), 1e-8);
}

TEST (Nv73, SwitchesOfTheInactivePathDoNothing)
{
    const auto tone = sine (8192, 700.0, 48000.0, 0.3f);
    Nv73Run micA, micB, lineA, lineB;
    micA.params.a_input = micB.params.a_input = 1;
    micB.params.a_line = 1;
    lineB.params.a_mic = 12;
    lineB.params.a_loz = lineB.params.a_pad = true;
    EXPECT_EQ (micA.process (tone), micB.process (tone));
    EXPECT_EQ (lineA.process (tone), lineB.process (tone));
}

TEST (Nv73, SelectingAnLfFrequencyMovesTheHfShelfSlightly)
{
    const auto tone = sine (16384, 12000.0, 48000.0, 0.05f);
    Nv73Run off, on;
    off.params.a_eql = on.params.a_eql = true;
    off.params.a_hf = on.params.a_hf = 0.9f;
    off.params.a_lff = 0;
    on.params.a_lff = 2;
    on.params.a_lf = 0.5f;   // 0 dB
    const double diff = 20.0 * std::log10 (rmsTail (on.process (tone)) / rmsTail (off.process (tone)));
    EXPECT_NE (diff, 0.0);
    EXPECT_LT (std::abs (diff), 2.0);
}

TEST (Nv73, BigKnobStepGlidesOverAbout20ms)
{
    Nv73Run r;
    r.params.a_eql = true;
    r.params.a_hf = 0.5f;
    r.process (std::vector<float> (512, 0.0f), 64);
    ASSERT_EQ (r.engine->lastBuilt.hf, 0.5);
    r.params.a_hf = 1.0f;
    r.process (std::vector<float> (64, 0.0f), 64);
    EXPECT_GT (r.engine->lastBuilt.hf, 0.5);
    EXPECT_LT (r.engine->lastBuilt.hf, 0.6);
    r.process (std::vector<float> (960 - 64, 0.0f), 64);   // 20 ms in all
    const double covered = (r.engine->lastBuilt.hf - 0.5) / 0.5;
    EXPECT_GT (covered, 0.55);
    EXPECT_LT (covered, 0.75);
    r.process (std::vector<float> (9600, 0.0f), 64);
    EXPECT_EQ (r.engine->lastBuilt.hf, (double) 1.0f);   // snapped onto the target

    // A switch rebuilds at once.
    r.params.a_mff = 4;
    r.process (std::vector<float> (64, 0.0f), 64);
    EXPECT_EQ (r.engine->lastBuilt.mfFreq, 4);
    EXPECT_EQ (r.engine->eqCount, 12);   // transformer, HF, MF and the default 110 Hz LF
}

TEST (Nv73, PrepareAtAnUnchangedRateOnlyClears)
{
    Nv73Run r;
    r.process (sine (2048, 100.0, 48000.0, 0.5f));
    ASSERT_NE (r.engine->channel[0].transformer, 0.0);
    const auto* kernel = r.engine->minimumSource[0];
    r.engine->prepare (48000.0);
    EXPECT_EQ (r.engine->channel[0].transformer, 0.0);
    EXPECT_FALSE (r.engine->built);
    EXPECT_EQ (r.engine->minimumSource[0], kernel);
}

TEST (Nv73Tables, FitSetsInterpolateClosedFormShelvesAndPeaks)
{
    for (int set = 0; set < 24; ++set)
    {
        const auto range = nv73FitRange (set);
        const int band = set / 2;
        const bool wide = band == 1 || band == 2 || band == 3 || band == 5 || band == 6;
        EXPECT_EQ (range.n, wide ? 29 : 17) << set;
        EXPECT_EQ (range.lo, wide || (set & 1) == 0 ? 0.0 : 0.44) << set;
        EXPECT_EQ (range.hi, wide || (set & 1) == 1 ? 1.0 : 0.56) << set;
        for (int i = range.n; i < 29; ++i)
            for (int k = 0; k < 13; ++k)
                ASSERT_EQ (nv73FitSets[set][i][k], 0.0);
    }

    // The band's own gain at the fit position of a dB value: HF shelf far above, MF peak at
    // its centre, LF shelf far below; flat at 0 dB.
    double row[13];
    for (double db : { -15.0, -7.3, 0.0, 5.5, 14.0 })   // inside every band's range
    {
        nv73InterpolateFit (0, (db + 22.0) / 41.6, row);
        EXPECT_NEAR (analogDb (row, 80000.0), db, 0.05) << db;
        EXPECT_NEAR (analogDb (row, 20.0), 0.0, 0.05) << db;
        nv73InterpolateFit (3, (db + 19.0) / 38.4, row);
        EXPECT_NEAR (analogDb (row, 1600.0), db, 1e-9) << db;
        nv73InterpolateFit (8, (db + 16.7) / 31.5, row);
        EXPECT_NEAR (analogDb (row, 1.0), db, 0.05) << db;
    }
}

TEST (Nv73Tables, CurvesJoinTheirEndLinesAndAreIdentityBetweenTheKnees)
{
    const double inside[3][2] { { -3.8, 10.8 }, { -3.3, 2.9 }, { -6.6, 9.3 } };
    for (int c = 0; c < 3; ++c)
    {
        const auto& k = nv73Curves[c];
        for (int i = 1; i < 122; ++i)
            ASSERT_LT (k.x[i - 1], k.x[i]) << c;
        EXPECT_EQ (k.x[0], k.loX);
        EXPECT_EQ (k.x[121], k.hiX);
        EXPECT_EQ (k.v[0], k.loValue);
        EXPECT_EQ (k.v[121], k.hiValue);
        EXPECT_NEAR (k.s[0], k.loSlope, 1e-15);
        EXPECT_NEAR (k.s[121], k.hiSlope, 1e-15);
        for (double z = inside[c][0]; z <= inside[c][1]; z += 0.1)
            EXPECT_NEAR (nv73CurveValue (k, z), z, 1e-12) << c << " at " << z;

        // Continuous in value and slope everywhere, monotone.
        double previous = nv73CurveValue (k, k.loX - 5.0);
        for (double z = k.loX - 5.0; z < k.hiX + 5.0; z += 0.001)
        {
            const double v = nv73CurveValue (k, z + 0.001);
            EXPECT_GT (v, previous - 1e-12);
            EXPECT_LT (v - previous, 0.001 * 1.0001 + 1e-12);
            previous = v;
        }
        for (double x : { k.loX, k.hiX })
        {
            const double e = 1e-7;
            EXPECT_NEAR (nv73CurveValue (k, x + e), nv73CurveValue (k, x - e), 3e-7);
        }
    }
    // The stated end lines themselves.
    EXPECT_DOUBLE_EQ (nv73CurveValue (nv73Curves[0], -45.00000000000001), -10.0 * 0.00012340980408664928 - 4.004752763388381);
    EXPECT_DOUBLE_EQ (nv73CurveValue (nv73Curves[1], 13.2), 0.19999999999999998 + 4.840097659464751);
}

TEST (Nv73Tables, ClassKernelsAreSymmetricAboutTheirMainTapAndLiftTheTop)
{
    const double* kernels[4] { nv73ClassKernel0, nv73ClassKernel1, nv73ClassKernel2, nv73ClassKernel3 };
    const int lengths[4] { 48, 48, 128, 128 }, centres[4] { 12, 12, 64, 64 };
    const double rates[4] { 44100, 48000, 88200, 96000 };
    for (int c = 0; c < 4; ++c)
    {
        const double* k = kernels[c];
        int peak = 0;
        for (int i = 0; i < lengths[c]; ++i)
        {
            if (std::abs (k[i]) > std::abs (k[peak]))
                peak = i;
            const int mirror = 2 * centres[c] - i;
            if (mirror >= 0 && mirror < lengths[c])
                EXPECT_EQ (k[i], k[mirror]) << c << " tap " << i;
            else
                EXPECT_EQ (k[i], 0.0) << c << " tap " << i;
        }
        EXPECT_EQ (peak, centres[c]);
        auto db = [&] (double hz) {
            std::complex<double> h;
            for (int i = 0; i < lengths[c]; ++i)
                h += k[i] * std::polar (1.0, -2.0 * M_PI * hz * i / rates[c]);
            return 20.0 * std::log10 (std::abs (h));
        };
        EXPECT_NEAR (db (100.0), 0.0, 0.01) << c;
        EXPECT_NEAR (db (1000.0), 0.0, 0.01) << c;
        EXPECT_NEAR (db (18000.0), 0.5, 0.1) << c;
    }
}

namespace
{
    /** A jump between two settings under noise: the settings and their mixes. */
    struct Nv73Jump
    {
        const char* name;
        Nv73Params from, to;
        float fromMix, toMix;
    };

    Nv73Params nv73Setting (int input, int line, int mic, bool loz, bool pad, bool phase, bool eq, float level, float out)
    {
        Nv73Params p;
        p.a_input = input;
        p.a_line = line;
        p.a_mic = mic;
        p.a_loz = loz;
        p.a_pad = pad;
        p.a_phase = phase;
        p.a_eql = eq;
        p.a_level = level;
        p.a_out = out;
        return p;
    }

    /** A setting with the equaliser's knobs (positions 0..1) and frequency switches. */
    Nv73Params withEq (Nv73Params p, float hf, int mfFreq, float mf, int lfFreq, float lf, int hpf)
    {
        p.a_hf = hf;
        p.a_mff = mfFreq;
        p.a_mf = mf;
        p.a_lff = lfFreq;
        p.a_lf = lf;
        p.a_hpf = hpf;
        return p;
    }

    /** The peak of a half second after the jump, against the larger of the two settings'
        steady peaks (the last half second of each), in dB. */
    double nv73JumpOvershootDb (const Nv73Jump& jump, unsigned noiseSeed = 7u)
    {
        constexpr double fs = 48000.0;
        constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s
        Nv73Run r;
        r.params = jump.from;
        r.mix = jump.fromMix;
        const auto before = r.process (toneTest::noise (setting, 0.5f, noiseSeed));
        r.params = jump.to;
        r.mix = jump.toMix;
        const auto after = r.process (toneTest::noise (setting, 0.5f, noiseSeed + 1u));
        return toneTest::jumpOvershootDb (before, after, half);
    }
}

// Mic gains by engine index: 1 is -25, 2 is -30, 8 is -55, 12 is -75. Line gains: 4 is 0,
// 5 is +5, 7 is "Off". Level 0.4 is -19 dB, 0.53 is -9 dB, 0.9 is +6 dB.
// A switched jump stands no more than 3 dB over the louder of the settings around it.
TEST (Nv73, SwitchedJumpsStayNearTheSettingsAroundThem)
{
    const Nv73Jump jumps[] {
        // The high-passes after the input hold the hot past's slow part.
        { "mic gain lowered 50 dB under a raised level", nv73Setting (1, 4, 12, true, false, false, false, 0.4f, 0.36f),
          nv73Setting (1, 4, 1, true, false, false, false, 0.9f, 0.71f), 0.75f, 0.75f },
        // The same with the polarity flipped: the gain must not stand hot on its way through zero.
        { "mic gain lowered with a flip under a raised level", nv73Setting (1, 4, 12, true, false, true, false, 0.4f, 0.36f),
          nv73Setting (1, 4, 1, false, true, false, false, 0.9f, 0.71f), 0.75f, 0.75f },
        // The wet path that ran unheard under "Off" comes back from a mix of none.
        { "out of Off at a high mix lowered at once", nv73Setting (0, 7, 2, true, true, false, true, 0.9f, 0.84f),
          nv73Setting (1, 7, 2, true, true, false, false, 0.4f, 0.25f), 0.85f, 0.0f },
        // Out of "Off" under a level lowered 50 dB and an output 28 dB: the wet still
        // leaving the chain was shaped unheard at the old, hot gains, and is due at a mix
        // of none until the new settings' wet reaches the output.
        { "out of Off over a hot unheard wet",
          withEq (nv73Setting (0, 7, 6, false, false, false, true, 0.9947f, 0.8881f), 0.9358f, 6, 0.6798f, 2, 0.6111f, 2),
          withEq (nv73Setting (1, 2, 2, false, false, false, false, 0.1561f, 0.1081f), 0.1913f, 6, 0.2197f, 2, 0.7446f, 2),
          0.954f, 0.607f },
        // Another transformer row: new sections from rest, crossing over from the old.
        { "line to mic", nv73Setting (0, 5, 8, false, true, true, false, 0.53f, 0.73f),
          nv73Setting (1, 5, 8, true, true, true, false, 0.53f, 0.73f), 0.51f, 0.51f },
        // A mix lowered from 91 % to 1 % under a mic gain raised 45 dB and an output 29 dB:
        // the falling mix must not weigh the rising wet at the old share.
        { "mix lowered under raised gains", nv73Setting (1, 4, 6, false, true, true, false, 0.855f, 0.0837f),
          nv73Setting (1, 4, 12, true, false, false, true, 0.8533f, 0.8878f), 0.91f, 0.011f },
    };
    for (const auto& jump : jumps)
    {
        EXPECT_LT (nv73JumpOvershootDb (jump), 3.0) << jump.name;
    }
}

// The mid band moved from 4.8 kHz to 360 Hz under a boost raised 20 dB (the low band and
// the high-pass moved too): run on the memories the old frequencies' sections left, the
// moved bands rang up at once, by how much depending on where the program stood at the
// switch (up to 3.4 dB at these programs, 11 dB at others). The moved bands start from
// rest: at every one of these programs the jump stays within 1.5 dB of the settings around
// it.
TEST (Nv73, BandsMovedToOtherFrequenciesStartFromRest)
{
    const Nv73Jump moved {
        "equaliser bands moved to other frequencies",
        withEq (nv73Setting (1, 6, 4, true, false, false, true, 0.4681f, 0.8788f), 0.2017f, 5, 0.2353f, 4, 0.4064f, 2),
        withEq (nv73Setting (0, 2, 6, false, false, false, true, 0.7966f, 0.3788f), 0.578f, 1, 0.7467f, 3, 0.9874f, 1), 0.889f,
        0.849f
    };
    for (unsigned program = 1; program <= 15; program += 2)
        EXPECT_LT (nv73JumpOvershootDb (moved, program), 1.5) << "program " << program;
}

// The HF knob turned from a boost to a cut: the per-block glide's first step takes the band
// from its boost fit to its cut fit, whose sections carry a scale about 11 dB lower. Glided
// under the new sections, the old scale played them hot for milliseconds (1.3 to 4.1 dB
// over both settings at these programs, 8 dB in a bay); a lowered scale comes in with them.
// Turned from a cut to a boost (40 dB) as the line gain falls 30 dB, the raised scale still
// glides up: taken at once, the boost came in over the input still falling (2.5 dB at
// program 1; 7 dB in a bay), while under the glide it stands 4.5 dB or more below.
TEST (Nv73, AKnobStepAcrossTheBandsFitsTakesALoweredScaleWithTheSections)
{
    const auto boost
        = withEq (nv73Setting (1, 0, 11, false, true, true, true, 0.7033f, 0.0048f), 0.6446f, 6, 0.262f, 2, 0.1798f, 1);
    auto cut = boost;
    cut.a_hf = 0.1644f;
    const Nv73Jump jumps[] {
        { "HF from boost to cut", boost, cut, 0.91f, 0.91f },
        { "HF from cut to boost under a lowered line gain",
          withEq (nv73Setting (0, 6, 8, true, false, true, true, 0.5598f, 0.9459f), 0.0044f, 3, 0.9259f, 3, 0.8781f, 2),
          withEq (nv73Setting (0, 0, 8, false, true, false, true, 0.7398f, 0.7932f), 0.9745f, 3, 0.4253f, 3, 0.5465f, 3), 0.642f,
          0.367f },
    };
    for (const auto& jump : jumps)
        for (unsigned program = 1; program <= 5; program += 2)
            EXPECT_LT (nv73JumpOvershootDb (jump, program), 1.0) << jump.name << ", program " << program;
}
