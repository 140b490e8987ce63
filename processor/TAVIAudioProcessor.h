#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "processor/GraphicsWarmup.h"
#include "processor/ParameterCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** The one audio processor object of a plug-in instance or of the standalone program.
    It owns, for its whole life, the parameter tree and every piece of audio state; the
    editor reads its atomic members in place. Always allocated on the heap. */
class TAVIAudioProcessor : public juce::AudioProcessor,
                           private juce::Timer
{
public:
    TAVIAudioProcessor();
    ~TAVIAudioProcessor() override;

    const juce::String getName() const override { return "TAVI"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int numBands = 100;
    static constexpr int numBays = 8;
    static constexpr int numModuleIds = 48;

    // --- Automation and transport -------------------------------------------------------
    std::atomic<float> autoGainDb { 0.0f };
    std::atomic<int> modAutoLock { 0 };                         // 0 = free; the audio thread only tries it
    std::array<std::atomic<int>, numModuleIds> modAutoBands {};  // band of each module-id lane, -1 = none
    std::atomic<std::uint64_t> modActiveMask { ~std::uint64_t (0) };
    std::atomic<double> songPosBeats { 0.0 }, beatsPerBar { 4.0 };
    std::atomic<bool> songPosValid { false }, transportPlaying { false },
                      internalTransportRunning { false }, hostPositionValid { false };
    std::atomic<double> internalPosBeats { 0.0 }, internalTempoBpm { 120.0 };
    std::array<float, 4096> widthScopeRing {};
    std::atomic<int> widthScopeWritePos { 0 };

    // --- Infrastructure -----------------------------------------------------------------
    std::shared_ptr<TaviGfxWarmup> gfxWarmup;
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<bool> stateChanged { true };
    juce::MemoryBlock cachedStateChunk;
    juce::CriticalSection stateChunkLock;
    std::atomic<std::uint32_t> specColA { 0xffeeeeee }, specColB { 0xffb4b4bc };

    // --- Working state --------------------------------------------------------------------
    std::array<std::uint8_t, numModuleIds> moduleActive {};
    std::array<std::uint8_t, numBands> bandModActive {};

    /** Parameter pointers the audio path reads, looked up once at construction. */
    ParameterCache params;

    double sampleRate = 44100.0;
    int reportedLatency = -1;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAVIAudioProcessor)
};
