/*
 * Runs audio through a four-band equaliser engine and checks the result against the pair of
 * biquads that fr4BandCoefficients gives for each band. Fr4Run holds one engine with its knobs and
 * rate, feeds it mono blocks and keeps its state from call to call, so a test can move a knob
 * between calls. For checks on the coefficients alone, at() supplies an engine already set to a
 * rate, and responseOf evaluates the returned pair at a frequency. Both sides use the same band
 * numbers, 0 to 3 from the lowest band up.
 */
#include "dsp/rack_tone/Fr4Engine.h"
#include "dsp/rack_tone/Fr4Tables.h"
#include "dsp/rack_tone/Fr4Tapers.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::sine;

    // Half way is neutral for each knob: the bands are flat there and the output taper gives
    // exactly 0 dB. Tests start here and move only the knobs they are about.
    Fr4Params centred()
    {
        Fr4Params p;
        p.r_40 = p.r_150 = p.r_1k8 = p.r_16k = p.r_out = 0.5f;
        return p;
    }

    void setBand (Fr4Params& p, int band, float v)
    {
        // The order here defines the band numbers that sign[], fr4BandCoefficients and the table
        // are indexed with. The output knob is not a band, and band must be 0 to 3 as nothing
        // checks it.
        float* knobs[] { &p.r_40, &p.r_150, &p.r_1k8, &p.r_16k };
        *knobs[band] = v;
    }

    struct Fr4Run
    {
        std::unique_ptr<Fr4Engine> engine = std::make_unique<Fr4Engine>();
        Fr4Params params = centred();
        double rate = 48000.0;

        // The signal is taken by value and processed in place, so the caller's input stays
        // unchanged for comparison. Knobs and rate are passed anew with every block.
        std::vector<float> process (std::vector<float> x, int block = 512)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < x.size(); start += (size_t) block)
            {
                // The last block may be short: 32 samples with the default block of 512 make one
                // call of 32.
                const int n = (int) std::min ((size_t) block, x.size() - start);
                float* ch[] { x.data() + start };
                float inPeak = 0.0f, outPeak = 0.0f;
                engine->process (ch, 1, n, params, ramp.data(), rate, inPeak, outPeak, 1.0f);
            }
            return x;
        }
    };

    std::vector<float> noise (size_t n, float amplitude) { return toneTest::noise (n, amplitude, 2024u); }

    // Response of the two sections in series, with a0 taken as 1. z1 is one sample of delay at hz:
    // at a quarter of fs it is -j, so z1 * z1 is -1.
    std::complex<double> responseOf (const ToneBiquad (&s)[2], double hz, double fs)
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / fs);
        std::complex<double> h = 1.0;
        for (const auto& q : s)
            h *= (q.b0 + q.b1 * z1 + q.b2 * z1 * z1) / (1.0 + q.a1 * z1 + q.a2 * z1 * z1);
        return h;
    }

    /** An engine record set to a rate as its first block would set it. */
    Fr4Engine at (double fs)
    {
        Fr4Run run;
        run.rate = fs;
        // The engine learns its rate only as an argument of process, so one silent block is needed
        // before its coefficients can be asked for.
        run.process (std::vector<float> (32, 0.0f));
        return *run.engine;
    }
}

TEST (Fr4, CentredBandsPlayTheInputTimesTheOutputGain)
{
    EXPECT_NEAR (fr4OutputToDb (0.0), -6.0205954875576335, 1e-12);
    EXPECT_NEAR (fr4OutputToDb (1.0), 6.020604339001614, 1e-12);
    EXPECT_EQ (fr4OutputToDb (0.5), 0.0);

    const auto input = noise (4096, 0.5f);
    // A gain of -1 marks a position with no round value; the expected gain is then worked out from
    // the taper's decibels.
    for (const auto& [knob, gain] : { std::pair { 0.0f, 0.5 }, std::pair { 0.5f, 1.0 }, std::pair { 1.0f, 2.0 }, std::pair { 0.25f, -1.0 } })
    {
        Fr4Run run;
        run.params.r_out = knob;
        const double g = gain > 0.0 ? gain : std::pow (10.0, fr4OutputToDb (knob) / 20.0);
        const auto out = run.process (input);
        // The taper's ends lie about 4.4e-6 dB off a true halving and doubling, a relative error
        // near 5e-7, which the 1e-6 tolerance still admits.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], input[i] * g, 1e-6 * std::abs (input[i] * g) + 1e-9) << knob << " at " << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (run.engine->sign[k], 0);
    }
}

TEST (Fr4, ACutUndoesTheMirroredBoostForEveryBandAndCombination)
{
    const auto input = noise (8192, 0.25f);
    for (double fs : { 48000.0, 50000.0, 88200.0 })
        for (const auto& [boost, cut] : { std::pair { 0.75f, 0.25f }, std::pair { 1.0f, 0.0f }, std::pair { 0.505f, 0.495f } })
            for (int set = 1; set < 16; ++set)
            {
                Fr4Run up, down;
                up.rate = down.rate = fs;
                // Each bit of set picks one band: set 5 moves bands 0 and 2, and 15 moves all
                // four.
                for (int b = 0; b < 4; ++b)
                    if (set & (1 << b))
                    {
                        setBand (up.params, b, boost);
                        setBand (down.params, b, cut);
                    }
                const auto boosted = up.process (input);
                // The cut runs in its own engine on the boosted signal. Comparing sample by
                // sample, from the first one on, tests phase and transient as well as level.
                const auto back = down.process (boosted);
                double worst = 0.0, moved = 0.0;
                for (size_t i = 0; i < input.size(); ++i)
                {
                    worst = std::max (worst, (double) std::abs (back[i] - input[i]));
                    moved = std::max (moved, (double) std::abs (boosted[i] - input[i]));
                }
                EXPECT_LT (worst, 1e-6) << fs << " bands " << set << " knob " << boost;
                EXPECT_GT (moved, 1e-7) << fs << " bands " << set << " knob " << boost;   // the boost did something
            }
}

TEST (Fr4, EveryCombinationOfCuttingBandsHasAStableInverse)
{
    // Each band minus one has a real part of at least 0 on the unit circle, at every
    // position the engine can reach (steps, between steps, the blend at the centre) and
    // rate: the sum over any set of cutting bands then stays at or above 1 there, so the
    // implicit denominator 1 + sum (c_k - 1) (its value at z^-1 = 0) is at least 1 and the
    // inverse has no poles outside the unit circle.
    for (double fs : { 44100.0, 48000.0, 50000.0, 88200.0, 96000.0, 192000.0 })
    {
        const Fr4Engine e = at (fs);
        for (int band = 0; band < 4; ++band)
        {
            double worstRe = 1.0, worstInstant = 1.0;
            for (int i = 0; i <= 500; ++i)
            {
                ToneBiquad s[2];
                // Positions run from the centre down to 0, yet the sections returned are those of
                // the mirrored boost, which the engine has to invert for a cut.
                fr4BandCoefficients (e, band, 0.5 - 0.001 * i, s);
                // The product of the two b0 is the pair's gain at z^-1 = 0, its immediate response
                // to a sample.
                worstInstant = std::min (worstInstant, s[0].b0 * s[1].b0 - 1.0);
                for (int f = 0; f <= 200; ++f)
                {
                    // Logarithmic spacing from 5 Hz to 0.49 of the rate: at 48 kHz the middle
                    // step, f = 100, falls near 343 Hz.
                    const double hz = 5.0 * std::pow (0.49 * fs / 5.0, f / 200.0);
                    worstRe = std::min (worstRe, responseOf (s, hz, fs).real() - 1.0);
                }
            }
            EXPECT_GT (worstRe, -1e-9) << fs << " band " << band;
            EXPECT_GT (worstInstant, -1e-12) << fs << " band " << band;
        }
    }

    // And in the engine: every band at its deepest cut, and a mixed set, ring out.
    for (const auto& knobs : { std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f }, std::vector<float> { 0.02f, 0.3f, 0.0f, 0.45f } })
    {
        Fr4Run run;
        for (int b = 0; b < 4; ++b)
            setBand (run.params, b, knobs[(size_t) b]);
        std::vector<float> impulse (96000, 0.0f);
        impulse[0] = 1.0f;
        const auto out = run.process (impulse);
        double tail = 0.0;
        // The tail starts 1.875 s after the impulse; a pole outside the unit circle would have
        // grown far past the limit by then.
        for (size_t i = 90000; i < out.size(); ++i)
            tail = std::max (tail, (double) std::abs (out[i]));
        EXPECT_LT (tail, 1e-6);
        EXPECT_LT (std::abs (out[0]), 1.0);   // a cut takes away from the impulse at once
    }
}

TEST (Fr4, ABoostMatchesTheTableAtTheBandFrequencies)
{
    // The band's own sections at 1.0 give its full lift there; the engine plays it.
    const double bandHz[4] { 40.0, 150.0, 1800.0, 16000.0 };
    const double fullDb[4] { 15.0, 15.0, 12.0, 15.0 };
    const Fr4Engine e = at (48000.0);
    for (int band = 0; band < 4; ++band)
    {
        ToneBiquad s[2];
        fr4BandCoefficients (e, band, 1.0, s);
        // The outer bands are shelves, so they are measured well beyond their corners, with 23 kHz
        // still below the 24 kHz Nyquist limit.
        const double hz = band == 0 ? 5.0 : (band == 3 ? 23000.0 : bandHz[band]);
        const double designed = 20.0 * std::log10 (std::abs (responseOf (s, hz, 48000.0)));
        if (band == 1 || band == 2)
            EXPECT_NEAR (designed, fullDb[band], 0.05) << band;
        else
            EXPECT_GT (designed, 0.6 * fullDb[band]) << band;   // a shelf's lift beyond its corner

        Fr4Run run;
        setBand (run.params, band, 1.0f);
        const auto tone = sine (48000, bandHz[band], 48000.0, 0.05f);
        const auto out = run.process (tone);
        double a = 0.0, b = 0.0;
        // The first half second is left out so that the filters' onset does not enter the energy
        // ratio.
        for (size_t i = 24000; i < tone.size(); ++i)
        {
            a += (double) out[i] * out[i];
            b += (double) tone[i] * tone[i];
        }
        // The played tone sits at the band's nominal frequency, where a shelf has not reached its
        // full lift, so the expected level comes from the sections and not from fullDb.
        const double want = 20.0 * std::log10 (std::abs (responseOf (s, bandHz[band], 48000.0)));
        EXPECT_NEAR (10.0 * std::log10 (a / b), want, 0.05) << band;
    }
}

TEST (Fr4, CrossingTheCentreClearsTheBandWithoutAClick)
{
    Fr4Run run;
    run.params.r_150 = 0.7f;
    const double fs = 48000.0;
    const auto tone = sine (96000, 100.0, fs, 0.2f);
    // One continuous sine is cut in two, so any step at the join comes from the engine and not
    // from the signal.
    std::vector<float> first (tone.begin(), tone.begin() + 48000), second (tone.begin() + 48000, tone.end());
    const auto a = run.process (first, 32);
    EXPECT_EQ (run.engine->sign[1], 1);

    run.params.r_150 = 0.3f;
    std::vector<float> b;
    std::vector<int> signs;
    for (size_t start = 0; start < second.size(); start += 32)
    {
        // Each pass is exactly one engine block, which lets the sign be read after every block.
        // The 48000 samples divide evenly into 1500 such blocks, so the end iterator stays in
        // range.
        std::vector<float> run32 (second.begin() + (long) start, second.begin() + (long) start + 32);
        const auto out = run.process (run32, 32);
        b.insert (b.end(), out.begin(), out.end());
        // Only changes are recorded. The expected { 1, -1 } therefore also says that the first
        // block after the move is still boosting and that no block ends with the sign at 0.
        if (signs.empty() || signs.back() != run.engine->sign[1])
            signs.push_back (run.engine->sign[1]);
    }
    EXPECT_EQ (signs, (std::vector<int> { 1, -1 }));   // straight from boost to cut

    // The largest sample step while the knob glides through the centre stays that of the
    // steady tone.
    auto maxStep = [] (const std::vector<float>& v, size_t from, size_t to) {
        float m = 0.0f;
        for (size_t i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (v[i] - v[i - 1]));
        return m;
    };
    const float steady = std::max (maxStep (a, 24000, 48000), maxStep (b, 24000, 48000));
    // The last 100 samples before the move are included so that the step across the join itself is
    // measured.
    std::vector<float> joined (a.end() - 100, a.end());
    joined.insert (joined.end(), b.begin(), b.begin() + 12000);
    EXPECT_LE (maxStep (joined, 0, joined.size()), 1.05f * steady);

    // Once settled it plays as a band that was always at 0.3.
    Fr4Run fresh;
    fresh.params.r_150 = 0.3f;
    const auto c = fresh.process (std::vector<float> (tone.begin() + 48000, tone.end()), 32);
    for (size_t i = 40000; i < c.size(); ++i)
        ASSERT_NEAR (b[i], c[i], 1e-5) << i;
}

TEST (Fr4, SectionsAreWarpedOnlyAwayFromTheFittedRate)
{
    const Fr4Engine exact = at (48000.0), warped = at (50000.0);
    EXPECT_TRUE (exact.exact);
    EXPECT_FALSE (warped.exact);
    EXPECT_EQ (warped.fittedRate, 1);
    // Half a hertz off the fitted rate still counts as exact, so the stored sections are used
    // unwarped.
    EXPECT_TRUE (at (48000.5).exact);

    ToneBiquad s[2], w[2];
    fr4BandCoefficients (exact, 2, 0.8, s);
    fr4BandCoefficients (warped, 2, 0.8, w);
    const auto& row = fr4BandTable[1][2][29];   // step 29 is the folded position 0.8
    for (int k = 0; k < 2; ++k)
    {
        const double* r = row[k];
        // A stored row holds b0, b1, b2, a0, a1, a2. ToneBiquad has no a0, so everything is
        // divided by it.
        const ToneBiquad stored { r[0] / r[3], r[1] / r[3], r[2] / r[3], r[4] / r[3], r[5] / r[3] };
        EXPECT_NEAR (s[k].b0, stored.b0, 1e-12);
        EXPECT_NEAR (s[k].a1, stored.a1, 1e-12);
        const ToneBiquad want = warpBiquadToRate (stored, 48000.0, 50000.0);
        EXPECT_NEAR (w[k].b0, want.b0, 1e-12);
        EXPECT_NEAR (w[k].a2, want.a2, 1e-12);
        // Without this check, a warp that left the sections unchanged could go unnoticed.
        EXPECT_GT (std::abs (w[k].a1 - s[k].a1), 1e-6);
    }
    // A cut takes the sections of the mirrored boost.
    ToneBiquad c[2];
    fr4BandCoefficients (exact, 2, 0.2, c);
    // Compared for equality, not within a tolerance: position 0.2 must fold onto the very same
    // sections as 0.8.
    EXPECT_EQ (c[0].b0, s[0].b0);
    EXPECT_EQ (c[1].a2, s[1].a2);
}
