/*
 * Limits one or two channels in place with a feedback detector, then colours and filters the
 * result. Once per block the controls are clamped and turned into linear gains and coefficients,
 * and the tables and filters are rebuilt if model, position or sample rate changed. For each
 * sample the driven input is rectified, turned into a reduction in dB, and passed at that gain
 * through two saturation stages, the output high-passes and the dry/wet blend. Reduction states
 * and filter memories carry over from block to block until a reset.
 */
#include "dsp/rack/Tl17Engine.h"

#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

namespace
{
    using namespace feedbacklimiter;

    float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    // Knob positions of the nine attackLog entries. The spacing is uneven below 1, so the segment
    // has to be searched for, not computed from the knob.
    constexpr float attackKnobPoints[9] { 0.25f, 0.5f, 1, 2, 3, 4, 5, 6, 7 };
}

float tl17KnobGain (const float (&points)[21], float knob, bool vernier) noexcept
{
    // Knob 0..1 becomes 0..20 and a non-finite knob reads as 0. At 0.76, k is 15.2: the detents
    // give point 15, Vernier gives a fifth of the way from point 15 to 16.
    const float k = 20.0f * std::clamp (std::isfinite (knob) ? knob : 0.0f, 0.0f, 1.0f);
    if (vernier)
    {
        // Capped at 19 so that a knob at 1 reads points[20] with a fraction of 1 instead of
        // running past the table.
        const int i = std::min ((int) k, 19);
        return points[i] + (points[i + 1] - points[i]) * (k - (float) i);
    }
    return points[std::clamp ((int) std::floor (k + 0.5f), 0, 20)];   // 21 detents
}

float tl17GainReductionCurve (const Tl17Model& model, int position, float levelDb) noexcept
{
    return rowAt (model.curves[std::clamp (position, 0, 3)], model.curveStart, levelDb);
}

// Leaves the prepared model, curves and coefficients alone, so the engine can go on without a new
// prepare. Clearing driveKnown keeps the next block from comparing its drive with one from before
// the reset.
void Tl17Engine::reset() noexcept
{
    gr[0] = {};
    gr[1] = {};
    for (auto& channel : sections)
        for (auto& s : channel)
            s = {};
    catchSamples = 0;
    driveKnown = false;
}

// Expects model and position already clamped, since both index tables directly. States are not
// cleared, so a position change keeps the running reduction.
void Tl17Engine::prepare (double fs, int model, int position) noexcept
{
    preparedModel = model;
    preparedPosition = position;
    preparedRate = fs;
    const auto& m = tl17Models[model];

    buildInverseCurve (
        inverseCurve, m.feedback[position], [&] (float x) { return tl17GainReductionCurve (m, position, x); }, settledCurve);

    // A Q of 5.9 or more in the model data selects the section that takes no Q; lower values are
    // used as the Q itself.
    outputFilters[0] = m.hp1Q >= 5.9f ? couplingHighPass1 (m.hp1Hz, fs) : couplingHighPass2 (m.hp1Hz, m.hp1Q, fs);
    outputFilters[1] = m.hp2Q >= 5.9f ? couplingHighPass1 (m.hp2Hz, fs) : couplingHighPass2 (m.hp2Hz, m.hp2Q, fs);
    outputFilterCount = 2;
    if (m.hp3Hz > 0.02f)
    {
        outputFilters[2] = couplingHighPass1 (m.hp3Hz, fs);
        outputFilterCount = 3;
    }
    thumpHighPass = couplingHighPass1 (std::max (m.thumpHz, 0.5f), fs);

    slowFallCoeff = logTimeCoeff (m.slowFallLog, fs);
    slowRiseCoeff = logTimeCoeff (m.slowRiseLog, fs);
    holdFallCoeff = logTimeCoeff (m.holdFallLog, fs);
    holdRiseCoeff = logTimeCoeff (m.holdRiseLog, fs);
}

float Tl17Engine::process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                           const RackSlotParams& params, const float* ramp) noexcept
{
    const Tl17Params defaults;
    const auto& in = params.tl17;
    const int model = std::clamp (in.u_model, 0, 1);
    const auto& m = tl17Models[model];
    // "175-B" has two usable positions: its upper ones act as "HI / 4:1".
    const int position = std::clamp (in.u_pos, 0, m.positionCount - 1);
    // A bay without a valid rate runs at 48 kHz, which keeps the coefficient formulas defined.
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;

    const int catchLength = (int) (0.005 * fs);
    if (model != preparedModel)
    {
        const bool playing = preparedModel >= 0;
        reset();
        prepare (fs, model, position);
        // Must follow reset(), which zeroes the count. The first start of an unprepared engine
        // does not arm it; at 48 kHz the window is 240 samples.
        if (playing)
            catchSamples = catchLength;
    }
    else if (position != preparedPosition || fs != preparedRate)
    {
        prepare (fs, model, position);
        catchSamples = catchLength;
    }

    // Headroom is neutral at 16 dB. At 20, h is 4: the drive rises 4 dB and P falls 4 dB, so the
    // unit works harder at about the same level.
    const float h = finiteOr (in.u_head, defaults.u_head) - 16.0f;
    const float inRef = m.inputGain[15];
    const float driveDb
        = tl17KnobGain (m.inputGain, finiteOr (in.u_in, defaults.u_in), in.u_vern) - inRef + h + m.inputOffset[position];
    const float D = std::pow (10.0f, driveDb / 20.0f);
    const float M = std::pow (10.0f, (tl17KnobGain (m.outputGain, finiteOr (in.u_out, defaults.u_out), in.u_vern) - m.outputGain[15]) / 20.0f);
    // The M in here cancels the division by M after stage 2, so the output knob acts as gain ahead
    // of that stage and also sets how hard it is driven.
    const float P = std::pow (10.0f, (inRef - h) / 20.0f) * M;

    const float attack = finiteOr (in.u_att, defaults.u_att);
    Dynamics dyn {};
    dyn.feedback = m.feedback[position];
    dyn.blend = m.blend;
    dyn.unitOff = attack < 0.125f;
    {
        const float k = std::clamp (attack, 0.25f, 7.0f);
        int j = 0;
        // Stopping at j = 7 keeps j + 1 inside the nine points. Knob 1.5 ends at j = 2 with u =
        // 0.5, and since the interpolation is in log seconds, that is the geometric mean of the
        // two times.
        while (j < 7 && k > attackKnobPoints[j + 1])
            ++j;
        const float u = (k - attackKnobPoints[j]) / (attackKnobPoints[j + 1] - attackKnobPoints[j]);
        const float logSeconds = m.attackLog[j] + (m.attackLog[j + 1] - m.attackLog[j]) * u;
        // The position's scale can push the coefficient past 1, where a one-pole step would
        // overshoot its target.
        dyn.attackCoeff = std::min (logTimeCoeff (logSeconds, fs) * m.attackScale[position], 1.0f);
    }
    {
        const float c = std::clamp (finiteOr (in.u_rel, defaults.u_rel), 1.0f, 7.0f) - 1.0f;
        const int i = std::min ((int) c, 5);
        dyn.releaseCoeff = logTimeCoeff (m.releaseLog[i] + (m.releaseLog[i + 1] - m.releaseLog[i]) * (c - (float) i), fs);
    }
    // A drive raised by more than half a dB, and an attack made faster since the last
    // block, are caught at once too: the reduction the old settings held is lighter than
    // the new ones hold, and at the attack the new setting's first samples passed under
    // it. (The attack made faster at the same drive with the output raised 14 dB: the
    // reduction, some 10 dB lighter than the new setting's, took a millisecond to deepen
    // under the raised output, 6 dB over both settings.) A lowered drive or a slower
    // attack needs nothing: the reduction holds the level lower until it releases.
    constexpr float attackTrace = 1.01f;   // a coefficient this much larger has moved
    // Compares with the previous block only: a jump from 3.0 to 3.6 dB arms the catch, while a
    // slow rise of 0.3 dB per block does not.
    if (driveKnown && (driveDb > driveWas + 0.5f || dyn.attackCoeff > attackWas * attackTrace))
        catchSamples = catchLength;
    driveWas = driveDb;
    attackWas = dyn.attackCoeff;
    driveKnown = true;
    dyn.releaseFloor = 0.05f * dyn.releaseCoeff;
    dyn.releaseHold = m.releaseHold;
    dyn.programRelease = m.programRelease;
    dyn.slowFallCoeff = slowFallCoeff;
    dyn.slowRiseCoeff = slowRiseCoeff;
    dyn.holdFallCoeff = holdFallCoeff;
    dyn.holdRiseCoeff = holdRiseCoeff;
    dyn.settled = settledCurve;

    const float balanceGain = (finiteOr (in.u_bal, defaults.u_bal) / 10.0f - m.balanceCentre) * m.balanceScale;
    const float mix = std::clamp (finiteOr (params.mix, 1.0f), 0.0f, 1.0f);
    // Null channels give a count of 0, so the loop is skipped and both level meters read the -180
    // dB floor.
    const int count = channels == nullptr ? 0 : std::clamp (numChannels, 1, 2);
    const int n = count == 0 ? 0 : std::max (numSamples, 0);
    // A single channel takes the linked path: r[1] stays 0, so the maximum is just r[0].
    const bool linked = in.u_link || count == 1;
    const float posScale = 1.0f + m.asymmetry, negScale = 1.0f - m.asymmetry;
    const float ceiling1 = 3.0f * m.stage1.scale, ceiling2 = 3.0f * m.stage2.scale;

    float minE = 0.0f, inputPeak = 0.0f, outputPeak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        float r[2] { 0.0f, 0.0f };
        for (int c = 0; c < count; ++c)
        {
            const float v = D * channels[c][i];
            r[c] = v >= 0.0f ? v * posScale : -v * negScale;
        }

        dyn.catchAtOnce = catchSamples > 0;
        catchSamples -= catchSamples > 0 ? 1 : 0;
        float e[2];
        if (linked)
        {
            e[0] = e[1] = detect (gr[0], inverseCurve, std::max (r[0], r[1]), dyn);
            // Keeps the second state in step, so that turning the link off goes on from the same
            // reduction in both channels.
            gr[1] = gr[0];
        }
        else
        {
            e[0] = detect (gr[0], inverseCurve, r[0], dyn);
            e[1] = detect (gr[1], inverseCurve, r[1], dyn);
        }

        for (int c = 0; c < count; ++c)
        {
            // Reduction is zero or negative here; the deepest value of the block is negated for
            // the meter.
            minE = std::min (minE, e[c]);
            const float G = gainOfDb (e[c]);
            const float x = channels[c][i];
            const float v = D * x;
            // The polynomial is weighted by 1 - G, so with no reduction (G = 1) y equals v, and at
            // G = 0.5 half of it applies.
            const float y = v * G * (1.0f + (1.0f - G) * (m.drive2 * v + m.drive3 * v * v));
            const float q = saturate (m.stage1, std::clamp (y, -ceiling1, ceiling1));
            const float z = std::clamp (q * M, -ceiling2, ceiling2);
            const float s = saturate (m.stage2, z) / M * P;
            // Scales positive samples by 1 + evenHarmonic and negative ones by 1 - evenHarmonic.
            // This adds a DC offset, which the high-passes below take out.
            double o = (double) s + std::abs ((double) s) * m.evenHarmonic;
            // Feeds in changes of the reduction; a steady one dies away in the high-pass. At the
            // balance centre the term is skipped and its filter memory stands still.
            if (balanceGain != 0.0f)
                o += df1Step (thumpHighPass, sections[c][6], (double) (balanceGain * (1.0f - G)));
            for (int f = 0; f < outputFilterCount; ++f)
                o = df1Step (outputFilters[f], sections[c][f], o);
            // The ramp fades from the dry input at 0 to the full mix at 1: mix 0.5 with ramp 0.5
            // leaves a quarter of the processed signal.
            float out = x + ((float) o * mix + (1.0f - mix) * x - x) * ramp[i];
            if (! std::isfinite (out))
                out = 0.0f;
            channels[c][i] = out;
            inputPeak = std::max (inputPeak, std::abs (x));
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    // Reduction states or filter memories that a non-finite input reached start again.
    bool finite = gr[0].finite() && gr[1].finite();
    for (const auto& channel : sections)
        for (const auto& s : channel)
            finite = finite && s.finite();
    // Checked once per block, after the output has been written; until then non-finite samples are
    // replaced by 0 one at a time.
    if (! finite)
        reset();

    const float outDb = 20.0f * std::log10 (std::max (outputPeak, 1.0e-9f));
    bay.gainReduction.store (-minE, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
