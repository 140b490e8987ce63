/*
 * Runs the MG-4 model one oversampled sample at a time: six resonator banks in series, the tube
 * curve with its optional blend, a seventh bank, a DC blocker and an output biquad. At the start
 * of a block `process` prepares if the rate has changed, and `setTargets` turns the knobs into
 * target weights and gains. `run` then glides the working values towards those targets while it
 * resamples, corrects the output and mixes in the dry signal. The first block after `prepare`
 * starts on its targets without a glide, and a state that is no longer finite leads back to
 * `prepare`.
 */
#include "dsp/rack_tone/Mg4Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Mg4Tables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double bankLow[7] { 6.0, 6.0, 6.0, 6.0, 8.0, 6.0, 6.0 };
    constexpr double bankHigh[7] { 60000.0, 60000.0, 60000.0, 60000.0, 40000.0, 60000.0, 60000.0 };
    constexpr double blendWeights[20] { -0.101013734, -0.176048469, -0.0668011311, -0.115346271, -0.0118482458,
                                        0.0187855401, 0.0163395192, 0.0154477059, -0.00255388153, -0.00888237944,
                                        -0.0232912803, -0.0299004475, -0.0208389843, -0.00530482004, -0.0134237637,
                                        0.0064359493, 0.0410177204, 0.0795552517, -0.0388557259, 0.0749192824 };

    /** ln (1 + e^v): v itself above 30; far below zero ln (1 + x) is x to double
        precision, and below -745 e^v is 0 (the clamp of the negative rail sits there for
        every ordinary sample, so it costs no exponential). */
    double softPlus (double v) noexcept
    {
        if (v > 30.0)
            return v;
        if (v < -36.0)
            return v < -745.0 ? 0.0 : std::exp (v);
        return std::log1p (std::exp (v));
    }

    constexpr double tubeCubic = 0.03398446229486283;

    /** The tube stage's bend before its rails: curve u^2 / (u^2 / a^2 + 1) + u - c u^3. */
    double tubeBend (double u, double curve, double a) noexcept
    {
        const double u2 = u * u;
        return curve * u2 / (u2 / (a * a) + 1.0) + u - tubeCubic * u2 * u;
    }

    /** Where the bend stops rising on the side of `sign` (+1 or -1): past it the cubic
        turns the stage back and then grows as the cube of the drive, so the stage is read
        no further. The slope falls monotonically on each side over [0, 8]: bisection. */
    double tubeTurn (double curve, double a, double sign) noexcept
    {
        // The derivative of tubeBend: with q = u^2 / a^2 + 1, the quotient term differentiates to
        // 2 curve u / q^2.
        auto slope = [&] (double u)
        {
            const double q = u * u / (a * a) + 1.0;
            return 2.0 * curve * u / (q * q) + 1.0 - 3.0 * tubeCubic * u * u;
        };
        // The slope is 1 at zero, so lo starts on the rising part. lo and hi are told apart by
        // slope, not by size, which lets the same loop serve the negative side; 40 halvings shrink
        // the bracket of 8 to about 7e-12.
        double lo = 0.0, hi = 8.0 * sign;
        for (int i = 0; i < 40; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (slope (mid) > 0.0 ? lo : hi) = mid;
        }
        return lo;
    }

    // Infinities of either sign give 0, as NaN does, so +infinity lands at the bottom of the range
    // and not at the top.
    double clamp01 (double v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }

    /** Linear interpolation over knots (rising) and values. */
    template <std::size_t Size>
    double interpolate (const double (&knots)[Size], const double (&values)[Size], double x) noexcept
    {
        constexpr int N = static_cast<int> (Size);
        int k = 0;
        // k stops at N - 2, which keeps knots[k + 1] inside the array; with t clamped, an x
        // outside the knots reads the nearest end value.
        while (k + 2 < N && x > knots[k + 1])
            ++k;
        const double t = std::clamp ((x - knots[k]) / (knots[k + 1] - knots[k]), 0.0, 1.0);
        return values[k] + (values[k + 1] - values[k]) * t;
    }
}

double mg4DriveFactor (double cal, double agg) noexcept
{
    static constexpr double calKnots[5] { 0.0, 0.25, 0.5, 0.75, 1.0 };
    static const double calDb[5] { 20.0 * std::log10 (0.278380348), 20.0 * std::log10 (0.462656418), 0.0,
                                   20.0 * std::log10 (1.60698095), 20.0 * std::log10 (2.30316523) };
    static constexpr double aggKnots[4] { 0.0, 0.25, 0.5, 1.0 };
    static constexpr double aggFactor[4] { 1.0, 1.20122912, 1.2816861, 1.2550168 };
    // Calibration is interpolated in dB, aggression as a plain factor. With cal 0.625 and agg 0
    // the reading is halfway between 0 and 4.12 dB, a factor of about 1.268; cal 0.5 with agg 0
    // gives exactly 1.
    return std::pow (10.0, interpolate (calKnots, calDb, clamp01 (cal)) / 20.0) * interpolate (aggKnots, aggFactor, clamp01 (agg));
}

double mg4TrimDb (double trim) noexcept
{
    const double a = clamp01 (trim) * 100.0;
    // The cap at 99 keeps i + 1 within the 101 entries: a trim of 1 gives a = 100, i = 99 and a
    // fraction of 1, which reads the last entry. A trim of 0.255 lies halfway between entries 25
    // and 26.
    const int i = std::min ((int) a, 99);
    return mg4TrimTaper[i] + (mg4TrimTaper[i + 1] - mg4TrimTaper[i]) * (a - i);
}

void Mg4Engine::prepare (double rate) noexcept
{
    // The kernels do not depend on the rate, so they are fetched once, with the null pointer as
    // the first-call mark. The engine keeps bare pointers into the storage behind them, which has
    // to outlive it.
    if (minimum87 == nullptr)
    {
        minimum87 = minPhaseKernelFor (resamplerKernel87, 87).data();
        minimum17 = minPhaseKernelFor (resamplerKernel17, 17).data();
        minimumOutput = minPhaseKernelFor (mg4OutputKernel, 48).data();
        linearChain.set (resamplerKernel87, resamplerKernel17);
        minimumChain.set (minimum87, minimum17);
        for (int i = 0; i < 48; ++i)
        {
            // Tap i goes to index 47 - i, so that a plain dot product with a ring window running
            // from oldest to newest forms the convolution.
            outLinear[47 - i] = mg4OutputKernel[i];
            outMinimum[47 - i] = minimumOutput[i];
        }
    }

    sampleRate = rate;
    designRate = rate > 0.0 ? rate : 48000.0;   // NaN too
    // Both 48 kHz (x 4) and 96 kHz (x 2) run the model at 192 kHz.
    factor = designRate < 60000.0 ? 4 : 2;
    oversampledRate = factor * designRate;
    latency = designRate < 60000.0 ? 59 : 55;

    for (int b = 0; b < 7; ++b)
    {
        // The order matters: the folded form is built from the designed bank, and the state is
        // cleared because it belongs to the previous coefficients.
        designResonatorBank (banks[b], bankSections[b], bankLow[b], bankHigh[b], 0.6, oversampledRate);
        folded[b].fold (banks[b]);
        bankState[b] = FoldedBankState {};
    }

    // (s^2 + s wz/Qz + wz^2) / (s^2 + s wp/Qp + wp^2) x gain by the bilinear transform, K = 2F.
    {
        const double gain = std::exp (0.0653886122), wz = std::exp (4.5941916), qz = std::exp (-4.88559335);
        const double wp = std::exp (6.00883528), qp = std::exp (-3.37208287);
        const double k = 2.0 * oversampledRate, kk = k * k;
        const double d = kk + k * wp / qp + wp * wp;
        outBiquad.b0 = gain * (kk + k * wz / qz + wz * wz) / d;
        outBiquad.b1 = gain * 2.0 * (wz * wz - kk) / d;
        outBiquad.b2 = gain * (kk - k * wz / qz + wz * wz) / d;
        outBiquad.a1 = 2.0 * (wp * wp - kk) / d;
        outBiquad.a2 = (kk - k * wp / qp + wp * wp) / d;
    }
    dcCoeff = 1.0 / (1.0 + 1.8849555921538739 / oversampledRate);
    // What the two rail terms in runModel give at b = 0. Subtracting it there makes a zero input
    // give a zero output from the tube curve.
    e0 = 8.291802198303755e-7 * softPlus (-936695.6897924817) - 0.022591985173818763 * softPlus (-10.87272211508954);
    // The slope of the blend curve at zero: 1.03345... is 0.49198... / 0.47605..., the knee over
    // its width, and each of the two soft knees takes off 1 / (e^1.03345 + 1). Dividing by it
    // gives the blend path unity gain for small signals.
    normaliser = 1.0 - 2.0 / (std::exp (1.0334563993635124) + 1.0);

    channel[0] = channel[1] = Channel {};
    chain.clear();
    outRing = ToneChainRing<64> {};
    firstBlock = true;
    mixGlide.reset();
}

void Mg4Engine::reset() noexcept
{
    // A full prepare also rebuilds the filters and sets firstBlock, so the next block starts on
    // its targets. Before a rate has been stored there is nothing to clear.
    if (sampleRate > 0.0)
        prepare (sampleRate);
}

void Mg4Engine::setTargets (const Mg4Params& p) noexcept
{
    const double knobs[4] { clamp01 (p.g_low), clamp01 (p.g_mid), clamp01 (p.g_high), clamp01 (p.g_air) };
    const bool shifts[4] { p.g_lsh, p.g_msh, p.g_hsh, p.g_ash };
    for (int b = 0; b < 4; ++b)
    {
        const double x = knobs[b];
        int k = 0;
        // k ends at 55 at most, so k + 1 is a valid knot. A knob of 0.4625 stops at knot 20 (0.46)
        // with t = 0.5, an even mix of rows 20 and 21.
        while (k < 55 && ! (x <= mg4BandKnots[k + 1]))
            ++k;
        const double t = (x - mg4BandKnots[k]) / (mg4BandKnots[k + 1] - mg4BandKnots[k]);
        const auto& rows = mg4BandWeights[2 * b + (shifts[b] ? 1 : 0)];
        auto& w = banks[b].targetWeights;
        for (int i = 0; i < 33; ++i)
            w[(size_t) i] = (1.0 - t) * rows[k][i] + t * rows[k + 1][i];
    }

    {
        // Counts the grid lines strictly below x, then takes the remainder as a fraction: 0.3
        // gives i = 2 and f = 0.4. A knob exactly on a line, such as 0.5, gives i = 3 and f = 1,
        // the far end of the cell below.
        auto cell = [] (double x, int& i, double& f) {
            i = 0;
            for (int j = 1; j <= 7; ++j)
                i += x > 0.125 * j ? 1 : 0;
            f = std::clamp ((x - 0.125 * i) / 0.125, 0.0, 1.0);
        };
        static constexpr double midKnots[13] { 0, 0.062, 0.125, 0.188, 0.25, 0.312, 0.375, 0.438, 0.5, 0.625, 0.75, 0.875, 1 };
        int li, hi, mi = 0;
        double lf, hf;
        cell (knobs[0], li, lf);
        cell (knobs[2], hi, hf);
        while (mi < 11 && ! (knobs[1] <= midKnots[mi + 1]))
            ++mi;
        const double mf = std::clamp ((knobs[1] - midKnots[mi]) / (midKnots[mi + 1] - midKnots[mi]), 0.0, 1.0);
        const auto& table = mg4CrossWeights[4 * (p.g_lsh ? 1 : 0) + 2 * (p.g_msh ? 1 : 0) + (p.g_hsh ? 1 : 0)];
        double w[25] {};
        // Trilinear interpolation over the eight corners of the cell, one bit of `corner` per
        // knob: corner 5 (binary 101) takes the upper low knot, the lower mid knot and the upper
        // high knot, weighted lf (1 - mf) hf. The eight weights sum to 1.
        for (int corner = 0; corner < 8; ++corner)
        {
            const int dl = (corner >> 2) & 1, dm = (corner >> 1) & 1, dh = corner & 1;
            const double weight = (dl ? lf : 1.0 - lf) * (dm ? mf : 1.0 - mf) * (dh ? hf : 1.0 - hf);
            // Knobs that sit on knots leave few corners to read: with low, mid and high all at 0.5
            // only corner 7 has any weight.
            if (weight == 0.0)
                continue;
            const float* row = table[std::min (li + dl, 8)][std::min (mi + dm, 12)][std::min (hi + dh, 8)];
            for (int i = 0; i < 25; ++i)
                w[i] += weight * (double) row[i];
        }
        std::copy (w, w + 25, banks[4].targetWeights.begin());
    }

    {
        const double c = clamp01 (p.g_agg) * 4.0;
        // An aggression of 1 gives i = 3 and t = 1, which reads the last row without passing it;
        // 0.3 gives 0.8 of row 1 plus 0.2 of row 2.
        const int i = std::min ((int) c, 3);
        const double t = c - i;
        for (int j = 0; j < 21; ++j)
            banks[5].targetWeights[(size_t) j] = (1.0 - t) * mg4AggWeights[i][j] + t * mg4AggWeights[i + 1][j];
    }

    static constexpr double tcKnots[6] { 0.0, 0.5, 0.625, 0.75, 0.875, 1.0 };
    static constexpr double k2Values[6] { -0.0452366815, -0.0428745164, -0.0525993379, -0.0771218377, -0.102050712, -0.136566125 };
    static constexpr double limitValues[6] { 1.85272942, 1.83182973, 1.70888651, 1.91766794, 2.38641186, 3.29757307 };
    static constexpr double blendKnots[5] { 0.0, 0.25, 0.5, 0.75, 1.0 };
    static constexpr double blendValues[5] { 0.0, 0.335902453, 0.659469391, 0.826365492, 1.0 };

    target[k1] = mg4DriveFactor (p.g_cal, p.g_agg);
    target[k2] = interpolate (tcKnots, k2Values, clamp01 (p.g_tc));
    target[limit] = interpolate (tcKnots, limitValues, clamp01 (p.g_tc));
    const double t = interpolate (blendKnots, blendValues, clamp01 (p.g_bl));
    target[blend] = t;
    auto& w6 = banks[6].targetWeights;
    // At t = 0 the weights are 1 followed by zeros, at t = 1 the fitted set, and in between a
    // straight mix of the two.
    w6[0] = t * 0.994817866 + (1.0 - t);
    for (int i = 0; i < 20; ++i)
        w6[(size_t) i + 1] = t * blendWeights[i];
    target[k3] = std::pow (10.0, -0.22188708317484429);
    // Needs target[k2] and target[limit], so it has to stay below their assignments.
    turnPositive = tubeTurn (target[k2], target[limit], 1.0);
    turnNegative = tubeTurn (target[k2], target[limit], -1.0);
    const double inDb = std::isfinite (p.g_in) ? std::clamp ((double) p.g_in, -20.0, 20.0) : 0.0;
    const double outDb = std::isfinite (p.g_out) ? std::clamp ((double) p.g_out, -20.0, 20.0) : 0.0;
    target[inGain] = std::pow (10.0, inDb / 20.0);
    // Trim and output add in dB, so their gains multiply.
    target[outGain] = std::pow (10.0, (mg4TrimDb (p.g_trim) + outDb) / 20.0);
}

template <int C>
void Mg4Engine::runModel (double* x) noexcept
{
    for (int b = 0; b < 6; ++b)
        runFolded<C> (folded[b], bankState[b], x);
    const double drive = now[k1], curve = now[k2], a = now[limit], t = now[blend], d3 = now[k3];
    for (int c = 0; c < C; ++c)
    {
        const double u = x[c] * drive;
        // Only the tube bend is held at its turning points; the blend path below works from the
        // unclamped u.
        const double b = tubeBend (std::clamp (u, turnNegative, turnPositive), curve, a);
        // The rails bend the curve without flattening it. Well above 0.72 the first term takes
        // about 34 % off the slope (0.02259 / 0.06616), and below -0.937 the second takes off
        // about 83 % (8.29e-7 / 1e-6).
        double e = b - 0.022591985173818763 * softPlus ((b - 0.7193475026640979) / 0.06616075487349783)
                 + 8.291802198303755e-7 * softPlus ((-b - 0.9366956897924816) / 1e-6) - e0;
        if (t > 0.0)
        {
            const double v = u * d3;
            // abs (v) v and v^3 are both odd, and g and h mirror each other, so this path has no
            // offset at zero and needs no counterpart to e0.
            const double f = v + 0.05072224281830995 * std::abs (v) * v + 0.4753187428751021 * v * v * v;
            const double g = softPlus ((f - 0.4919829479107569) / 0.4760558338153023);
            const double h = softPlus ((-f - 0.4919829479107569) / 0.4760558338153023);
            e = t * (f - 0.4760558338153023 * g + 0.4760558338153023 * h) / (normaliser * d3) + (1.0 - t) * e;
        }
        // Dividing the drive out again lets it set how far the signal reaches into the curve while
        // small signals keep about the same level. It is never 0, as both of its factors are
        // positive.
        x[c] = e / drive;
    }
    runFolded<C> (folded[6], bankState[6], x);
    for (int c = 0; c < C; ++c)
    {
        auto& s = channel[c];
        // A first-order high-pass: dcW holds the previous input and dcZ the previous output, so a
        // constant input decays to zero.
        const double z = dcCoeff * (x[c] + s.dcZ - s.dcW);
        s.dcW = x[c];
        s.dcZ = z;
        x[c] = df1Step (outBiquad, s.out, z);
    }
}

template <int C>
void Mg4Engine::run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept
{
    const bool minimum = zeroLatency && minimum87 != nullptr && minimumOutput != nullptr;
    const ToneChainKernels& kernels = minimum ? minimumChain : linearChain;
    const double* outKernel = minimum ? outMinimum : outLinear;
    // The dry signal waits as long as the wet path takes, so that the two line up in the mix.
    const int dryDelay = minimum ? 0 : latency;
    const int plainDelay = minimum ? 0 : 12;
    const bool useFir = designRate < 60000.0;
    const double glide = 1.0 - std::exp (-1.0 / (0.015 * designRate));
    // Bank weights move once every 32 samples, so their step covers 32 samples of the same 15 ms
    // glide: at 48 kHz about 0.0435 against 0.00139 per sample.
    const double weightGlide = 1.0 - std::exp (-32.0 / (0.015 * designRate));
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    const double mixFall = ToneMixGlide::fallStepFor (sampleRate);
    // The input and output gains glide in dB, falls in 2 ms and rises in 15 ms: an input
    // lowered tens of dB while the output is raised is down before the output is far up,
    // where glided as amplitudes the output rose within milliseconds while the input still
    // stood near its old, hot value (and the input's change reaches the output only after
    // the latency).
    const double rise = std::exp (-1.0 / (0.015 * designRate)), fall = std::exp (-1.0 / (0.002 * designRate));
    const double inTargetLog = std::log (target[inGain]), outTargetLog = std::log (target[outGain]);
    auto glideLog = [rise, fall] (double& level, double goal)
    {
        level = goal + (goal > level ? rise : fall) * (level - goal);
        // An exponential approach closes in ever more slowly. Snapping to the goal lets the
        // equality tests below use the exact target gain and skip the exponential.
        if (std::abs (level - goal) < 1.0e-9)
            level = goal;
        return std::exp (level);
    };

    for (int n = 0; n < numSamples; ++n)
    {
        if ((n & 31) == 0)
            for (int b = 0; b < 7; ++b)
                glideBankWeights (banks[b], folded[b], weightGlide);
        for (int i = 0; i < scalarCount; ++i)
            if (i != inGain && i != outGain)
                now[i] += (target[i] - now[i]) * glide;
        now[inGain] = inLog == inTargetLog ? target[inGain] : glideLog (inLog, inTargetLog);
        now[outGain] = outLog == outTargetLog ? target[outGain] : glideLog (outLog, outTargetLog);
        // A lowered mix falls in 2 ms, as a lowered input does: on the 10 ms pace a mix
        // lowered from 97 % to nearly none still weighed, for its first 20 ms, much of the
        // wet path under an output rising 26 dB with it (6.3 dB over both settings).
        const double mixNow = mixGlide.next (mix, mix < mixGlide.now ? mixFall : mixStep);

        double x[2] {};
        float dry[2] {};
        toneTakeInput<C> (channels, n, channel, dryDelay, now[inGain], inPeak, dry, x);
        runToneChain<C> (chain, kernels, factor, x, [this] (double* v) { runModel<C> (v); });

        for (int c = 0; c < C; ++c)
            outRing.push (c, x[c]);
        double y[2];
        if (useFir)
            toneChainDetail::dot<C> (outKernel, outRing.window (48), 48, y);
        else
        {
            // A window of 13 starts 12 samples back, the same place as the output kernel's main
            // tap.
            const double* w = outRing.window (plainDelay + 1);
            for (int c = 0; c < C; ++c)
                y[c] = w[c];
        }
        outRing.advance();
        toneGiveOutput<C> (channels, n, dry, y, now[outGain], mixNow, inRamp[n], false, outPeak);
    }
}

void Mg4Engine::process (float* const* channels, int numChannels, int numSamples, const Mg4Params& params,
                         const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    // The second test catches a first block whose rate equals the initial 0, where the comparison
    // alone would leave the banks undesigned.
    if (! (rate == sampleRate) || banks[0].sections.empty())
        prepare (rate);
    setTargets (params);
    // Has to follow setTargets, since it copies the targets into the working values; the logs must
    // match them too, or the gains would glide in from a stale level.
    if (firstBlock)
    {
        for (int b = 0; b < 7; ++b)
        {
            banks[b].weights = banks[b].targetWeights;   // same size: no allocation
            folded[b].fold (banks[b]);
        }
        std::copy (target, target + scalarCount, now);
        inLog = std::log (target[inGain]);
        outLog = std::log (target[outGain]);
        firstBlock = false;
    }

    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    mixGlide.begin (m);
    if (used == 2)
        run<2> (channels, numSamples, inRamp, inPeak, outPeak, m);
    else
        run<1> (channels, numSamples, inRamp, inPeak, outPeak, m);

    // One sum per channel samples the state at several points along the path, as a NaN or infinity
    // in any term makes the sum non-finite. Preparing again clears all the state, and the next
    // block starts on its targets.
    for (int c = 0; c < 2; ++c)
        if (! std::isfinite (channel[c].dcZ + channel[c].out.y1 + bankState[0].s1[0][c] + chain.down1.d[0][c]))
        {
            prepare (sampleRate);
            break;
        }
}

// The template is declared in the header but defined here, so callers in other source files need
// these two instantiations to link.
template void Mg4Engine::runModel<1> (double*) noexcept;
template void Mg4Engine::runModel<2> (double*) noexcept;
