#include "dsp/rack/ChannelCompressor.h"

#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Time and level constants of the four modes.
    constexpr float attackFloorMs = 0.02f;
    constexpr float releaseFloorMs = 1.0f;
    constexpr float optoAttackMs = 10.0f;
    constexpr float optoMinimumKneeDb = 9.0f;
    constexpr double optoFastReleaseSeconds = 0.06;
    constexpr double optoMemoryUpSeconds = 3.0;
    constexpr double optoMemoryDownSeconds = 10.0;
    constexpr float optoSlowBaseSeconds = 0.5f;        // slow stage: (4.5 memory + 0.5) s
    constexpr float optoSlowMemorySeconds = 4.5f;
    constexpr double optoSmoothingSeconds = 0.005;
    constexpr double variMuSmoothingSeconds = 0.003;
    constexpr double controlGlideSeconds = 0.01;
    constexpr double loweredGlideSeconds = 0.002;   // a lowered makeup or mix
    constexpr float catchMarginDb = 1.0f;           // deeper reduction a new law must call for to be caught up
    constexpr float meanSquareFloor = 1.0e-18f;
    constexpr float meanSquareLevelOffsetDb = 3.0f;   // an RMS reading of a sine lines up with its peak
    constexpr float variMuSoftFloorWidthDb = 3.0f;
    constexpr float variMuSoftFloorLimitDb = 30.0f;
    constexpr float variMuSlopePerDb = 0.22f, variMuSlopeStart = 1.5f, variMuSlopeMax = 10.0f;
    constexpr float fetDriveBase = 0.35f, fetDrivePerDb = 0.035f, fetReductionLimitDb = 20.0f;
    constexpr float fetReleasePerDb = 0.03f;
    constexpr float variMuBias = 0.25f, variMuGain = 0.7f;

    /** Values this small only ever decay further; clearing them keeps denormals from
        building up in a silent bay on hosts that do not flush them. */
    constexpr float tinyState = 1.0e-20f;

    float onePole (double fs, double seconds) noexcept
    {
        return (float) std::exp (-1.0 / (fs * seconds));
    }

    void flushTiny (float& v) noexcept
    {
        if (std::abs (v) < tinyState)
            v = 0.0f;
    }

    bool isFinite (float v) noexcept { return std::isfinite (v); }
}

float softKneeGainComputer (float level, float threshold, float ratio, float knee) noexcept
{
    const float d = level - threshold;
    if (knee > 0.01f && knee >= 2.0f * std::abs (d))
    {
        const float t = d + knee * 0.5f;
        return level + (1.0f / ratio - 1.0f) * t * t / (2.0f * knee);
    }
    return d <= 0.0f ? level : threshold + d / ratio;
}

void resetChannelCompState (ChannelCompState& s) noexcept
{
    s.envelope = s.fastStage = s.slowStage = s.meanSquare = s.memory = 0.0f;
    s.dcInput[0] = s.dcInput[1] = 0.0f;
    s.dcOutput[0] = s.dcOutput[1] = 0.0f;
    s.glidesPrimed = false;
    s.settleOnStart = false;
    s.catchLeft = 0;
}

void processChannelCompressor (ChannelCompState& s, const RackBayContext& bay, float* const* channels, int numChannels,
                               int numSamples, const RackSlotParams& params, const float* ramp, int mode) noexcept
{
    mode = std::clamp (mode, 0, 3);
    const int count = std::clamp (numChannels, 1, 2);
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;
    const bool opto = mode == channelCompOpto;

    float knee = std::max (params.knee, 0.0f);
    if (opto)
        knee = std::max (knee, optoMinimumKneeDb);
    const float attackMs = std::max (opto ? optoAttackMs : params.attack, attackFloorMs);
    const float releaseMs = std::max (params.release, releaseFloorMs);
    const float ratio = std::max (params.ratio, 1.0f);
    const float threshold = params.threshold;

    const float attackCoef = onePole (fs, attackMs * 0.001);
    const float releaseCoef = onePole (fs, releaseMs * 0.001);
    const float fast60 = onePole (fs, optoFastReleaseSeconds);
    const float memoryUp = onePole (fs, optoMemoryUpSeconds);
    const float memoryDown = onePole (fs, optoMemoryDownSeconds);
    const float smoothCoef = onePole (fs, opto ? optoSmoothingSeconds : variMuSmoothingSeconds);
    const float mix = params.mix > 0.0f ? std::min (params.mix, 1.0f) : 0.0f;   // NaN reads 0: it would stay in the glide
    const float makeup = std::isfinite (params.makeup) ? params.makeup : 0.0f;
    const float glideCoef = onePole (fs, controlGlideSeconds);
    const float fallCoef = onePole (fs, loweredGlideSeconds);
    const float t0 = std::tanh (variMuBias);
    const float variMuNorm = 1.0f / ((1.0f - t0 * t0) * variMuGain);

    // The reduction (dB, at most 0) a detector level calls for under a law: the soft-knee
    // curve for the peak detectors and the opto, the vari-mu's own rising slope (it has no
    // ratio or knee) for the vari-mu.
    const bool peakDetector = mode == channelCompVca || mode == channelCompFet;
    const auto reductionUnder = [&] (float level, float lawThreshold, float lawRatio, float lawKnee) noexcept
    {
        if (peakDetector || opto)
            return std::min (softKneeGainComputer (level, lawThreshold, lawRatio, lawKnee) - level, 0.0f);
        float over = level - lawThreshold;
        if (! (over > variMuSoftFloorLimitDb))
            over = variMuSoftFloorWidthDb * std::log (1.0f + std::exp (over / variMuSoftFloorWidthDb));
        const float slope = std::min (variMuSlopePerDb * over + variMuSlopeStart, variMuSlopeMax);
        return -over * (1.0f - 1.0f / slope);
    };
    const auto reductionFor = [&] (float level) noexcept { return reductionUnder (level, threshold, ratio, knee); };

    const bool held = s.detectorHeld;
    const bool rising = s.detectorRising && ! held;
    const bool lawMoved = threshold != s.lastThreshold || ratio != s.lastRatio || knee != s.lastKnee || attackMs != s.lastAttack
                          || releaseMs != s.lastRelease;
    if (! s.glidesPrimed)
    {
        s.makeupNow = makeup;
        s.mixNow = mix;
        s.glidesPrimed = true;
    }
    else if (held && lawMoved)
    {
        // The law or the times changed while the detector held: the reduction it held for
        // the old ones does not fit the program under the new ones. It lets that go and
        // starts again, with the first block after the switch, where the program's level
        // puts it under the new law (as after a kind change inside playing program).
        s.envelope = s.fastStage = s.slowStage = s.meanSquare = s.memory = 0.0f;
        s.catchLeft = 0;
        s.settleOnStart = true;
    }
    else if (! held && (threshold < s.lastThreshold - 0.5f || ratio > s.lastRatio * 1.05f || knee != s.lastKnee)
             && channels != nullptr)
    {
        // Only a law that asks for deeper reduction at the detector's present level (the
        // block's peak for the peak detectors, the mean square for the others) is caught
        // up at once: taken at once, a law that asks for the same (another knee far below
        // the level, a vari-mu ratio) only set the gain following every ripple of the
        // detector for 5 ms, a click.
        float level = 10.0f * std::log10 (std::max (s.meanSquare, meanSquareFloor)) + meanSquareLevelOffsetDb;
        if (peakDetector)
        {
            float blockPeak = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < count; ++c)
                    if (isFinite (channels[c][i]))
                        blockPeak = std::max (blockPeak, std::abs (channels[c][i]));
            level = 20.0f * std::log10 (std::max (blockPeak, 1.0e-9f));
        }
        if (reductionFor (level) < reductionUnder (level, s.lastThreshold, s.lastRatio, s.lastKnee) - catchMarginDb)
            s.catchLeft = (int) (0.005 * fs);
    }
    s.lastThreshold = threshold;
    s.lastRatio = ratio;
    s.lastKnee = knee;
    s.lastAttack = attackMs;
    s.lastRelease = releaseMs;

    // A compressor that a kind change starts at rest inside loud program would pass it at
    // full makeup until its attack caught up: its detector starts at the reduction the
    // block's level calls for (the peak for the peak detectors, the mean square for the
    // others). Silence starts it at rest as before.
    const bool settle = s.settleOnStart && ! held;
    s.settleOnStart = s.settleOnStart && held;
    if (settle && channels != nullptr && s.envelope == 0.0f && s.meanSquare == 0.0f)
    {
        float blockPeak = 0.0f;
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            float peak = 0.0f;
            for (int c = 0; c < count; ++c)
                peak = std::max (peak, std::abs (channels[c][i]));
            if (isFinite (peak))
            {
                blockPeak = std::max (blockPeak, peak);
                sum += (double) peak * peak;
            }
        }
        float start = 0.0f;
        if (peakDetector)
            start = reductionFor (20.0f * std::log10 (std::max (blockPeak, 1.0e-9f)));
        else if (numSamples > 0 && sum > 0.0)
        {
            s.meanSquare = (float) (sum / numSamples);
            start = reductionFor (10.0f * std::log10 (std::max (s.meanSquare, meanSquareFloor)) + meanSquareLevelOffsetDb);
        }
        if (isFinite (start))
            s.envelope = s.fastStage = s.slowStage = start;
    }

    float minEnvelope = 0.0f, inputPeak = 0.0f, outputPeak = 0.0f;
    float e = s.envelope;

    for (int i = 0; i < numSamples && channels != nullptr; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < count; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));   // a NaN sample is not seen by the detector
        inputPeak = std::max (inputPeak, peak);

        // Through a phase-mode switch the detector stands still (ChannelCompState::detectorHeld).
        if (! held)
        {
            float target = 0.0f;
            if (peakDetector)
                target = reductionFor (20.0f * std::log10 (std::max (peak, 1.0e-9f)));
            else
            {
                const float p2 = peak * peak;
                s.meanSquare = p2 + smoothCoef * (s.meanSquare - p2);
                target = reductionFor (10.0f * std::log10 (std::max (s.meanSquare, meanSquareFloor)) + meanSquareLevelOffsetDb);
            }

            const bool catching = s.catchLeft > 0;
            s.catchLeft -= catching ? 1 : 0;
            if (rising)
            {
                // The restarted engines deliver silence, then fade the program in: deeper
                // reduction is taken at once and none is let go, so that neither releases a
                // held reduction nor lets the program in under a detector starting again.
                if (mode == channelCompOpto)
                {
                    s.fastStage = std::min (s.fastStage, target);
                    s.slowStage = std::min (s.slowStage, target);
                    e = (s.fastStage + s.slowStage) * 0.5f;
                }
                else
                    e = std::min (e, target);
            }
            else
                switch (mode)
                {
                    case channelCompFet:
                    {
                        const float c
                            = e > target
                                  ? (catching ? 0.0f : attackCoef)
                                  : std::pow (releaseCoef, 1.0f / (1.0f + fetReleasePerDb * std::min (-e, fetReductionLimitDb)));
                        e = target + (e - target) * c;
                        break;
                    }
                    case channelCompOpto:
                    {
                        const float c1 = s.fastStage > target ? (catching ? 0.0f : attackCoef) : fast60;
                        s.fastStage = target + (s.fastStage - target) * c1;
                        const float slowRelease
                            = (float) std::exp (-1.0 / ((double) (optoSlowMemorySeconds * s.memory + optoSlowBaseSeconds) * fs));
                        const float c2 = s.slowStage > target ? (catching ? 0.0f : attackCoef) : slowRelease;
                        s.slowStage = target + (s.slowStage - target) * c2;
                        e = (s.fastStage + s.slowStage) * 0.5f;
                        const float memoryTarget = std::min (-e / 10.0f, 1.0f);
                        const float c3 = memoryTarget > s.memory ? memoryUp : memoryDown;
                        s.memory = memoryTarget + (s.memory - memoryTarget) * c3;
                        break;
                    }
                    default:
                    {
                        const float c = e > target ? (catching ? 0.0f : attackCoef) : releaseCoef;
                        e = target + (e - target) * c;
                        break;
                    }
                }
        }

        minEnvelope = std::min (minEnvelope, e);
        // The makeup glides in dB and the mix as a share, so glided on one pace a mix
        // raised over a makeup lowered tens of dB weighed the old, hot makeup (or a raised
        // makeup a mix still falling): what is lowered falls in 2 ms.
        s.makeupNow = makeup + (s.makeupNow - makeup) * (makeup < s.makeupNow ? fallCoef : glideCoef);
        s.mixNow = mix + (s.mixNow - mix) * (mix < s.mixNow ? fallCoef : glideCoef);
        const float gain = std::pow (10.0f, (e + s.makeupNow) / 20.0f);
        const float w = s.mixNow * ramp[i];

        for (int c = 0; c < count; ++c)
        {
            const float x = channels[c][i];
            float y;
            if (mode == channelCompFet)
            {
                const float drive = fetDriveBase + fetDrivePerDb * std::min (-e, fetReductionLimitDb);
                y = std::tanh (drive * x * gain) / drive;
            }
            else if (mode == channelCompVariMu)
            {
                const float shaped = (std::tanh (variMuGain * x * gain + variMuBias) - t0) * variMuNorm;
                s.dcOutput[c] = s.dcCoefficient * s.dcOutput[c] + shaped - s.dcInput[c];
                s.dcInput[c] = shaped;
                y = s.dcOutput[c];
            }
            else
            {
                y = x * gain;
            }

            float out = x + w * (y - x);
            if (! isFinite (out))
                out = 0.0f;
            channels[c][i] = out;
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    s.envelope = e;

    if (! (isFinite (s.envelope) && isFinite (s.fastStage) && isFinite (s.slowStage)
           && isFinite (s.meanSquare) && isFinite (s.memory)))
        s.envelope = s.fastStage = s.slowStage = s.meanSquare = s.memory = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        if (! isFinite (s.dcOutput[c]) || ! isFinite (s.dcInput[c]))
            s.dcOutput[c] = s.dcInput[c] = 0.0f;
        flushTiny (s.dcOutput[c]);
        flushTiny (s.dcInput[c]);
    }
    flushTiny (s.envelope);
    flushTiny (s.fastStage);
    flushTiny (s.slowStage);
    flushTiny (s.memory);
    if (s.meanSquare < meanSquareFloor)
        s.meanSquare = 0.0f;

    bay.gainReduction.store (-minEnvelope, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (20.0f * std::log10 (std::max (outputPeak, 1.0e-9f)), std::memory_order_relaxed);
}
