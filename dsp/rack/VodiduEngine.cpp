#include "dsp/rack/VodiduEngine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    using namespace fitted;

    constexpr double detectorShelfHz = 253.7831412699926, detectorShelfQ = 0.6999105294058969,
                     detectorShelfDb = -1.7619517965182259;
    constexpr double sidechainPeakQ = 0.3709893652456529;

    // The colour stage's emphasis: low shelf, peak, high shelf.
    constexpr double emphasisLowHz = 20.000000006408577, emphasisLowQ = 0.9102500312148588, emphasisLowDb = -11.956672231305792;
    constexpr double emphasisPeakHz = 1735.2298481857836, emphasisPeakQ = 3.9999999992222723, emphasisPeakDb = -0.23379222553313267;
    constexpr double emphasisHighHz = 6905.740898429682, emphasisHighQ = 1.0240209576384551, emphasisHighDb = -0.7891050802421685;

    constexpr double driveOffDb = -1.862361225195212;

    /** The saturator: a biased tanh with unit slope at rest plus a small cubic term. */
    struct Saturator
    {
        double c3, k, e0;
    };
    constexpr Saturator driveOn { -0.000029960528934138897, 1.526152012237843, -0.004795436368418959 };
    constexpr Saturator driveOff { -0.000016889930694832925, 2.2222628533417814, -0.0029261939811082473 };

    /** Where a saturator stops rising on the side of `sign`: beyond, its (negative) cubic
        turns it back and then grows as the cube of the drive, so it is read no further.
        The slope falls monotonically away from rest on each side: bisection. */
    double saturatorTurn (const Saturator& sat, double sign) noexcept
    {
        auto slope = [&sat] (double a)
        {
            const double t = std::tanh (sat.k * (a + sat.e0)), rest = std::tanh (sat.k * sat.e0);
            return (1.0 - t * t) / (1.0 - rest * rest) + 3.0 * sat.c3 * a * a;
        };
        double inside = -sat.e0, outside = -sat.e0 + 100.0 * sign;
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (inside + outside);
            (slope (mid) > 0.0 ? inside : outside) = mid;
        }
        return inside;
    }

    struct SaturatorRange
    {
        double low, high;
        explicit SaturatorRange (const Saturator& sat) noexcept
            : low (saturatorTurn (sat, -1.0)),
              high (saturatorTurn (sat, 1.0))
        {
        }
    };
    const SaturatorRange driveOnRange (driveOn), driveOffRange (driveOff);

    /** The averaging time (ms) of the one mode that reads a mean square; the others read
        peaks. */
    constexpr float meanSquareTime() noexcept
    {
        for (const auto& fit : vodiduModeFits)
            if (fit.rmsTime > 0.0f)
                return fit.rmsTime;
        return 0.0f;
    }

    void designSidechain (VodiduEngine& e, double s, double fs) noexcept
    {
        using namespace vodidu;
        int j = 0;
        while (j < 5 && s > (double) sidechainKnob[j + 1])
            ++j;
        const double f = (s - (double) sidechainKnob[j]) / std::max ((double) sidechainKnob[j + 1] - (double) sidechainKnob[j], 0.000001);
        const double hz = std::exp ((1.0 - f) * std::log ((double) sidechainHz[j]) + f * std::log ((double) sidechainHz[j + 1]));
        const double db = (1.0 - f) * (double) sidechainDb[j] + f * (double) sidechainDb[j + 1];
        designLowShelf (e.detectorShelf, detectorShelfHz, detectorShelfQ, detectorShelfDb, fs);
        designPeaking (e.sidechainPeak, hz, sidechainPeakQ, db, fs);
    }

    void designEmphasis (VodiduEngine& e, double fs) noexcept
    {
        designLowShelf (e.emphasis[0], emphasisLowHz, emphasisLowQ, emphasisLowDb, fs);
        designPeaking (e.emphasis[1], emphasisPeakHz, emphasisPeakQ, emphasisPeakDb, fs);
        designHighShelf (e.emphasis[2], emphasisHighHz, emphasisHighQ, emphasisHighDb, fs);
        for (int i = 0; i < 3; ++i)
            e.deemphasis[i] = inverse (e.emphasis[i]);
    }

    void designTone (VodiduEngine& e, int mode, double fs) noexcept
    {
        const auto& t = vodiduModeTones[mode];
        designHighPass (e.toneHighPass, t.highPassHz, t.highPassQ, fs);
        designHighShelf (e.toneHighShelf, t.highShelfHz, t.highShelfQ, t.highShelfDb, fs);
        designLowShelf (e.toneLowShelf, t.lowShelfHz, t.lowShelfQ, t.lowShelfDb, fs);
        e.toneFirstOrder = firstOrderHighPass (t.firstOrderHz, fs);
    }

    template <typename Fn>
    void forEachSection (VodiduChannel& c, Fn&& fn) noexcept
    {
        fn (c.sidechainPeak);
        fn (c.detectorShelf);
        for (auto& s : c.emphasis) fn (s);
        for (auto& s : c.deemphasis) fn (s);
        for (auto& s : c.tone) fn (s);
    }

    bool channelFinite (VodiduChannel& c) noexcept
    {
        bool ok = std::isfinite (c.meanSquare);
        forEachSection (c, [&ok] (const Section& s) { ok = ok && finite (s); });
        return ok;
    }

    VodiduParams sanitised (const VodiduParams& p) noexcept
    {
        const VodiduParams d;
        VodiduParams s = p;
        const std::pair<float*, float> knobs[] { { &s.v_in, d.v_in }, { &s.v_out, d.v_out }, { &s.v_rec, d.v_rec },
                                                 { &s.v_thd, d.v_thd }, { &s.v_min, d.v_min }, { &s.v_mout, d.v_mout },
                                                 { &s.v_sc, d.v_sc } };
        for (const auto& [field, fallback] : knobs)
            *field = finiteOr (*field, fallback);
        return s;
    }
}

void VodiduEngine::reset() noexcept
{
    channel[0] = {};
    channel[1] = {};
    envelopeA = envelopeB = 0.0;
    preparedRate = 0.0;
    lastSidechain = -1.0f;
    lastMode = -1;
    catchSamples = 0;
    lastDriveDb = 0.0;
    recentLevel = 0.0;
    lastColourDb = 0.0;
    settleOnStart = false;
}

float VodiduEngine::process (VodiduEngine& e, const RackBayContext& state, float* const* channels, int numChannels,
                             int numSamples, const RackSlotParams& params, const float* ramp) noexcept
{
    const auto p = sanitised (params.vodidu);
    const double fs = state.sampleRate > 0.0 && std::isfinite (state.sampleRate) ? state.sampleRate : 48000.0;
    const int count = std::clamp (numChannels, 1, 2);

    // 1. Redesign only when the rate, the mode or the side-chain knob (by more than 0.0001)
    //    has moved; the emphasis only with the rate. Channel states carry on.
    const int mode = std::clamp (p.v_mode, 0, 3);
    const float sidechain = std::clamp (p.v_sc, 0.0f, 1.0f);
    const bool playing = e.lastMode >= 0;
    const bool modeChanged = playing && mode != e.lastMode;
    if (modeChanged && e.lastMode == 0)
    {
        // "Off" left the envelopes where a compressing mode had them long before.
        e.envelopeA = e.envelopeB = 0.0;
    }
    if (fs != e.preparedRate || mode != e.lastMode || std::abs (sidechain - e.lastSidechain) > 0.0001f)
    {
        const bool rateChanged = fs != e.preparedRate;
        e.lastMode = mode;
        e.preparedRate = fs;
        e.lastSidechain = sidechain;
        designSidechain (e, sidechain, fs);
        if (rateChanged)
            designEmphasis (e, fs);
        designTone (e, mode, fs);
    }

    // 2. and 3. Per-block gains and the saturator.
    const double inputGain = gainOf (taper (vodidu::inputTaper, 21, std::clamp ((double) p.v_in / 20.0, 0.0, 1.0) * 20.0));
    const double mainInGain = gainOf (p.v_min);
    const double thdGain = gainOf (p.v_thd);
    const double modeGain = gainOf (vodiduModeTones[mode].modeGainDb);
    const double outputGain = gainOf (taper (vodidu::outputTaper, 21, std::clamp ((double) p.v_out / 20.0, 0.0, 1.0) * 20.0)
                                      + (double) p.v_mout + (p.v_drive ? 0.0 : driveOffDb))
                              / mainInGain;
    const double audioGain = inputGain * mainInGain;
    const double colourGain = modeGain * thdGain;

    // A new drive reaches the detector at once: its filters and mean square are linear in
    // the level, so their memories are rescaled as if the past had played at it, and a
    // raised drive or another mode takes its deeper reduction at once for a few ms. (A
    // lowered drive needs nothing: the reduction holds the level lower until it releases.)
    const double driveDb = 20.0 * std::log10 (audioGain);
    if (playing && driveDb != e.lastDriveDb && std::isfinite (driveDb - e.lastDriveDb))
    {
        const double ratio = std::pow (10.0, (driveDb - e.lastDriveDb) / 20.0);
        for (auto& c : e.channel)
        {
            for (auto* section : { &c.detectorShelf, &c.sidechainPeak })
                section->scale (ratio);
            c.meanSquare *= ratio * ratio;
        }
    }
    if (modeChanged || (playing && driveDb > e.lastDriveDb + 0.5))
        e.catchSamples = (int) (0.005 * fs);
    const bool catchStarts = e.catchSamples == (int) (0.005 * fs);
    e.lastDriveDb = driveDb;
    const double inverseThd = 1.0 / thdGain;
    const auto& sat = p.v_drive ? driveOn : driveOff;
    const auto& satRange = p.v_drive ? driveOnRange : driveOffRange;
    const double tanhRest = fastTanh (sat.k * sat.e0);   // as the samples evaluate it, so silence stays 0
    const double satNorm = 1.0 / (sat.k * (1.0 - tanhRest * tanhRest));

    // 4. The gain computer of the mode.
    const bool compressing = mode >= 1;
    const auto& fit = vodiduModeFits[std::max (mode, 1) - 1];
    const double attack = timeCoefficient (fit.attackTime, fs);
    const double release = timeCoefficient (geometric (fit.release, 11, std::clamp ((double) p.v_rec / 5.0, 0.0, 1.0) * 10.0), fs);
    const double rise = timeCoefficient (fit.envelopeBRise, fs);
    const double fall = timeCoefficient (fit.envelopeBFall, fs);
    const double blend = fit.blend;
    // The mean square follows the program whatever mode plays, so that a switch to the mode
    // that reads it finds it at the program's level: left at rest by a peak mode, it rose
    // from nothing at its own pace and the reduction came a fifth of a second late.
    const bool readsMeanSquare = compressing && fit.rmsTime > 0.0f;
    const double meanSquareCoef = meanSquareTime() > 0.0f ? timeCoefficient (meanSquareTime(), fs) : 0.0;
    const double mix = std::clamp ((double) fitted::finiteOr (params.mix, 1.0f), 0.0, 1.0);

    // A unit that a kind change starts inside loud program met it at rest: its first
    // unreduced samples charged the colour stage's emphasis, which swelled some 40 ms later
    // far above where the reduction held the program by then (14 dB over both settings
    // under a program at +66 dBFS). It first reads the block through its detector's
    // filters (on copies of their memories) and starts at the reduction of that level,
    // taken before the first sample as after a raised drive, with its mean square at the
    // block's. Silence starts it at rest as before.
    const bool settle = e.settleOnStart && numSamples > 0;
    e.settleOnStart = false;
    bool settled = false;
    if (settle)
    {
        double peak = 0.0, meanSquare[2] {};
        for (int k = 0; k < count; ++k)
        {
            Section shelf = e.channel[k].detectorShelf, sidechainMemory = e.channel[k].sidechainPeak;
            double sum = 0.0;
            for (int n = 0; n < numSamples; ++n)
            {
                const double y
                    = run (e.sidechainPeak, sidechainMemory, run (e.detectorShelf, shelf, (double) channels[k][n] * audioGain));
                sum += y * y;
                peak = std::max (peak, std::abs (y));
            }
            meanSquare[k] = sum / numSamples;
        }
        const double level = readsMeanSquare ? std::sqrt (2.0 * std::max (meanSquare[0], meanSquare[1])) : peak;
        if (level > 0.0 && std::isfinite (level))
        {
            for (int k = 0; k < count; ++k)
                e.channel[k].meanSquare = meanSquare[k];
            e.recentLevel = level / audioGain;
            e.catchSamples = (int) (0.005 * fs);
            settled = true;
        }
    }

    double largestReduction = 0.0, inputPeak = 0.0, outputPeak = 0.0;
    double envA = e.envelopeA, envB = e.envelopeB;
    double levelPeak = 0.0;
    if ((catchStarts || settled) && compressing)
    {
        // What the detector met in the last block, at the new drive, is the least the new
        // setting reduces: taken before the first sample.
        const double target
            = (double) fit.kneeFactor * knee9 (fit.knee, levelDb (e.recentLevel * audioGain) - (double) fit.threshold);
        envA = std::max (envA, target);
        envB = std::max (envB, target);
    }

    // The emphasis ahead of the saturator is rescaled as the detector is: its memory at the
    // old gain would drive the saturator as hard as the old setting did, under the new
    // gains after it. The gain into it is taken less the reduction, so a reduction caught
    // at once above lowers the memory with it.
    const double gainDb = 20.0 * std::log10 (audioGain * colourGain);
    const double colourDb = gainDb - (compressing ? (1.0 - blend) * envA + blend * envB : 0.0);
    if (playing && colourDb != e.lastColourDb && std::isfinite (colourDb - e.lastColourDb))
    {
        const double ratio = std::pow (10.0, (colourDb - e.lastColourDb) / 20.0);
        for (auto& c : e.channel)
            for (auto& section : c.emphasis)
                section.scale (ratio);
    }
    double lastH = colourDb - gainDb;   // minus the reduction the last sample ran under

    for (int n = 0; n < numSamples; ++n)
    {
        // 5. Detector: the stronger channel after the fixed shelf and the "SC HPF" peak.
        double x[2] {}, d = 0.0;
        for (int k = 0; k < count; ++k)
        {
            auto& c = e.channel[k];
            const float in = channels[k][n];
            inputPeak = std::max (inputPeak, (double) std::abs (in));
            x[k] = (double) in * audioGain;
            const double y = run (e.sidechainPeak, c.sidechainPeak, run (e.detectorShelf, c.detectorShelf, x[k]));
            if (meanSquareCoef > 0.0)
                follow (c.meanSquare, y * y, meanSquareCoef);
            const double level = readsMeanSquare ? std::sqrt (2.0 * c.meanSquare)   // a sine reads its peak
                                                 : std::abs (y);
            d = std::max (d, level);
        }
        levelPeak = std::max (levelPeak, d);

        // 6. One gain for both channels.
        double h = 0.0;
        if (compressing)
        {
            const double target = (double) fit.kneeFactor * knee9 (fit.knee, levelDb (d) - (double) fit.threshold);
            if (e.catchSamples > 0)
            {
                envA = std::max (envA, target);
                envB = std::max (envB, target);
            }
            follow (envA, target, target > envA ? attack : release);
            follow (envB, target, target > envB ? rise : fall);
            h = (1.0 - blend) * envA + blend * envB;
            largestReduction = std::max (largestReduction, h);
        }
        lastH = -h;
        const double gain = gainOf (-h) * colourGain;
        e.catchSamples -= e.catchSamples > 0 ? 1 : 0;

        // 7. Colour, tone and output per channel.
        for (int k = 0; k < count; ++k)
        {
            auto& c = e.channel[k];
            double a = x[k] * gain;
            for (int i = 0; i < 3; ++i)
                a = run (e.emphasis[i], c.emphasis[i], a);
            a = std::clamp (a, satRange.low, satRange.high);
            double s = (fastTanh (sat.k * (a + sat.e0)) - tanhRest) * satNorm + sat.c3 * a * a * a;
            // The gains after the saturator come before the filters that follow it: a
            // filter's memory then holds the level it played at, and a new gain never
            // lifts what rings out of the old one.
            s *= inverseThd * outputGain;
            for (int i = 2; i >= 0; --i)
                s = run (e.deemphasis[i], c.deemphasis[i], s);
            s = run (e.toneHighPass, c.tone[0], s);
            s = run (e.toneHighShelf, c.tone[1], s);
            s = run (e.toneLowShelf, c.tone[2], s);
            const double w = run (e.toneFirstOrder, c.tone[3], s);

            const double in = channels[k][n];
            const float out = outputSample (in + ramp[n] * ((w * mix + in * (1.0 - mix)) - in));
            channels[k][n] = out;
            outputPeak = std::max (outputPeak, (double) std::abs (out));
        }
    }

    e.envelopeA = envA;
    e.envelopeB = envB;
    e.lastColourDb = gainDb + lastH;
    if (numSamples > 0)
        e.recentLevel = std::isfinite (levelPeak) ? levelPeak / audioGain : 0.0;

    // Non-finite envelopes start the whole engine over; a channel whose filters were
    // driven non-finite starts over on its own, so it cannot stay silent.
    if (! std::isfinite (e.envelopeA) || ! std::isfinite (e.envelopeB))
    {
        e.envelopeA = e.envelopeB = 0.0;
        e.channel[0] = {};
        e.channel[1] = {};
    }
    for (auto& c : e.channel)
    {
        if (! channelFinite (c))
            c = {};
        forEachSection (c, [] (Section& s) { flushTiny (s); });
        flushTiny (c.meanSquare);
    }
    flushTiny (e.envelopeA);
    flushTiny (e.envelopeB);

    const float outputDb = 20.0f * std::log10 (std::max ((float) outputPeak, 1.0e-9f));
    state.gainReduction.store ((float) largestReduction, std::memory_order_relaxed);
    state.inputDb.store (20.0f * std::log10 (std::max ((float) inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    state.outputDb.store (outputDb, std::memory_order_relaxed);
    return outputDb;
}
