/*
 * Compresses one or two channels in place with a single gain shared between them. Each sample
 * enters a ring, from which come a delayed dry signal and a band-limited wet one; the dry signal,
 * optionally high-passed, drives the detector, the ratio curve and the attack and release, and the
 * resulting gain is applied to the wet. process calls prepare itself when the rate changes, while
 * resolveKernels has to run beforehand for the zero-latency path, which otherwise falls back to
 * the linear-phase kernel and its delay.
 */
#include "dsp/rack/Gb4kEngine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

#include "dsp/rack/tables/Gb4kTables.inc"

const double gb4kMakeupOffsetDb[5] { 0.028, 0.04, 0.074, 0.134, 0.051 };

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // The ring length is a power of two, so masking wraps negative positions too. The furthest
    // read back is 54 + 128 = 182 samples, at the higher latency, which fits in 256.
    constexpr int taps = 129, ringSize = 256, ringMask = 255;
    constexpr double highRateFrom = 60000.0;

    // Each time is divided by the ratio's divisor before use: attack index 2 at ratio index 0
    // gives 0.5695 / 0.4007, about 1.42 ms.
    constexpr double attackMs[6] { 0.096588368, 0.206387395, 0.569511178, 2.28231628, 6.95455782, 19.9444958 };
    constexpr double releaseMs[5] { 79.0746455, 117.014193, 226.418114, 420.185957, 315.074449 };
    // At 48 kHz the entries near 0.0005 ms leave practically nothing of the old envelope after one
    // sample; release index 2 keeps about 9 % per sample.
    constexpr double detectorMs[5] { 0.000501466205, 0.000501251329, 0.00872157403, 0.000501453798, 0.000500793646 };
    constexpr double attackDivisor[3] { 0.400701831, 1.0, 1.97772247 };
    constexpr double releaseDivisor[3] { 0.988383985, 1.0, 1.00009789 };
    constexpr double releaseSplit[3] { 0.887527417, 0.987484627, 0.875470112 };
    constexpr double autoSlowMs = 597.121805901121, autoLeakMs = 97040914.5002591, autoFastMs = 55.6236373718071;
    constexpr int autoRelease = 4;

    constexpr double thresholdScale = 1.3245, levelTrim = 0.24550687955388362;
    constexpr double makeupSeconds = 0.015;

    // A memory beyond this (about +240 dBFS) cannot come from audio a host plays; like an
    // infinity or NaN it makes the engine start over.
    constexpr double brokenBeyond = 1.0e12;

    // The share of a state kept per sample; callers use 1 minus it as the step towards a target.
    double coeff (double ms, double fs) noexcept { return std::exp (-1000.0 / (ms * fs)); }

    // Needed ahead of the clamps, since std::clamp hands a NaN straight through.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    /** sum over k of kernel[k] ring[(start - k) mod 256], in runs without wrap-around and
        with four partial sums so the additions do not wait on one another. */
    double convolve (const float* ring, int start, const double* kernel) noexcept
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int k = 0;
        while (k < taps)
        {
            const int pos = (start - k) & ringMask;
            // With start = 10 the first run covers 11 taps down to ring[0]; the next begins at
            // ring[255] and takes the remaining 118.
            const int run = std::min (taps - k, pos + 1);   // down to ring[0] without wrapping
            const float* r = ring + pos;
            const double* h = kernel + k;
            int j = 0;
            for (; j + 4 <= run; j += 4)
            {
                s0 += h[j] * r[-j];
                s1 += h[j + 1] * r[-j - 1];
                s2 += h[j + 2] * r[-j - 2];
                s3 += h[j + 3] * r[-j - 3];
            }
            for (; j < run; ++j)
                s0 += h[j] * r[-j];
            k += run;
        }
        return (s0 + s1) + (s2 + s3);
    }

    // The factor (1 + c) / 2 gives unity gain at the Nyquist frequency, and a constant input
    // decays to 0. prevIn and out must belong to one stage of one channel.
    inline double onePoleHighPass (double x, double& prevIn, double& out, double c) noexcept
    {
        out = (x - prevIn) * (1.0 + c) * 0.5 + out * c;
        prevIn = x;
        return out;
    }
}

double gb4kGainReductionCurve (int ratioIndex, double level) noexcept
{
    const double* curve = gb4kCurves[std::clamp (ratioIndex, 0, 2)];
    const double x = level + 75.0;
    // Written as a negation so that a NaN level also ends here instead of becoming a table index.
    if (! (x > 0.0))
        return -curve[0];
    if (x >= 110.0)
        return -(curve[110] + (curve[110] - curve[109]) * (x - 110.0));
    // x lies between 0 and 110 here, so i + 1 stays inside the table. A level of -20.5 dB gives x
    // = 54.5, halfway between entries 54 and 55.
    const int i = (int) x;
    return -(curve[i] + (curve[i + 1] - curve[i]) * (x - i));
}

double gb4kLevelOffsetDb (const Gb4kParams& p) noexcept
{
    const float threshold = finiteOr (p.b_thr, Gb4kParams {}.b_thr);
    // Headroom index 3 makes 12 + 4 - 16 = 0 dB, so at that setting only the threshold and the
    // trim move the level.
    return 4.0 * std::clamp (p.b_head, 0, 6) + 4.0 - 16.0 - thresholdScale * threshold + levelTrim;
}

double gb4kMakeupDb (const Gb4kParams& p) noexcept
{
    return finiteOr (p.b_makeup, Gb4kParams {}.b_makeup) + gb4kMakeupOffsetDb[std::clamp (p.b_rel, 0, 4)];
}

void Gb4kEngine::resolveKernels()
{
    minPhaseKernels[0] = minPhaseKernelFor (gb4kKernelA, taps).data();
    minPhaseKernels[1] = minPhaseKernelFor (gb4kKernelB, taps).data();
    // If prepare ran first, it stored a null pointer, so the choice is repeated here; otherwise
    // prepare makes it later.
    if (sampleRate > 0.0)
        minPhaseKernel = minPhaseKernels[sampleRate < highRateFrom ? 0 : 1];
}

void Gb4kEngine::prepare (double fs) noexcept
{
    sampleRate = fs;
    const bool low = fs < highRateFrom;
    latency = low ? 86 : 118;
    linearKernel = low ? gb4kKernelA : gb4kKernelB;
    minPhaseKernel = minPhaseKernels[low ? 0 : 1];

    if (low)
    {
        dcCoeff1 = std::exp (-10.37007082995525 / fs);
        dcCoeff2 = std::exp (-2.0 * pi * 1.6504338610215197 / fs);
    }
    else
    {
        dcCoeff1 = std::exp (-10.408669354359958 / fs);
        dcCoeff2 = std::exp (-2.0 * pi * 1.65662396953678 / fs);
    }

    for (auto& ch : channel)
        ch = Gb4kChannel {};
    ringWrite = 0;
    // No step has a negative frequency, so the next block recomputes the side-chain coefficient
    // for the new rate.
    scFrequency = -1.0;
    envelope = reductionDb = autoState = 0.0;
    catchLeft = 0;
    // makeupGain and mixNow are not reset here; this flag makes the next block set them straight
    // to their targets.
    firstBlock = true;
}

void Gb4kEngine::process (float* const* channels, int numChannels, int numSamples, const Gb4kParams& p,
                          const float* ramp, double fs, float* inputPeak, float* outputPeak,
                          float* gainReduction, float mix) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;
    // Comes before the early return, so even an empty block prepares the engine for a new rate.
    if (fs != sampleRate)
        prepare (fs);
    if (channels == nullptr || numSamples <= 0)
        return;

    const Gb4kParams defaults;
    const double scHz = gb4kSideChainFilterFreq (finiteOr (p.b_scf, defaults.b_scf));
    // An exact comparison works because the frequency comes from a fixed table of steps.
    if (scHz != scFrequency)
    {
        scFrequency = scHz;
        scCoeff = scHz > 0.0 ? std::exp (-2.0 * pi * scHz / fs) : 0.0;
        for (auto& ch : channel)
            ch.scIn1 = ch.scOut1 = ch.scIn2 = ch.scOut2 = 0.0;
    }

    const int attack = std::clamp (p.b_att, 0, 5), release = std::clamp (p.b_rel, 0, 4);
    const int ratio = std::clamp (p.b_ratio, 0, 2);
    const double attackC = coeff (attackMs[attack] / attackDivisor[ratio], fs);
    const double releaseC = coeff (releaseMs[release] / releaseDivisor[ratio], fs);
    const double detectorC = coeff (detectorMs[release], fs);
    const double autoSlow = coeff (autoSlowMs, fs), autoLeak = coeff (autoLeakMs, fs), autoFast = coeff (autoFastMs, fs);
    const double split = releaseSplit[ratio];
    const bool autoMode = release == autoRelease;

    const double offset = gb4kLevelOffsetDb (p);
    const double makeupTarget = std::pow (10.0, gb4kMakeupDb (p) / 20.0);
    const double wetMix = std::clamp ((double) finiteOr (mix, 1.0f), 0.0, 1.0);
    // The first block has no earlier settings to compare with. Later ones start catching when the
    // offset rises by more than 0.5 dB from one block to the next, which takes a threshold drop of
    // about 0.38 dB; at 48 kHz catching lasts about 240 samples.
    if (firstBlock)
    {
        makeupGain = makeupTarget;
        mixNow = wetMix;
        firstBlock = false;
    }
    else if (offset > lastOffsetDb + 0.5 || ratio > lastRatio)
        catchLeft = (int) (0.005 * fs);
    // Has to follow prepare, which zeroes catchLeft. The flag is then cleared, so it acts once.
    if (settleOnStart)
        catchLeft = (int) (0.005 * fs);
    settleOnStart = false;
    lastOffsetDb = offset;
    lastRatio = ratio;
    const double smoothing = 1.0 - std::exp (-1.0 / (makeupSeconds * fs));

    const bool minimumPhase = zeroLatency && minPhaseKernel != nullptr;
    const double* kernel = minimumPhase ? minPhaseKernel : linearKernel;
    const int dryDelay = minimumPhase ? 0 : latency;
    // The linear-phase kernel's centre is tap 64, so reading 22 samples back below 60 kHz delays
    // the wet by 22 + 64 = 86, level with the dry.
    const int firDelay = minimumPhase ? 0 : latency - 64;

    const int count = std::clamp (numChannels, 1, 2);
    const bool sideChain = scFrequency > 0.0;
    float inPeak = *inputPeak, outPeak = *outputPeak, meter = *gainReduction;

    for (int i = 0; i < numSamples; ++i)
    {
        makeupGain += (makeupTarget - makeupGain) * smoothing;
        mixNow += (wetMix - mixNow) * smoothing;
        // The glide only approaches its target, so the last remainder is snapped away.
        if (std::abs (wetMix - mixNow) < 1.0e-9)
            mixNow = wetMix;
        const bool catching = catchLeft > 0;
        catchLeft -= catching ? 1 : 0;

        double dry[2] {}, wet[2] {};
        double peak = 0.0;
        for (int c = 0; c < count; ++c)
        {
            auto& ch = channel[c];
            const float x = channels[c][i];
            inPeak = std::max (inPeak, std::abs (x));
            ch.ring[ringWrite] = x;
            dry[c] = ch.ring[(ringWrite - dryDelay) & ringMask];
            const double fir = convolve (ch.ring, ringWrite - firDelay, kernel);
            const double d1 = onePoleHighPass (fir, ch.firPrev, ch.dc1Out, dcCoeff1);
            wet[c] = onePoleHighPass (d1, ch.dc1Prev, ch.dc2Out, dcCoeff2);

            // The detector hears the dry signal at the same delay as the wet, so the reduction
            // lines up with the audio it acts on.
            double v = dry[c];
            if (sideChain)
                v = onePoleHighPass (onePoleHighPass (v, ch.scIn1, ch.scOut1, scCoeff), ch.scIn2, ch.scOut2, scCoeff);
            // The louder channel sets the reduction for both, which keeps the stereo balance.
            peak = std::max (peak, std::abs (v));
        }
        ringWrite = (ringWrite + 1) & ringMask;

        // Rises are taken at once; only falls are smoothed. The small constant below holds silence
        // at -400 dB before the offset instead of minus infinity.
        envelope = peak > envelope ? peak : envelope + (peak - envelope) * (1.0 - detectorC);
        const double level = 20.0 * std::log10 (envelope + 1.0e-20) + offset;
        const double target = gb4kGainReductionCurve (ratio, level);

        double r = reductionDb;
        if (target > r)
            r += (target - r) * (catching ? 1.0 : 1.0 - attackC);
        // This share of the release pulls towards 0 even while the target is held, so steady
        // reduction settles slightly below the curve. The other share acts only above the target
        // and stops there.
        r -= split * (1.0 - releaseC) * r;
        if (r > target)
            r -= (r - std::max (0.0, target)) * (1.0 - split) * (1.0 - releaseC);
        r = std::max (r, 0.0);
        if (autoMode)
        {
            // Auto: the reduction is drawn toward a slowly following state, so long
            // compression lets go more slowly than a short burst.
            r -= (r - autoState) * (1.0 - autoFast);
            // The state follows the reduction over about 600 ms and, once above it, holds it up.
            // The leak's time constant is about 27 hours, so it hardly shows.
            autoState += (r - autoState) * (1.0 - autoSlow) - autoState * (1.0 - autoLeak);
        }
        reductionDb = r;
        meter = std::max (meter, (float) r);
        const double g = std::pow (10.0, -r / 20.0) * makeupGain;

        const double fade = ramp[i];
        for (int c = 0; c < count; ++c)
        {
            // A fade of 0 gives the delayed dry signal and 1 the full mix. Makeup reaches only the
            // wet part.
            float out = (float) (dry[c] + (g * wet[c] * mixNow + (1.0 - mixNow) * dry[c] - dry[c]) * fade);
            if (! std::isfinite (out))
                out = 0.0f;
            // Overwriting the input is possible because the loop above has already stored this
            // sample of both channels in their rings.
            channels[c][i] = out;
            outPeak = std::max (outPeak, std::abs (out));
        }
    }

    *inputPeak = inPeak;
    *outputPeak = outPeak;
    *gainReduction = meter;

    // A broken memory (an infinity, a NaN or a level no audio reaches) clears everything.
    bool broken = ! (std::abs (envelope) < brokenBeyond) || ! (std::abs (reductionDb) < brokenBeyond)
                  || ! (std::abs (autoState) < brokenBeyond);
    // The negated comparisons are also true for NaN, which a plain "greater than" test would miss.
    for (const auto& ch : channel)
        broken = broken || ! (std::abs (ch.dc2Out) < brokenBeyond) || ! (std::abs (ch.dc1Out) < brokenBeyond)
                 || ! (std::abs (ch.scOut2) < brokenBeyond);
    // Preparing again at the same rate empties the rings and filters, so one bad value cannot keep
    // circulating into later blocks.
    if (broken)
    {
        const double rate = sampleRate;
        sampleRate = 0.0;
        prepare (rate);
    }
}
