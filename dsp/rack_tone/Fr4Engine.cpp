/*
 * Equalises up to two channels in place through four bands of two biquad sections. Knob positions
 * and sections move once per stretch of up to 32 samples, output gain and mix once per sample.
 * Boosting bands read the input, while cutting bands read the still unknown output, which is
 * therefore solved algebraically before their memories advance. A new rate or a reset clears the
 * memories and makes the next block start at its targets.
 */
#include "dsp/rack_tone/Fr4Engine.h"

#include "dsp/rack_tone/Fr4Tables.h"
#include "dsp/rack_tone/Fr4Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double fittedRates[4] { 44100.0, 48000.0, 88200.0, 96000.0 };
    constexpr int runLength = 32;

    // The current input reaches y only through b0, the rest being already held in s1; the solve in
    // process() relies on this form.
    inline double runTdf2 (const ToneBiquad& s, Fr4Engine::Tdf2& z, double x) noexcept
    {
        const double y = s.b0 * x + z.s1;
        z.s1 = s.b1 * x - s.a1 * y + z.s2;
        z.s2 = s.b2 * x - s.a2 * y;
        return y;
    }

    // A NaN or infinite knob counts as centred: a flat band.
    double knobOf (float v) noexcept { return std::isfinite (v) ? (double) v : 0.5; }
}

bool Fr4Engine::Channel::finite() const noexcept
{
    // One test covers every memory: a NaN or infinity survives the additions, and opposite
    // infinities add up to NaN.
    double sum = 0.0;
    for (const auto& b : band)
        for (const auto& s : b)
            sum += s.s1 + s.s2;
    return std::isfinite (sum);
}

void fr4BandCoefficients (const Fr4Engine& engine, int band, double knob, ToneBiquad (&out)[2]) noexcept
{
    const auto& steps = fr4BandTable[std::clamp (engine.fittedRate, 0, 3)][std::clamp (band, 0, 3)];
    const double x = std::max (knob, 1.0 - knob);
    for (int s = 0; s < 2; ++s)
    {
        double c[6];
        // The table starts at 0.51, so nearer the centre its first step is blended with a
        // pass-through: 0.505 takes half of each.
        if (x < 0.51)
        {
            static constexpr double identity[6] { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
            const double t = std::clamp ((x - 0.5) / 0.01, 0.0, 1.0);
            for (int i = 0; i < 6; ++i)
                c[i] = t * steps[0][s][i] + (1.0 - t) * identity[i];
        }
        else
        {
            const double b = (x - 0.51) / 0.01;
            // The limit of 48 keeps o + 1 within the 50 steps. A knob at 0.265 folds to 0.735, so
            // b is 22.5 and steps 22 and 23 mix equally; at 1.0, f = 1 selects step 49.
            const int o = std::min ((int) std::floor (b), 48);
            const double f = std::min (b - o, 1.0);
            for (int i = 0; i < 6; ++i)
                c[i] = (1.0 - f) * steps[o][s][i] + f * steps[o + 1][s][i];
        }
        const ToneBiquad section { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
        out[s] = engine.exact ? section : warpBiquadToRate (section, fittedRates[engine.fittedRate], engine.designRate);
    }
}

void Fr4Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    firstBlock = true;
    mixGlide.reset();
    for (int& s : sign)
        s = 0;
}

void Fr4Engine::process (float* const* channels, int numChannels, int numSamples, const Fr4Params& params,
                         const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (rate == sampleRate))
    {
        sampleRate = rate;
        designRate = rate > 0.0 ? rate : 48000.0;
        fittedRate = nearestFittedRate4 (designRate);
        exact = std::abs (designRate - fittedRates[fittedRate]) < 1.0;
        reset();
    }

    const double knobs[bandCount] { knobOf (params.r_40), knobOf (params.r_150), knobOf (params.r_1k8), knobOf (params.r_16k) };
    const double gainTarget = std::pow (10.0, fr4OutputToDb (knobOf (params.r_out)) / 20.0);
    if (firstBlock)
    {
        std::copy (knobs, knobs + bandCount, position);
        outputGain = gainTarget;
        firstBlock = false;
    }

    const double runFraction = 1.0 - std::exp (-(double) runLength / (0.012 * designRate));
    const double sampleFraction = 1.0 - std::exp (-1.0 / (0.012 * designRate));
    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    const double mixStep = ToneMixGlide::stepFor (designRate);
    mixGlide.begin (m);

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int end = std::min (numSamples, start + runLength);
        for (int k = 0; k < bandCount; ++k)
        {
            position[k] += (knobs[k] - position[k]) * runFraction;
            // The glide alone only approaches its target; the snap lets a knob returned to 0.5
            // become truly flat.
            if (std::abs (knobs[k] - position[k]) < 1.0e-5)
                position[k] = knobs[k];
            const int s = position[k] > 0.500000001 ? 1 : (position[k] < 0.499999999 ? -1 : 0);
            // A boost's memories follow x and a cut's follow y, so neither fits the other.
            if (s != sign[k])
            {
                // Through the centre the band is nearly flat: it restarts cleanly.
                for (auto& ch : channel)
                    ch.band[k][0] = ch.band[k][1] = Tdf2 {};
                sign[k] = s;
            }
            if (s != 0)
                fr4BandCoefficients (*this, k, position[k], sections[k]);
        }

        for (int n = start; n < end; ++n)
        {
            outputGain = toneGlideGain (outputGain, gainTarget, sampleFraction);
            const double mixNow = mixGlide.next (m, mixStep);
            for (int c = 0; c < used; ++c)
            {
                auto& st = channel[c];
                const float x = channels[c][n];
                inPeak = std::max (inPeak, std::abs (x));

                double g = x;
                double instant = 1.0, held = 0.0;
                for (int k = 0; k < bandCount; ++k)
                {
                    if (sign[k] > 0)
                        g += runTdf2 (sections[k][1], st.band[k][1], runTdf2 (sections[k][0], st.band[k][0], x)) - x;
                    else if (sign[k] < 0)
                    {
                        // Two sections in series give the product of their b0 times y, plus what
                        // they hold. For one cutting band with product 1.5, held 0.1 and g = 1, y
                        // = 0.9 / 1.5 = 0.6.
                        instant += sections[k][0].b0 * sections[k][1].b0 - 1.0;
                        held += sections[k][1].b0 * st.band[k][0].s1 + st.band[k][1].s1;
                    }
                }
                // y + sum over the cutting bands of (H_k (y) - y) = g, solved for y.
                const double y = (g - held) / instant;
                // The cutting memories may move only now, since the solve needs them as the
                // previous sample left them.
                for (int k = 0; k < bandCount; ++k)
                    if (sign[k] < 0)
                        runTdf2 (sections[k][1], st.band[k][1], runTdf2 (sections[k][0], st.band[k][0], y));

                const double wet = y * outputGain;
                outPeak = std::max (outPeak, (float) std::abs (wet));
                channels[c][n] = toneMixSample (x, wet, mixNow, inRamp[n], false);
            }
        }
    }

    // A NaN left in the recursive memories would feed itself into later blocks, so the affected
    // channel restarts from silence while the other keeps its state.
    for (int c = 0; c < used; ++c)
        if (! channel[c].finite())
            channel[c] = Channel {};
}
