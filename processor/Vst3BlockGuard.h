#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Keeps a VST3 host's process calls within the block size it announced.

    A host that calls process with more samples than the maxSamplesPerBlock of its last
    setupProcessing breaks the VST3 contract, and JUCE's VST3 client would copy the
    host's channels into scratch buffers sized at setupProcessing, past their end,
    before the processor is reached. The plug-in's IAudioProcessor is therefore handed
    to the host through a thin layer (JUCE asks the processor's VST3 client extensions
    for it first) that forwards every call to JUCE's own and splits an oversized process
    call into calls of at most the announced size over the same host buffers.

    The layer also spares JUCE's client its walk over every parameter's change flag
    after a process call when no parameter changed since the last calls.
    Outside a VST3 client (the standalone program, tests) the layer is never asked for
    and does nothing. */
class Vst3BlockGuard
{
public:
    explicit Vst3BlockGuard (juce::AudioProcessor& owner);
    ~Vst3BlockGuard();

    /** The answer to JUCE's query for an IAudioProcessor: the layer, or none when the
        query is for another interface or the processor is not inside JUCE's VST3 client. */
    int32_t queryIAudioProcessor (const Steinberg::TUID targetIid, void** obj);

    /** The announced block size the layer splits at; 0 before any setupProcessing
        passed through it. */
    int announcedBlockSize() const noexcept;

    struct Layer;
    struct ChangeCounter;

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<Layer> layer;
    std::unique_ptr<ChangeCounter> counter;

    JUCE_DECLARE_NON_COPYABLE (Vst3BlockGuard)
};
