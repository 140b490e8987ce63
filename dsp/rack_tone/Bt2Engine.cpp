/*
 * Runs a stereo signal through a transformer, pre-emphasis filters and a DC blocker, then a static
 * curve at up to four times the host rate, and finally through a second DC blocker, de-emphasis
 * and a mix with the delayed input. prepare sizes every buffer and designs the resampling kernels;
 * process then works in sub-blocks, letting updateDesigns glide the settings and redo only the
 * filters and the curve that moved. Both channels share the resampler lines and advance together,
 * while each has its own filters and delay lines. The drive applied before the curve is divided
 * out after it.
 */
#include "dsp/rack_tone/Bt2Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Bt2Tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Settings glide, and filters are redesigned, once per this many samples.
    constexpr int subBlock = 16;

    // Transformer prototype, s in units of 2 pi x 1000 rad/s.
    constexpr double transformerNumerator[5] { -5.402922e7, -9.703001e10, -2.243304e12, 3.015498e14, 1.576679e15 };
    constexpr double transformerDenominator[5] { 5.313034e9, 5.185874e11, 2.025672e13, 3.455643e14, 1.558545e15 };

    // DC blockers: t s / (1 + t s) at 2.393 Hz, and a2 s^2 / (1 + a1 s + a2 s^2) at 1.1827 Hz, Q 0.8676.
    constexpr double dcFirstT = 0.06650788696438069;
    constexpr double dcSecondA1 = 0.1551142539150314, dcSecondA2 = 0.018110067014624545;

    constexpr double shelfCorner = 10178.760197630929;   // 1620 Hz, rad/s

    /** Lane-wise sum of taps[i] x line[2 i], line[2 i + 1] over both channels at once. */
    inline void stereoDot (const double* taps, const double* line, int count, double& left, double& right) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        // Each vector holds one left and one right sample, so one pass filters both channels.
        // Loads are unaligned because the line is plain vector storage.
        __m128d acc = _mm_setzero_pd();
        for (int i = 0; i < count; ++i)
            acc = _mm_add_pd (acc, _mm_mul_pd (_mm_set1_pd (taps[i]), _mm_loadu_pd (line + 2 * i)));
        alignas (16) double lanes[2];
        _mm_store_pd (lanes, acc);
        left = lanes[0];
        right = lanes[1];
#else
        double l = 0.0, r = 0.0;
        for (int i = 0; i < count; ++i)
        {
            l += taps[i] * line[2 * i];
            r += taps[i] * line[2 * i + 1];
        }
        left = l;
        right = r;
#endif
    }

    /** Moves a newest-first position one step back and writes a stereo pair twice. */
    inline void pushPair (std::vector<double>& line, int length, int& position, double l, double r) noexcept
    {
        // The second copy, length pairs further on, lets a reader take up to length consecutive
        // pairs from position without wrapping. With length 4, position 0 steps to 3 and the pair
        // lands in slots 3 and 7.
        position = position == 0 ? length - 1 : position - 1;
        double* p = line.data();
        p[2 * position] = p[2 * (position + length)] = l;
        p[2 * position + 1] = p[2 * (position + length) + 1] = r;
    }

    double smoothTowards (double value, double target, double factor) noexcept { return value + (target - value) * factor; }
}

//==============================================================================
void AnalogFilter::design (const double* numerator, const double* denominator, int n, double K) noexcept
{
    // The coefficient arrays hold five entries, so order 4 is the highest.
    n = std::clamp (n, 1, 4);
    double bz[5] {}, az[5] {};
    bilinearPolynomial (numerator, n, K, bz);
    bilinearPolynomial (denominator, n, K, az);
    order = n;
    // The negated test also catches NaN. Without a usable leading coefficient the filter is marked
    // invalid and its old coefficients stay untouched.
    if (! (std::abs (az[0]) > 0.0) || ! std::isfinite (az[0]))
    {
        valid = false;
        return;
    }
    for (int i = 0; i <= n; ++i)
    {
        // Dividing by az[0] makes a[0] equal to 1. The state is not touched, so a filter can be
        // redesigned while it plays.
        b[i] = bz[i] / az[0];
        a[i] = az[i] / az[0];
    }
    valid = true;
}

// Substitutes s = K (1 - z) / (1 + z) and multiplies through by (1 + z)^n to clear the fractions.
// Numerator and denominator must use the same n for that factor to cancel. For n = 1 and p = {1,
// T} the result is {1 + T K, 1 - T K}.
void bilinearPolynomial (const double* p, int n, double K, double* out) noexcept
{
    for (int k = 0; k <= n; ++k)
        out[k] = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // (1 - z)^i (1 + z)^(n - i), coefficients in powers of z = z^-1.
        double poly[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };
        int degree = 0;
        auto multiply = [&] (double sign) {
            // Runs downwards so that poly[k - 1] still holds its value from before this
            // multiplication.
            for (int k = degree + 1; k >= 1; --k)
                poly[k] += sign * poly[k - 1];
            ++degree;
        };
        for (int k = 0; k < i; ++k)
            multiply (-1.0);
        for (int k = i; k < n; ++k)
            multiply (1.0);
        const double scale = p[i] * std::pow (K, i);
        for (int k = 0; k <= n; ++k)
            out[k] += scale * poly[k];
    }
}

double besselI0 (double x) noexcept
{
    // Sums the squares of (x/2)^k / k!, each term built from the previous one so that no factorial
    // is formed. For the beta of 9 used here the terms have long vanished by the fortieth.
    double sum = 0.0, term = 1.0;   // (x/2)^k / k!
    for (int k = 0; k < 40; ++k)
    {
        if (k > 0)
            term *= (x / 2.0) / k;
        sum += term * term;
    }
    return sum;
}

void designKaiserLowpass (std::vector<double>& out, int factor, int halfLength, double beta)
{
    // An odd length gives a centre tap, hence a symmetric kernel that delays by exactly halfLength
    // samples.
    const int n = 2 * halfLength + 1;
    out.assign ((size_t) n, 0.0);
    const double norm = besselI0 (beta);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double d = i - halfLength;
        // The centre tap takes the limit of the sinc, since the formula would divide zero by zero
        // there. The cutoff lies at 1 / (2 factor) of the kernel's own rate, which is the host's
        // Nyquist frequency.
        const double sinc = d == 0.0 ? 1.0 / factor : std::sin (pi * d / factor) / (pi * d);
        const double r = halfLength > 0 ? d / halfLength : 0.0;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
        out[(size_t) i] = sinc * window;
        sum += out[(size_t) i];
    }
    // Brings the gain at DC to exactly one after windowing, up to rounding.
    for (auto& tap : out)
        tap /= sum;
}

double bt2BeautyAxis (double beauty) noexcept
{
    static constexpr double x[20] { 0, 0.1, 0.2, 0.3, 0.4, 0.44, 0.48, 0.5, 0.52, 0.54, 0.55, 0.56, 0.58, 0.6, 0.62, 0.66, 0.7, 0.8, 0.9, 1 };
    static constexpr double y[20] { 0, 0.51, 1.02, 1.53, 2.04, 2.185, 2.389, 2.552, 2.755, 2.94, 3.033, 3.126, 3.311, 3.496, 3.682, 4.052, 4.361, 5.21, 6.06, 6.9 };
    // NaN and infinities count as 0, so the search below works on a number within the table.
    const double b = std::clamp (std::isfinite (beauty) ? beauty : 0.0, 0.0, 1.0);
    int i = 0;
    // Stopping at 18 keeps i + 1 inside the table. A beauty of 0.25 stops at i = 2, halfway
    // between 0.2 and 0.3, and gives 1.02 + 0.5 x 0.51 = 1.275.
    while (i < 18 && b > x[i + 1])
        ++i;
    return y[i] + (y[i + 1] - y[i]) * (b - x[i]) / (x[i + 1] - x[i]);
}

void bt2BuildCurve (float* curve, double beauty, double beast, int type) noexcept
{
    auto locate = [] (double value, const double (&grid)[7], int& cell, double& fraction) {
        // The cell stops at 5 so that the grid line above it exists; the clamped fraction holds
        // values beyond the grid at its edge.
        cell = 0;
        for (int k = 1; k <= 5; ++k)
            if (value >= grid[k])
                cell = k;
        fraction = std::clamp ((value - grid[cell]) / (grid[cell + 1] - grid[cell]), 0.0, 1.0);
    };
    static constexpr double beautyGrid[7] { 0.0, 1.02, 2.04, 2.552, 3.496, 5.21, 6.9 };
    static constexpr double beastGrid[7] { 0.0, 1.8, 3.6, 4.5, 6.2, 9.6, 13.0 };

    const double b = std::clamp (std::isfinite (beast) ? beast : 0.0, 0.0, 1.0);
    // Two slopes that meet at 4.5 for b = 0.5 and reach the grid's end, 13, at b = 1. A beast of
    // 0.75 gives 8.75, which lies 0.75 of the way from 6.2 to 9.6.
    const double v = b <= 0.5 ? 9.0 * b : 4.5 + 17.0 * (b - 0.5);
    int r = 0, c = 0;
    double cu = 0.0, cv = 0.0;
    locate (bt2BeautyAxis (beauty), beautyGrid, r, cu);
    locate (v, beastGrid, c, cv);
    const auto& g = bt2CurveGrid[std::clamp (type, 0, 1)];
    // Bilinear weights, which sum to one. The first digit steps along beauty (r), the second along
    // beast (c).
    const double w00 = (1 - cv) * (1 - cu), w10 = (1 - cv) * cu, w01 = cv * (1 - cu), w11 = cv * cu;
    for (int i = 0; i < Bt2Engine::curvePoints; ++i)
        curve[i] = (float) (w00 * g[r][c][i] + w10 * g[r + 1][c][i] + w01 * g[r][c + 1][i] + w11 * g[r + 1][c + 1][i]);
}

double bt2CurveAt (const float* curve, double x) noexcept
{
    constexpr int last = Bt2Engine::curvePoints - 1;
    // Curve point i stands for an input of -3.2 + 0.005 i, so an input of 0 falls at point 640.
    // Inputs beyond either end take the end point's value.
    const double t = (x + 3.2) / 0.005;
    if (! (t > 0.0))
        return curve[0];   // NaN lands here too
    if (t >= last)
        return curve[last];
    const int i = (int) t;
    const double f = t - i;
    const double p0 = curve[i], p1 = curve[i + 1];
    // The cubic needs a neighbour on each side of the interval. At the ends the missing one is
    // extended in a straight line from the two points at hand.
    const double pm = i == 0 ? 2.0 * p0 - p1 : curve[i - 1];
    const double p2 = i + 2 > last ? 2.0 * p1 - p0 : curve[i + 2];
    return p0 + 0.5 * f * ((p1 - pm) + f * ((2.0 * pm - 5.0 * p0 + 4.0 * p1 - p2) + f * (3.0 * (p0 - p1) + p2 - pm)));
}

const double* bt2MinPhaseKernel (int factor, int which, const std::vector<double>& kernel)
{
    struct Store
    {
        std::mutex lock;
        std::map<int, std::unique_ptr<std::vector<double>>> kernels;
    };
    // Shared by all engines in the process, hence the lock. Entries stay once made, and each
    // vector sits behind its own pointer, so a returned address remains valid as the map grows.
    static Store store;
    const std::lock_guard<std::mutex> hold (store.lock);
    // The key is the factor and the choice of kernel, not the taps: factor 4 with which = 1 is key
    // 9. A given key must therefore come with the same kernel each time, which holds in prepare
    // because its kernels depend on the factor alone.
    auto& slot = store.kernels[factor * 2 + which];
    if (slot == nullptr)
        slot = std::make_unique<std::vector<double>> (makeMinimumPhase (kernel.data(), (int) kernel.size(), 32));
    return slot->data();
}

//==============================================================================
void Bt2Channel::clear() noexcept
{
    // Only the signal history goes; the filters keep their coefficients.
    for (auto* f : { &transformer, &preShelf, &reliefPre, &dcFirst, &dcSecond, &reliefDe, &postShelf })
        f->clear();
    std::fill (dryLine.begin(), dryLine.end(), 0.0f);
    std::fill (wetLine.begin(), wetLine.end(), 0.0);
    dryIndex = wetIndex = 0;
}

void Bt2Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    latency = bt2LatencySamples (sampleRate);
    // Keeps the curve's rate near 192 kHz: 48 kHz runs at 4x, 96 kHz at 2x, and 192 kHz goes
    // straight through the curve.
    factor = sampleRate < 60000.0 ? 4 : (sampleRate < 150000.0 ? 2 : 1);

    if (factor > 1)
    {
        // The two kernels' half lengths add up to d, which is 147 host samples at either factor.
        // At 4x, d is 588, split into 147 for the upsampler and 441 for the decimator, giving 295
        // and 883 taps.
        const int d = (int) std::lround (2.0 * 73.5 * factor);
        designKaiserLowpass (kernelA, factor, d / 4, 9.0);
        // The upsampler sees one real sample among factor - 1 implied zeros, so the taps are
        // scaled up to keep the level.
        for (auto& tap : kernelA)
            tap *= factor;
        designKaiserLowpass (kernelB, factor, d / 2 - d / 4, 9.0);
        minimumA = bt2MinPhaseKernel (factor, 1, kernelA);
        minimumB = bt2MinPhaseKernel (factor, 0, kernelB);
    }
    else
    {
        kernelA.clear();
        kernelB.clear();
        minimumA = minimumB = nullptr;
    }

    const int lengthA = (int) kernelA.size(), lengthB = (int) kernelB.size();
    // Room for the longest phase with two pairs to spare: 295 taps at 4x make phases of at most
    // 74, and the line holds 76.
    upLength = factor > 1 ? (lengthA + factor - 1) / factor + 2 : 1;
    // The linear form reads factor - 1 + factor / 2 samples behind the newest.
    downLength = factor > 1 ? factor + lengthB + factor / 2 : 1;
    // Four values per slot: two channels, each written twice by pushPair.
    upLine.assign (4 * (size_t) upLength, 0.0);
    downLine.assign (4 * (size_t) downLength, 0.0);
    upPosition = downPosition = 0;
    // Sized here for the largest need, so that buildPhases can switch kernels in the middle of
    // playing without allocating.
    phaseTaps.assign ((size_t) std::max (lengthA, 1), 0.0);
    phaseStart.assign ((size_t) factor, 0);
    phaseCount.assign ((size_t) factor, 0);
    downTaps.assign ((size_t) std::max (lengthB, 1), 0.0);
    phasesBuilt = false;

    for (auto& c : channel)
    {
        c.dryLine.assign ((size_t) latency, 0.0f);
        // The wet delay serves only the path without oversampling, where no kernel delays the
        // signal.
        c.wetLine.assign (factor == 1 ? (size_t) latency : 1, 0.0);
        c.clear();

        // The DC blockers depend on the sample rate alone, so this is their only design. Their
        // constants are in seconds, which calls for K = 2 x sampleRate.
        const double dcNum1[2] { 0.0, dcFirstT }, dcDen1[2] { 1.0, dcFirstT };
        c.dcFirst.design (dcNum1, dcDen1, 1, 2.0 * sampleRate);
        const double dcNum2[3] { 0.0, 0.0, dcSecondA2 }, dcDen2[3] { 1.0, dcSecondA1, dcSecondA2 };
        c.dcSecond.design (dcNum2, dcDen2, 2, 2.0 * sampleRate);
    }

    transformerInitialised = false;
    firstBlock = true;
    // Zero means that nothing has played yet, so process skips its state rescaling on the first
    // sub-block.
    playedGain = 0.0;
    // These remembered settings lie outside what the controls can reach, which forces the curve,
    // shelves and relief filters to be built on the next updateDesigns.
    curveBeauty = curveBeast = -1.0;
    curveType = -1;
    designedPre = designedPost = 1e9;
    designedRelief = -1.0;
}

void Bt2Engine::reset() noexcept
{
    if (! (sampleRate > 0.0))
        return;
    // Clears the history but keeps designs, curve and kernels. With firstBlock set, the next block
    // takes its settings at once instead of gliding from the old ones.
    for (auto& c : channel)
        c.clear();
    std::fill (upLine.begin(), upLine.end(), 0.0);
    std::fill (downLine.begin(), downLine.end(), 0.0);
    upPosition = downPosition = 0;
    firstBlock = true;
    playedGain = 0.0;
    mixGlide.reset();
}

void Bt2Engine::buildPhases (bool minimum) noexcept
{
    const double* a = minimum ? minimumA : kernelA.data();
    const double* b = minimum ? minimumB : kernelB.data();
    const int lengthA = (int) kernelA.size(), lengthB = (int) kernelB.size();
    int at = 0;
    // Splits the upsampling kernel into one run of taps per output phase, stored end to end. Phase
    // k takes taps k, k + factor and so on, so 295 taps at 4x become runs of 74, 74, 74 and 73.
    for (int k = 0; k < factor; ++k)
    {
        phaseStart[(size_t) k] = at;
        for (int j = k; j < lengthA; j += factor)
            phaseTaps[(size_t) at++] = a[j];
        phaseCount[(size_t) k] = at - phaseStart[(size_t) k];
    }
    // The decimator stays whole, as it is evaluated once per host sample.
    std::copy (b, b + lengthB, downTaps.begin());
    phasesMinimum = minimum;
    phasesBuilt = true;
}

void Bt2Engine::updateDesigns (const Bt2Params& p, int n) noexcept
{
    const double targets[7] { std::clamp ((double) p.bt_beauty, 0.0, 1.0), std::clamp ((double) p.bt_beast, 0.0, 1.0),
                              std::clamp ((double) p.bt_pre, -9.0, 9.0), std::clamp ((double) p.bt_post, -9.0, 9.0),
                              std::clamp ((double) p.bt_relief, 0.0, 1.0), std::clamp ((double) p.bt_sens, -12.0, 12.0),
                              std::clamp ((double) p.bt_out, -18.0, 18.0) };
    double* values[7] { &beauty, &beast, &pre, &post, &relief, &sensitivity, &out };
    // The one-pole step for n samples taken at once, so the pace does not depend on how the host
    // cuts its blocks. At 48 kHz, 16 samples cover about 2.7 % of the remaining distance.
    const double k = firstBlock ? 1.0 : 1.0 - std::pow (std::exp (-1.0 / (0.012 * sampleRate)), n);
    // A lowered output falls in 2 ms: on the 12 ms pace an output lowered 24 dB under a mix
    // raised from nearly none still stood near its old height while the mix's 10 ms rise
    // weighed the wet path in (6 dB over both settings). The drive's own undoing stays on
    // the drive's pace.
    const double kFall = firstBlock ? 1.0 : 1.0 - std::pow (std::exp (-1.0 / (0.002 * sampleRate)), n);
    for (int i = 0; i < 7; ++i)
    {
        // Only a falling output level takes the fast pace. NaN passes through the clamps above,
        // and a non-finite target leaves the value where it was.
        const double ki = values[i] == &out && targets[i] < out ? kFall : k;
        *values[i] = std::isfinite (targets[i]) ? smoothTowards (*values[i], targets[i], ki) : *values[i];
    }

    const int type = std::clamp (p.bt_type, 0, 1);
    // The tolerance ends the rebuilding once a glide has all but settled.
    if (std::abs (beauty - curveBeauty) > 1e-6 || std::abs (beast - curveBeast) > 1e-6 || type != curveType)
    {
        bt2BuildCurve (curve, beauty, beast, type);
        curveBeauty = beauty;
        curveBeast = beast;
        curveType = type;
    }

    auto designShelf = [this] (AnalogFilter& f, double db) {
        // Close to 0 dB the shelf is switched off rather than designed as a filter that does
        // nearly nothing.
        if (std::abs (db) < 1e-4)
        {
            f.valid = false;
            return;
        }
        const double g = std::pow (10.0, db / 20.0);
        const double w1 = shelfCorner;
        double num[2], den[2];
        // Either form has a gain of 1 at DC and g at high frequencies. Swapping the roles of the
        // corners makes a cut the exact inverse of the equal boost: g = 2 puts the zero at 1620 Hz
        // and the pole at 3240 Hz, g = 0.5 the reverse.
        if (g >= 1.0)
        {
            num[0] = 1.0; num[1] = 1.0 / w1;
            den[0] = 1.0; den[1] = 1.0 / (g * w1);
        }
        else
        {
            num[0] = 1.0; num[1] = g / w1;
            den[0] = 1.0; den[1] = 1.0 / w1;
        }
        f.design (num, den, 1, 2.0 * sampleRate);
    };
    if (std::abs (pre - designedPre) > 1e-5)
    {
        for (auto& c : channel)
            designShelf (c.preShelf, pre);
        designedPre = pre;
    }
    if (std::abs (post - designedPost) > 1e-5)
    {
        for (auto& c : channel)
            designShelf (c.postShelf, post);
        designedPost = post;
    }

    // Converts to the prototypes' frequency unit of 2 pi x 1000 rad/s; about 15.28 at 48 kHz.
    const double unitK = 2.0 * sampleRate / (2.0 * pi * 1000.0);
    if (std::abs (relief - designedRelief) > 1e-5)
    {
        // Both relief filters go off together, since one is meant to work against the other across
        // the curve.
        if (relief < 0.001)
        {
            for (auto& c : channel)
                c.reliefPre.valid = c.reliefDe.valid = false;
        }
        else
        {
            const double x = 20.0 * relief;
            // The tables step by 0.05 of relief. A setting of 0.33 gives x = 6.6 and blends rows 6
            // and 7 with f = 0.6; holding i at 19 lets a setting of 1 end on row 20 without
            // reading past it.
            const int i = std::min ((int) x, 19);
            const double f = x - i;
            double preNum[5], preDen[5], deNum[5], deDen[5];
            for (int j = 0; j < 5; ++j)
            {
                preNum[j] = bt2ReliefPreNumerator[i][j] + f * (bt2ReliefPreNumerator[i + 1][j] - bt2ReliefPreNumerator[i][j]);
                preDen[j] = bt2ReliefPreDenominator[i][j] + f * (bt2ReliefPreDenominator[i + 1][j] - bt2ReliefPreDenominator[i][j]);
                deNum[j] = bt2ReliefDeNumerator[i][j] + f * (bt2ReliefDeNumerator[i + 1][j] - bt2ReliefDeNumerator[i][j]);
                deDen[j] = bt2ReliefDeDenominator[i][j] + f * (bt2ReliefDeDenominator[i + 1][j] - bt2ReliefDeDenominator[i][j]);
            }
            for (auto& c : channel)
            {
                c.reliefPre.design (preNum, preDen, 4, unitK);
                c.reliefDe.design (deNum, deDen, 4, unitK);
            }
        }
        designedRelief = relief;
    }

    if (p.bt_xfmr != lastTransformer || ! transformerInitialised)
    {
        for (auto& c : channel)
        {
            if (p.bt_xfmr)
                c.transformer.design (transformerNumerator, transformerDenominator, 4, unitK);
            else
                c.transformer.valid = false;
            // A switch during play drops the history left from the filter's last use. Straight
            // after prepare it is already empty.
            if (transformerInitialised)
                c.transformer.clear();
        }
        lastTransformer = p.bt_xfmr;
        transformerInitialised = true;
    }

    // Cleared only after both glide factors above have read it.
    firstBlock = false;
    inputGain = std::pow (10.0, sensitivity / 20.0);
    outputGain = std::pow (10.0, out / 20.0);
}

void Bt2Engine::process (float* const* channels, int numChannels, int numSamples, const Bt2Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;
    if (! (sampleRate > 0.0))
        prepare (48000.0);

    const int used = std::clamp (numChannels, 1, 2);
    // The zero-latency form needs the minimum-phase kernels, except at factor 1, where there is no
    // resampling.
    const bool zeroForm = zeroLatency && (factor == 1 || (minimumA != nullptr && minimumB != nullptr));
    // Rebuilds when the latency form has changed since the taps were laid out.
    if (factor > 1 && (! phasesBuilt || phasesMinimum != zeroForm))
        buildPhases (zeroForm);
    // Where the decimator starts reading, counted back from the newest oversampled value. The
    // linear form starts 5 values back at 4x; the minimum-phase form starts at the newest, adding
    // no delay.
    const int readOffset = zeroForm ? 0 : factor - 1 + factor / 2;
    mix = std::clamp (mix, 0.0f, 1.0f);
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    // A lowered mix falls in 2 ms: on the 10 ms pace a mix taken out under a gain rising
    // 36 dB after the curve still weighed much of the wet when the gain was far up (6 dB
    // over both settings).
    const double mixFall = ToneMixGlide::fallStepFor (sampleRate);
    mixGlide.begin (mix);

    for (int start = 0; start < numSamples; start += subBlock)
    {
        const int n = std::min (subBlock, numSamples - start);
        updateDesigns (params, n);
        // Undoes the drive along with applying the output level: a sensitivity of +6 dB with the
        // output at 0 dB gives about 0.5.
        const double gain = outputGain / inputGain;
        // The filters after the curve hold its past at the gain it played at: a raised gain
        // (an output raised, or a drive lowered, which the gain undoes) leaves them there.
        // Played at the new gain, the DC the hotter, more asymmetric curve had left in the
        // slow second DC blocker swelled and settled over half a second under a gain
        // raised 30 dB (7 dB above both settings).
        if (gain > playedGain && playedGain > 0.0)
        {
            const double r = playedGain / gain;
            for (auto& ch : channel)
                for (auto* f : { &ch.dcSecond, &ch.reliefDe, &ch.postShelf })
                    for (auto& z : f->state)
                        z *= r;
        }
        playedGain = gain;

        for (int i = start; i < start + n; ++i)
        {
            // Both inputs are copied before anything is written back, as the buffers are processed
            // in place. A mono signal feeds both lanes, and only the first is written out.
            const float x[2] { channels[0][i], used == 2 ? channels[1][i] : channels[0][i] };
            double s[2];
            for (int c = 0; c < 2; ++c)
            {
                auto& ch = channel[c];
                // The transformer sees the signal before the drive; the shelf, relief filter and
                // DC blocker follow it, so the curve receives the driven and emphasised signal.
                double v = ch.transformer.run ((double) x[c]) * inputGain;
                v = ch.dcFirst.run (ch.reliefPre.run (ch.preShelf.run (v)));
                s[c] = v;
            }

            double y[2];
            if (factor == 1)
            {
                for (int c = 0; c < 2; ++c)
                {
                    y[c] = bt2CurveAt (curve, s[c]);
                    if (! zeroForm && latency > 0)
                    {
                        auto& ch = channel[c];
                        // The slot about to be overwritten holds the value from latency samples
                        // ago.
                        const double delayed = ch.wetLine[(size_t) ch.wetIndex];
                        ch.wetLine[(size_t) ch.wetIndex] = y[c];
                        ch.wetIndex = ch.wetIndex + 1 == latency ? 0 : ch.wetIndex + 1;
                        y[c] = delayed;
                    }
                }
            }
            else
            {
                // One host pair goes in, each phase yields one oversampled pair, and the curve is
                // applied to that pair before it enters the decimator's line. All phases must be
                // pushed before the decimator reads, because readOffset counts from the last of
                // them.
                pushPair (upLine, upLength, upPosition, s[0], s[1]);
                const double* up = upLine.data() + 2 * upPosition;
                for (int k = 0; k < factor; ++k)
                {
                    double u[2];
                    stereoDot (phaseTaps.data() + phaseStart[(size_t) k], up, phaseCount[(size_t) k], u[0], u[1]);
                    pushPair (downLine, downLength, downPosition, bt2CurveAt (curve, u[0]), bt2CurveAt (curve, u[1]));
                }
                stereoDot (downTaps.data(), downLine.data() + 2 * (downPosition + readOffset), (int) kernelB.size(), y[0], y[1]);
            }

            // Advances the mix once per sample for both channels, so they stay in step. The ramp,
            // when given, scales the wet share on top of it.
            const float blend
                = (inRamp != nullptr ? inRamp[i] : 1.0f) * (float) mixGlide.next (mix, mix < mixGlide.now ? mixFall : mixStep);
            for (int c = 0; c < used; ++c)
            {
                auto& ch = channel[c];
                // Runs even when the blend is zero, so the filters hold current history when the
                // wet path is brought in.
                const double wet = ch.postShelf.run (ch.reliefDe.run (ch.dcSecond.run (y[c])));
                // The zero-latency form mixes against the undelayed input.
                float dry = x[c];
                if (! zeroForm && latency > 0)
                {
                    // Read before write: the line's length is the delay.
                    dry = ch.dryLine[(size_t) ch.dryIndex];
                    ch.dryLine[(size_t) ch.dryIndex] = x[c];
                    ch.dryIndex = ch.dryIndex + 1 == latency ? 0 : ch.dryIndex + 1;
                }
                // A blend of 0 returns the dry sample itself, provided the wet one is finite.
                const float o = (float) (dry + blend * (wet * gain - dry));
                // Silences a bad sample at once; the filter states behind it are dealt with after
                // the loop.
                channels[c][i] = std::isfinite (o) ? o : 0.0f;
            }
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& ch = channel[c];
        // A NaN or infinity held in a recursive filter would feed back into every later sample, so
        // one bad state clears the channel's filters and delay lines.
        if (! (ch.dcSecond.finite() && ch.dcFirst.finite() && ch.reliefDe.finite() && ch.transformer.finite()
               && ch.preShelf.finite() && ch.reliefPre.finite() && ch.postShelf.finite()))
        {
            ch.clear();
            // The resampler lines hold both channels: a non-finite value there is cleared too.
            std::fill (upLine.begin(), upLine.end(), 0.0);
            std::fill (downLine.begin(), downLine.end(), 0.0);
        }
    }
}
