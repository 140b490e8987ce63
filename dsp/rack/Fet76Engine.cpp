#include "dsp/rack/Fet76Engine.h"

#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using namespace feedbacklimiter;

    float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    /** Linear reading of a 7-point table over knob positions 1..7. */
    float positionLog (const float (&table)[7], float knob) noexcept
    {
        const float c = std::clamp (knob, 1.0f, 7.0f) - 1.0f;
        const int i = std::min ((int) c, 5);
        return table[i] + (table[i + 1] - table[i]) * (c - (float) i);
    }

    /** How long after a change of the curve (model, ratio, side-chain filter) or a raised
        drive deeper reduction is caught at once: a few milliseconds, time for the loud
        peaks of what plays to reach the detector. */
    int catchLength (double fs) noexcept
    {
        return (int) (0.005 * fs);
    }

    /** A first-order shelf from its analog zero and pole (rad/s), bilinear at k = 2 fs. */
    BiquadCoeffs shelf (double wz, double wp, double fs) noexcept
    {
        const double k = 2.0 * fs;
        return { (wz + k) / (wp + k), (wz - k) / (wp + k), 0.0, (wp - k) / (wp + k), 0.0 };
    }
}

float fet76GainReductionCurve (const Fet76Model& model, int ratio, float levelDb) noexcept
{
    return rowAt (model.ratioCurves[std::clamp (ratio, 0, 4)], model.curveStart, levelDb);
}

float fet76KnobGain (const float* points, float knob) noexcept
{
    const float k = std::clamp (std::isfinite (knob) ? knob : 0.0f, 0.0f, 1.0f) * 80.0f;
    const int i = std::min ((int) k, 79);
    return points[i] + (points[i + 1] - points[i]) * (k - (float) i);
}

void Fet76Engine::clearState() noexcept
{
    gr = {};
    driveWas = std::numeric_limits<float>::infinity();
    for (auto& channel : sections)
        for (auto& s : channel)
            s = {};
}

void Fet76Engine::prepare (double fs, int model, int ratio) noexcept
{
    preparedModel = model;
    preparedRatio = ratio;
    preparedRate = fs;
    const auto& m = fet76Models[model];

    buildInverseCurve (
        inverseCurve, m.feedback[ratio], [&] (float x) { return fet76GainReductionCurve (m, ratio, x); }, settledCurve);

    if (m.filterMode == 1)
    {
        outputFilters[0] = couplingHighPass1 (m.hp1Hz, fs);
        outputFilterCount = 1;
    }
    else
    {
        outputFilters[0] = m.hp1Q >= 5.9f ? couplingHighPass1 (m.hp1Hz, fs) : couplingHighPass2 (m.hp1Hz, m.hp1Q, fs);
        outputFilters[1] = m.hp2Q >= 5.9f ? couplingHighPass1 (m.hp2Hz, fs) : couplingHighPass2 (m.hp2Hz, m.hp2Q, fs);
        outputFilterCount = 2;
        if (m.hp3Hz > 0.02f)
        {
            outputFilters[2] = couplingHighPass1 (m.hp3Hz, fs);
            outputFilterCount = 3;
        }
    }

    // The side-chain filter: two first-order shelves that lift the presence range.
    scShelf1 = shelf (365.9435805440209, 1027.6494907317076, fs);
    scShelf2 = shelf (4971.174990757765, 19802.331330644753, fs);
    scGain = (float) std::pow (10.0, 0.7064925193786621);

    slowFallCoeff = logTimeCoeff (m.slowFallLog, fs);
    slowRiseCoeff = logTimeCoeff (m.slowRiseLog, fs);
    holdFallCoeff = logTimeCoeff (m.holdFallLog, fs);
    holdRiseCoeff = logTimeCoeff (m.holdRiseLog, fs);
}

float Fet76Engine::process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                            const RackSlotParams& params, const float* ramp) noexcept
{
    const Fet76Params defaults;
    const auto& in = params.fet76;
    const int model = std::clamp (in.f_model, 0, 5);
    const int ratio = std::clamp (in.f_ratio, 0, 4);
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;
    const auto& m = fet76Models[model];

    if (model != preparedModel)
    {
        // A new model starts its states again; under a playing signal its reduction is
        // caught at once (below), or a unit that was holding a loud input down by tens of
        // dB would pass it at full level until the attack caught it.
        const bool playing = preparedModel >= 0;
        clearState();
        prepare (fs, model, ratio);
        if (playing)
            catchSamples = catchLength (fs);
    }
    else if (ratio != preparedRatio || fs != preparedRate)
    {
        prepare (fs, model, ratio);
        catchSamples = catchLength (fs);
    }
    const bool scOn = in.f_sc && m.driveFlag;
    if (scOn != scWas)
    {
        scWas = scOn;
        catchSamples = catchLength (fs);
    }

    const float inputKnob = finiteOr (in.f_in, defaults.f_in), outputKnob = finiteOr (in.f_out, defaults.f_out);
    const float attackKnob = finiteOr (in.f_att, defaults.f_att), releaseKnob = finiteOr (in.f_rel, defaults.f_rel);
    const float h = m.driveFlag ? finiteOr (in.f_head, defaults.f_head) - 16.0f : 0.0f;
    const float inRef = m.inputGain[60];
    const float driveDb = fet76KnobGain (m.inputGain, inputKnob) - inRef + h;
    // A drive raised by more than a trace since the last block is caught at once too: a
    // jump of tens of dB would otherwise pass the loud input unreduced until the attack
    // caught up. (A lowered drive needs nothing: the reduction holds the level lower
    // until it releases.)
    if (driveDb > driveWas + 0.5f)
        catchSamples = catchLength (fs);
    driveWas = driveDb;
    const float D = std::pow (10.0f, driveDb / 20.0f);
    const float M = std::pow (10.0f, (fet76KnobGain (m.outputGain, outputKnob) - m.outputGain[60]) / 20.0f);
    const float P = std::pow (10.0f, (inRef - h) / 20.0f) * M;

    Dynamics dyn {};
    dyn.feedback = m.feedback[ratio];
    dyn.blend = m.blend[ratio];
    dyn.unitOff = m.driveFlag && ! m.softAttack && attackKnob < 0.5f;
    const float attackLog = m.softAttack && attackKnob < 0.5f ? m.attackOffLog : positionLog (m.attackLog, attackKnob);
    dyn.attackCoeff = std::min (logTimeCoeff (attackLog, fs) * m.attackScale[ratio], 1.0f);
    const double releaseSeconds = std::pow (10.0, (double) positionLog (m.releaseLog, releaseKnob)) * m.releaseScale[ratio];
    dyn.releaseCoeff = (float) (1.0 - std::exp (-1.0 / (releaseSeconds * fs)));
    dyn.releaseFloor = 0.05f * dyn.releaseCoeff;
    dyn.releaseHold = m.releaseHold;
    dyn.programRelease = m.programRelease;
    dyn.slowFallCoeff = slowFallCoeff;
    dyn.slowRiseCoeff = slowRiseCoeff;
    dyn.holdFallCoeff = holdFallCoeff;
    dyn.holdRiseCoeff = holdRiseCoeff;
    dyn.settled = settledCurve;

    const float mix = std::clamp (finiteOr (params.mix, 1.0f), 0.0f, 1.0f);
    const int count = channels == nullptr ? 0 : std::clamp (numChannels, 1, 2);
    const int n = count == 0 ? 0 : std::max (numSamples, 0);
    const float posScale = 1.0f + m.asymmetry, negScale = 1.0f - m.asymmetry;
    const float ceiling1 = 3.0f * m.stage1.scale, ceiling2 = 3.0f * m.stage2.scale;

    float minE = 0.0f, inputPeak = 0.0f, outputPeak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        float p = 0.0f;
        for (int c = 0; c < count; ++c)
        {
            float v = D * channels[c][i];
            if (scOn)
                v = (float) (df1Step (scShelf2, sections[c][5], df1Step (scShelf1, sections[c][4], (double) v)) * scGain);
            p = std::max (p, v >= 0.0f ? v * posScale : -v * negScale);
        }

        dyn.catchAtOnce = catchSamples > 0;
        catchSamples -= catchSamples > 0 ? 1 : 0;
        const float e = detect (gr, inverseCurve, p, dyn);
        minE = std::min (minE, e);
        const float G = gainOfDb (e);

        for (int c = 0; c < count; ++c)
        {
            const float x = channels[c][i];
            const float v = D * x;
            float r = v * G * (1.0f + (1.0f - G) * (m.drive2 * v + m.drive3 * v * v));
            if (m.saturate)
            {
                const float q = saturate (m.stage1, std::clamp (r, -ceiling1, ceiling1));
                const float z = std::clamp (q * M, -ceiling2, ceiling2);
                r = saturate (m.stage2, z) / M;
            }
            double o = (double) r * P;
            for (int f = 0; f < outputFilterCount; ++f)
                o = df1Step (outputFilters[f], sections[c][f], o);
            float out = x + ((float) o * mix + (1.0f - mix) * x - x) * ramp[i];
            if (! std::isfinite (out))
                out = 0.0f;
            channels[c][i] = out;
            inputPeak = std::max (inputPeak, std::abs (x));
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    // Reduction states or filter memories that a non-finite input reached start again.
    bool finite = gr.finite();
    for (const auto& channel : sections)
        for (const auto& s : channel)
            finite = finite && s.finite();
    if (! finite)
        clearState();

    const float outDb = 20.0f * std::log10 (std::max (outputPeak, 1.0e-9f));
    bay.gainReduction.store (-minE, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
