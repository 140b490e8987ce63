/*
 * Settles one chunk's transport: defaults first, then whatever the host's play head supplies, and
 * the internal transport only when no PPQ position came. The result is returned and also published
 * through the processor's atomics.
 */
#include "processor/Transport.h"

#include "processor/TAVIAudioProcessor.h"

TransportFrame readTransport (TAVIAudioProcessor& p, int numSamples, int sampleOffset) noexcept
{
    TransportFrame t;
    const double rate = p.sampleRate > 0.0 ? p.sampleRate : 48000.0;

    if (auto* head = p.getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            if (const auto bpm = info->getBpm(); bpm && *bpm > 1.0)
                t.tempo = *bpm;

            // Bar length is counted in quarter notes, so 6/8 gives 6 * 4 / 8 = 3.
            if (const auto sig = info->getTimeSignature(); sig && sig->numerator > 0 && sig->denominator > 0)
                t.beatsPerBar = sig->numerator * 4.0 / sig->denominator;

            // Needs the tempo read above: at 120 BPM and 48 kHz, an offset of 24000 samples adds
            // one beat.
            if (const auto ppq = info->getPpqPosition())
            {
                // Later chunks of one host block sit after the block's start position.
                const double position = *ppq + sampleOffset / rate * t.tempo / 60.0;
                t.position = position;
                t.positionKnown = true;
                if (info->getIsPlaying())
                {
                    t.hostPlaying = true;
                    t.hostPosition = position;
                }
            }
        }
    }

    p.hostPositionValid.store (t.positionKnown, std::memory_order_relaxed);

    bool internalPlaying = false;
    if (! t.positionKnown)
    {
        t.position = p.internalPosBeats.load (std::memory_order_relaxed);
        // Drops a host time signature that came without a position.
        t.beatsPerBar = 4.0;
        if (p.internalTransportRunning.load (std::memory_order_relaxed))
        {
            const double bpm = juce::jlimit (20.0, 400.0, p.internalTempoBpm.load (std::memory_order_relaxed));
            // Stores the next chunk's start, while this frame keeps the old one. Each chunk
            // advances by its own length, so `sampleOffset` is not needed here.
            p.internalPosBeats.store (t.position + bpm * (numSamples / rate) / 60.0, std::memory_order_relaxed);
            internalPlaying = true;
        }
    }

    t.playing = t.hostPlaying || internalPlaying;

    p.songPosBeats.store (t.position, std::memory_order_relaxed);
    p.beatsPerBar.store (t.beatsPerBar, std::memory_order_relaxed);
    p.songPosValid.store (true, std::memory_order_relaxed);
    p.transportPlaying.store (t.playing, std::memory_order_relaxed);
    return t;
}
