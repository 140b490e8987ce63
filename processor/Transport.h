#pragma once

class TAVIAudioProcessor;

/** The song position and tempo one block runs at. */
struct TransportFrame
{
    double position = 0.0;        // quarter-note beats at the block start
    double beatsPerBar = 4.0;
    double tempo = 120.0;         // the host's tempo above 1 BPM, else 120
    bool hostPlaying = false;     // the host plays and gave a PPQ position
    double hostPosition = 0.0;    // that position, for tempo-locked LFOs
    bool positionKnown = false;   // the host gave a PPQ position
    bool playing = false;         // host or internal transport plays
};

/** Takes the song position from the host's play head, or advances the internal
    transport when the host gives none, and publishes the transport members.
    `sampleOffset` is the start of this chunk inside the host's block: a host block that
    is split into several chunks keeps one host position for all of them. */
TransportFrame readTransport (TAVIAudioProcessor&, int numSamples, int sampleOffset) noexcept;
