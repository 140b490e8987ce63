/*
 * Splits the input into three filtered bands, compresses them by one of several styles, mixes,
 * lifts and limits the result, and blends it with the dry signal along a ramp. mm1Process does
 * this on the audio thread without allocating; on a new sample rate it posts a request and passes
 * the input through until mm1Prepare has sized the buffers and closed the request. The normal path
 * is delayed by mm1LatencySamples. The zero-delay path needs a second set of kernels, loaded by
 * mm1LoadZeroDelayKernels after a prepare, and limits the plain input until those filters are
 * warm.
 */
#include "dsp/rack/Mm1Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Longer blocks are cut into pieces of this length, which is also the size mm1Prepare gives
    // the work buffers: 2500 samples run as 1024, 1024 and 452.
    constexpr int chunkLength = 1024;

    // Lengths in samples are written for 48 kHz and scaled by this ratio: 44100 Hz gives 0.91875.
    // A rate of 0 or less counts as 48 kHz.
    double rateRatio (double sampleRate) noexcept
    {
        return (sampleRate > 0.0 ? sampleRate : 48000.0) / 48000.0;
    }

    int roundHalfAway (double x) noexcept { return (int) std::lround (x); }

    // At 44.1 kHz the hop is 235.2, rounded to 235, and the window below 1881.6, rounded to 1882.
    // The floors keep both from shrinking to nothing at very low rates.
    int hopFor (double r) noexcept { return std::max (16, roundHalfAway (256.0 * r)); }
    int windowFor (double r) noexcept { return std::max (64, roundHalfAway (2048.0 * r)); }

    // The step of a one-pole follower per sample: 10 ms at 48 kHz gives 1 - exp (-1 / 480), about
    // 0.0021. Times of 0.0001 ms or less give 1, an immediate jump, which also avoids dividing by
    // 0.
    double timeCoefficient (double ms, double fs) noexcept
    {
        return ms > 0.0001 ? 1.0 - std::exp (-1.0 / (ms * 0.001 * fs)) : 1.0;
    }

    inline bool nonFinite (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        // Infinities and NaNs are the floats with all eight exponent bits set, so one mask finds
        // both.
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    /** A gain table's value at the amount with the limiter gain added, rounded to 0.1 dB
        (halves away from zero) and taken off again, as a factor. */
    double tableFactor (const float* table, int q, double u, double limiterDb) noexcept
    {
        // Reads table[q + 1], so q must stay one below the last entry. With 1.23 dB from the table
        // and 2 dB of limiter gain, the sum 3.23 rounds to 3.2 and leaves 1.2 dB. The tiny nudge
        // of 1e-6 carries a sum that falls just short of a half, through binary rounding, over to
        // the next step.
        const double v = table[q] + (table[q + 1] - table[q]) * u + limiterDb;
        const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
        const double db = std::round (10.0 * v + 1.0e-6 * sign) / 10.0 - limiterDb;
        return std::pow (10.0, db / 20.0);
    }

    void clearDetector (Mm1Detector& d) noexcept { d = Mm1Detector {}; }

    /** Releases that have decayed below any audible level stop at 0 rather than sinking
        into subnormal numbers. */
    void settle (double& v) noexcept
    {
        if (std::abs (v) < 1.0e-30)
            v = 0.0;
    }

    /** The interpolated style row for an amount (0..100): linear in the first four
        columns, geometric in the times and frequencies. */
    void styleRowAt (int style, double amount, double* row) noexcept
    {
        const double x = amount / 5.0;
        // The cap keeps row i + 1 inside the table at the top amount, where f then reaches 1.
        // Below the cap, an amount of 37 gives x = 7.4: row 7, and 0.4 of the way to row 8.
        const int i = std::min ((int) x, mm1StyleSteps - 2);
        const double f = x - i;
        const double* lo = mm1StyleRow (style, i);
        const double* hi = mm1StyleRow (style, i + 1);
        for (int j = 0; j < mm1StyleColumns; ++j)
        {
            if (j < 4)
            {
                row[j] = lo[j] + (hi[j] - lo[j]) * f;
            }
            else
            {
                // Halfway between 10 and 40 this gives 20, not 25. The floor keeps log away from
                // 0, so a zero in the table comes out as about 1e-6.
                const double l = std::log (std::max (lo[j], 1.0e-6)), h = std::log (std::max (hi[j], 1.0e-6));
                row[j] = std::exp (l + (h - l) * f);
            }
        }
    }
}

int mm1LookaheadSamples (double sampleRate) noexcept
{
    const double r = rateRatio (sampleRate);
    return hopFor (r) + windowFor (r);
}

int mm1LatencySamples (double sampleRate) noexcept
{
    const double r = rateRatio (sampleRate);
    // The dry line is given this length, so the sum has to match the real delay of the
    // linear-phase path, or dry and processed signals would comb while the ramp blends them. Each
    // part is rounded by itself: at 48 kHz 1200 + 12 + 2304 + 512 = 4028, at 44.1 kHz 1103 + 11 +
    // 2117 + 512 = 3743.
    return roundHalfAway (1200.0 * r) + roundHalfAway (12.0 * r) + mm1LookaheadSamples (sampleRate) + 512;
}

Mm1DetectorSettings mm1DesignDetector (const double* p, double fs) noexcept
{
    Mm1DetectorSettings s;
    s.threshold = p[0];
    // A ratio of 4 gives 0.75 dB of reduction for each dB over the threshold; ratios of 1 and
    // below give 0, so the detector never expands.
    s.slope = 1.0 - 1.0 / std::max (p[1], 1.0);
    s.knee = std::max (p[2], 0.0);
    s.range = p[3];
    s.attack = timeCoefficient (p[4], fs);
    s.release = timeCoefficient (p[5], fs);
    s.rise = timeCoefficient (p[6], fs);
    s.fall = timeCoefficient (p[7], fs);
    s.holdSamples = (int) (p[8] * 0.001 * fs);
    const double fz = p[9], fp = p[10];
    // Two zero corners come out of styleRowAt as equal tiny values rather than 0, so it is the
    // difference test that leaves the shelf off for them.
    if (fz > 0.0 && fp > 0.0 && std::abs (fz - fp) > 1.0e-6)
    {
        // (1 + s / wz) / (1 + s / wp) through the bilinear transform, unwarped.
        const double r = 2.0 * fs / (2.0 * pi * fz), t = 2.0 * fs / (2.0 * pi * fp);
        // The gain is 1 at DC and fp / fz at half the sample rate: corners of 1000 and 4000 Hz
        // make the detector hear the top 4 times, or 12 dB, louder. The audio itself does not pass
        // through this filter.
        s.b0 = (r + 1.0) / (t + 1.0);
        s.b1 = (1.0 - r) / (t + 1.0);
        s.a1 = (1.0 - t) / (t + 1.0);
        s.shelfOn = true;
    }
    return s;
}

// Turns one sample into a gain factor in three steps: a peak envelope with attack, hold and
// release, a second smoothing of that envelope, then the threshold curve in dB. It keeps its state
// in d, so each detector must be fed one continuous signal, once per sample.
double mm1RunDetector (Mm1Detector& d, const Mm1DetectorSettings& s, double x, double& reductionDb) noexcept
{
    double y = x;
    if (s.shelfOn)
    {
        y = s.b0 * x + s.b1 * d.shelfIn - s.a1 * d.shelfOut;
        d.shelfIn = x;
        d.shelfOut = y;
    }
    const double e = std::abs (y);
    if (e > d.envelope)
    {
        // Each sample above the envelope starts the hold afresh, so the release begins only after
        // holdSamples samples in a row at or below it.
        d.hold = s.holdSamples;
        d.envelope += (e - d.envelope) * s.attack;
    }
    else if (d.hold > 0)
    {
        --d.hold;
    }
    else
    {
        d.envelope += (e - d.envelope) * s.release;
    }
    d.level += (d.envelope - d.level) * (d.envelope > d.level ? s.rise : s.fall);

    const double o = 20.0 * std::log10 (std::max (d.level, 1.0e-12)) - s.threshold;
    const double halfKnee = s.knee * 0.5;
    double gr = 0.0;
    // With a slope of 0.75 and a 6 dB knee, a level at the threshold gives 0.75 x 9 / 12 = 0.56
    // dB, and one 3 dB above gives 2.25 dB from either formula, so the curve has no step. A knee
    // of 0 never reaches the division: every o from 0 up is taken by the first branch.
    if (o >= halfKnee)
        gr = s.slope * o;
    else if (o > -halfKnee)
        gr = s.slope * (o + halfKnee) * (o + halfKnee) / (2.0 * s.knee);
    gr = std::min (gr, s.range);
    reductionDb = gr;
    return 1.0 / std::pow (10.0, gr / 20.0);
}

//==============================================================================
// The band filters take their input without a fade-in: the engine's reset already starts
// them from silence, and a one-sample ramp would only drop the first sample after it.
Mm1Engine::Mm1Engine()
{
    for (auto* set : { &bandFilters, &zeroDelayFilters })
        for (auto& f : *set)
            f.setRampLength (0);
}

// Works in place and allocates nothing, so it may run on the audio thread. It does not look at
// prepareRequest; the caller has to. Loaded kernels stay marked as loaded, but their warm-up count
// starts over.
void mm1Reset (Mm1Engine& e) noexcept
{
    e.liftEnvelope = 0.0;
    // Makes the next sample take the limiter gain at once instead of gliding up from the old one.
    e.limiterGainSet = false;
    e.zeroDelayGain = 1.0;
    e.zeroDelayWarmth = 0;
    for (auto& d : e.detectors)
        clearDetector (d);
    std::fill (e.ringLeft.begin(), e.ringLeft.end(), 0.0);
    std::fill (e.ringRight.begin(), e.ringRight.end(), 0.0);
    std::fill (e.ringMagnitude.begin(), e.ringMagnitude.end(), 0.0);
    // Gains rest at 1, not 0: a zero here would stand for full muting rather than for no
    // reduction.
    std::fill (e.ringGain.begin(), e.ringGain.end(), 1.0);
    e.sampleCounter = 0;
    e.dryWrite = 0;
    e.bandRingPosition = 0;
    std::fill (e.bandRing.begin(), e.bandRing.end(), std::array<double, 6> {});
    for (auto& line : e.dryLines)
        std::fill (line.begin(), line.end(), 0.0f);
    // Both sets: a zero-delay filter left ringing would play the old signal's tail into
    // the first block after a kind change or a switch of "Rack Zero Delay".
    for (auto* set : { &e.bandFilters, &e.zeroDelayFilters })
        for (auto& f : *set)
            f.reset();
    e.gainReduction = 0.0f;
}

void mm1Prepare (Mm1Engine& e, double sampleRate)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const double r = fs / 48000.0;
    e.sampleRate = fs;

    const auto& set = mm1KernelSetFor (fs);
    const int n = set.length;
    for (int band = 0; band < 3; ++band)
    {
        auto& f = e.bandFilters[(size_t) band];
        f.prepare (n);
        f.setRampLength (0);
        const float* path[] { set.linear[band].data() };
        f.loadImpulseResponse (0, path, n);
        e.zeroDelayFilters[(size_t) band].prepare (n);
        e.zeroDelayFilters[(size_t) band].setRampLength (0);
        // The zero-delay filters are left without a kernel here, so mm1LoadZeroDelayKernels has to
        // run again after every prepare.
        e.kernelLoaded[band] = false;
    }
    // Keeps a pointer into the kernel set, which therefore has to outlive the engine's use of it.
    e.kernels = &set;
    e.kernelLength = n;
    e.kernelsReady.exchange (false);

    for (auto& v : e.inputCopy)
        v.assign ((size_t) chunkLength, 0.0f);
    for (auto& band : e.bands)
        for (auto& v : band)
            v.assign ((size_t) chunkLength, 0.0f);

    e.hop = hopFor (r);
    e.window = windowFor (r);
    int ringSize = 1;
    // A power of two lets positions wrap with a mask: at 48 kHz 512 + 4096 + 8 = 4616 needs a ring
    // of 8192.
    while (ringSize < 2 * e.hop + 2 * e.window + 8)
        ringSize *= 2;
    e.ringMask = ringSize - 1;
    e.ringLeft.assign ((size_t) ringSize, 0.0);
    e.ringRight.assign ((size_t) ringSize, 0.0);
    e.ringMagnitude.assign ((size_t) ringSize, 0.0);
    e.ringGain.assign ((size_t) ringSize, 1.0);
    const size_t windowSize = (size_t) (e.hop + 2 * e.window + 2);
    e.windowMagnitude.assign (windowSize, 0.0);
    e.windowGain.assign (windowSize, 1.0);
    e.anchorGain.assign (windowSize, 1.0);
    e.anchorPosition.assign (windowSize, 0);

    e.dryLength = mm1LatencySamples (fs);
    for (auto& line : e.dryLines)
        line.assign ((size_t) e.dryLength, 0.0f);
    e.bandRing.assign ((size_t) roundHalfAway (12.0 * r), std::array<double, 6> {});

    // The reset needs the buffers at their final size, and done() has to come last: until then
    // mm1Process returns early and leaves all of these buffers alone.
    mm1Reset (e);
    e.prepareRequest.done();
}

void mm1ServicePrepare (Mm1Engine& e)
{
    if (e.prepareRequest.pending())
        mm1Prepare (e, e.prepareRequest.rate());
}

// May be called again until it returns true. Kernels already accepted are remembered band by band,
// so a new call loads only the rest.
bool mm1LoadZeroDelayKernels (Mm1Engine& e)
{
    if (e.prepareRequest.pending() || e.kernels == nullptr || e.kernelLength <= 0)
        return false;
    if (e.kernelsReady.load())
        return true;
    bool all = true;
    for (int band = 0; band < 3; ++band)
    {
        if (! e.kernelLoaded[band])
        {
            const float* path[] { e.kernels->minimum[band].data() };
            e.kernelLoaded[band] = e.zeroDelayFilters[(size_t) band].loadImpulseResponse (0, path, e.kernelLength);
        }
        all = all && e.kernelLoaded[band];
    }
    // Set only once all three bands are in, because mm1Process starts running the whole set when
    // it sees this flag.
    if (all)
        e.kernelsReady.exchange (true);
    return all;
}

//==============================================================================
namespace
{
    /** What one block works with, computed once at its start. */
    struct BlockSettings
    {
        Mm1DetectorSettings detector;
        int style = 0;
        double wetMakeup = 1.0, dryGain = 1.0, sideGain = 1.0, limiterDb = 0.0, limiterRise = 1.0;
        double mix = 1.0, trim = 1.0, liftTarget = 1.0;
        double liftGlide = 1.0, zeroDelayRelease = 1.0;
    };

    // Every parameter that is not finite falls back to a neutral value (amount 0, gains 0 dB, full
    // mix, no lift), because one NaN would otherwise spread into the filters' and followers'
    // state.
    BlockSettings blockSettings (const Mm1Engine& e, const Mm1Params& p, int style) noexcept
    {
        BlockSettings b;
        const double fs = e.sampleRate;
        b.style = style;
        const double amount = std::isfinite (p.mm_amount) ? std::clamp ((double) p.mm_amount, 0.0, 100.0) : 0.0;
        double row[mm1StyleColumns];
        styleRowAt (style, amount, row);
        b.detector = mm1DesignDetector (row, fs);

        const double limiterDb = std::isfinite (p.mm_lgain) ? std::clamp ((double) p.mm_lgain, -18.0, 18.0) : 0.0;
        // An amount of 100 becomes q = 99 with u = 1, which reads entry 100 exactly and nothing
        // past it; 42.5 becomes q = 42 and u = 0.5.
        const int q = std::min ((int) amount, 99);
        const double u = amount - q;
        b.wetMakeup = tableFactor (mm1WetMakeupDb (style), q, u, limiterDb);
        b.dryGain = tableFactor (mm1DryGainDb (style), q, u, limiterDb);
        b.sideGain = tableFactor (mm1SideGainDb(), q, u, limiterDb);
        b.limiterDb = limiterDb;
        b.limiterRise = 1.0 - std::exp (-1.0 / (0.015 * fs));
        b.mix = std::isfinite (p.mm_mix) ? std::clamp ((double) p.mm_mix, 0.0, 100.0) * 0.01 : 1.0;
        b.trim = std::pow (10.0, (std::isfinite (p.mm_trim) ? std::clamp ((double) p.mm_trim, -1.0, 0.0) : 0.0) / 20.0);
        b.liftTarget = (std::isfinite (p.mm_lift) ? std::clamp ((double) p.mm_lift, 0.0, 1.0) : 0.0) + 1.0;
        b.liftGlide = 1.0 - std::exp (-1.0 / (0.01 * fs));
        b.zeroDelayRelease = 1.0 - std::exp (-1.0 / (0.05 * fs));
        return b;
    }

    /** The limiter gain for the next sample: up on its glide, down at once. */
    double limiterGainNow (Mm1Engine& e, const BlockSettings& b) noexcept
    {
        // Spares the pow for every sample on which the gain stands still.
        if (e.limiterGainSet && b.limiterDb == e.limiterGainDb)
            return e.limiterGain;
        if (! e.limiterGainSet || b.limiterDb < e.limiterGainDb)
            e.limiterGainDb = b.limiterDb;
        else
        {
            e.limiterGainDb += (b.limiterDb - e.limiterGainDb) * b.limiterRise;
            // A one-pole glide would approach the target without landing on it; the snap lets the
            // early return above take over. Rising from 0 to 6 dB, the gain is at about 3.8 dB
            // after 15 ms.
            if (b.limiterDb - e.limiterGainDb < 1.0e-7)
                e.limiterGainDb = b.limiterDb;
        }
        e.limiterGainSet = true;
        e.limiterGain = std::pow (10.0, e.limiterGainDb / 20.0);
        return e.limiterGain;
    }

    /** The lift: up to liftTarget for quiet passages, falling to 1 as the level nears
        the ceiling. */
    void applyLift (Mm1Engine& e, const BlockSettings& b, double& yL, double& yR) noexcept
    {
        e.liftFactor += (b.liftTarget - e.liftFactor) * b.liftGlide;
        if (std::abs (b.liftTarget - e.liftFactor) < 1.0e-7)
            e.liftFactor = b.liftTarget;
        const double level = std::max (std::abs (yL), std::abs (yR)) / mm1Ceiling;
        // Followed even when the lift is off, so that turning it on starts from the present level
        // and not from silence.
        e.liftEnvelope += (level - e.liftEnvelope) * (level > e.liftEnvelope ? e.liftAttack : e.liftRelease);
        const double Q = e.liftFactor;
        if (Q > 1.000000001)
        {
            const double U = e.liftEnvelope;
            // A steady level U comes out as 1 - (1 - U)^Q, which never exceeds 1, the ceiling.
            // With Q = 2, a level of 0.5 is raised by 1.5 to 0.75, while very quiet sound gets
            // nearly the full 2. The outer cases cover U = 0, where the division fails, and U
            // above 1, where the power would have a negative base.
            const double factor = U >= 1.0 ? 1.0 : (U < 1.0e-6 ? Q : (1.0 - std::pow (1.0 - U, Q)) / U);
            yL *= factor;
            yR *= factor;
        }
    }

    /** The instantaneous limiter of the zero-delay path: down at once, up with a 50 ms
        release. */
    void zeroDelayLimit (Mm1Engine& e, const BlockSettings& b, double& yL, double& yR) noexcept
    {
        const double peak = std::max (std::abs (yL), std::abs (yR));
        double g = peak > mm1Ceiling ? mm1Ceiling / peak : 1.0;
        // Recovery covers just a part of the way to the allowed gain, so g stays at or below what
        // this sample needs; the clamps below take off what rounding leaves over. One gain serves
        // both channels, which keeps the stereo image still.
        if (g >= e.zeroDelayGain)
            g = e.zeroDelayGain + (g - e.zeroDelayGain) * b.zeroDelayRelease;
        e.zeroDelayGain = g;
        e.blockMinimumGain = std::min (e.blockMinimumGain, g);
        yL = std::clamp (g * yL, -mm1Ceiling, mm1Ceiling);
        yR = std::clamp (g * yR, -mm1Ceiling, mm1Ceiling);
    }

    /** The style stage: the wet signal of both channels from the band samples; `ahead`
        holds the undelayed band samples the de-esser's detectors read. */
    void styleStage (Mm1Engine& e, const BlockSettings& b, const double* band, const double* ahead,
                     double& wetL, double& wetR, double& reductionMax) noexcept
    {
        const double fullL = band[0], fullR = band[1], lowL = band[2], lowR = band[3], lowerL = band[4], lowerR = band[5];
        const auto& s = b.detector;
        double gr0 = 0.0, gr1 = 0.0;
        switch (b.style)
        {
            // Each channel is compressed over its full band by its own detector.
            case 0:
            {
                const double g0 = mm1RunDetector (e.detectors[0], s, fullL, gr0);
                const double g1 = mm1RunDetector (e.detectors[1], s, fullR, gr1);
                wetL = fullL * b.wetMakeup * g0;
                wetR = fullR * b.wetMakeup * g1;
                break;
            }
            // These two styles share the path and differ through their rows and gain tables. The
            // low band is subtracted out, kept from the compressor and added back at its own gain.
            case 1:
            case 2:
            {
                const double aboveL = fullL - lowL, aboveR = fullR - lowR;
                const double g0 = mm1RunDetector (e.detectors[0], s, aboveL, gr0);
                const double g1 = mm1RunDetector (e.detectors[1], s, aboveR, gr1);
                wetL = aboveL * b.wetMakeup * g0 + lowL * b.dryGain;
                wetR = aboveR * b.wetMakeup * g1 + lowR * b.dryGain;
                break;
            }
            case 3:
            {
                // Compresses the mid alone and gives the side a fixed gain; left is mid plus side,
                // right is mid minus side.
                const double mid = (fullL + fullR) * 0.5, side = (fullL - fullR) * 0.5;
                const double g0 = mm1RunDetector (e.detectors[0], s, mid, gr0);
                wetL = mid * b.wetMakeup * g0 + side * b.sideGain;
                wetR = mid * b.wetMakeup * g0 - side * b.sideGain;
                break;
            }
            default:
            {
                // The detectors hear the band before bandRing delays it, so the gain is already
                // down when the sound it answers arrives: 12 samples later at 48 kHz. On the
                // zero-delay path both arrays hold the same sample and there is no such lead.
                const double upperAheadL = ahead[0] - ahead[4], upperAheadR = ahead[1] - ahead[5];
                const double g0 = mm1RunDetector (e.detectors[0], s, (upperAheadL + upperAheadR) * 0.5, gr0);
                const double g1 = mm1RunDetector (e.detectors[1], s, (upperAheadL - upperAheadR) * 0.5, gr1);
                const double upperL = fullL - lowerL, upperR = fullR - lowerR;
                const double M = (upperL + upperR) * 0.5 * b.wetMakeup * g0 + (lowerL + lowerR) * 0.5 * b.dryGain;
                const double S = (upperL - upperR) * 0.5 * b.wetMakeup * g1 + (lowerL - lowerR) * 0.5 * b.dryGain;
                wetL = M + S;
                wetR = M - S;
                break;
            }
        }
        reductionMax = std::max ({ reductionMax, gr0, gr1 });
    }

    /** Clears what a non-finite input has spoiled, so the next block starts sound. */
    void clearSpoiledState (Mm1Engine& e) noexcept
    {
        for (auto& d : e.detectors)
        {
            if (! std::isfinite (d.envelope) || ! std::isfinite (d.level) || ! std::isfinite (d.shelfOut) || ! std::isfinite (d.shelfIn))
                clearDetector (d);
            settle (d.envelope);
            settle (d.level);
            settle (d.shelfIn);
            settle (d.shelfOut);
        }
        if (! std::isfinite (e.liftEnvelope))
            e.liftEnvelope = 0.0;
        settle (e.liftEnvelope);
        if (! std::isfinite (e.zeroDelayGain))
            e.zeroDelayGain = 1.0;
    }
}

// Raises the two peaks and never lowers them, so the caller sets them to 0 first. The ramp must
// hold numSamples values: 0 plays the dry signal, 1 the processed one.
void mm1Process (Mm1Engine& e, float* const* channels, int numChannels, int numSamples,
                 const Mm1Params& p, const float* ramp, double sampleRate, float& inputPeak, float& outputPeak) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;
    const int m = std::clamp (numChannels, 1, 2);

    const double wantedRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (e.prepareRequest.pending() || wantedRate != e.sampleRate)
    {
        // Preparing allocates: the timer does it. Until then the input passes unchanged.
        if (! e.prepareRequest.pending())
            e.prepareRequest.ask (wantedRate);
        for (int c = 0; c < m; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                inputPeak = std::max (inputPeak, std::abs (channels[c][i]));
                outputPeak = std::max (outputPeak, std::abs (channels[c][i]));
            }
        return;
    }

    const int style = std::clamp (p.mm_style, 0, mm1Styles - 1);
    if (style != e.currentStyle)
    {
        // The styles feed their detectors different signals, left in one and mid in another, so an
        // old envelope would mean nothing to the new style.
        for (auto& d : e.detectors)
            clearDetector (d);
        e.currentStyle = style;
    }
    const BlockSettings b = blockSettings (e, p, style);
    e.liftAttack = 1.0 - std::exp (-1.0 / (0.001 * e.sampleRate));
    e.liftRelease = 1.0 - std::exp (-1.0 / (0.12 * e.sampleRate));

    // Three ways through: the linear-phase path; the zero-delay path once its kernels are
    // loaded; and, while "Rack Zero Delay" waits for them, the undelayed input straight
    // into the zero-delay limiter, so what plays never lags the latency reported.
    // The zero-delay filters take their kernels at a partition boundary and need a kernel's
    // length of history before they sound right, so once the kernels are in they run
    // alongside the waiting path until they are warm, and only then take over.
    const bool zeroDelay = e.zeroLatency;
    const bool zeroDelayRuns = zeroDelay && e.kernelsReady.load();
    // Both conditions matter: the count says the filters have enough history, the loop says each
    // of them really has a kernel in use.
    bool kernelsIn = zeroDelayRuns && e.zeroDelayWarmth >= e.kernelLength + ConvolutionEngine::partitionLength;
    for (const auto& f : e.zeroDelayFilters)
        kernelsIn = kernelsIn && f.activeIrLength() > 0;
    const bool runFilters = ! zeroDelay || zeroDelayRuns;
    auto& filters = zeroDelay ? e.zeroDelayFilters : e.bandFilters;
    const bool useRing = ! zeroDelay && ! e.bandRing.empty();

    e.blockMinimumGain = 1.0;
    double reductionMax = 0.0;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        for (int c = 0; c < 2; ++c)
        {
            // Mono input is fed to both sides, so the stereo stages below need no special case.
            const float* in = channels[std::min (c, m - 1)] + start;
            auto& copy = e.inputCopy[(size_t) c];
            for (int i = 0; i < n; ++i)
            {
                copy[(size_t) i] = in[i];
                inputPeak = std::max (inputPeak, std::abs (in[i]));
            }
            // The filters work in place, so each of the three bands needs its own copy of the
            // input.
            if (runFilters)
                for (auto& band : e.bands)
                    std::copy (copy.begin(), copy.begin() + n, band[(size_t) c].begin());
        }
        if (runFilters)
        {
            for (int band = 0; band < 3; ++band)
            {
                float* ch[] { e.bands[band][0].data(), e.bands[band][1].data() };
                filters[(size_t) band].process (ch, 2, n);
            }
            // Counts only samples heard with a kernel in use; the cap keeps the counter from
            // overflowing in long sessions.
            if (zeroDelay && filters[0].activeIrLength() > 0)
                e.zeroDelayWarmth = std::min (e.zeroDelayWarmth + n, 1 << 30);
        }

        for (int i = 0; i < n; ++i)
        {
            double yL, yR;
            // Called once per sample on every path, so the glide keeps its pace when the path
            // changes.
            const double limiterGain = limiterGainNow (e, b);
            if (zeroDelay && ! kernelsIn)
            {
                yL = e.inputCopy[0][(size_t) i] * limiterGain;
                yR = e.inputCopy[1][(size_t) i] * limiterGain;
            }
            else
            {
                double band[6], ahead[6];
                // Pairs run left, right for each band, the order in which styleStage unpacks them.
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < 2; ++c)
                        ahead[2 * k + c] = band[2 * k + c] = e.bands[k][(size_t) c][(size_t) i];
                if (useRing)
                {
                    auto& slot = e.bandRing[(size_t) e.bandRingPosition];
                    // The swap takes out the oldest sample and stores the new one in the same
                    // place, giving a delay of exactly the ring's size.
                    for (int k = 0; k < 6; ++k)
                        std::swap (band[k], slot[(size_t) k]);
                    if (++e.bandRingPosition == (int) e.bandRing.size())
                        e.bandRingPosition = 0;
                }

                double wetL, wetR;
                styleStage (e, b, band, ahead, wetL, wetR, reductionMax);
                // The dry part of the mix is the filtered full band and not the raw input, so it
                // has the same delay as the wet part. Mixing ahead of the limiter lets it hold the
                // sum.
                yL = ((1.0 - b.mix) * band[0] * b.dryGain + b.mix * wetL) * limiterGain;
                yR = ((1.0 - b.mix) * band[1] * b.dryGain + b.mix * wetR) * limiterGain;
                applyLift (e, b, yL, yR);
            }

            double oL, oR;
            if (zeroDelay)
            {
                zeroDelayLimit (e, b, yL, yR);
                oL = yL;
                oR = yR;
            }
            else
            {
                mm1LimiterPush (e, yL, yR, mm1Ceiling, oL, oR);
            }
            // Trim follows the limiter, so it lowers the highest possible output along with
            // everything else, by up to 1 dB.
            oL *= b.trim;
            oR *= b.trim;

            const int t = start + i;
            const double processed[2] { oL, oR };
            for (int c = 0; c < m; ++c)
            {
                auto& line = e.dryLines[(size_t) c];
                const float x = channels[c][t];
                // Read before the new sample is written over it, the slot holds the input from
                // dryLength samples ago. The zero-delay path does not read the line but still
                // fills it, so a switch back finds real history there.
                const float dry = zeroDelay ? x : line[(size_t) e.dryWrite];
                line[(size_t) e.dryWrite] = x;
                const float o = (float) processed[c];
                const float out = dry + ramp[t] * (o - dry);
                channels[c][t] = nonFinite (out) ? 0.0f : out;
                // Measures the processed sample rather than the blended one. A NaN fails the
                // comparison in std::max and leaves the peak as it was.
                outputPeak = std::max (outputPeak, std::abs (o));
            }
            // Keeps old sound out of the second line, should the next blocks be stereo.
            if (m == 1)
                e.dryLines[1][(size_t) e.dryWrite] = 0.0f;
            if (++e.dryWrite == e.dryLength)
                e.dryWrite = 0;
        }
    }

    // Adds the strongest style reduction of the block to the deepest limiting, even if they fell
    // on different samples: 4 dB and a gain of 0.5 read as about 10 dB.
    const double reduction = reductionMax - 20.0 * std::log10 (std::max (e.blockMinimumGain, 1.0e-6));
    e.gainReduction = std::isfinite (reduction) ? (float) std::clamp (reduction, 0.0, 24.0) : 0.0f;
    clearSpoiledState (e);
}
