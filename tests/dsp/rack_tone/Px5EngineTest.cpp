// The PX-5: the low section against its stated levels (through the bilinear warp), the
// stability of its fits on and between the grid points, the bell, the shelves, the analog
// stage, and the engine's mid/side, EQ In and state handling.

#include "dsp/rack_tone/Px5Engine.h"
#include "dsp/rack_tone/Px5Tables.h"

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

    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    // An amplitude ratio of 2 gives about 6.02 dB. Zero gives minus infinity and a negative ratio
    // NaN, so complex responses go through std::abs before they reach this.
    double db (double v) { return 20.0 * std::log10 (v); }

    // Evaluates c[0] + c[1] z1 + c[2] z1^2 and so on, carrying the running power in p. It reads
    // order + 1 coefficients, so an order of 0 returns c[0] alone.
    cd poly (const double* c, int order, cd z1)
    {
        cd v = 0.0, p = 1.0;
        for (int k = 0; k <= order; ++k, p *= z1)
            v += c[k] * p;
        return v;
    }

    // Response of the low section alone: the correction shelf, the bell and the attenuator have to
    // be multiplied in by the caller. lowA[0] is part of the denominator sum, unlike in the other
    // sections, whose leading 1 is implied.
    cd lowResponse (const Px5Sections& s, double hz, double fs)
    {
        const cd z1 = std::polar (1.0, -2.0 * pi * hz / fs);
        return poly (s.lowB, s.lowOrder, z1) / poly (s.lowA, s.lowOrder, z1);
    }

    // The argument z stands for z^-1 and is real: 1 gives the gain at DC, (b0 + b1) / (1 + a1),
    // and -1 the gain at Nyquist, (b0 - b1) / (1 - a1).
    double firstOrderAt (double b0, double b1, double a1, double z) { return (b0 + b1 * z) / (1.0 + a1 * z); }

    /** The analog frequency f seen at the digital frequency of the bilinear warp. */
    double warpedBack (double f, double fs) { return fs / pi * std::atan (pi * f / fs); }

    // Starts from the default knobs and turns the analog stage off, because that stage changes the
    // level even with the knobs at 0. Tests that expect exact identity depend on this.
    Px5Params flat()
    {
        Px5Params p;
        p.px_analog = false;
        return p;
    }

    // Processes both vectors in place, with a shorter last block when the length is not a multiple
    // of `block`. The right vector must be at least as long as the left. The engine keeps its
    // state between calls, so successive runs on one engine play as one continuous signal.
    void run (Px5Engine& e, std::vector<float>& left, std::vector<float>& right, const Px5Params& p, int channels = 2, int block = 256)
    {
        for (size_t at = 0; at < left.size(); at += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, left.size() - at);
            float* ch[] { left.data() + at, right.data() + at };
            e.process (ch, channels, n, p, nullptr, 1.0f);
        }
    }

    std::unique_ptr<Px5Engine> prepared (double fs)
    {
        auto e = std::make_unique<Px5Engine>();
        e->prepare (fs);
        return e;
    }

    /** Level gain (dB) of a steady sine through the engine. */
    double sineGainDb (double fs, double hz, const Px5Params& p)
    {
        auto e = prepared (fs);
        auto l = sine ((size_t) (0.5 * fs), hz, fs, 0.1f), r = l;
        const auto in = l;
        run (*e, l, r, p);
        // Only the second half is compared, so the start-up transient stays out of the figure: at
        // 48 kHz the tone has 24000 samples and the last 12000 count.
        return db (rms (l, l.size() / 2, l.size()) / rms (in, in.size() / 2, in.size()));
    }
}

//==============================================================================
TEST (Px5LowSection, EveryStatedCellThroughTheWarp)
{
    // Each row holds the frequency switch position, the boost and attenuation knobs, and pairs of
    // frequency in Hz and expected level in dB.
    struct Cell { int freq; double boost, atten; std::vector<std::pair<double, double>> levels; };
    const Cell cells[] {
        { 0, 1, 0, { { 20, 14.8 }, { 30, 14.3 }, { 300, 3.7 }, { 1000, 0.5 } } },
        { 0, 0, 1, { { 20, -20.9 }, { 30, -19.1 }, { 300, -4.4 }, { 1000, -0.7 } } },
        { 0, 1, 1, { { 20, 10.3 }, { 30, 9.8 }, { 300, -4.3 }, { 1000, -1.0 } } },
        { 1, 1, 0, { { 20, 15.0 }, { 60, 13.7 }, { 300, 5.7 }, { 1000, 1.1 } } },
        { 1, 0, 1, { { 20, -23.0 }, { 60, -19.2 }, { 300, -8.6 }, { 1000, -2.1 } } },
        { 1, 1, 1, { { 20, 10.5 }, { 60, 9.1 }, { 500, -6.0 }, { 1000, -3.2 } } },
        { 2, 1, 0, { { 20, 15.1 }, { 100, 14.2 }, { 300, 10.2 }, { 1000, 3.4 } } },
        { 2, 0, 1, { { 20, -23.6 }, { 100, -20.6 }, { 300, -14.0 }, { 1000, -5.9 } } },
        { 2, 1, 1, { { 20, 10.7 }, { 100, 9.7 }, { 500, 0.7 }, { 1000, -5.8 } } },
    };
    const double fs = 192000.0;
    for (const auto& c : cells)
    {
        Px5Sections s;
        double hf;
        px5DesignLowSection (s, c.freq, c.boost, c.atten, fs, hf);
        EXPECT_FALSE (s.shelfOn);   // the fits' own rate needs no correction
        // The levels belong to analog frequencies, and the bilinear transform shifts those down.
        // Each is therefore read where it lands: 1000 Hz at 192 kHz is evaluated at about 999.91
        // Hz.
        for (auto [hz, level] : c.levels)
            EXPECT_NEAR (db (std::abs (lowResponse (s, warpedBack (hz, fs), fs))), level, 0.3)
                << "freq " << c.freq << " b " << c.boost << " c " << c.atten << " at " << hz;
    }
}

TEST (Px5LowSection, DenominatorIsHurwitzOnAndBetweenTheGridPoints)
{
    // D(s) = s^3 + e^q2 s^2 + e^q1 s + e^q0 is Hurwitz exactly when q2 + q1 > q0.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i <= 400; ++i)
            for (int j = 0; j <= 360; ++j)
            {
                // Both knobs move in steps of 0.0025: b covers 0 to 1, and c covers 0.1 to 1, so
                // this sweep does not go below an attenuation of 0.1.
                const double b = i / 400.0, c = 0.1 + 0.9 * j / 360.0;
                double v[7];
                px5LowFit (f, b, c, v);
                // v[0], v[1] and v[2] are q2, q1 and q0. The exponentials make the coefficients
                // positive, so the Routh condition a2 * a1 > a0 is the only one left, and in
                // logarithms the product becomes a sum.
                ASSERT_GT (v[0] + v[1], v[2]) << f << " at " << b << ", " << c;
            }
    // Every stored row too (grid points exactly).
    for (int f = 0; f < 3; ++f)
    {
        for (const auto& plane : px5LowFitA[f])
            for (const auto& r : plane)
                ASSERT_GT ((double) r[0] + r[1], (double) r[2]);
        for (const auto& plane : px5LowFitB[f])
            for (const auto& r : plane)
                ASSERT_GT ((double) r[0] + r[1], (double) r[2]);
    }
}

TEST (Px5LowSection, BoostBelowAndAboveItsShelfPoint)
{
    for (int f = 0; f < 3; ++f)
    {
        Px5Sections s;
        double hf;
        px5DesignLowSection (s, f, 0.05, 0.0, 48000.0, hf);
        // At this small boost the section is a plain gain with no filter state, 1.14025 or about
        // 1.14 dB, the same for all three frequency positions.
        EXPECT_EQ (s.lowOrder, 0);
        EXPECT_DOUBLE_EQ (s.lowB[0], 1.14025);
        // A top-end gain of exactly 1 leaves nothing to correct, which is why the shelf stays off
        // even at 48 kHz.
        EXPECT_EQ (hf, 1.0);
        EXPECT_FALSE (s.shelfOn);

        for (auto [boost, dcDb] : { std::pair<double, double> { 0.1, 2.12 }, { 1.0, 15.18 } })
        {
            px5DesignLowSection (s, f, boost, 0.0, 192000.0, hf);
            EXPECT_EQ (s.lowOrder, 1);
            EXPECT_NEAR (db (firstOrderAt (s.lowB[0], s.lowB[1], s.lowA[1], 1.0)), dcDb, 0.01) << f << " " << boost;
            EXPECT_GT (db (hf), 0.029);   // its top end stays just above unity
            EXPECT_LT (db (hf), 0.131);
        }
    }
}

TEST (Px5LowSection, CorrectionShelfRestoresTheTopEndAwayFrom192k)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (auto [boost, atten] : { std::pair<double, double> { 0.7, 0.0 }, { 0.8, 0.6 } })
        {
            Px5Sections s;
            double hf;
            px5DesignLowSection (s, 1, boost, atten, fs, hf);
            // The shelf's Nyquist gain scales the top end's distance from unity by the rate ratio
            // less one. At 48 kHz the factor is 3, so an hf of 1.01 would give 1.03; at 192 kHz it
            // is 0, k is 1 and no shelf is needed.
            const double k = 1.0 + (192000.0 / fs - 1.0) * (hf - 1.0);
            if (fs == 192000.0)
            {
                EXPECT_FALSE (s.shelfOn);
                continue;
            }
            ASSERT_TRUE (s.shelfOn) << fs;
            // Unity at DC keeps the shelf from shifting the low levels that the section itself
            // sets; the whole correction sits at the top.
            EXPECT_NEAR (firstOrderAt (s.shelfB0, s.shelfB1, s.shelfA1, 1.0), 1.0, 1e-12);
            EXPECT_NEAR (firstOrderAt (s.shelfB0, s.shelfB1, s.shelfA1, -1.0), k, 1e-12);
            if (fs == 48000.0)
            {
                EXPECT_NEAR (k, 1.0 + 3.0 * (hf - 1.0), 1e-15);
            }
        }
}

//==============================================================================
TEST (Px5HighSections, BellLevelsAndDampings)
{
    const double fs = 48000.0;
    // Gain in dB at the bell's own table frequency. Every call designs into a fresh Px5Sections,
    // and a bell that is switched off counts as 0 dB.
    auto bellDb = [&] (int f, double boost, double bw) {
        Px5Sections s;
        px5DesignHighBoost (s, f, boost, bw, fs);
        if (! s.bellOn)
            return 0.0;
        const cd z1 = std::polar (1.0, -2.0 * pi * px5HighFreqHz[f] / fs);
        return db (std::abs ((s.bellB0 + s.bellB1 * z1 + s.bellB2 * z1 * z1) / (1.0 + s.bellA1 * z1 + s.bellA2 * z1 * z1)));
    };
    const double bws[3] { 0.0, 0.5, 1.0 };
    // Expected values for the three bandwidth settings in bws: peak dB at boost 1, peak dB at
    // boost 0.6, and the damping d at boost 1. A wider setting lowers the peak and raises the
    // damping.
    const double atOne[3] { 12.0, 9.2, 6.5 }, atSix[3] { 3.2, 2.2, 1.3 }, dampings[3] { 0.332, 0.495, 0.795 };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR (bellDb (0, 1.0, bws[k]), atOne[k], 0.1) << bws[k];
        EXPECT_NEAR (bellDb (0, 0.6, bws[k]), atSix[k], 0.1) << bws[k];
        double r, d;
        px5HighBoostDamping (0, 1.0, bws[k], r, d);
        EXPECT_NEAR (d, dampings[k], 0.002);
        for (int f = 0; f < 7; ++f)
        {
            px5HighBoostDamping (f, 0.0, bws[k], r, d);   // flat at boost 0
            EXPECT_NEAR (r, 186.04, 0.01);
            EXPECT_EQ (r, d);
            EXPECT_NEAR (bellDb (f, 1.0, bws[k]), atOne[k], 0.7) << f;
            // The 1e-9 margin covers rounding. When f is 6 the bell is compared with itself.
            EXPECT_LE (bellDb (6, 1.0, bws[k]), bellDb (f, 1.0, bws[k]) + 1e-9);   // 16 kHz the lowest
        }
    }
    Px5Sections s;
    px5DesignHighBoost (s, 2, 0.0, 0.7, fs);
    EXPECT_FALSE (s.bellOn);
}

TEST (Px5HighSections, AttenuatorReachesItsDepthAndStaysStableAboveNyquist)
{
    Px5Sections s;
    px5DesignHighAtten (s, 0, 1.0, 48000.0);
    ASSERT_TRUE (s.attenOn);
    // 0.17782797 is -15 dB, the full depth of position 0, reached at Nyquist.
    EXPECT_NEAR (firstOrderAt (s.attenB0, s.attenB1, s.attenA1, -1.0), 0.17782797, 1e-9);
    EXPECT_NEAR (firstOrderAt (s.attenB0, s.attenB1, s.attenA1, 1.0), 1.0, 1e-12);
    px5DesignHighAtten (s, 1, 0.5, 48000.0);
    // The knob interpolates the linear gain, not the decibels. Position 1 goes down to 0.25118861
    // (-12 dB), so half way gives 1 - 0.5 * 0.74881139 = 0.6256, about -4.1 dB rather than -6.
    EXPECT_NEAR (firstOrderAt (s.attenB0, s.attenB1, s.attenA1, -1.0), 1.0 - 0.5 * (1.0 - 0.25118861), 1e-9);
    // The same s still has attenOn set by the earlier designs, so an amount of 0 must actively
    // switch the section off.
    px5DesignHighAtten (s, 2, 0.0, 48000.0);
    EXPECT_FALSE (s.attenOn);

    // A 20 kHz attenuator and a 16 kHz bell on a 32 kHz bay: both stay stable.
    for (int f = 0; f < 3; ++f)
    {
        px5DesignHighAtten (s, f, 1.0, 32000.0);
        // The single pole lies at -attenA1, so a magnitude below 1 keeps it inside the unit
        // circle.
        EXPECT_LT (std::abs (s.attenA1), 1.0) << f;
    }
    px5DesignHighBoost (s, 6, 1.0, 0.0, 32000.0);
    // Together these two bounds are the stability triangle of a second-order section: |a2| < 1 and
    // |a1| < 1 + a2 put both poles inside the unit circle.
    EXPECT_LT (std::abs (s.bellA2), 1.0);
    EXPECT_LT (std::abs (s.bellA1), 1.0 + s.bellA2);
}

//==============================================================================
TEST (Px5Engine, FlatIsIdentityAndTheAnalogStageLiftsAndLimits)
{
    auto e = prepared (48000.0);
    // The channels carry different tones and levels, so swapped or mixed channels would fail the
    // exact comparison as well.
    auto l = sine (4096, 440.0, 48000.0, 0.7f), r = sine (4096, 1234.0, 48000.0, -0.4f);
    const auto inL = l, inR = r;
    run (*e, l, r, flat());
    EXPECT_EQ (l, inL);
    EXPECT_EQ (r, inR);

    const Px5Params analog;   // the defaults: knobs at 0, "Analog" on
    EXPECT_NEAR (sineGainDb (48000.0, 100.0, analog), 0.40, 0.03);
    EXPECT_NEAR (sineGainDb (48000.0, 10000.0, analog), 0.55, 0.05);

    // 3.0 into the stage leaves it as 2.192.
    auto d = prepared (48000.0);
    std::vector<float> dc (2048, 3.0f), dc2 = dc;
    run (*d, dc, dc2, analog);
    for (size_t i = 100; i < dc.size(); ++i)
        ASSERT_EQ (dc[i], (float) px5AnalogLimit) << i;
}

TEST (Px5Engine, TheEngineSoundsItsDesigns)
{
    // A steady tone through the engine against the sections' own responses at the rate.
    struct Case { double fs, hz; float lfb, lfa, hfb, hfq, hfa, pad; int lff, hff, hfaf; };
    // The first case uses the low boost alone, the third the bell and the fourth the attenuator.
    // The second adds attenuation and a pad to the boost, and the last runs all sections together
    // at 192 kHz.
    const Case cases[] {
        { 48000, 100, 0.8f, 0, 0, 0.5f, 0, 0, 1, 3, 1 },
        { 44100, 60, 0.6f, 0.7f, 0, 0.5f, 0, -6, 0, 3, 1 },
        { 96000, 5000, 0, 0, 0.9f, 0.2f, 0, 0, 1, 2, 1 },
        { 48000, 12000, 0, 0, 0, 0.5f, 0.8f, 0, 1, 3, 0 },
        { 192000, 300, 0.05f, 0.4f, 0.3f, 0.9f, 0.3f, -2, 2, 0, 2 },
    };
    for (const auto& c : cases)
    {
        Px5Params p = flat();
        auto& k = p.main;
        k.lfb = c.lfb; k.lfa = c.lfa; k.hfb = c.hfb; k.hfq = c.hfq; k.hfa = c.hfa; k.pad = c.pad;
        k.lff = c.lff; k.hff = c.hff; k.hfaf = c.hfaf;
        Px5Sections s;
        double hf;
        px5DesignLowSection (s, c.lff, c.lfb, c.lfa, c.fs, hf);
        px5DesignHighBoost (s, c.hff, c.hfb, c.hfq, c.fs);
        px5DesignHighAtten (s, c.hfaf, c.hfa, c.fs);
        const cd z1 = std::polar (1.0, -2.0 * pi * c.hz / c.fs);
        // c.hz is used unwarped here, because the sine played through the engine is already at a
        // digital frequency. The pad is in dB, so -6 multiplies by about 0.501.
        cd h = lowResponse (s, c.hz, c.fs) * std::pow (10.0, c.pad / 20.0);
        if (s.shelfOn)
            h *= (s.shelfB0 + s.shelfB1 * z1) / (1.0 + s.shelfA1 * z1);
        if (s.bellOn)
            h *= (s.bellB0 + s.bellB1 * z1 + s.bellB2 * z1 * z1) / (1.0 + s.bellA1 * z1 + s.bellA2 * z1 * z1);
        if (s.attenOn)
            h *= (s.attenB0 + s.attenB1 * z1) / (1.0 + s.attenA1 * z1);
        EXPECT_NEAR (sineGainDb (c.fs, c.hz, p), db (std::abs (h)), 0.03) << c.fs << " " << c.hz;
    }
}

TEST (Px5Engine, MidSideUsesTheMidAndSideSetsOnStereoOnly)
{
    const double fs = 48000.0;
    // The main set stays flat, so any shaping in the mid/side runs can only come from the mid or
    // side set.
    Px5Params ms = flat();
    ms.px_ms = 1;
    ms.mid.lfb = 1.0f;
    ms.side.hfa = 1.0f;
    ms.side.hfaf = 0;
    Px5Params normal = flat();
    normal.main.lfb = 1.0f;

    // Equal channels are all mid: the mid set alone shapes them.
    auto a = prepared (fs), b = prepared (fs);
    auto l1 = sine (9600, 100.0, fs, 0.1f), r1 = l1, l2 = l1, r2 = l1;
    run (*a, l1, r1, ms);
    run (*b, l2, r2, normal);
    for (size_t i = 0; i < l1.size(); ++i)
    {
        // Going to mid/side and back may round, hence the small tolerance against the plain stereo
        // engine. Left and right must still match exactly, since the side signal is zero.
        ASSERT_NEAR (l1[i], l2[i], 1e-6f) << i;
        ASSERT_EQ (l1[i], r1[i]) << i;
    }

    // Opposite channels are all side: the side set's attenuator, not the boost.
    auto c = prepared (fs);
    auto l3 = sine (9600, 15000.0, fs, 0.1f), r3 = l3;
    for (auto& v : r3)
        v = -v;
    const auto in3 = l3;
    run (*c, l3, r3, ms);
    EXPECT_LT (db (rms (l3, 4800, 9600) / rms (in3, 4800, 9600)), -6.0);

    // A one-channel bay keeps the normal set (here flat): identity.
    auto m = prepared (fs);
    auto l4 = sine (4800, 100.0, fs, 0.1f), r4 = sine (4800, 300.0, fs, 0.2f);
    const auto in4 = l4, right4 = r4;
    // Both pointers are passed but the channel count is 1, so the right buffer must come back
    // untouched, and px_ms = 1 must not put the engine into the mid/side state.
    run (*m, l4, r4, ms, 1);
    EXPECT_EQ (l4, in4);
    EXPECT_EQ (r4, right4);
    EXPECT_NE (m->midSideState, 1);
}

TEST (Px5Engine, TheFirstMidSideChangeAfterResetOnlySnapsLaterChangesClear)
{
    const double fs = 48000.0;
    Px5Params p = flat();
    p.main.lfb = 0.8f;
    p.main.lfa = 0.5f;
    p.mid = p.main;
    p.side = p.main;
    // Only the mid set's low boost differs from the main set, so the first smoothed value of chain
    // 0 shows which set is in use.
    p.mid.lfb = 0.3f;
    auto e = prepared (fs);
    auto ringing = [&] {   // a tone, then silence: the low section keeps ringing
        auto l = sine (4800, 80.0, fs, 0.3f), r = sine (4800, 50.0, fs, 0.2f);
        run (*e, l, r, p);
        std::vector<float> z (64, 0.0f), z2 = z;
        run (*e, z, z2, p);
    };
    // The block played at the switch is all zeros. States cleared by the change therefore remain
    // exactly 0.0 through it, which lets silent() compare without a tolerance.
    auto switchTo = [&] (int mode) {
        p.px_ms = mode;
        std::vector<float> z (16, 0.0f), z2 = z;
        run (*e, z, z2, p, 2, 16);
    };
    auto silent = [&] (int c) {
        const auto& s = e->chain[c];
        return s.lowS[0] == 0.0 && s.lowS[1] == 0.0 && s.lowS[2] == 0.0;
    };

    ringing();
    switchTo (1);                       // first change after reset: snap only
    EXPECT_FALSE (silent (0));
    EXPECT_EQ (e->midSideState, 1);
    // The cast matters: the knob is a float, and 0.3f widened to double is not equal to the double
    // 0.3. An exact match also shows that the value was snapped and not still gliding.
    EXPECT_EQ (e->smoothed[0][0], (double) 0.3f);   // the mid set, snapped
    EXPECT_EQ (e->smoothed[1][0], (double) 0.8f);

    ringing();
    switchTo (0);                       // later: the states restart from zero
    EXPECT_TRUE (silent (0));
    EXPECT_TRUE (silent (1));
    EXPECT_EQ (e->midSideState, 0);

    ringing();
    switchTo (2);                       // "Side" selects mid/side as well
    EXPECT_TRUE (silent (0));
    EXPECT_EQ (e->midSideState, 1);
}

TEST (Px5Engine, EqInOffGivesTheDryInputExactlyAfterTwentyMilliseconds)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Px5Params p;
        p.main.lfb = 0.7f; p.main.hfb = 0.6f; p.main.hfa = 0.4f; p.main.pad = -5.0f;
        auto e = prepared (fs);
        const auto input = sine ((size_t) (0.2 * fs), 440.0, fs, 0.3f);
        std::vector<float> head (input.begin(), input.begin() + (long) (0.1 * fs)), head2 = head;
        run (*e, head, head2, p);
        p.px_in = false;
        std::vector<float> tail (input.begin() + (long) (0.1 * fs), input.end()), tail2 = tail;
        // Blocks of 64 make the fade span many process calls: at 44.1 kHz it lasts 882 samples,
        // almost 14 blocks.
        run (*e, tail, tail2, p, 2, 64);
        const size_t start = (size_t) (0.1 * fs), fade = (size_t) std::ceil (0.02 * fs);
        // Half way through the fade the output must still differ from the input, so an abrupt
        // switch to dry would fail here.
        EXPECT_NE (tail[fade / 2], input[start + fade / 2]);
        for (size_t i = fade; i < tail.size(); ++i)
            ASSERT_EQ (tail[i], input[start + i]) << fs << " at " << i;
    }
}

TEST (Px5Engine, AnalogSwitchReachesBothChannels)
{
    Px5Params p = flat();
    auto e = prepared (48000.0);
    auto l = sine (4800, 100.0, 48000.0, 0.1f), r = l;
    run (*e, l, r, p);
    p.px_analog = true;
    auto l2 = sine (9600, 100.0, 48000.0, 0.1f), r2 = l2;
    run (*e, l2, r2, p);
    EXPECT_TRUE (e->chain[0].analogOn);
    EXPECT_TRUE (e->chain[1].analogOn);
    EXPECT_EQ (l2, r2);
    // The flat run left l equal to its input, so it serves as the reference level. Both windows
    // hold whole periods of 480 samples, ten and five, which keeps the RMS ratio free of partial
    // cycles.
    EXPECT_NEAR (db (rms (r2, 4800, 9600) / rms (l, 2400, 4800)), 0.40, 0.03);
}

TEST (Px5Engine, AChannelWithAnyNonFiniteStateIsClearedAfterTheBlock)
{
    // Knobs at 0: the only recursive states are the analog stage's.
    for (const Px5Params& p : { Px5Params {}, [] { Px5Params q; q.main.lfb = 0.5f; q.main.lfa = 0.4f; q.main.hfb = 0.5f; return q; }() })
    {
        auto e = prepared (48000.0);
        auto l = sine (512, 300.0, 48000.0, 0.3f), r = l;
        l[100] = std::numeric_limits<float>::quiet_NaN();
        // One block holds the whole signal, so the output has to be finite within the very block
        // that contains the NaN, and the states are checked right after it.
        run (*e, l, r, p, 2, 512);
        for (float v : l)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_TRUE (e->chain[0].statesFinite());
        EXPECT_EQ (e->chain[0].analogS[0], 0.0);
        EXPECT_NE (e->chain[1].analogS[0], 0.0);   // the healthy channel keeps its states

        auto l2 = sine (48000, 300.0, 48000.0, 0.3f), r2 = l2;
        run (*e, l2, r2, p);
        // After the clearing, the left channel must settle to the level of the undisturbed right
        // one. The first half second is left out to give it time.
        EXPECT_NEAR (rms (l2, 24000, 48000) / rms (r2, 24000, 48000), 1.0, 1e-5);
    }
}
