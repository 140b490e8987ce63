#include "dsp/rack_tone/Dl88Engine.h"

#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The rates the library is stored at and the level each set's responses carry.
    constexpr double libraryRates[4] { 44100.0, 48000.0, 88200.0, 96000.0 };
    constexpr double libraryGains[4] { 0.976091743, 0.976170838, 0.976057708, 0.976207733 };

    // The noise loops are levelled against the 48 kHz set's constant.
    constexpr double noiseLevelReference = 0.976170838;

    // The degrade smoothers' pole as fitted at the library rates.
    struct FittedPole
    {
        double rate, pole;
    };
    constexpr FittedPole pole44 { 44100.0, 0.0223913104 }, pole48 { 48000.0, 0.0262881415 },
                         pole88 { 88200.0, 0.0790610354 }, pole96 { 96000.0, 0.0911870631 };

    constexpr double degradeLimit = 0.5011872;
    constexpr double lfShelfHz = 100.0, hfShelfHz = 8065.5;

    bool isFiniteState (double v) noexcept { return std::isfinite (v); }

    // The tilt before the first design: any tilt differs from it.
    constexpr float unsetTilt = 1.0e9f;

    /** One sample of a tilt's glide in decibels; within a thousandth of a decibel it lands
        on the target, so a held tilt is exactly its setting's shelf. */
    float glideTilt (float now, float target, float smooth) noexcept
    {
        const float moved = now + smooth * (target - now);
        return std::abs (target - moved) < 1.0e-3f ? target : moved;
    }
}

void dl88DesignShelf (Dl88Shelf& filter, bool low, double frequency, double gainDb, double fs) noexcept
{
    const double A = std::sqrt ((double) (float) std::pow (10.0, gainDb / 20.0));
    const double w = std::max (frequency, 2.0) * twoPi / fs;
    const double c = std::cos (w);
    const double s = std::sqrt (A) * std::sin (w);
    double a0, b0, b1, b2, a1, a2;
    if (low)
    {
        a0 = (A + 1.0) + (A - 1.0) * c + s;
        b0 = A * ((A + 1.0) - (A - 1.0) * c + s);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - s);
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - s;
    }
    else
    {
        a0 = (A + 1.0) - (A - 1.0) * c + s;
        b0 = A * ((A + 1.0) + (A - 1.0) * c + s);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - s);
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - s;
    }
    filter.b0 = (float) (b0 / a0);
    filter.b1 = (float) (b1 / a0);
    filter.b2 = (float) (b2 / a0);
    filter.a1 = (float) (a1 / a0);
    filter.a2 = (float) (a2 / a0);
}

double dl88DegradeCoefficient (double fs) noexcept
{
    const FittedPole& p0 = fs <= 48000.0 ? pole44 : (fs <= 88200.0 ? pole48 : pole88);
    const FittedPole& p1 = fs <= 48000.0 ? pole48 : (fs <= 88200.0 ? pole88 : pole96);
    const double t = (std::log (fs) - std::log (p0.rate)) / (std::log (p1.rate) - std::log (p0.rate));
    const double c = std::exp (std::log (p0.pole) + t * (std::log (p1.pole) - std::log (p0.pole)));
    return std::clamp (c, 0.0, 0.95);
}

double dl88IrGain (double fs) noexcept
{
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (std::abs (std::log (libraryRates[i] / fs)) < std::abs (std::log (libraryRates[best] / fs)))
            best = i;
    return libraryGains[best];
}

double dl88DegradeShape (double v, double h) noexcept
{
    const double q = std::pow (10.0, -3.0 * std::abs (2.0 * h - 1.0) / 20.0);
    double u = std::trunc (v * 16384.0) / 16384.0;
    if (u < 0.0 && h < 0.5)
        u = 0.5 * u;
    else if (u != 0.0)
        u = std::copysign (std::pow (0.5 * std::abs (u), q), u);
    return std::clamp (u, -degradeLimit, degradeLimit);
}

void Dl88Engine::prepare (double sampleRate)
{
    prepare (sampleRate, dlirLibrary(), dl88NoiseLoops());
}

void Dl88Engine::prepare (double sampleRate, const DlirIndex& responses, const DlnzHeader& loops)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    rate = fs;
    degradeCoefficient = dl88DegradeCoefficient (fs);
    irGain = dl88IrGain (fs);
    limiterRelease = std::exp (-6283.185307179586 / (fs * 10.0));
    limiterAttack = std::exp (-6283.185307179586 / (fs * 0.01));
    limiterThreshold = std::pow (10.0, -0.010997);
    library = &responses;
    noise = &loops;
    convolver.prepare (dlirMaxIrLength (*library, fs));
    lastLf = lastHf = unsetTilt;
    loadedIr = -1;
    reset();
}

void Dl88Engine::clearSignalState() noexcept
{
    for (auto& channel : degradeState)
        std::fill (std::begin (channel), std::end (channel), 0.0);
    limiterEnvelope[0] = limiterEnvelope[1] = 0.0;
    lfShelf.clear();
    hfShelf.clear();
    convolver.reset();
    noisePosition = 0.0;
    gainReductionDb = 0.0f;
    firstBlock = true;
    mixNow = -1.0;
    limiterShare = 0.0;
    limiterHold = 0;
    lastSwitches = -1;
}

void Dl88Engine::reset() noexcept
{
    clearSignalState();
}

void Dl88Engine::loadIr (int n, bool crossfade) noexcept
{
    if (convolver.partitions() == 0 || library == nullptr)
        return;
    bool stereo = false;
    float* left = convolver.stagingLeft();
    float* right = convolver.stagingRight();
    const int count = fetchDl88Ir (*library, n, rate, left, right, convolver.stagingSize(), stereo);
    const float scale = (float) (1.0 / irGain);
    for (int i = 0; i < count; ++i)
    {
        left[i] *= scale;
        right[i] *= scale;
    }
    convolver.load (count, stereo, crossfade ? (int) (rate * 0.02) : 0);
    loadedIr = n;
}

void Dl88Engine::process (float* const* channels, int numChannels, int numSamples, const Dl88Params& p,
                          const float* inRamp, double, float& inPeak, float& outPeak, float mix) noexcept
{
    if (convolver.partitions() == 0)
        return;
    const int used = std::clamp (numChannels, 1, 2);
    const double fs = rate;

    const bool tiltsAtOnce = firstBlock || lastLf == unsetTilt || lastHf == unsetTilt;
    if (tiltsAtOnce)
    {
        if (p.y_lf != lastLf)
        {
            lastLf = p.y_lf;
            dl88DesignShelf (lfShelf, true, lfShelfHz, lastLf, fs);
        }
        if (p.y_hf != lastHf)
        {
            lastHf = p.y_hf;
            dl88DesignShelf (hfShelf, false, hfShelfHz, lastHf, fs);
        }
    }

    const int n = std::clamp (p.y_ir, 1, dlirMaxResponses);
    if (n != loadedIr)
        loadIr (n, loadedIr >= 1 && ! firstBlock);

    const float inTarget = (float) std::pow (10.0, p.y_in / 20.0);
    const float outTarget = (float) std::pow (10.0, p.y_out / 20.0);
    const float blendTarget = std::clamp (p.y_blend, 0.0f, 1.0f);
    const int switches = (p.y_sat ? 1 : 0) | (p.y_dirt ? 2 : 0) | (p.y_deg ? 4 : 0) | (p.y_mono ? 8 : 0);
    const bool switched = lastSwitches >= 0 && switches != lastSwitches;
    lastSwitches = switches;
    const double mixTarget = std::clamp ((double) mix, 0.0, 1.0);
    if (mixNow < 0.0)
        mixNow = mixTarget;
    if (firstBlock)
    {
        inGain = inTarget;
        historyGain = inTarget;
        outGain = outTarget;
        blend = blendTarget;
        limiterShare = p.y_lim ? 1.0 : 0.0;
        firstBlock = false;
    }
    else if (switched)
    {
        inGain = std::min (inGain, inTarget);
        outGain = std::min (outGain, outTarget);
        mixNow = std::min (mixNow, mixTarget);
        if (p.y_lf < lastLf)
        {
            lastLf = p.y_lf;
            dl88DesignShelf (lfShelf, true, lfShelfHz, lastLf, fs);
        }
        if (p.y_hf < lastHf)
        {
            lastHf = p.y_hf;
            dl88DesignShelf (hfShelf, false, hfShelfHz, lastHf, fs);
        }
    }
    const float k = (float) (1.0 - std::exp (-1.0 / (fs * 0.01)));
    const float kFall = (float) (1.0 - std::exp (-1.0 / (fs * 0.002)));
    constexpr float historyStep = 0.8912509f;   // -1 dB

    const double drive = std::clamp ((double) p.y_dirtlv, 0.0001, 0.99);
    const double tanhDrive = std::tanh (drive);
    const double h = std::clamp ((double) p.y_harm, 0.0, 1.0);
    const double pole = 1.0 - degradeCoefficient;

    const DlnzHeader& loops = noise != nullptr ? *noise : dl88NoiseLoops();
    const double hum = p.y_hum ? std::pow (10.0, p.y_humv / 20.0) * loops.humScale : 0.0;
    const double hiss = p.y_hiss ? std::pow (10.0, p.y_hissv / 20.0) * loops.hissScale : 0.0;
    const double step = loops.nativeRate > 0.0 ? loops.nativeRate / fs : 0.0;
    const int frames = loops.frames;
    const bool addNoise = (hum != 0.0 || hiss != 0.0) && frames > 0 && loops.hum != nullptr && loops.hiss != nullptr;

    // How long the response remembers its input: the longer of the two loaded ones.
    const int responseMemory = std::max (convolver.slotLength (0), convolver.slotLength (1));
    double reduction = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // The gains glide in decibels and the mix glides with them: the input raised tens
        // of decibels as the output fell as far, glided as plain gains (and under a mix
        // jumped at once), played far above both settings. A lowered gain falls in 2 ms,
        // a raised one rises in 10: the limiter switched off lets go over 10 ms, and an
        // input lowered 25 dB on the same pace still stood hot when it had let go.
        inGain = (float) toneGlideGain (inGain, inTarget, inTarget < inGain ? kFall : k);
        if (inGain >= historyGain)
            historyGain = inGain;
        else if (inGain < historyGain * historyStep)
        {
            const float factor = inGain / historyGain;
            lfShelf.scale (factor);
            hfShelf.scale (factor);
            convolver.scaleHistory (factor);
            historyGain = inGain;
        }
        outGain = (float) toneGlideGain (outGain, outTarget, outTarget < outGain ? kFall : k);
        if (lastLf != p.y_lf)
        {
            lastLf = glideTilt (lastLf, p.y_lf, p.y_lf < lastLf ? kFall : k);
            dl88DesignShelf (lfShelf, true, lfShelfHz, lastLf, fs);
        }
        if (lastHf != p.y_hf)
        {
            lastHf = glideTilt (lastHf, p.y_hf, p.y_hf < lastHf ? kFall : k);
            dl88DesignShelf (hfShelf, false, hfShelfHz, lastHf, fs);
        }
        blend += k * (blendTarget - blend);
        mixNow += k * (mixTarget - mixNow);
        const double m = mixNow;
        // The limiter switched off lets go of its reduction as the gains glide: cut at
        // once, it freed a level that only it had held while the output gain that made
        // that level was still on its way down. It holds on while the response still
        // plays out the audio it limited: let go at once, the tail of an input lowered
        // 43 dB rang on for tens of milliseconds under an output raised 23 dB (18 dB
        // above both settings).
        if (p.y_lim)
        {
            limiterShare = 1.0;
            limiterHold = responseMemory;
        }
        else if (limiterHold > 0)
            --limiterHold;
        else if (limiterShare > 0.0)
            limiterShare = limiterShare < 1.0e-6 ? 0.0 : limiterShare - k * limiterShare;

        float dry[2] {};
        double wet[2] {};
        for (int c = 0; c < used; ++c)
        {
            const float x = channels[c][i];
            dry[c] = x;
            inPeak = std::max (inPeak, std::abs (x));

            double v = (double) inGain * x;
            if (p.y_dirt)
                v = std::tanh (v * drive) / tanhDrive;
            if (p.y_sat)
                v = 1.081808 * v / (0.2222222222222222 * std::abs (v) + 1.0);
            if (p.y_deg)
            {
                // Quantised and bent, then inverted into a chain of eight smoothers.
                double* s = degradeState[c];
                const double u = dl88DegradeShape (v, h);
                s[0] += pole * (-u - s[0]);
                for (int j = 1; j < 8; ++j)
                    s[j] += pole * (s[j - 1] - s[j]);
                v = s[7];
            }

            const float shelved = hfShelf.run (c, lfShelf.run (c, (float) v));
            const float r = convolver.processSample (c, shelved);
            wet[c] = ((1.0 - (double) blend) * shelved + (double) blend * r) * (double) outGain;
        }
        convolver.advance (used);

        if (addNoise)
        {
            const int j = (int) noisePosition;
            const int j1 = j + 1 >= frames ? 0 : j + 1;
            const float f = (float) (noisePosition - j);
            for (int c = 0; c < used; ++c)
            {
                const int16_t* humLoop = loops.hum + (size_t) c * (size_t) frames;
                const int16_t* hissLoop = loops.hiss + (size_t) c * (size_t) frames;
                const float hu = (float) humLoop[j] + ((float) humLoop[j1] - (float) humLoop[j]) * f;
                const float hi = (float) hissLoop[j] + ((float) hissLoop[j1] - (float) hissLoop[j]) * f;
                wet[c] += ((double) hi * hiss + (double) hu * hum) / noiseLevelReference;
            }
        }
        // The loops play on in every frame, heard or not. fmod keeps the position inside
        // the loop whatever the step (a step longer than the loop included); a loop without
        // frames never moves.
        if (frames > 0)
        {
            noisePosition += step;
            if (noisePosition >= (double) frames)
                noisePosition = std::fmod (noisePosition, (double) frames);
            if (! (noisePosition >= 0.0))
                noisePosition = 0.0;
        }

        if (p.y_mono && used == 2)
            wet[0] = wet[1] = 0.5 * (wet[0] + wet[1]);

        for (int c = 0; c < used; ++c)
        {
            double w = wet[c] * irGain;
            if (limiterShare > 0.0)
            {
                const double a = std::abs (w);
                double& e = limiterEnvelope[c];
                e = a + (e - a) * (e < a ? limiterAttack : limiterRelease);
                if (e >= limiterThreshold)
                {
                    const double g = std::pow (e / limiterThreshold, -0.96875 * limiterShare);
                    w *= g;
                    reduction = std::max (reduction, -20.0 * std::log10 (g));
                }
            }
            const double d = dry[c];
            const double out = d + (double) inRamp[i] * (m * w + (1.0 - m) * d - d);
            channels[c][i] = std::isfinite (out) ? (float) out : 0.0f;
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;
            outPeak = std::max (outPeak, (float) std::abs (w));
        }
    }

    gainReductionDb = (float) reduction;

    // A non-finite recursive state starts the engine over, so one bad sample cannot silence
    // the bay for good.
    bool healthy = true;
    for (int c = 0; c < 2; ++c)
    {
        for (double s : degradeState[c])
            healthy = healthy && isFiniteState (s);
        healthy = healthy && isFiniteState (limiterEnvelope[c]) && isFiniteState (lfShelf.z1[c]) && isFiniteState (lfShelf.z2[c])
                  && isFiniteState (hfShelf.z1[c]) && isFiniteState (hfShelf.z2[c]);
    }
    if (! healthy)
        clearSignalState();
}
