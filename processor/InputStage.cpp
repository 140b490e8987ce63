#include "processor/ChunkRoad.h"

// The input stage of the road: every sample cleaned, the input gain, and what listens to
// the input before the equaliser (the pre-equaliser analysis, the envelope follower and
// the tonality detector).

using namespace chunkroad;

void ChunkRoad::inputStage() noexcept
{
    for (int c = 0; c < numCh; ++c)
        cleanSamples (ch[c], n);

    road.inGainRamp.setTargetValue (
        juce::jmax (AudioBlockState::minimumGlideGain, gainAbove (paramValue (p.params.inGain), -100.0f)));
    if (road.inGainRamp.isSmoothing())
    {
        float gains[subBlockSize];
        for (int start = 0; start < n; start += subBlockSize)
        {
            const int m = juce::jmin (subBlockSize, n - start);
            rampValues (road.inGainRamp, gains, m);
            float* part[2] { ch[0] + start, ch[1] + start };
            scaleChannels (part, numCh, m, gains);
        }
    }
    else if (road.inGainRamp.getTargetValue() != 1.0f)
    {
        const float g = road.inGainRamp.getTargetValue();
        for (int c = 0; c < numCh; ++c)
            juce::FloatVectorOperations::multiply (ch[c], g, n);
    }
}

void ChunkRoad::preEqualiserAnalysis() noexcept
{
    p.analysis.writePreEqualiser (view());

    // The envelope follower runs while a link reads its source; without one it
    // rests at silence, and a link that arrives starts it from there.
    envelopeRead = linkReads (modsource::envelope);
    const auto& e = p.params.envelope;
    EnvelopeSettings settings;
    settings.lowHz = paramValue (e.lo, 20.0f);
    settings.highHz = paramValue (e.hi, 20000.0f);
    settings.attackMs = paramValue (e.attack, 10.0f);
    settings.releaseMs = paramValue (e.release, 150.0f);
    settings.sensitivity = paramValue (e.sensitivity, 50.0f);
    if (envelopeRead)
    {
        p.modulation.envelope.process (ch, numCh, n, fs, settings);
        road.envelopeResting = false;
    }
    else
    {
        if (! road.envelopeResting)
        {
            p.modulation.envelope.reset();
            road.envelopeResting = true;
        }
        p.modulation.envelope.designFilters (fs, settings);
    }

    auto& tonality = p.modulation.tonality;
    if (active[ModuleId::harmonics] && p.linkSet.harmonicsLinkSource.load (std::memory_order_relaxed)
        && paramOn (p.params.spectral.harmonicsOn))
        tonality.process (ch[0], numCh > 1 ? ch[1] : nullptr, n, fs);
    else
        tonality.tonality = 0.0f;
    globalSource (modsource::harmonics) = tonality.tonality;
}
