#include "dsp/rack/Opto2aEngine.h"

#include "dsp/rack/Opto2aModels.h"
#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr float dbToLinear = 0.115129254649702f;   // ln 10 / 20

    float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    /** Frequencies of the colour stage are defined at 48 kHz; this maps one onto the
        bay's rate so the stage sounds alike at every rate. */
    double warpFrom48k (double f, double fs) noexcept
    {
        return fs / pi * std::atan ((48000.0 / fs) * std::tan (pi * std::min (f, 23900.0) / 48000.0));
    }

    /** The shaper at a, holding its extreme values beyond where it reaches them. The
        reading starts where the channel's last one was found: audio moves little from one
        sample to the next. */
    float shapeAt (const Opto2aModel& m, int lowest, int highest, float a, int& index) noexcept
    {
        const float* xs = m.shaperXs;
        const float* ys = m.shaperYs;
        if (a >= xs[highest])
            return ys[highest];
        if (a <= xs[lowest])
            return ys[lowest];
        int i = std::clamp (index, 0, m.shaperCount - 2);
        while (i > 0 && a < xs[i])
            --i;
        while (i < m.shaperCount - 2 && a >= xs[i + 1])
            ++i;
        index = i;
        return ys[i] + (a - xs[i]) / (xs[i + 1] - xs[i]) * (ys[i + 1] - ys[i]);
    }

    /** A gain-reduction curve at a cell level: the first gain at or below its first point,
        the last segment extended above its top, linear between. Past the first point the
        grid is uniform (0.25 dB), so the segment is found by its index. */
    float curveAt (const Opto2aCurve& c, float x) noexcept
    {
        const float* xs = c.xs;
        const float* ys = c.ys;
        const int n = c.count;
        if (! (x > xs[0]))
            return ys[0];
        if (x >= xs[n - 1])
            return ys[n - 1] + (ys[n - 1] - ys[n - 2]) / (xs[n - 1] - xs[n - 2]) * (x - xs[n - 1]);
        int lo = 0;
        if (x >= xs[1])
        {
            lo = std::min (1 + (int) ((x - xs[1]) * 4.0f), n - 2);
            while (lo > 1 && x < xs[lo])
                --lo;
            while (x >= xs[lo + 1])
                ++lo;
        }
        return ys[lo] + (x - xs[lo]) / (xs[lo + 1] - xs[lo]) * (ys[lo + 1] - ys[lo]);
    }

    bool finite2 (const float (&v)[2]) noexcept
    {
        return std::isfinite (v[0]) && std::isfinite (v[1]);
    }
}

double biquadMagnitudeAt (const BiquadCoeffs& c, double w) noexcept
{
    const double c1 = std::cos (w), c2 = std::cos (2.0 * w), s1 = std::sin (w), s2 = std::sin (2.0 * w);
    const double nr = c.b0 + c.b1 * c1 + c.b2 * c2, ni = c.b1 * s1 + c.b2 * s2;
    const double dr = 1.0 + c.a1 * c1 + c.a2 * c2, di = c.a1 * s1 + c.a2 * s2;
    return std::sqrt ((nr * nr + ni * ni) / (dr * dr + di * di));
}

float opto2aDetectorGain (int model, bool limit, float peakReduction) noexcept
{
    const int m = std::clamp (model, 0, opto2aModelCount - 1);
    const auto& p = opto2aModels[m].detectorGainPoints;
    const float knob = std::isfinite (peakReduction) ? peakReduction : 0.0f;
    float c = std::clamp (knob, 0.0f, 100.0f) * 0.01f;
    if (m <= 3)
        c = 0.9f * c + 0.05f;
    const float d = 10.0f * c - 1.0f;
    float e;
    if (d <= 0.0f)
        e = p[0] + (p[1] - p[0]) * 1.5f * d;   // a steeper extension below the first point
    else
    {
        const int i = std::min ((int) std::floor (d), 8);
        e = p[i] + (p[i + 1] - p[i]) * (d - (float) i);
    }
    // The unit stops compressing at the bottom of the knob.
    if ((c < 0.051f && m <= 3) || (m == 5 && c < 0.012f))
        e = -200.0f;
    if (limit)
        e += opto2aModels[m].limitOffset;
    return e;
}

float opto2aOutputGainDb (int model, float gainKnob) noexcept
{
    const int m = std::clamp (model, 0, opto2aModelCount - 1);
    float k = std::clamp (std::isfinite (gainKnob) ? gainKnob : 0.0f, 0.0f, 100.0f) * 0.01f;
    if (m <= 3)
        k = 0.9f * k + 0.05f;
    const float a = 20.0f * k;
    const int i = std::min ((int) std::floor (a), 19);
    const auto& P = opto2aModels[m].outputGainPoints;
    return P[i] + (P[i + 1] - P[i]) * (a - (float) i);
}

void Opto2aEngine::rescaleOutputStage (double r) noexcept
{
    for (auto& channel : sections)
        for (int k = 2; k < 5; ++k)
            channel[k].scale (r);
    for (int c = 0; c < 2; ++c)
    {
        apIn[c] *= (float) r;
        apOut[c] *= (float) r;
    }
}

void Opto2aEngine::clearState() noexcept
{
    playingReductionGain = 0.0f;
    cellLevel = attackPower = attackFollow = -200.0f;
    attackLevel = 0.0;
    shaperIndex[0] = shaperIndex[1] = 0;
    inAttack = false;
    slewGain = 0.0f;
    envelope = 0.0f;
    age = 1.0f;
    memory = 1.0f;
    rmsPower = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        hpIn[c] = hpOut[c] = lpOut[c] = 0.0f;
        sections[c][0] = sections[c][1] = {};   // the detector's emphasis
    }
    clearAudioPath();
    std::fill (std::begin (gainRing), std::end (gainRing), 0.0f);
    catchSamples = 0;
}

void Opto2aEngine::clearAudioPath() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        apIn[c] = apOut[c] = 0.0f;
        leakIn[c] = leakOut[c] = 0.0f;
        for (int s = 2; s < 5; ++s)   // the output stage's filters
            sections[c][s] = {};
    }
}

void Opto2aEngine::prepare (double fs, int model, float emphasis, bool limit) noexcept
{
    preparedModel = model;
    preparedEmphasis = emphasis;
    preparedRate = fs;
    preparedLimit = limit;

    const auto& base = opto2aModels[model];
    const auto& dyn = opto2aDynamicsFor (model, limit);

    hpCoeff = (float) std::exp (-2.0 * pi * dyn.detHighPassHz / fs);
    lpCoeff = (float) (1.0 - std::exp (-2.0 * pi * dyn.detLowPassHz / fs));
    envAttackCoeff = (float) onePoleCoeff (dyn.envAttack, fs);
    envReleaseCoeff = (float) onePoleCoeff (dyn.envRelease, fs);
    attackSmoothCoeff = (float) onePoleCoeff (dyn.attackSmooth, fs);
    followSmoothCoeff = (float) onePoleCoeff (dyn.followSmooth, fs);
    memoryRiseCoeff = (float) onePoleCoeff (dyn.memoryRise, fs);
    memoryFallCoeff = (float) onePoleCoeff (dyn.memoryFall, fs);
    ageRiseCoeff = (float) onePoleCoeff (dyn.ageRise, fs);
    ageFallCoeff = (float) onePoleCoeff (dyn.ageFall, fs);
    rmsCoeff = (float) onePoleCoeff (std::max (dyn.rmsTime, 0.0001f), fs);

    const double delay = std::clamp ((double) dyn.gainDelay * fs, 0.0, 1000.0);
    delayWhole = (int) delay;
    delayFraction = (float) (delay - delayWhole);

    emphasisOn = false;
    if (base.hasEmphasis && emphasis > 0.05f)
    {
        const float k = std::clamp (emphasis * 0.01f, 0.0f, 1.0f);
        const float shelfDb = lookupPiecewiseLinear (k, base.emphXs, base.emphShelfDb, base.emphCount);
        const float peakDb = lookupPiecewiseLinear (k, base.emphXs, base.emphPeakDb, base.emphCount);
        designPeaking (emphasisPeak, base.emphPeakHz, base.emphPeakQ, peakDb, fs);
        const double wp = 2.0 * pi * base.emphShelfHz, wz = std::pow (10.0, shelfDb / 20.0) * wp, k2 = 2.0 * fs;
        emphasisShelf = { (k2 + wz) / (k2 + wp), (wz - k2) / (k2 + wp), 0.0, (wp - k2) / (k2 + wp), 0.0 };
        emphasisOn = true;
    }

    if (base.hasOutputStage)
    {
        designHighPass (outHighPass, std::clamp ((double) base.outHighPassHz, 1.0, 0.45 * fs), base.outHighPassQ, fs);
        designHighShelf (outShelf, std::min (0.49 * fs, warpFrom48k (base.outShelfHz, fs)), base.outShelfQ, base.outShelfDb, fs);
        designPeaking (outPeak, std::min (0.49 * fs, warpFrom48k (base.outPeakHz, fs)), base.outPeakQ, base.outPeakDb, fs);
        const double c = std::clamp (base.allPassAmount * fs / 48000.0, 0.01, 0.99);
        allPassCoeff = (float) ((1.0 - c) / (1.0 + c));
        const double w1k = 2.0 * pi * 1000.0 / fs;
        outputNorm = (float) (1.0 / (biquadMagnitudeAt (outShelf, w1k) * biquadMagnitudeAt (outHighPass, w1k)
                                     * biquadMagnitudeAt (outPeak, w1k)));
        dcLeakCoeff = (float) std::exp (-2.0 * pi * std::max (base.dcLeakHz, 0.1f) / fs);

        shaperLowest = shaperHighest = 0;
        for (int i = 1; i < base.shaperCount; ++i)
        {
            if (base.shaperYs[i] < base.shaperYs[shaperLowest])
                shaperLowest = i;
            if (base.shaperYs[i] > base.shaperYs[shaperHighest])
                shaperHighest = i;
        }
    }
}

float Opto2aEngine::process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                             const RackSlotParams& params, const float* ramp) noexcept
{
    const Opto2aParams defaults;
    const auto& in = params.opto2a;
    const int model = std::clamp (in.o_model, 0, opto2aModelCount - 1);
    const bool limit = in.o_lim && model != 0;
    const float peakReduction = finiteOr (in.o_pr, defaults.o_pr);
    const float gainKnob = finiteOr (in.o_gain, defaults.o_gain);
    const float emphasis = finiteOr (in.o_emph, defaults.o_emph);
    const double fs = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;
    const bool held = detectorHeld;
    const bool rising = detectorRising && ! held;

    const auto& base = opto2aModels[model];
    const auto& dyn = opto2aDynamicsFor (model, limit);
    const auto& curve = limit ? base.limitCurve : base.compressCurve;

    if (preparedModel < 0)
    {
        playingModel = -1;   // unprepared: the next block starts from rest, nothing to catch
        outGainNow = mixNow = -1.0f;
    }
    bool newModel = false;
    if (model != preparedModel)
    {
        // The cell starts again from rest; under a playing signal its deeper reduction is
        // caught at once (below).
        clearState();
        newModel = true;
        preparedEmphasis = 0.0f;
        prepare (fs, model, emphasis, limit);
    }
    else if (fs != preparedRate || std::abs (emphasis - preparedEmphasis) > 0.01f || limit != preparedLimit)
        prepare (fs, model, emphasis, limit);

    const float detGain = opto2aDetectorGain (model, limit, peakReduction);
    // A raised Peak Reduction or another model takes its deeper reduction at once for a
    // few ms instead of at the cell's attack: a jump of tens of dB, or a cell started again
    // from rest, would otherwise pass the loud input under the new gain until the cell
    // caught up. (A lowered one needs nothing: the cell holds the level lower until it
    // releases.) The Limit switch brings the cell dynamics of their own (detector offset,
    // memory, attack) whose reduction the detector gain alone does not tell, so it is
    // caught the same way.
    if (playingModel >= 0 && (model != playingModel || limit != playingLimit || detGain > playingDetectorGain + 0.5f))
        catchSamples = (int) (0.005 * fs);
    if (settleOnStart && ! held)
    {
        catchSamples = (int) (0.005 * fs);   // a kind change inside playing program
        settleOnStart = false;
    }
    playingModel = model;
    playingLimit = limit;
    playingDetectorGain = detGain;

    const float w = opto2aOutputGainDb (model, gainKnob);
    const float outGain = w <= -119.0f ? 0.0f : std::pow (10.0f, w / 20.0f) * (base.hasOutputStage ? outputNorm : 1.0f);
    const float mix = std::clamp (finiteOr (params.mix, 1.0f), 0.0f, 1.0f);
    // Another model's output stage starts from rest: a lower gain of its own is taken at
    // once, since a fall from the old model's gain would play the new stage hot (a model
    // without the saturation stage, 25 dB for a block); a higher one glides up as ever,
    // behind a mix that may be falling.
    if (outGainNow < 0.0f || (newModel && outGain < outGainNow))
        outGainNow = outGain;
    if (mixNow < 0.0f)
        mixNow = mix;
    const float fallStep = (float) (1.0 - std::exp (-1.0 / (0.002 * fs)));
    const float riseStep = (float) (1.0 - std::exp (-1.0 / (0.010 * fs)));
    const int count = channels == nullptr ? 0 : std::clamp (numChannels, 1, 2);
    const int n = count == 0 ? 0 : std::max (numSamples, 0);

    const float A = dyn.attackExponent / 20.0f * 2.302585093f;
    const float slewStep = (float) (dyn.gainSlew / fs);
    const float invFs = (float) (1.0 / fs);
    const float releaseShape = dyn.releaseShape;

    float inputPeak = 0.0f, outputPeak = 0.0f, minGain = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Detector: the largest band-limited level over the channels.
        float p = 0.0f;
        for (int c = 0; c < count; ++c)
        {
            double x = channels[c][i];
            if (emphasisOn)
                x = df1Step (emphasisShelf, sections[c][1], df1Step (emphasisPeak, sections[c][0], x));
            const float v = (float) x;
            const float y = (v + hpOut[c] - hpIn[c]) * hpCoeff;
            hpIn[c] = v;
            hpOut[c] = y;
            const float z = lpOut[c] + (y - lpOut[c]) * lpCoeff;
            lpOut[c] = z;
            p = std::max (p, std::abs (z));
        }

        // While catching the detector takes rises at once as well: after a model change it
        // starts from rest, and at its attack it heard too little of the program for the
        // cell to catch, so a new model under a raised gain passed its first milliseconds
        // nearly unreduced.
        // Through a phase-mode switch the detector and the cell stand still, and while the
        // restarted engines deliver their silence and fade the program in they do not
        // release: the program is not let back in at the full gain.
        const bool catching = ! held && catchSamples > 0;
        catchSamples -= catching ? 1 : 0;
        if (! held)
        {
            if (p > envelope || ! rising)
                envelope += (p - envelope) * (p > envelope ? (catching ? 1.0f : envAttackCoeff) : envReleaseCoeff);

            float level = envelope;
            if (dyn.rmsBlend > 0.0f)
            {
                if (p * p > rmsPower || ! rising)
                    rmsPower += (p * p - rmsPower) * (catching && p * p > rmsPower ? 1.0f : rmsCoeff);
                const float r = std::sqrt (2.0f * rmsPower);
                level = envelope > 1.0e-12f && r > 1.0e-12f
                            ? std::exp ((1.0f - dyn.rmsBlend) * std::log (envelope) + dyn.rmsBlend * std::log (r))
                            : 0.0f;
            }
            const float m = level > 1.0e-12f ? 20.0f * std::log10 (level) + dyn.detectorOffset + detGain : -240.0f;

            float C = cellLevel;
            const float D = std::clamp ((C - dyn.cellOffset) / dyn.cellSpan, 0.0f, 1.0f);
            memory += (D - memory) * (D > memory ? memoryRiseCoeff : memoryFallCoeff);
            age += (D - age) * (D > age ? ageRiseCoeff : ageFallCoeff);
            const float T = m - (1.0f - memory) * dyn.memoryDepth;

            if (catching && T > C)
            {
                C = T;
                attackPower = attackFollow = T;
                attackLevel = std::exp ((double) T * A);
                inAttack = true;
            }
            else if (T > C)
            {
                if (! inAttack)
                {
                    attackPower = attackFollow = C;
                    attackLevel = C <= -199.0f ? 0.0 : std::exp ((double) C * A);
                    inAttack = true;
                }
                // The attack smooths in the power domain of the cell's response exponent.
                double l = attackLevel;
                l += (std::exp ((double) T * A) - l) * attackSmoothCoeff;
                const float e = l > 1.0e-30 ? (float) (std::log (l) / A) : -240.0f;
                attackPower = e;
                attackLevel = e <= -199.0f ? 0.0 : l;
                attackFollow += (T - attackFollow) * followSmoothCoeff;
                C = (1.0f - dyn.followBlend) * e + dyn.followBlend * attackFollow;
            }
            else if (! rising)
            {
                inAttack = false;
                const float u = (C + 45.0f) / 5.0f;
                const int ri = std::clamp ((int) std::floor (u), 0, 11);
                const float f = u - (float) ri;
                const float rA = dyn.releaseRateA[ri] + (dyn.releaseRateA[ri + 1] - dyn.releaseRateA[ri]) * f;
                const float rB = dyn.releaseRateB[ri] + (dyn.releaseRateB[ri + 1] - dyn.releaseRateB[ri]) * f;
                const float speed = std::exp ((1.0f - age) * rA + age * rB);
                const float step = speed * (1.0f - std::exp ((T - C) / releaseShape)) * invFs;
                C -= std::min (step, C - T);
            }
            cellLevel = std::max (C, -200.0f);

            const float h = curveAt (curve, cellLevel);
            // The gain's slew would spread a caught reduction over milliseconds (tens of dB at
            // under 0.2 dB a sample) while the loud input passed under a new, often higher,
            // output gain: while catching, deeper reduction is taken at once here too.
            slewGain = catching && h < slewGain ? h : std::max (slewGain - slewStep, h);
        }

        gainRing[ringWrite & 1023] = slewGain;
        const int r = ringWrite - delayWhole;
        float g = gainRing[r & 1023] * (1.0f - delayFraction) + gainRing[(r - 1) & 1023] * delayFraction;
        if (catching)
            g = std::min (g, slewGain);   // the gain delay does not hold a caught reduction back
        ringWrite = (ringWrite + 1) & 1023;
        minGain = std::min (minGain, g);

        // A reduction caught at once rescales the output stage's filters and all-pass
        // as a falling output gain does (see outGainNow): their past, at the old,
        // lighter reduction, would ring for a few samples at that level under the new mix.
        const float reductionGain = std::exp (g * dbToLinear);
        if (catching && playingReductionGain > 0.0f && reductionGain < playingReductionGain)
            rescaleOutputStage ((double) reductionGain / (double) playingReductionGain);
        playingReductionGain = reductionGain;
        if (outGainNow != outGain)
        {
            const float was = outGainNow;
            outGainNow += (outGain - outGainNow) * (outGain < outGainNow ? fallStep : riseStep);
            if (std::abs (outGain - outGainNow) <= 1.0e-6f * outGain + 1.0e-9f)
                outGainNow = outGain;
            if (outGainNow < was && was > 0.0f)
                rescaleOutputStage ((double) outGainNow / (double) was);
        }
        if (mixNow != mix)
        {
            mixNow += (mix - mixNow) * (mix < mixNow ? fallStep : riseStep);
            if (std::abs (mix - mixNow) < 1.0e-6f)
                mixNow = mix;
        }
        const float gain = reductionGain * outGainNow;
        const float wet = mixNow * ramp[i], dry = 1.0f - wet;
        for (int c = 0; c < count; ++c)
        {
            const float x = channels[c][i];
            float y = x * gain;
            if (base.hasOutputStage)
            {
                double s = df1Step (outHighPass, sections[c][2], (double) y);
                s = df1Step (outShelf, sections[c][3], s);
                s = df1Step (outPeak, sections[c][4], s);
                const float sy = (float) s;
                const float ap = allPassCoeff * (sy - apOut[c]) + apIn[c];
                apIn[c] = sy;
                apOut[c] = ap;
                const float sh = shapeAt (base, shaperLowest, shaperHighest, ap, shaperIndex[c]);
                const float d = leakOut[c] * dcLeakCoeff + sh - leakIn[c];
                leakIn[c] = sh;
                leakOut[c] = d;
                y = d;
            }
            float out = x * dry + y * wet;
            if (! std::isfinite (out))
                out = 0.0f;
            channels[c][i] = out;
            inputPeak = std::max (inputPeak, std::abs (x));
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    // A non-finite input leaves its mark on the cell or on a filter memory: the next block
    // starts from rest instead of carrying it on.
    bool finite = std::isfinite (cellLevel) && std::isfinite (envelope) && std::isfinite (memory) && std::isfinite (age)
               && std::isfinite (attackPower) && std::isfinite (attackFollow) && std::isfinite (slewGain)
               && std::isfinite (rmsPower) && finite2 (hpIn) && finite2 (hpOut) && finite2 (lpOut)
               && finite2 (apIn) && finite2 (apOut) && finite2 (leakIn) && finite2 (leakOut);
    for (int c = 0; c < 2 && finite; ++c)
        for (const auto& s : sections[c])
            finite = finite && s.finite();
    if (! finite)
        clearState();

    const float outDb = 20.0f * std::log10 (std::max (outputPeak, 1.0e-9f));
    bay.gainReduction.store (-minGain, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
