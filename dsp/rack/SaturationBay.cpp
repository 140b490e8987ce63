/*
 * Saturates a bay's block in place: each sample is driven, shaped with first-order anti-aliasing,
 * freed of DC, tilted in tone, levelled and mixed with the dry input. The slot state carries the
 * filter memories and the last settings from block to block, so that changed settings move from
 * where the previous block ended. A negative last drive marks the first block after a reset, which
 * starts directly on its settings. The slot must be prepared before it is processed, since the
 * filter coefficients depend on the rate.
 */
#include "dsp/rack/SaturationBay.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double toneSplitHz = 800.0;
    constexpr double dcBlockerHz = 8.0;
    constexpr float maxDriveDb = 48.0f;
    constexpr float toneTiltPerUnit = 0.3f;      // tilt of up to +-6 dB on each side of the split
    constexpr float glowBias = 0.35f;
    constexpr float autoLevelProbe = 0.25f;      // -12 dB
    constexpr float antiderivativeMinStep = 0.0001f;
    constexpr double ln2 = 0.6931472;
    constexpr double twoPi = 6.283185307179586;

    int clampShape (int shape) noexcept { return std::clamp (shape, 0, 3); }

    double silkAntiderivative (double x) noexcept
    {
        // Uses cosh x = e^|x| (1 + e^(-2|x|)) / 2, so the exponential never exceeds 1. The
        // rounding of ln2 is a constant offset and cancels in the differences of F.
        const double a = std::abs (x);
        return a + std::log1p (std::exp (-2.0 * a)) - ln2;   // ln cosh x, without overflow
    }

    /** The antiderivative F of each curve. The first-order anti-aliasing takes
        differences of F between neighbouring samples, so it is evaluated in double: in
        single precision the difference of two large values over a step of 1e-4 would
        lose most of its digits. */
    double antiderivative (int shape, double x) noexcept
    {
        // Each case must stay the integral of the same case in saturationShape, up to a constant.
        // The two pieces of case 2 meet at |x| = 1, where both give 0.5.
        switch (shape)
        {
            case 1:  return silkAntiderivative (x + glowBias) - std::tanh ((double) glowBias) * x;
            case 2:  { const double a = std::abs (x); return a <= 1.0 ? 0.5 * x * x : a - 0.5; }
            case 3:  { const double a = std::abs (x); return a - std::log1p (a); }
            default: return silkAntiderivative (x);
        }
    }

    bool finite (float v) noexcept { return std::isfinite (v); }

    void flushTiny (float& v) noexcept
    {
        // Keeps a decaying filter memory from sinking into denormal numbers, which many processors
        // handle slowly.
        if (std::abs (v) < 1.0e-20f)
            v = 0.0f;
    }

    void clearRunningValues (SaturationSlotState& s) noexcept
    {
        for (int c = 0; c < 2; ++c)
            s.lastDriven[c] = s.toneState[c] = s.lastShaped[c] = s.dcState[c] = 0.0f;
        // A played drive gain is at least 1 (0 dB), so a negative value cannot be mistaken for
        // one. The remembered mix, tone, shape and auto switch may stay stale, because they are
        // ignored while this is negative.
        s.lastDriveGain = -1.0f;
    }

    struct SaturationIndexes
    {
        int drive = bayParamSuffixIndex ("s_drive");
        int type = bayParamSuffixIndex ("s_type");
        int tone = bayParamSuffixIndex ("s_tone");
        int out = bayParamSuffixIndex ("s_out");
        int mix = bayParamSuffixIndex ("s_mix");
        int autoLevel = bayParamSuffixIndex ("s_auto");
    };
}

float saturationShape (int shape, float x) noexcept
{
    switch (shape)
    {
        // Subtracting tanh (0.35) maps zero to zero. The curve stays lopsided, with limits near
        // +0.66 and -1.34.
        case 1:  return std::tanh (x + glowBias) - std::tanh (glowBias);
        case 2:  return std::clamp (x, -1.0f, 1.0f);
        case 3:  return x / (std::abs (x) + 1.0f);
        default: return std::tanh (x);
    }
}

float saturationAutoLevel (int shape, float driveGain) noexcept
{
    // Both polarities are probed and averaged because the biased curve treats them differently.
    // With shape 2 and a drive gain of 2 both give 0.5, so the level is 0.25 / 0.5 = 0.5.
    const float a = std::abs (saturationShape (shape, -autoLevelProbe * driveGain));
    const float b = std::abs (saturationShape (shape, autoLevelProbe * driveGain));
    const float m = (a + b) * 0.5f;
    return m > 0.000001f ? autoLevelProbe / m : 1.0f;
}

void prepareSaturationSlot (SaturationSlotState& s, double sampleRate) noexcept
{
    s.sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    s.toneCoef = (float) std::exp (-twoPi * toneSplitHz / s.sampleRate);
    s.dcCoef = (float) std::exp (-twoPi * dcBlockerHz / s.sampleRate);
    resetSaturationSlot (s);
}

void resetSaturationSlot (SaturationSlotState& s) noexcept
{
    clearRunningValues (s);
    s.inputMeter.exchange (-120.0f);
    s.outputMeter.exchange (-120.0f);
}

void processSaturationChoice (SaturationSlotState& s, float* const* channels, int numChannels, int numSamples,
                              const SaturationChoiceParams& params, const float* ramp) noexcept
{
    const int shape = clampShape (params.shape);
    const float driveDb = std::clamp (params.driveDb, 0.0f, maxDriveDb);   // NaN lands on 0 dB
    // std::clamp passes a NaN through, so the self-comparison is what replaces it with 0 dB.
    const float D = std::pow (10.0f, (driveDb == driveDb ? driveDb : 0.0f) / 20.0f);
    const float E = s.lastDriveGain < 0.0f ? D : s.lastDriveGain;

    const float tone = std::clamp (params.tone, -1.0f, 1.0f);
    const float toneBefore = s.lastDriveGain < 0.0f ? tone : s.lastTone;
    const float hi = std::pow (10.0f, toneTiltPerUnit * tone);
    const float lo = std::pow (10.0f, -toneTiltPerUnit * tone);
    // The natural logarithm of hi / hiBefore. A tone going from 0 to 1 gives about 0.69, and
    // e^0.69 is about 2, or +6 dB above the split.
    const float toneTiltStep = toneTiltPerUnit * (tone - toneBefore) * 2.302585093f;   // ln 10
    const float hiBefore = std::pow (10.0f, toneTiltPerUnit * toneBefore);
    const float loBefore = std::pow (10.0f, -toneTiltPerUnit * toneBefore);
    const float outputDb = std::isfinite (params.outputDb) ? params.outputDb : 0.0f;
    if (s.lastDriveGain < 0.0f)
        s.outputDbNow = outputDb;
    float K = std::pow (10.0f, s.outputDbNow / 20.0f);
    const float outputRise = (float) (1.0 - std::exp (-1.0 / (0.015 * s.sampleRate)));
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    const bool newShape = s.lastDriveGain >= 0.0f && shape != s.lastShape;
    // The curve changes on the first sample, so a mix lowered together with it applies from there
    // too, while a raised mix still glides from its old value.
    const float mixBefore = s.lastDriveGain < 0.0f || (newShape && mix < s.lastMix) ? mix : s.lastMix;

    const bool autoBefore = s.lastDriveGain < 0.0f ? params.autoLevel : s.lastAutoLevel;
    // The starting level is taken from the new curve at the old drive, since no sample of this
    // block passes through the old curve.
    const float aE = autoBefore ? saturationAutoLevel (shape, E) : 1.0f;
    const float aD = params.autoLevel ? saturationAutoLevel (shape, D) : 1.0f;
    // The drive and its automatic level move across the block in decibels, together:
    // moved as plain gains a drive rising tens of dB arrived within a few samples while
    // the level that answers it still stood near its old value.
    const float driveLogRatio = std::log (D / E);
    const float levelLogRatio = aE > 0.0f && aD > 0.0f ? std::log (aD / aE) : 0.0f;

    const int count = std::min (std::max (numChannels, 0), 2);
    const float steps = (float) std::max (numSamples, 1);
    float inputPeak = 0.0f, outputPeak = 0.0f;

    // F at the previous driven sample, carried from sample to sample so that each sample
    // evaluates the antiderivative once.
    double previousF[2] {};
    // Evaluated afresh from the stored driven sample, not kept across blocks: after a change of
    // shape, an F of the old curve would make the first difference meaningless.
    for (int c = 0; c < count; ++c)
        previousF[c] = antiderivative (shape, s.lastDriven[c]);

    for (int i = 0; i < numSamples && channels != nullptr; ++i)
    {
        const float t = (float) (i + 1) / steps;       // the last sample lands on the new settings
        const bool last = i + 1 == numSamples;
        // Halfway from 0 to 20 dB the gain is 10 dB, about 3.16. The last sample takes D itself,
        // so rounding in the exponential does not carry into the next block.
        const float O = last ? D : E * std::exp (driveLogRatio * t);
        if (s.outputDbNow != outputDb)
        {
            s.outputDbNow = outputDb < s.outputDbNow ? outputDb : s.outputDbNow + (outputDb - s.outputDbNow) * outputRise;
            // Snapping to the target ends the approach, after which the power above is no longer
            // computed for every sample.
            if (std::abs (outputDb - s.outputDbNow) < 1.0e-4f)
                s.outputDbNow = outputDb;
            K = std::pow (10.0f, s.outputDbNow / 20.0f);
        }
        const float P = (last ? aD : aE * std::exp (levelLogRatio * t)) * K;
        // At a ramp of 0 the wet share is 0 and the dry sample passes unchanged.
        const float wet = (last ? mix : mixBefore + (mix - mixBefore) * t) * ramp[i];
        const bool toneAtRest = last || toneTiltStep == 0.0f;
        const float hiNow = toneAtRest ? hi : hiBefore * std::exp (toneTiltStep * t);
        const float loNow = toneAtRest ? lo : loBefore * std::exp (-toneTiltStep * t);

        for (int c = 0; c < count; ++c)
        {
            const float S = channels[c][i];
            const float V = S * O;
            const float R = s.lastDriven[c];
            const float delta = V - R;

            const double FV = antiderivative (shape, V);
            float d;
            // The quotient is the mean of the curve between the two driven samples: for shape 2
            // from 0 to 2 it is (1.5 - 0) / 2 = 0.75. For nearly equal samples it approaches 0 /
            // 0, so the curve is read at their midpoint instead.
            if (std::abs (delta) > antiderivativeMinStep)
                d = (float) ((FV - previousF[c]) / ((double) V - (double) R));
            else
                d = saturationShape (shape, (R + V) * 0.5f);
            previousF[c] = FV;

            // The DC blocker needs the previous shaped value, so this must come before lastShaped
            // is overwritten. A constant input decays to zero here.
            const float w = s.dcCoef * s.dcState[c] + (d - s.lastShaped[c]);
            s.lastDriven[c] = V;
            s.lastShaped[c] = d;
            s.dcState[c] = w;

            // z is the low band and w - z the rest, so at tone 0, with both gains 1, they add up
            // to w again.
            const float z = w + s.toneCoef * (s.toneState[c] - w);
            s.toneState[c] = z;
            const float y = ((w - z) * hiNow + z * loNow) * P;

            float out = S + (y - S) * wet;
            // Only the output sample is replaced here; a broken memory lasts until the check after
            // the loop.
            if (! finite (out))
                out = 0.0f;
            channels[c][i] = out;

            inputPeak = std::max (inputPeak, std::abs (S));
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    // These are the starting points of the next block's glides. A drive of 1 or more also ends the
    // first-block state.
    s.lastDriveGain = D;
    s.lastMix = mix;
    s.lastAutoLevel = params.autoLevel;
    s.lastTone = tone;
    s.lastShape = shape;

    for (int c = 0; c < 2; ++c)
    {
        // One bad value clears all four memories of its channel. The next block derives its F from
        // lastDriven, so that recovers with them.
        if (! finite (s.lastDriven[c]) || ! finite (s.toneState[c]) || ! finite (s.dcState[c]) || ! finite (s.lastShaped[c]))
            s.lastDriven[c] = s.toneState[c] = s.lastShaped[c] = s.dcState[c] = 0.0f;
        flushTiny (s.toneState[c]);
        flushTiny (s.dcState[c]);
    }

    // The floor keeps the logarithm away from zero; a silent block reads -180 dB.
    s.inputMeter.store (20.0f * std::log10 (std::max (1.0e-9f, inputPeak)), std::memory_order_relaxed);
    s.outputMeter.store (20.0f * std::log10 (std::max (1.0e-9f, outputPeak)), std::memory_order_relaxed);
}

SaturationChoiceParams& fillSaturationParams (SaturationChoiceParams& out, const BayParamValues& bay) noexcept
{
    // Built on the first call only, so the lookups by suffix are not repeated for each block.
    static const SaturationIndexes ix;
    out = SaturationChoiceParams {};
    out.driveDb = bay.get (ix.drive, out.driveDb);
    // The shape is not limited to its range here; processSaturationChoice clamps it to 0..3.
    if (const auto* v = bay.at (ix.type))
        out.shape = bayvalue::truncated (v->load (std::memory_order_relaxed));
    if (const auto* v = bay.at (ix.tone))
        out.tone = bayvalue::fraction (v->load (std::memory_order_relaxed));
    out.outputDb = bay.get (ix.out, out.outputDb);
    if (const auto* v = bay.at (ix.mix))
        out.mix = bayvalue::fraction (v->load (std::memory_order_relaxed));
    if (const auto* v = bay.at (ix.autoLevel))
        out.autoLevel = bayvalue::on (v->load (std::memory_order_relaxed));
    return out;
}
