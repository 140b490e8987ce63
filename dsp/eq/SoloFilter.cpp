/*
 * Runs up to two channels through a cascade of biquad sections and crossfades linearly whenever
 * the cascade is swapped. A swap copies the current filter, memories included, into the previous
 * one, and process() then runs both on the same input until the shared countdown ends. Extra
 * narrowing sections sit at the tail of the cascade, so they can be replaced without disturbing
 * the ones before them.
 */
#include "dsp/eq/SoloFilter.h"

#include <algorithm>
#include <cmath>

double SoloFilter::Filter::run (int channel, double x) noexcept
{
    // A filter that is off passes its input through, so a fade from or to it blends with the dry
    // signal.
    if (! on)
        return x;
    for (int s = 0; s < count; ++s)
        x = processSection (sections[s], states[channel][s], x);
    return x;
}

void SoloFilter::Filter::clear() noexcept
{
    for (auto& channel : states)
        for (auto& s : channel)
            clearSectionState (s);
}

void SoloFilter::prepare (double sampleRate) noexcept
{
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    // 20 ms in samples, 960 at 48 kHz; at least 1 because process() divides by it.
    fadeLength = std::max (1, (int) std::lround (0.02 * fs));
    fadeLeft = 0;
    current = {};
    previous = {};
    primed = false;
    narrowedCount = 0;
}

void SoloFilter::clearMemories() noexcept
{
    current.clear();
    previous.clear();
    fadeLeft = 0;
}

void SoloFilter::design (bool on, const BiquadCoeffs* sections, int count, bool restart) noexcept
{
    count = on ? std::clamp (count, 0, maxSections) : 0;
    // A fade already running keeps its outgoing filter and its countdown.
    const bool fade = restart && primed && fadeLeft == 0 && (on || current.on);
    if (fade)
    {
        previous = current;
        fadeLeft = fadeLength;
    }
    // Must follow the copy above, which needs the old memories. Without restart the memories stay
    // and only the coefficients change.
    if (restart)
        current.clear();

    current.on = on;
    current.count = count;
    for (int s = 0; s < count; ++s)
        current.sections[s] = sections[s];
    narrowedCount = 0;
}

void SoloFilter::narrow (const BiquadCoeffs* sections, int count) noexcept
{
    count = std::clamp (count, 0, maxSections);
    // A call during a fade is dropped, not queued.
    if (fadeLeft > 0 || (count == 0 && narrowedCount == 0))
        return;
    if (primed)
    {
        // The old filter plays on in both: its memories go with it into the new one.
        previous = current;
        fadeLeft = fadeLength;
    }
    // With 3 sections of which 1 was narrowing, base is 2 and new ones start at slot 2.
    const int base = current.on ? current.count - narrowedCount : 0;
    for (int s = 0; s < count; ++s)
    {
        current.sections[base + s] = sections[s];
        for (auto& channel : current.states)
            clearSectionState (channel[base + s]);
    }
    current.on = current.on || count > 0;
    current.count = base + count;
    narrowedCount = count;
}

void SoloFilter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    primed = true;
    if (idle())
        return;

    const int chans = std::clamp (numChannels, 0, 2);
    // Both channels replay the same ramp from here; the shared countdown drops once per block.
    const int fadeAtStart = fadeLeft;
    for (int c = 0; c < chans; ++c)
    {
        float* x = channels[c];
        int left = fadeAtStart;
        for (int i = 0; i < numSamples; ++i)
        {
            const double in = x[i];
            double y = current.run (c, in);
            if (left > 0)
            {
                // Linear: the two filters' outputs are correlated, so their sum keeps the level.
                const double a = 1.0 - (double) left / (double) fadeLength;
                y = previous.run (c, in) * (1.0 - a) + y * a;
                --left;
            }
            x[i] = std::isfinite (y) ? (float) y : 0.0f;
        }
    }
    fadeLeft = std::max (0, fadeAtStart - numSamples);

    // A memory that went non-finite starts again from rest.
    for (auto* f : { &current, &previous })
        for (auto& channel : f->states)
            for (auto& s : channel)
                if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
                    clearSectionState (s);
}
