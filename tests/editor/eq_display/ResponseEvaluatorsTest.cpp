// The display's exact evaluations: cascade phase unwrapping, the creative models with a
// closed form (comb, phaser branches, ladder) and the overlay bank curves.

#include "editor/eq_display/ResponseEvaluators.h"

#include "dsp/eq/CreativeModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace eqeval;
using C = std::complex<double>;

namespace
{
    constexpr double fs = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    CreativeFilterSpec specOf (int model)
    {
        CreativeFilterSpec s;
        s.model = model;
        return s;
    }

    // Evaluates one model at one frequency. EXPECT_TRUE does not stop the test, so a refused model
    // still returns the preset value, which then fails the caller's comparison.
    C respond (const CreativeFilterSpec& s, double band, double gain, double q, double f)
    {
        C h { -7.0, -7.0 };
        EXPECT_TRUE (creativeResponseAt (s, fs, band, gain, q, f, h));
        return h;
    }

    // The ladder written out once more: one-pole G, resonance k, mode weights.
    C ladder (const std::array<float, 5>& w, double band, double q, double f)
    {
        // The cutoff is held between 10 Hz and 0.4975 fs (23880 Hz here), which keeps the tangent
        // below its pole at fs / 2.
        const double fc = std::min (0.4975 * fs, std::max (band, 10.0));
        const double g = std::tan (pi * fc / fs);
        const C z = std::polar (1.0, -2.0 * pi * std::min (f, 0.4999 * fs) / fs);
        // G is a one-pole low pass by the bilinear transform, with z as the one-sample delay: at 0
        // Hz z is 1 and G is 2g / 2g = 1.
        const C G = g * (1.0 + z) / ((1.0 + g) + (g - 1.0) * z);
        // Q 2 gives 4 (1 - 0.25) = 3 and Q 0.5 or less gives 0. The 0.985 ceiling keeps k at 3.94,
        // under the 4 at which a four-pole ladder starts to oscillate by itself.
        const double k = 4.0 * std::min (std::max (1.0 - 0.5 / std::max (q, 0.025), 0.0), 0.985);
        C num = 0.0, p = 1.0;
        // p runs through G to the powers 0 to 4, so w[0] weights the dry input and w[4] the output
        // of the fourth pole.
        for (int i = 0; i < 5; ++i, p *= G)
            num += (double) w[(size_t) i] * p;
        return num / (1.0 + k * G * G * G * G) * (1.0 + k / 2.0);
    }
}

TEST (ResponseEvaluators, CombClassicMixAndFeedback)
{
    auto s = specOf (CreativeModel::combClassic);
    s.feedback = 60.0;
    s.width = 30.0;

    // At mix 0 the answer must be exactly 1, even with the feedback still at 60, so these are
    // equality checks without a tolerance.
    s.mix = 0.0;
    for (double f : { 10.0, 440.0, 1234.5, 9000.0, 23999.0 })
    {
        const auto h = respond (s, 500.0, 0.0, 1.0, f);
        EXPECT_EQ (h.real(), 1.0);
        EXPECT_EQ (h.imag(), 0.0);
    }

    // Full mix: half dry, half comb. Without feedback the comb path is u L, so the
    // response minus the dry half is 0.5 u L with |u| = 1.
    s.feedback = 0.0;
    // Both mixes are held against the same reference, so 250 has to act as 100.
    for (double mix : { 100.0, 250.0 })
    {
        s.mix = mix;
        for (double f : { 100.0, 3000.0 })
        {
            // Width 30 becomes a = 0.3, so d = exp (-2 pi 0.365), about 0.10, the pole of a
            // one-pole low pass with gain 1 at 0 Hz. Only magnitudes are compared, so the
            // reference needs no delay length.
            const double a = 0.3, d = std::exp (-2.0 * pi * (0.5 - a * 0.45));
            const C z = std::polar (1.0, -2.0 * pi * f / fs);
            const C loop = (1.0 - d) / (1.0 - d * z);
            const auto h = respond (s, 500.0, 0.0, 1.0, f);
            EXPECT_NEAR (std::abs (h - 0.5), 0.5 * std::abs (loop), 1e-12) << "mix " << mix << " at " << f;
        }
    }

    // Feedback beyond +-99 % acts as +-99 %.
    s.mix = 100.0;
    auto at = [&] (double fb) { s.feedback = fb; return respond (s, 500.0, 0.0, 1.0, 777.0); };
    EXPECT_EQ (at (400.0), at (99.0));
    EXPECT_EQ (at (-400.0), at (-99.0));
    // Shows that feedback reaches the result at all and that the limit is not already at 98;
    // without it the two equalities above could hold for the wrong reason.
    EXPECT_NE (at (99.0), at (98.0));
}

TEST (ResponseEvaluators, CombToothSpacingHeldToItsRange)
{
    auto s = specOf (CreativeModel::combClassic);
    s.mix = 100.0;
    s.feedback = 50.0;
    EXPECT_EQ (respond (s, 5.0, 0.0, 1.0, 333.0), respond (s, 20.0, 0.0, 1.0, 333.0));
    // The upper limit is 0.45 * 48000 = 21600 Hz. Both sides must be held to the same spacing
    // before any arithmetic for the results to be equal to the bit.
    EXPECT_EQ (respond (s, 40000.0, 0.0, 1.0, 333.0), respond (s, 0.45 * fs, 0.0, 1.0, 333.0));
}

TEST (ResponseEvaluators, LadderModesAndResonance)
{
    // The High Pass Xpander at 24 dB/oct runs the four-pole high pass.
    auto hp = specOf (CreativeModel::highPassXpander);
    hp.slope = 24.0;
    // The mode follows from the slope, so the slope has to be set first. The weights are the
    // binomials of (1 - G)^4, four one-pole high passes in a row, which sum to 0 at 0 Hz.
    const auto& w = xpanderModeWeights (hp.xpanderMode());
    EXPECT_EQ (w, (std::array<float, 5> { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f }));
    for (double f : { 50.0, 1000.0, 5000.0, 20000.0 })
    {
        const auto h = respond (hp, 1000.0, 0.0, 2.0, f);
        const auto ref = ladder ({ 1.0f, -4.0f, 6.0f, -4.0f, 1.0f }, 1000.0, 2.0, f);
        // The distance between the complex values is tested, so a wrong phase fails as well as a
        // wrong magnitude.
        EXPECT_NEAR (std::abs (h - ref), 0.0, 1e-12) << f;
    }

    // Q at or below 0.5 (and below the 0.025 floor) leaves the ladder without resonance.
    auto lp = specOf (CreativeModel::lowPassXpander);
    const auto& lw = xpanderModeWeights (lp.xpanderMode());
    for (double q : { 0.5, 0.3, 0.01 })
        for (double f : { 200.0, 2000.0 })
        {
            const auto h = respond (lp, 2000.0, 0.0, q, f);
            const auto ref = ladder (lw, 2000.0, 0.0, f);   // q 0 -> k 0
            EXPECT_NEAR (std::abs (h - ref), 0.0, 1e-12);
        }
    // At the cutoff G^4 is -1/4. Q 4 gives k = 3.5, so the ladder above divides by 1 - 0.875 =
    // 0.125, while at Q 0.5 it divides by 1.
    EXPECT_GT (std::abs (respond (lp, 2000.0, 0.0, 4.0, 2000.0)), std::abs (respond (lp, 2000.0, 0.0, 0.5, 2000.0)));
}

TEST (ResponseEvaluators, EvaluationHeldBelowNyquist)
{
    for (int model : { (int) CreativeModel::xpander, (int) CreativeModel::combClassic, (int) CreativeModel::combNotchResonant,
                       (int) CreativeModel::phaserBandPassResonant })
    {
        auto s = specOf (model);
        // At mix 0 the classic comb is 1 at every frequency, and the comparison would say nothing.
        s.mix = 100.0;
        EXPECT_EQ (respond (s, 3000.0, 6.0, 2.0, 0.7 * fs), respond (s, 3000.0, 6.0, 2.0, 0.4999 * fs)) << model;
    }
}

TEST (ResponseEvaluators, ModelsWithoutClosedFormLeaveResultUntouched)
{
    for (int model : { 1, 60, 0, 12, 33 })
    {
        // A recognisable value: a refused model must return false and leave the caller's number
        // alone.
        C h { 3.0, 4.0 };
        EXPECT_FALSE (creativeResponseAt (specOf (model), fs, 1000.0, 0.0, 1.0, 1000.0, h)) << model;
        EXPECT_EQ (h, C (3.0, 4.0));
    }
}

TEST (ResponseEvaluators, OverlayBanks)
{
    UnmaskBank mask {};
    EXPECT_EQ (maskCurveAt (mask, 1000.0), 0.0f);   // all records at 0, centres still unset
    mask.centre[3] = 1000.0f;
    mask.q[3] = 2.0f;
    mask.weight[3] = 0.5f;
    mask.liveDb[3] = -6.0f;
    // At its centre a record counts in full: -6 dB times weight 0.5. An octave up, x = 3 leaves a
    // tenth of that, -3 / (1 + 9).
    EXPECT_FLOAT_EQ (maskCurveAt (mask, 1000.0), -3.0f);
    EXPECT_FLOAT_EQ (maskCurveAt (mask, 2000.0), -0.3f);   // x = 2 (2 - 1/2) = 3
    EXPECT_TRUE (std::isfinite (maskCurveAt (mask, 0.0)));  // ratio held at 1e-6
    EXPECT_NEAR (maskCurveAt (mask, 0.0), -3.0f / (1.0f + 4.0f * 1e12f), 1e-9f);

    ResonanceBank res {};
    for (int i = 0; i < 64; ++i)
    {
        res.centre[(size_t) i] = 100.0f + 300.0f * (float) i;
        res.q[(size_t) i] = 4.0f;
        res.weight[(size_t) i] = 1.0f;
        // Levels run 0, 1, 2, 0 and so on. None is negative, so the cut curve has to stay at
        // exactly 0.
        res.liveDb[(size_t) i] = (float) (i % 3);   // 0 or boosts only
    }
    for (double f : { 20.0, 100.0, 5000.0, 19000.0 })
        EXPECT_EQ (resonanceCutCurveAt (res, f), 0.0f);
    res.liveDb[10] = -4.0f;
    // Record 10 sits at 3100 Hz, and the boost of record 11 next to it must not lift the cut.
    EXPECT_FLOAT_EQ (resonanceCutCurveAt (res, res.centre[10]), -4.0f);
}

TEST (ResponseEvaluators, UnwrappedPhaseAddsPerSection)
{
    std::array<C, leadInPoints> l1, l2;
    std::array<C, curveColumns> c1, c2;
    for (int i = 0; i < leadInPoints; ++i)
    {
        // Lead-in points start at 1 Hz with 40 to the decade; i = 40 would be 10 Hz, where the
        // curve columns begin.
        const double w = 2.0 * pi * std::pow (10.0, i / 40.0) / fs;
        l1[(size_t) i] = std::polar (1.0, -w);
        l2[(size_t) i] = std::polar (1.0, -2.0 * w);
    }
    std::vector<double> freqs;
    for (int k = 0; k < curveColumns; ++k)
    {
        // Column 0 is 10 Hz and column 319 is 25 kHz, which the next line holds at 0.4999 fs. The
        // second array holds the two-sample delay, the square of the first.
        const double f = 10.0 * std::pow (2500.0, k / 319.0);
        const double w = 2.0 * pi * std::min (f, 0.4999 * fs) / fs;
        c1[(size_t) k] = std::polar (1.0, -w);
        c2[(size_t) k] = std::polar (1.0, -2.0 * w);
    }

    std::array<float, curveColumns> out;
    // The phase is added to what the array holds, so an empty cascade must leave the 5 in place.
    // For the same reason the array is zeroed before the next call.
    out.fill (5.0f);
    BiquadCascade none;
    none.count = 0;
    addUnwrappedPhase (none, l1.data(), l2.data(), c1.data(), c2.data(), out.data());
    for (float v : out)
        EXPECT_EQ (v, 5.0f);

    // Two second-order all-passes at 1 kHz and 8 kHz: each turns by 360 degrees, the sum
    // falls without a jump to near -720 at the top of the range.
    BiquadCascade ap;
    ap.count = 2;
    for (int s = 0; s < 2; ++s)
    {
        const double f0 = s == 0 ? 1000.0 : 8000.0, w0 = 2.0 * pi * f0 / fs, alpha = std::sin (w0) / 2.0;
        const double a0 = 1.0 + alpha;
        // Order is b0, b1, b2, a1, a2, divided by a0. The numerator is the denominator reversed,
        // which makes the magnitude 1 at every frequency and leaves only phase.
        ap.sections[(size_t) s] = { (1.0 - alpha) / a0, -2.0 * std::cos (w0) / a0, 1.0, -2.0 * std::cos (w0) / a0, (1.0 - alpha) / a0 };
    }
    out.fill (0.0f);
    addUnwrappedPhase (ap, l1.data(), l2.data(), c1.data(), c2.data(), out.data());
    EXPECT_NEAR (out[0], 0.0f, 2.0f);
    for (int k = 1; k < curveColumns; ++k)
    {
        // The phase of an all-pass only falls; 1e-3 allows for float rounding. A missed unwrap
        // would show as a step of about 360 degrees, far over the 60 allowed below.
        EXPECT_LE (out[(size_t) k], out[(size_t) k - 1] + 1e-3f);
        EXPECT_LT (std::abs (out[(size_t) k] - out[(size_t) k - 1]), 60.0f);
    }
    EXPECT_LT (out[curveColumns - 1], -600.0f);
    EXPECT_GT (out[curveColumns - 1], -720.5f);
}
