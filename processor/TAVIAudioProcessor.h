#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "dsp/eq/ConvolutionEngine.h"
#include "dsp/eq/PhaseRotator.h"
#include "dsp/eq/ResonanceControl.h"
#include "dsp/eq/StereoDepthBank.h"
#include "dsp/eq/TransientSplit.h"
#include "dsp/eq/Unmask.h"
#include "dsp/eq/Widener.h"
#include "presets/CustomFilterStore.h"
#include "processor/AnalysisData.h"
#include "processor/AudioBlockState.h"
#include "processor/BandStage.h"
#include "processor/BayOperations.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"
#include "processor/GraphicsWarmup.h"
#include "processor/LinkSlots.h"
#include "processor/MessageThreadPause.h"
#include "processor/ModAutoLane.h"
#include "processor/ModulationSources.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterCache.h"
#include "processor/RackStage.h"
#include "processor/TimerTables.h"
#include "processor/Vst3BlockGuard.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** The one audio processor object of a plug-in instance or of the standalone program.
    It owns, for its whole life, the parameter tree and every piece of audio state; the
    editor reaches what it reads and writes through the EditorServices base. Always
    allocated on the heap. */
namespace statechunk { struct StateTables; }

class TAVIAudioProcessor : public juce::AudioProcessor,
                           public juce::VST3ClientExtensions,
                           private juce::Timer,
                           public EditorServices   // what the editor sees of it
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

    /** TAVI's own "Bypass", given to hosts as theirs: a host's bypass then goes through
        it, so the bypassed audio keeps the reported latency in every phase mode (JUCE
        would otherwise add a second "Bypass" that copies the input straight through). */
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int numBands = 100;
    static constexpr int numBays = 8;
    static constexpr int numModuleIds = moduleSwitchCount;

    // --- Automation and transport -------------------------------------------------------
    std::atomic<float> autoGainDb { 0.0f };
    ModAutoLaneSet modAutoLanes {};                              // guarded by modAutoLock
    std::atomic<int> modAutoLock { 0 };                         // 0 = free; the audio thread only tries it
    std::array<std::atomic<int>, numModuleIds> modAutoBands {};  // band of each module-id lane, -1 = none
    std::atomic<std::uint64_t> modActiveMask { ~std::uint64_t (0) };
    std::atomic<double> songPosBeats { 0.0 }, beatsPerBar { 4.0 };
    std::atomic<bool> songPosValid { false }, transportPlaying { false },
                      internalTransportRunning { false }, hostPositionValid { false };
    std::atomic<double> internalPosBeats { 0.0 }, internalTempoBpm { 120.0 };
    WidthScopeRing widthScopeRing {};
    std::atomic<std::uint32_t> widthScopeWritePos { 0 };   // frames written, wrapping at 2^32
    ReaderCount widthScopeReaders;                         // the views that read the width scope now

    // --- Infrastructure -----------------------------------------------------------------
    // The members stay in the order they are built in. The public ones are those
    // EditorServices hands the editor; the private ones belong to the audio road's stages
    // and the timer (the friends below).
private:
    std::shared_ptr<TaviGfxWarmup> gfxWarmup;
    // Before the tree: holds the message thread while the tree is built on a host's thread,
    // and again from the destructor until the tree is gone (see MessageThreadPause).
    HeldWhileBuilt treeBuildPause;

public:
    juce::AudioProcessorValueTreeState parameters;
    EqHistory history { *this };

private:
    std::atomic<bool> stateChanged { true };
    juce::MemoryBlock cachedStateChunk;
    juce::CriticalSection stateChunkLock;
    std::unique_ptr<statechunk::StateTables> stateTables;   // made by the first save or load

public:
    /** Tells the save path that something in the state changed since the last save: any
        change of the state tree, any parameter change reported to the processor. */
    class StateWatch : public juce::ValueTree::Listener,
                       public juce::AudioProcessorListener
    {
    public:
        explicit StateWatch (std::atomic<bool>& changedFlag) noexcept : changed (&changedFlag) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
        void valueTreeParentChanged (juce::ValueTree&) override;
        void valueTreeRedirected (juce::ValueTree&) override;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        /** The thread that is flushing parameter values into the tree for a save; those
            writes carry changes already seen, and would otherwise make the very next save
            serialise again. */
        std::atomic<juce::Thread::ThreadID> serialisingThread { nullptr };

    private:
        std::atomic<bool>* changed;
    };

private:
    StateWatch stateWatch { stateChanged };

public:
    std::atomic<std::uint32_t> specColA { 0xffeeeeee };

private:
    std::atomic<std::uint32_t> specColB { 0xffb4b4bc };   // saved and loaded with the appearance only

    // --- Working state --------------------------------------------------------------------
private:
    ModuleSwitches moduleActive {};
    std::array<std::uint8_t, numBands> bandModActive {};

public:
    /** Parameter pointers the audio path reads, looked up once at construction. */
    ParameterCache params;

    double sampleRate = 44100.0;

private:
    int reportedLatency = -1;

public:
    // --- Audio road: the stages of processBlock and what they leave for the editor -----
    AnalysisData analysis;            // rings, scopes, meters, per-band display values
    ModulationState modulation;       // sources, link sums, envelope, tonality, correlation
    std::array<Unmask, 2> unmask;
    std::array<ResonanceControl, 2> resonance;

private:
    TransientSplitFft transientFft;
    TransientSplitBank transientBank;
    Widener widener;
    std::array<WidenerBand, numBands> widenerBands;
    // The band wideners' delay lines exist only while the widener runs in bands mode: the
    // message thread takes them (serviceBandWideners) and hands them over through
    // bandWidenersReady; the audio thread runs the band wideners only while it is set and
    // holds bandWidenersBusy while it does, so the lines are never given back under it.
    std::atomic<bool> bandWidenersReady { false }, bandWidenersBusy { false };
    bool bandWidenersHeld = false;      // message thread: the lines are taken
    int bandWidenersUnwantedTicks = 0;  // message thread: timer ticks since bands mode went off
    std::array<PhaseRotator, numBands> phaseRotators;
    StereoDepthBank depthBank;
    AudioBlockState road;             // global ramps, phase-mode switch fade, dry path, auto gain
    BandStageState bandStage;         // the 100 bands: glides, fades, designs, dynamics, solo
    juce::Random lfoRandom { 0x54415649 };   // the random LFO shape's draws, the same in every run

public:
    // Document data of the song besides the parameters: the modulation links with their
    // published slots, and the 100 drawn custom filters behind their sequence counters.
    links::LinkSet linkSet { parameters.state };
    CustomFilterStore customFilters;

private:
    // Each band's delay lines for the creative models that have them: built and published
    // by the timer, read by the band stage, withdrawn by prepareToPlay at a rate change.
    std::array<CreativeDelayBufferHolder, numBands> creativeDelays;

    // The phase-mode engines; prepareToPlay and the timer's kernel loading both hold
    // convLock while they touch them.
    ConvolutionEngine linearPhaseEngine, naturalPhaseEngine;
    juce::CriticalSection convLock;
    bool phaseEnginesPrepared = false;
    std::atomic<int> linearKernelLength { 0 };
    // The timer's side of the phase-mode kernels: hashes, the background linear-kernel
    // builder and the preparation the loaded kernels belong to.
    PhaseKernelTables kernelTables;

public:
    // Monitoring switched by the editor's listen keys.
    std::atomic<bool> listenLeft { false }, listenRight { false }, listenMid { false }, listenSide { false };
    std::atomic<int> soloBay { -1 };      // the rack bay heard alone, -1 for none

    // The eight post-equaliser bays and the editor's bay operations on them.
    RackStage rack;
    BayOperations bayOperations { parameters };

private:
    // Exchanged with the timer that builds the phase-mode kernels.
    std::atomic<bool> linearKernelReady { false }, naturalKernelReady { false }, linearLatch { false };

public:
    // --- Editor side ------------------------------------------------------------------------
    // Set while the parameter tree adopts a loaded state (setStateInformation).
    std::atomic<bool> treeAdoptingState { false };
    // How many songs were loaded so far; an open editor compares it each frame.
    std::atomic<int> stateLoads { 0 };
    /** Set by the standalone program while it loads a state file the user picked: that
        load restores what the file holds, without the fresh start a restart gets. Gives
        the mark it replaces. */
    bool markUserStateFileLoad (bool loading) noexcept { return loadingUserStateFile.exchange (loading); }
    bool loadsUserStateFile() const noexcept { return loadingUserStateFile.load(); }

private:
    std::atomic<bool> loadingUserStateFile { false };

public:
    // Raised by the equaliser display while the selected band's harmonics module is on;
    // the editor clears it when it closes.
    std::atomic<bool> harmonicsRequest { false };

private:
    // A VST3 host's oversized process calls are split before JUCE's client sees them.
    Vst3BlockGuard vst3BlockGuard { *this };

public:
    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override { return vst3BlockGuard.queryIAudioProcessor (iid, obj); }

    // --- Timers while the editor rests ---------------------------------------------------
    /** The editor at rest (nothing moves or changes, no sound): this processor's timer slows
        to one call a second and the parameter tree's copying timer stops, since no parameter
        moves and it has nothing to copy. The editor gives false on its next wake (at once
        on a parameter change or new state) and when it closes. Message thread. */
    void setTimersResting (bool resting);
    bool timersResting() const noexcept { return timersAtRest; }
    /** This processor's timer interval while the editor rests (ms). */
    static constexpr int restingTimerMs = 1000;
    /** This processor's timer interval now (ms; tests read it). */
    int timerIntervalMs() const noexcept { return getTimerInterval(); }
    /** Whether the parameter tree's copying timer runs (tests read it). */
    bool parameterTreeTimerRuns();

private:
    // The audio road's stages and the timer's services work on the parts above directly;
    // tests read them through their one named hook.
    friend class ChunkRoad;
    friend struct ProcessorTestHook;
    friend void loadAppearance (TAVIAudioProcessor&);
    friend void saveAppearance (TAVIAudioProcessor&);
    friend BandStageView bandStageView (TAVIAudioProcessor&) noexcept;
    friend bool isModuleActive (const TAVIAudioProcessor&, int moduleId) noexcept;
    friend void evaluateModAutoLanes (TAVIAudioProcessor&, double position) noexcept;
    friend void evaluateAutoGain (TAVIAudioProcessor&, bool on) noexcept;
    friend void dropUnheardAutoGainLift (TAVIAudioProcessor&) noexcept;
    friend void measureAutoGain (TAVIAudioProcessor&, float* const* processed, const float* const* curve, int numChannels,
                                 int numSamples) noexcept;
    friend void runTimerTick (TAVIAudioProcessor&);
    friend void handOverChangedSettings (TAVIAudioProcessor&, SettingsChange);
    friend void buildMm1ZeroDelayKernels (TAVIAudioProcessor&);
    friend void buildCreativeDelayBuffers (TAVIAudioProcessor&);
    friend void serviceCreativeStates (TAVIAudioProcessor&);
    friend void updateLinearPhaseKernel (TAVIAudioProcessor&, bool wanted);
    friend void updateNaturalPhaseCorrection (TAVIAudioProcessor&, bool wanted);
    friend void serviceBandWideners (TAVIAudioProcessor&, bool atOnce);
    friend bool bandWidenersWanted (const TAVIAudioProcessor&) noexcept;
    friend void updateReportedLatency (TAVIAudioProcessor&);
    friend std::uint64_t mixBandIntoKernelHash (const TAVIAudioProcessor&, std::uint64_t hash, int band) noexcept;
    friend std::uint64_t linearKernelConfigHash (const TAVIAudioProcessor&) noexcept;
    friend std::uint64_t naturalKernelConfigHash (const TAVIAudioProcessor&) noexcept;
    friend bool isBandInLinearKernelSelection (const TAVIAudioProcessor&, int band) noexcept;
    friend std::unique_ptr<LinearKernelJob> makeLinearKernelJob (const TAVIAudioProcessor&);
    friend NaturalCorrectionRequest makeNaturalCorrectionRequest (const TAVIAudioProcessor&);
    friend bool buildLinearPhaseKernel (TAVIAudioProcessor&);
    friend bool buildNaturalPhaseCorrection (TAVIAudioProcessor&);
    friend bool loadLinearBuild (TAVIAudioProcessor&, const LinearKernelBuild&);

    void timerCallback() override;
    bool timersAtRest = false;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAVIAudioProcessor)
};
