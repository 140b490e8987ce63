#include "dsp/rack/Tube1bEngine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/Tube1bTapers.h"

#include <algorithm>
#include <cmath>

#include "dsp/rack/tables/Tube1bCurves.inc"

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Man attack and release times in ms over the knob (0, 0.1, ..., 1), read on a log scale.
    constexpr double attackMs[11] { 1.0411, 1.0411, 1.0411, 15.18, 33.76, 63.353, 105.27, 313.41, 622.64, 622.64, 721.82 };
    constexpr double releaseMs[11] { 41.298, 49.152, 49.153, 373.65, 407.5, 1264.4, 1993.3, 2273.2, 5415.5, 7378.3, 12421.0 };

    // Low cut per setting: second-order high-pass Hz and Q, first-order high-pass Hz.
    struct LowCut { double hpHz, q, firstOrderHz; };
    constexpr LowCut lowCuts[3] { { 0.0, 0.7071, 0.0 }, { 0.001, 0.7071, 58.3643 }, { 102.803, 0.5, -1.0 } };

    constexpr double fixAttackMs = 0.7605100274085999, fixReleaseMs = 10.57040023803711;
    constexpr double cellAttackMs = 0.043995801359415054, dbSmoothMs = 0.009227150119841099;
    constexpr double manCeilingOffsetDb = 10.6112, manCeilingPerRatio = 10.1222, fixCeilingOffsetDb = 60.0;
    constexpr double releaseSpeedPerRatio = 0.109702;
    constexpr int passes = 3;
    constexpr double floorSeconds = 0.5;   // the longest an envelope floor set by new loop settings holds
    constexpr double switchLetGoDb = 1.0;   // a switch dropping the reduction by more lets go of an element

    // dB and natural logarithms: 20 log10 (x) = dbPerLn ln (x), 10^(dB / 20) = exp (dB lnPerDb).
    constexpr double dbPerLn = 8.6858896380650365530, lnPerDb = 0.11512925464970228420;

    // A state beyond this cannot come from audio a host plays (detector levels are capped
    // at the ceilings, the reductions at the curves' tops): it counts as broken.
    constexpr double brokenBeyond = 1.0e12;

    double coeffFor (double ms, double fs) noexcept { return 1.0 - std::exp (-1000.0 / (std::max (ms, 0.0001) * fs)); }

    double logLerp (const double* table, double knob) noexcept
    {
        const double h = 10.0 * std::clamp (knob, 0.0, 1.0);
        const int i = std::min ((int) h, 9);
        const double f = h - i;
        return std::exp ((1.0 - f) * std::log (table[i]) + f * std::log (table[i + 1]));
    }

    /** A release curve (321 points) read at a fractional index, the end points held
        beyond its ends. */
    double readRelease (const float* curve, double index) noexcept
    {
        constexpr int last = 320;
        if (! (index > 0.0))
            return curve[0];
        if (index >= last)
            return curve[last];
        const int i = (int) index;
        const double f = index - i;
        return curve[i] + (curve[i + 1] - curve[i]) * f;
    }

    using rackfilters::runSection;

    void designLowCut (Tube1bEngine& e, int setting, double fs) noexcept
    {
        e.preparedLowCut = setting;
        e.preparedRate = fs;
        e.lowCutHighPass = e.lowCutFirstOrder = BiquadCoeffs {};
        if (setting == 0)
            return;
        const auto& lc = lowCuts[setting];
        designHighPass (e.lowCutHighPass, lc.hpHz, lc.q, fs);
        const double t = std::tan (pi * std::clamp (lc.firstOrderHz, 1.0, 0.45 * fs) / fs);
        e.lowCutFirstOrder.b0 = 1.0 / (1.0 + t);
        e.lowCutFirstOrder.b1 = -e.lowCutFirstOrder.b0;
        e.lowCutFirstOrder.a1 = (t - 1.0) / (t + 1.0);
        // A table frequency that says "none" leaves its section out.
        if (lc.hpHz < 1.0)
            e.lowCutHighPass = BiquadCoeffs {};
        if (lc.firstOrderHz <= 0.0)
            e.lowCutFirstOrder = BiquadCoeffs {};
    }

    /** One gain-reduction element's settings for the block. */
    struct Element
    {
        double ceiling, attack, release;
        const float* curveA;          // the two curves blended by f
        const float* curveB;
        double f;
        const float* releaseA;        // the two release curves blended on a log scale by fr
        const float* releaseB;
        double fr;
    };

    /** The reduction (a linear factor, 1 or more) an element's curve calls for at an
        envelope level. */
    inline double curveReduction (const Element& el, double envelope, double thr) noexcept
    {
        const double e = (dbPerLn * std::log (envelope + 1.0e-30) - thr + 10.0) * 10.0;
        double gr;
        if (! (e > 0.0))
            gr = (1.0 - el.f) * el.curveA[0] + el.f * el.curveB[0];
        else if (e >= 700.0)
            gr = (1.0 - el.f) * el.curveA[700] + el.f * el.curveB[700];
        else
        {
            const int i = (int) e;
            const double t = e - i;
            const double a = el.curveA[i] + (el.curveA[i + 1] - el.curveA[i]) * t;
            const double b = el.curveB[i] + (el.curveB[i + 1] - el.curveB[i]) * t;
            gr = (1.0 - el.f) * a + el.f * b;
        }
        return std::exp (gr * lnPerDb);
    }

    /** One step of an element: its envelope follows the capped detector, the curve gives
        the wanted reduction, which the cell reaches fast and leaves at the release speed. */
    inline void stepElement (const Element& el, double w, double thr, double q, double cellAttack, double fs, double& envelope,
                             double& reduction, double floor) noexcept
    {
        const double v = std::min (el.ceiling, w);
        envelope += (v - envelope) * (v > envelope ? el.attack : el.release);
        envelope = std::max (envelope, floor);
        const double y = curveReduction (el, envelope, thr);

        if (y > reduction)
            reduction += (y - reduction) * cellAttack;
        else
        {
            const double z = dbPerLn * std::log (reduction) * 10.0;
            const double s1 = std::max (readRelease (el.releaseA, z), 1.0e-9);
            double speed = s1;
            if (el.fr > 0.0)
            {
                const double s2 = std::max (readRelease (el.releaseB, z), 1.0e-9);
                speed = std::exp ((1.0 - el.fr) * std::log (s1) + el.fr * std::log (s2));
            }
            reduction -= q * speed / fs;
            reduction = std::max (reduction, y);
        }
        reduction = std::max (reduction, 1.0);
    }

    /** Sets a unit at rest onto the state its loop settles at for a steady detector level:
        the gain g at which the cell's reduction of the output it detects (the level times g)
        is 1 / g, found by halving on a log scale. */
    void settleOnLevel (Tube1bEngine& e, const Element& man, const Element& fix, bool useMan, bool useFix, double thr,
                        double level, bool envelopesOnly = false) noexcept
    {
        auto cellAt = [&] (double g, double& manY, double& fixY)
        {
            manY = std::max (curveReduction (man, std::min (man.ceiling, level * g), thr), 1.0);
            fixY = std::max (curveReduction (fix, std::min (fix.ceiling, level * g), thr), 1.0);
            return useMan && useFix ? std::max (manY, fixY) : (useMan ? manY : fixY);
        };
        double lo = -30.0, hi = 0.0;   // ln g: down to some 260 dB
        double manY = 1.0, fixY = 1.0;
        for (int i = 0; i < 40; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            if (std::exp (mid) * cellAt (std::exp (mid), manY, fixY) > 1.0)
                hi = mid;
            else
                lo = mid;
        }
        const double g = std::exp (hi);
        const double cell = cellAt (g, manY, fixY);
        if (! std::isfinite (cell) || cell <= 1.0)
            return;
        if (envelopesOnly)
        {
            e.manFloor = std::min (man.ceiling, level * g);
            e.fixFloor = std::min (fix.ceiling, level * g);
            e.floorReductionDb = dbPerLn * std::log (cell);
            // The floor is for a reduction that will release towards the new point: one
            // deeper than it now, or one an envelope above its floor is about to deepen
            // past it (a lower threshold over an envelope the old loop left high).
            const bool aboveFloor = (useMan && e.manEnvelope > e.manFloor) || (useFix && e.fixEnvelope > e.fixFloor);
            e.floorReleasing = e.reductionDb > e.floorReductionDb;
            // A switch that leaves out the element holding the loop lets go of its
            // reduction at once, and the element left, its envelope kept low by the
            // other's reduction, may call for far less than the new point and climb back
            // only at its attack. Its reduction goes to the new point at once, and its
            // envelope is held there as above.
            const double switchedCell
                = useMan && useFix ? std::max (e.manReduction, e.fixReduction) : (useMan ? e.manReduction : e.fixReduction);
            const double switchedDb = dbPerLn * std::log (std::max (switchedCell, 1.0));
            const bool switchLetsGo = switchedDb < std::min (e.reductionDb - switchLetGoDb, e.floorReductionDb);
            if (switchLetsGo)
            {
                if (useMan)
                    e.manReduction = std::max (e.manReduction, manY);
                if (useFix)
                    e.fixReduction = std::max (e.fixReduction, fixY);
            }
            e.floorLeft = e.floorReleasing || aboveFloor || switchLetsGo ? (int) (floorSeconds * e.preparedRate) : 0;
            return;
        }
        e.manEnvelope = std::min (man.ceiling, level * g);
        e.fixEnvelope = std::min (fix.ceiling, level * g);
        e.manReduction = manY;
        e.fixReduction = fixY;
        e.reductionDb = dbPerLn * std::log (cell);
        e.gain = std::exp (-e.reductionDb * lnPerDb);
    }

    /** The RMS of the larger channel's detector input over the block (through the low cut
        on a copy of its memories): a level below the peaks the detector's attack rides
        over. */
    double detectorRms (const Tube1bEngine& e, const float* const* channels, int count, int numSamples, bool filtered) noexcept
    {
        double lowCutMemory[2][2][4];
        std::copy (&e.sectionState[0][0][0], &e.sectionState[0][0][0] + 16, &lowCutMemory[0][0][0]);
        double sum = 0.0;
        int seen = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            double x = 0.0;
            for (int ch = 0; ch < count; ++ch)
            {
                double v = channels[ch][i];
                if (filtered)
                    v = runSection (e.lowCutFirstOrder, lowCutMemory[ch][1],
                                    runSection (e.lowCutHighPass, lowCutMemory[ch][0], v));
                x = std::max (x, std::abs (v));
            }
            if (x < HUGE_VAL)
            {
                sum += x * x;
                ++seen;
            }
        }
        return seen > 0 ? std::sqrt (sum / seen) : 0.0;
    }

    bool broken (double v) noexcept { return ! (std::abs (v) < brokenBeyond); }

    // What a non-finite parameter field falls back to: the parameter's default.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
}

void Tube1bEngine::reset() noexcept
{
    manEnvelope = fixEnvelope = reductionDb = 0.0;
    manReduction = fixReduction = gain = 1.0;
    floorLeft = 0;
    floorReleasing = false;
    for (auto& ch : sectionState)
        for (auto& s : ch)
            for (auto& v : s)
                v = 0.0;
    preparedRate = 0.0;
    preparedLowCut = -1;
    fresh = true;
    settleOnStart = false;
}

float Tube1bEngine::process (Tube1bEngine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                             const RackSlotParams& params, const float* ramp) noexcept
{
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;
    const Tube1bParams defaults;
    const auto& tp = params.tube1b;

    const int lowCut = std::clamp (tp.t_lc, 0, 2);
    if (lowCut != e.preparedLowCut || fs != e.preparedRate)
        designLowCut (e, lowCut, fs);

    const double thr = tube1bThresholdFromKnob (finiteOr (tp.t_thr, defaults.t_thr));
    const double r = std::clamp ((double) finiteOr (tp.t_ratio, defaults.t_ratio), 0.0, 1.0);
    const double attackKnob = finiteOr (tp.t_att, defaults.t_att), releaseKnob = finiteOr (tp.t_rel, defaults.t_rel);
    const float gainKnob = finiteOr (tp.t_gain, defaults.t_gain);

    const double c = 8.0 * r;
    const int k = std::min ((int) c, 7);
    const double f = c - k;
    const double h = 10.0 * std::clamp (releaseKnob, 0.0, 1.0);
    const int m = std::min ((int) h, 9);
    const double fr = h - m;

    const Element man { std::pow (10.0, (thr + manCeilingOffsetDb - (r - 0.5) * manCeilingPerRatio) / 20.0),
                        coeffFor (logLerp (attackMs, attackKnob), fs), coeffFor (logLerp (releaseMs, releaseKnob), fs),
                        tube1bManCurves[k], tube1bManCurves[k + 1], f,
                        tube1bManReleaseCurves[m], tube1bManReleaseCurves[m + 1], fr };
    const Element fix { std::pow (10.0, (thr + fixCeilingOffsetDb) / 20.0),
                        coeffFor (fixAttackMs, fs), coeffFor (fixReleaseMs, fs),
                        tube1bFixCurves[k], tube1bFixCurves[k + 1], f,
                        tube1bFixReleaseCurve[0], tube1bFixReleaseCurve[0], 0.0 };
    const double cellAttack = coeffFor (cellAttackMs, fs), dbSmooth = coeffFor (dbSmoothMs, fs);
    const double q = 1.0 - (r - 0.5) * releaseSpeedPerRatio;

    const double outGain = gainKnob > 0.0f ? std::pow (10.0, tube1bGainFromKnob (gainKnob) / 20.0) : 0.0;
    const double mix = std::clamp ((double) finiteOr (params.mix, 1.0f), 0.0, 1.0);
    const int mode = std::clamp (tp.t_mode, (int) tube1bFix, (int) tube1bMan);
    const bool useMan = mode != tube1bFix, useFix = mode != tube1bMan;
    const bool filtered = lowCut != 0;

    // A raised output gain glides up in dB (15 ms); a lowered one is taken at once. A makeup
    // raised while a lowered threshold deepens the reduction then comes up after the
    // reduction is there, instead of playing at once on the lighter one; a lowered makeup
    // is down before a reduction let go by a mode switch or a higher threshold returns.
    constexpr double offLog = -20.7232658369464;   // ln (1e-9): "Off" as a level to glide to
    const double outGainTargetLog = outGain > 1.0e-9 ? std::log (outGain) : offLog;
    const double gainRise = std::exp (-1.0 / (0.015 * fs));

    const int count = std::clamp (numChannels, 1, 2);

    // A unit that a kind change starts at rest inside loud program would pass it at full
    // makeup for its attack time, well above where its loop holds it a moment later: it
    // starts where its loop settles for the level its detector sees in this block (the
    // RMS through the low cut, below the peaks the detector's attack rides over). Silence
    // starts it at rest as before.
    const bool settle = e.settleOnStart;
    e.settleOnStart = false;
    if (settle && channels != nullptr && e.manEnvelope == 0.0 && e.fixEnvelope == 0.0 && e.reductionDb == 0.0)
    {
        const double level = detectorRms (e, channels, count, numSamples, filtered);
        if (level > 1.0e-9 && level < HUGE_VAL)
            settleOnLevel (e, man, fix, useMan, useFix, thr, level);
    }

    // The loop settles where the reduction of the output it detects is the gain's inverse.
    // New loop settings (a higher threshold, another ratio, times or mode) move that point,
    // and an envelope left below it by the old, deeper reduction calls for almost none:
    // the cell lets go at the release speed while a slow attack (hundreds of ms) brings the
    // envelope up only long after, and the program swells far above both settings. On such
    // a change the envelopes are held no lower than where the new loop settles for this
    // block's level until the reduction has released to that point (half a second at
    // most), so that it stops there instead of letting go past it. A lower threshold over
    // an envelope the old, lighter reduction left high does the same from the other side:
    // the cell first goes past the new point, then lets go past it the other way.
    const double loopSettings[6] { thr, r, attackKnob, releaseKnob, (double) mode, (double) lowCut };
    const bool loopChanged
        = ! e.fresh && ! std::equal (std::begin (loopSettings), std::end (loopSettings), std::begin (e.lastLoopSettings));
    std::copy (std::begin (loopSettings), std::end (loopSettings), std::begin (e.lastLoopSettings));
    if (loopChanged)
        e.floorLeft = 0;   // the old settings' floors do not hold for the new ones
    if (loopChanged && ! settle && channels != nullptr)
    {
        const double level = detectorRms (e, channels, count, numSamples, filtered);
        if (level > 1.0e-9 && level < HUGE_VAL)
            settleOnLevel (e, man, fix, useMan, useFix, thr, level, true);
    }

    if (e.fresh)
    {
        e.outGainLog = outGainTargetLog;
        e.fresh = false;
    }

    double largestReduction = 0.0;
    float inPeak = 0.0f, outPeak = 0.0f;

    for (int i = 0; i < numSamples && channels != nullptr; ++i)
    {
        const double x0 = channels[0][i];
        const double x1 = count > 1 ? (double) channels[1][i] : 0.0;

        // The loop is closed on the output: three passes, each from the state before the
        // sample, with the gain the previous pass found.
        const bool floored = e.floorLeft > 0;
        const double manEnv0 = e.manEnvelope, fixEnv0 = e.fixEnvelope;
        const double manRed0 = e.manReduction, fixRed0 = e.fixReduction, redDb0 = e.reductionDb;
        double held[2][2][4];
        if (filtered)
            std::copy (&e.sectionState[0][0][0], &e.sectionState[0][0][0] + 16, &held[0][0][0]);

        for (int pass = 0; pass < passes; ++pass)
        {
            e.manEnvelope = manEnv0;
            e.fixEnvelope = fixEnv0;
            e.manReduction = manRed0;
            e.fixReduction = fixRed0;
            e.reductionDb = redDb0;

            double w;
            if (filtered)
            {
                std::copy (&held[0][0][0], &held[0][0][0] + 16, &e.sectionState[0][0][0]);
                double d0 = runSection (e.lowCutFirstOrder, e.sectionState[0][1], runSection (e.lowCutHighPass, e.sectionState[0][0], x0 * e.gain));
                w = std::abs (d0);
                if (count > 1)
                {
                    double d1 = runSection (e.lowCutFirstOrder, e.sectionState[1][1], runSection (e.lowCutHighPass, e.sectionState[1][0], x1 * e.gain));
                    w = std::max (w, std::abs (d1));
                }
            }
            else
                w = std::max (std::abs (x0 * e.gain), std::abs (x1 * e.gain));
            if (! (w < HUGE_VAL))
                w = 0.0;   // an infinite or NaN sample is not seen by the detector

            // Both elements follow the program; the switch picks which of them act on it.
            stepElement (man, w, thr, q, cellAttack, fs, e.manEnvelope, e.manReduction, floored ? e.manFloor : 0.0);
            stepElement (fix, w, thr, q, cellAttack, fs, e.fixEnvelope, e.fixReduction, floored ? e.fixFloor : 0.0);
            const double cell
                = useMan && useFix ? std::max (e.fixReduction, e.manReduction) : (useMan ? e.manReduction : e.fixReduction);
            e.reductionDb += (dbPerLn * std::log (cell) - e.reductionDb) * dbSmooth;
            e.gain = std::exp (-e.reductionDb * lnPerDb);
        }

        if (floored)
        {
            e.floorReleasing = e.floorReleasing || e.reductionDb > e.floorReductionDb;
            if (--e.floorLeft <= 0 || (e.floorReleasing && e.reductionDb <= e.floorReductionDb))
                e.floorLeft = 0;
        }
        largestReduction = std::max (largestReduction, e.reductionDb);
        e.outGainLog = outGainTargetLog > e.outGainLog ? outGainTargetLog + gainRise * (e.outGainLog - outGainTargetLog)
                                                       : outGainTargetLog;
        if (std::abs (e.outGainLog - outGainTargetLog) < 1.0e-9)
            e.outGainLog = outGainTargetLog;
        const double outGainNow = e.outGainLog <= offLog + 1.0e-6 ? 0.0 : std::exp (e.outGainLog);
        const double rampValue = ramp[i];
        for (int ch = 0; ch < count; ++ch)
        {
            const float x = channels[ch][i];
            const double xd = x;
            float out = (float) (xd + (xd * e.gain * outGainNow * mix + (1.0 - mix) * xd - xd) * rampValue);
            if (! std::isfinite (out))
                out = 0.0f;
            channels[ch][i] = out;
            inPeak = std::max (inPeak, std::abs (x));
            outPeak = std::max (outPeak, std::abs (out));
        }
    }

    // A broken element state (or low-cut memory) starts the next block clean.
    bool clear = broken (e.manEnvelope) || broken (e.fixEnvelope) || broken (e.manReduction) || broken (e.fixReduction)
                 || broken (e.reductionDb) || broken (e.outGainLog);
    for (const auto& chState : e.sectionState)
        for (const auto& s : chState)
            for (double v : s)
                clear = clear || broken (v);
    if (clear)
        e.reset();

    const float outDb = gainToDb (outPeak);
    bay.gainReduction.store ((float) largestReduction, std::memory_order_relaxed);
    bay.inputDb.store (gainToDb (inPeak), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
