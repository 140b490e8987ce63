/*
 * Adds depth to a stereo signal from the boosted bands it is asked for. On a call, updateSections
 * turns the requests into band filters and target gains, then the audio runs in slices of up to 64
 * samples: a shared high-pass, the band filters, a gain ramp and a distance low-pass fill delay
 * lines, whose taps are mixed back into the channels. prepare must come first, since it picks the
 * tap table for the rate and sizes the lines; until then process does nothing. Filter memories and
 * gains carry over between calls, and a tail counter lets the lines play out after the last
 * section stops.
 */
#include "dsp/eq/StereoDepthBank.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CookbookPass.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double baseRates[depthtables::numFamilies] { 48000.0, 44100.0, 88200.0, 96000.0 };
constexpr double distanceQ = 0.7004;
constexpr double distanceCentreTarget = 0.49056016;   // distanceQ squared: the low-pass at its cutoff
constexpr double butterworthQ = 0.70710678;

// Line sizes must be powers of two, because renderBlock wraps positions with size - 1 as a bit
// mask.
int powerOfTwoAtLeast (long long n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int familyIndexFor (double sampleRate) noexcept
{
    int best = 0;
    double bestCost = 1.0e300;
    for (int i = 0; i < depthtables::numFamilies; ++i)
    {
        const double r = sampleRate / baseRates[i];
        const double k = std::round (r);   // halves away from zero
        // Whole multiples score k - 1 and other rates at least 100, so a multiple beats a merely
        // near rate. 192000 Hz scores 3 against 48000 and 1 against 96000, and takes 96000; 32000
        // Hz fits none and takes 44100 with 100.32.
        double cost = (k >= 1.0 && std::abs (r - k) < 0.000001) ? k - 1.0 : std::abs (std::log (r)) + 100.0;
        if (! (cost < 1.0e9))
            cost = 1.0e9;
        if (cost < bestCost)
        {
            bestCost = cost;
            best = i;
        }
    }
    return best;
}

inline double tdf2 (const BiquadCoeffs& c, double& s1, double& s2, double x) noexcept
{
    const double y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
}

// Filter memories feed back into themselves, so a NaN would stay for good and a decaying tail
// would sink into slow denormal numbers.
inline void cleanState (double& s) noexcept
{
    if (! std::isfinite (s) || std::abs (s) < 1.0e-30)
        s = 0.0;
}

// Infinity passes a test for greater than 0, and q and fade have no range test, hence the finite
// checks.
bool eligible (const DepthItem& item) noexcept
{
    // Non-finite or unknown requests count as no depth.
    return item.active && item.depth > 0.0 && item.gainDb > 0.0 && item.shape >= BandShape::bell && item.shape <= BandShape::highShelf
        && std::isfinite (item.depth) && std::isfinite (item.gainDb) && std::isfinite (item.frequency)
        && std::isfinite (item.q) && std::isfinite (item.fade) && item.frequency > 0.0;
}
} // namespace

// The analogue poles are carried over by exp, so a2 is r squared. Above q = 0.5 the pair is
// complex, hence cos; below it the poles are real and cosh takes over, which keeps the square
// root's argument positive.
DepthPoles matchedPoles (double w, double q) noexcept
{
    const double zeta = 1.0 / (2.0 * q);
    const double r = std::exp (-zeta * w);
    DepthPoles p;
    p.a1 = zeta <= 1.0 ? -2.0 * r * std::cos (w * std::sqrt (1.0 - zeta * zeta))
                       : -2.0 * r * std::cosh (w * std::sqrt (zeta * zeta - 1.0));
    p.a2 = std::exp (-2.0 * zeta * w);
    return p;
}

BiquadCoeffs matchedNumerator (double A, double B, double C, double w, double a1, double a2) noexcept
{
    const double s = std::sin (w * 0.5);
    const double phi1 = s * s;
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    const double sa = std::sqrt (std::max (A, 0.0)), sb = std::sqrt (std::max (B, 0.0));
    // With u standing for b0 + b2, u + b1 is sqrt A and u - b1 is sqrt B. The targets at 0 Hz and
    // Nyquist are thus met however u is shared between b0 and b2.
    const double b1 = (sa - sb) * 0.5;
    const double u = (sa + sb) * 0.5;
    const double p = 1.0 - a1 + a2, q = 1.0 + a1 + a2;
    const double denominator = p * p * phi1 + q * q * phi0 - 4.0 * a2 * phi2;
    // R is (b0 - b2) squared: the target at w fixes the product of b0 and b2, u their sum. phi2
    // goes to 0 near 0 Hz and Nyquist, so its floor keeps the division finite.
    const double R = (denominator * C - phi0 * A - phi1 * B) / std::max (phi2, 1.0e-12) + u * u;
    BiquadCoeffs c;
    c.a1 = a1;
    c.a2 = a2;
    c.b1 = b1;
    if (R >= 0.0)
    {
        c.b0 = (u + std::sqrt (R)) * 0.5;
        c.b2 = (u - std::sqrt (R)) * 0.5;
    }
    else
    {
        // No real b0 and b2 reach the target at w. Putting the whole sum in b0 keeps 0 Hz and
        // Nyquist exact and gives up the match at w.
        c.b0 = u;
        c.b2 = 0.0;
    }
    return c;
}

BiquadCoeffs designCutBiquad (bool highPass, double frequency, double q, double sampleRate) noexcept
{
    return designCookbookPass (highPass, sampleRate, std::clamp (frequency, 5.0, 0.49 * sampleRate), q);
}

ScaledTapSet scaleTapSet (double scale, const std::uint16_t* delays) noexcept
{
    ScaledTapSet s {};
    for (int j = 0; j < 7; ++j)
    {
        const double d = delays[j] * scale;
        const double whole = std::floor (d);
        s.delay[j] = (int) whole;
        s.fraction[j] = (float) (d - whole);
    }
    return s;
}

// A boost of 6 dB gives 1 - exp (-1.991) = 0.863 at full depth and 0.432 at half; a cut counts as
// 0 dB.
double depthDistanceAmount (double gainDb, double depth) noexcept
{
    return (1.0 - std::exp (-std::max (gainDb, 0.0) / 3.0137)) * depth;
}

// Falls from about 16083 Hz at an amount of 0 to 6734 Hz at 1.
double depthDistanceCutoff (double o) noexcept
{
    return 16082.773 - 10357.104 * o + 1008.245 * o * o;
}

double depthTableRateFor (double sampleRate) noexcept
{
    return baseRates[familyIndexFor (sampleRate)];
}

void StereoDepthBank::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const int fi = familyIndexFor (sampleRate);
    family = &depthtables::families[fi];
    scale = sampleRate / baseRates[fi];

    tapCount = std::min (family->tapCount, maxTaps);
    interpolate = false;
    int largestTap = 0;
    for (int t = 0; t < tapCount; ++t)
    {
        const double d = family->tapDelay[t] * scale;
        tapDelay[t] = (int) std::floor (d);
        tapFraction[t] = (float) (d - tapDelay[t]);
        tapGain[t] = family->tapGain[t];
        // One fraction worth interpolating sends the whole pattern through the two-point read in
        // renderBlock; when the delays stay whole, the cheaper path runs.
        interpolate = interpolate || tapFraction[t] > 0.000001f;
        largestTap = std::max (largestTap, (int) family->tapDelay[t]);
    }
    int largestSet = 0;
    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 7; ++j)
            largestSet = std::max (largestSet, (int) family->setDelay[s][j]);

    const int B = std::max (maximumBlockSize, maxRenderBlock);
    const int tailDelay = (int) std::ceil (largestTap * scale);
    mainSize = powerOfTwoAtLeast ((long long) B + 4 + tailDelay);
    sideSize = powerOfTwoAtLeast ((long long) B + 4 + (long long) std::ceil ((largestSet + 2) * scale));
    mainLine.assign ((size_t) mainSize, 0.0f);
    for (auto& line : sideLine)
        line.assign ((size_t) sideSize, 0.0f);
    tailLength = tailDelay + 64;

    for (int s = 0; s < 4; ++s)
    {
        const auto scaled = scaleTapSet (scale, family->setDelay[s]);
        for (int j = 0; j < 7; ++j)
        {
            setDelay[s][j] = scaled.delay[j];
            setFraction[s][j] = scaled.fraction[j];
        }
    }

    highPass = designCutBiquad (true, 120.0, 0.70710678, sampleRate);
    for (auto& sec : section)
        sec = Section {};
    reset();
}

// With the lines empty there is no tail to play, so its counter goes too. A running band goes on
// at its gain, without a new ramp.
void StereoDepthBank::clearMemories() noexcept
{
    std::fill (mainLine.begin(), mainLine.end(), 0.0f);
    for (auto& line : sideLine)
        std::fill (line.begin(), line.end(), 0.0f);
    writePos = 0;
    tailLeft = 0;
    for (auto& s : highPassState)
        s = 0.0;
    for (auto& sec : section)
        for (auto& s : sec.state)
            s = 0.0;
}

void StereoDepthBank::reset() noexcept
{
    clearMemories();
    activeCount = 0;
    // The count and the two memos get marks outside the range of requests, so the next
    // updateSections designs the filters and overlaps anew.
    lastItemCount = -1;
    for (auto& sec : section)
    {
        sec.targetGain = sec.currentGain = 0.0;
        sec.active = false;
        sec.shapeMemo = -1;
        sec.depthMemo = -1.0;
    }
}

// `changed` gathers what alters the overlap between bands: shape, frequency, Q, or a band starting
// or stopping. A different boost or depth alone leaves it unset, since the overlap comes from the
// filter responses and not from the gains.
void StereoDepthBank::updateSections (const DepthItem* items, int count) noexcept
{
    bool changed = count != lastItemCount;
    lastItemCount = count;
    const double fs = sampleRate;
    const int n = std::min (count, numItems);

    for (int i = 0; i < numItems; ++i)
    {
        auto& sec = section[i];
        const bool wanted = i < n && eligible (items[i]);
        if (! wanted)
        {
            if (sec.active)
            {
                if (sec.targetGain != 0.0)
                    changed = true;
                // A band no longer wanted is not cut off: renderBlock ramps it to 0 first, and a
                // later call that finds exactly 0 retires it.
                sec.targetGain = 0.0;
                if (sec.currentGain == 0.0)
                {
                    sec.active = false;
                    changed = true;
                }
            }
            continue;
        }

        const auto& item = items[i];
        if (! sec.active)
        {
            sec.active = true;
            for (auto& s : sec.state)
                s = 0.0;
            sec.currentGain = 0.0;
            changed = true;
        }

        if (item.shape != sec.shapeMemo || item.frequency != sec.frequencyMemo || item.q != sec.qMemo)
        {
            sec.shapeMemo = item.shape;
            sec.frequencyMemo = item.frequency;
            sec.qMemo = item.q;
            changed = true;
            const double f = std::clamp (item.frequency, 5.0, 0.49 * fs);
            const double w = 2.0 * pi * f / fs;
            if (item.shape == BandShape::bell)
            {
                // A bell's region is a band-pass: 0 at 0 Hz, 1 at its frequency and, at Nyquist,
                // the analogue filter's level rather than a forced zero. For 1 kHz at 48 kHz with
                // q 1, omega is 24 and the squared level 576 / 331201 = 0.0017.
                const double q = std::max (item.q, 0.02);
                const auto poles = matchedPoles (w, q);
                const double omega = (fs * 0.5) / f;
                const double x = omega / q;
                const double one = 1.0 - omega * omega;
                const double nyquist = x * x / (one * one + x * x) * (1.0 - poles.a1 + poles.a2) * (1.0 - poles.a1 + poles.a2);
                sec.bandFilter = matchedNumerator (0.0, nyquist, 1.0, w, poles.a1, poles.a2);
            }
            else
            {
                sec.bandFilter = designCutBiquad (item.shape == BandShape::highShelf, f, butterworthQ, fs);
            }
        }

        if (item.depth != sec.depthMemo || item.gainDb != sec.gainMemo)
        {
            const double o = depthDistanceAmount (item.gainDb, item.depth);
            const double cutoff = std::clamp (depthDistanceCutoff (o), 20.0, 0.49 * fs);
            const double w = 2.0 * pi * cutoff / fs;
            const auto poles = matchedPoles (w, distanceQ);
            const double omega = (fs * 0.5) / cutoff;
            const double x = omega / distanceQ;
            const double one = 1.0 - omega * omega;
            // Unity at 0 Hz and the analogue low-pass level at Nyquist, both times the squared
            // denominator there; matchedNumerator applies that factor to the centre target itself.
            const double dc = (1.0 + poles.a1 + poles.a2) * (1.0 + poles.a1 + poles.a2);
            const double ny = (1.0 - poles.a1 + poles.a2) * (1.0 - poles.a1 + poles.a2) / (x * x + one * one);
            sec.distanceFilter = matchedNumerator (dc, ny, distanceCentreTarget, w, poles.a1, poles.a2);
            sec.farWeight = o;
            sec.nearWeight = 1.0 - o;
            sec.depthMemo = item.depth;
            sec.gainMemo = item.gainDb;
        }

        // 6 dB at full depth and fade gives 0.863 * 0.55156 = 0.476. The fade is not part of the
        // memos, so a fading band keeps its filters.
        const double target = (1.0 - std::exp (-item.gainDb / 3.0137)) * 0.55156 * item.depth * item.fade;
        // A band whose gain starts or stops counting changes how much its neighbours overlap.
        if ((target > 0.0) != (sec.targetGain > 0.0))
            changed = true;
        sec.targetGain = target;
    }

    activeCount = 0;
    for (int i = 0; i < numItems; ++i)
        if (section[i].active)
            activeList[activeCount++] = i;

    if (changed)
    {
        // A band is scaled down by what its neighbours let through at its frequency, so that
        // stacked bands do not pile up. Two bells on one frequency have r = 1 and x = 0, and get 1
        // / (1 + 1) = 0.5 each; an octave apart with q 1 the sum is 0.555 and the factor 0.643.
        for (int a = 0; a < activeCount; ++a)
        {
            auto& si = section[activeList[a]];
            double sum = 0.0;
            for (int b = 0; b < activeCount; ++b)
            {
                if (b == a)
                    continue;
                const auto& sj = section[activeList[b]];
                if (! (sj.targetGain > 0.0))
                    continue;
                const double r = si.frequencyMemo / sj.frequencyMemo;
                if (sj.shapeMemo == BandShape::bell)
                {
                    const double x = sj.qMemo * (r - 1.0 / r);
                    sum += 1.0 / std::sqrt (1.0 + x * x);
                }
                else
                {
                    const double one = 1.0 - r * r;
                    const double x = r / butterworthQ;
                    const double m = 1.0 / std::sqrt (one * one + x * x);
                    sum += sj.shapeMemo == BandShape::lowShelf ? m : r * r * m;
                }
            }
            si.overlapNorm = 1.0 / (1.0 + sum);
        }
    }

    if (activeCount > 0)
        tailLeft = tailLength;
}

void StereoDepthBank::process (float* left, float* right, int numSamples, const DepthItem* items) noexcept
{
    if (mainSize == 0 || items == nullptr)
        return;
    updateSections (items, numItems);
    if (! isRendering())
        return;
    for (int start = 0; start < numSamples; start += maxRenderBlock)
        renderBlock (left + start, right + start, std::min (maxRenderBlock, numSamples - start));
}

void StereoDepthBank::renderBlock (float* left, float* right, int n) noexcept
{
    // Work buffers:  direct, near and far per channel feed the lines; multi and the two
    // seven-tap outputs are what the reflections give back.
    float directL[maxRenderBlock] {}, directR[maxRenderBlock] {};
    float nearL[maxRenderBlock] {}, nearR[maxRenderBlock] {};
    float farL[maxRenderBlock] {}, farR[maxRenderBlock] {};
    float multi[maxRenderBlock] {}, outL[maxRenderBlock] {}, outR[maxRenderBlock] {};

    // With no section active the work buffers stay at 0: the lines take in silence while their
    // taps play out the tail.
    if (activeCount > 0)
    {
        double hL[maxRenderBlock], hR[maxRenderBlock];
        double* hs = highPassState;
        for (int k = 0; k < n; ++k)
        {
            const double xl = std::isfinite (left[k]) ? (double) left[k] : 0.0;
            const double xr = std::isfinite (right[k]) ? (double) right[k] : 0.0;
            hL[k] = tdf2 (highPass, hs[0], hs[1], xl);
            hR[k] = tdf2 (highPass, hs[2], hs[3], xr);
        }

        for (int a = 0; a < activeCount; ++a)
        {
            auto& sec = section[activeList[a]];
            const double target = sec.targetGain * sec.overlapNorm;
            const double start = sec.currentGain;
            // The ramp lands on the target at the slice's last sample. Targets change once per
            // process call, so later slices of that call hold the gain.
            const double step = (target - start) / n;
            const auto bc = sec.bandFilter, dc = sec.distanceFilter;
            double* st = sec.state;
            double b1 = st[0], b2 = st[1], b3 = st[2], b4 = st[3], d1 = st[4], d2 = st[5], d3 = st[6], d4 = st[7];
            const double nearW = sec.nearWeight, farW = sec.farWeight;
            double g = start;
            for (int k = 0; k < n; ++k)
            {
                g = start + step * (k + 1);
                const double bL = tdf2 (bc, b1, b2, hL[k]) * g;
                const double bR = tdf2 (bc, b3, b4, hR[k]) * g;
                directL[k] += (float) bL;
                directR[k] += (float) bR;
                const double dL = tdf2 (dc, d1, d2, bL);
                const double dR = tdf2 (dc, d3, d4, bR);
                nearL[k] += (float) (nearW * dL);
                nearR[k] += (float) (nearW * dR);
                farL[k] += (float) (farW * dL);
                farR[k] += (float) (farW * dR);
            }
            st[0] = b1; st[1] = b2; st[2] = b3; st[3] = b4; st[4] = d1; st[5] = d2; st[6] = d3; st[7] = d4;
            for (auto& s : sec.state)
                cleanState (s);
            // Storing the target drops the rounding error of g. A ramp that ended at 0 has to
            // leave exactly 0.0, which updateSections tests before it retires the section.
            sec.currentGain = (std::abs (target) < 1.0e-12 && std::abs (g) < 1.0e-9) ? 0.0 : target;
        }
        for (auto& s : highPassState)
            cleanState (s);
    }

    // The lines take this block first, so that taps shorter than the block read it.
    const int mainMask = mainSize - 1, sideMask = sideSize - 1;
    for (int k = 0; k < n; ++k)
    {
        const int p = writePos + k;
        mainLine[(size_t) (p & mainMask)] = directL[k] + directR[k];
        sideLine[0][(size_t) (p & sideMask)] = nearL[k];
        sideLine[1][(size_t) (p & sideMask)] = nearR[k];
        sideLine[2][(size_t) (p & sideMask)] = farL[k];
        sideLine[3][(size_t) (p & sideMask)] = farR[k];
    }

    const float* line = mainLine.data();
    for (int t = 0; t < tapCount; ++t)
    {
        const float gain = tapGain[t];
        // The mask wraps negative positions as well: -10 & 15 is 6.
        const int base = (writePos - tapDelay[t]) & mainMask;
        if (! interpolate)
        {
            if (base + n <= mainSize)
            {
                const float* src = line + base;
                for (int k = 0; k < n; ++k)
                    multi[k] += gain * src[k];
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    multi[k] += gain * line[(base + k) & mainMask];
            }
        }
        else
        {
            const float frac = tapFraction[t];
            if (base >= 1 && base + n <= mainSize)
            {
                const float* src = line + base;
                for (int k = 0; k < n; ++k)
                    multi[k] += gain * (src[k] + (src[k - 1] - src[k]) * frac);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    const float x0 = line[(base + k) & mainMask];
                    const float x1 = line[(base + k - 1) & mainMask];
                    multi[k] += gain * (x0 + (x1 - x0) * frac);
                }
            }
        }
    }

    for (int s = 0; s < 4; ++s)
    {
        const float* src = sideLine[s].data();
        // Sets 0 and 2 are fed from the left, 1 and 3 from the right. The gain table holds 28
        // gains for a set's own side, then 28 for the opposite one.
        const bool leftSet = s == 0 || s == 2;
        float* same = leftSet ? outL : outR;
        float* cross = leftSet ? outR : outL;
        for (int j = 0; j < 7; ++j)
        {
            const float sameGain = family->setGain[s * 7 + j];
            const float crossGain = family->setGain[28 + s * 7 + j];
            const float frac = setFraction[s][j];
            const int base = (writePos - setDelay[s][j]) & sideMask;
            for (int k = 0; k < n; ++k)
            {
                const float x0 = src[(base + k) & sideMask];
                const float x1 = src[(base + k - 1) & sideMask];
                const float tap = x0 + (x1 - x0) * frac;
                same[k] += tap * sameGain;
                cross[k] += tap * crossGain;
            }
        }
    }

    for (int k = 0; k < n; ++k)
    {
        // side and multi enter the two channels with opposite signs, so they cancel in a mono sum;
        // outL and outR need not.
        const float side = (directL[k] - directR[k]) * 0.5f;
        const float l = left[k] + multi[k] + side + outL[k];
        const float r = right[k] - side - multi[k] + outR[k];
        left[k] = std::isfinite (l) ? l : 0.0f;
        right[k] = std::isfinite (r) ? r : 0.0f;
    }

    // 2^30 is a multiple of both line sizes, so masked positions run on without a jump and the
    // counter cannot overflow.
    writePos = (writePos + n) & ((1 << 30) - 1);
    if (activeCount == 0)
        tailLeft -= n;
}
