#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ModAutoLane.h"
#include "processor/ModuleSwitches.h"

#include <array>
#include <atomic>
#include <cstdint>

class TAVIAudioProcessor;
class EqHistory;
class CustomFilterStore;
class BayOperations;
class ReaderCount;
struct AnalysisData;
struct ModulationState;
struct ParameterCache;
struct RackStage;
struct Unmask;
struct ResonanceControl;
namespace links
{
    class LinkSet;
}

/** What the editor reads and writes of its processor, and nothing else: the parameter
    tree and its undo history, the song's links and drawn filters, the bay operations and
    the rack's meters, the analysis rings, the transport, the monitoring keys and the
    editor's flags. The processor is one (a base of it, made once with it); each member
    names the processor's own object by the processor's own name, so a view reads
    `processor.analysis` whichever it holds, and a view built from the processor binds to
    this part of it. Views hold it by reference, never by copy. Message thread, except
    where a member's own type says otherwise (the atomics are shared with the audio
    thread). */
struct EditorServices
{
    EditorServices (const EditorServices&) = delete;
    EditorServices& operator= (const EditorServices&) = delete;

    /** The processor as JUCE sees it: its sample rate, play head, parameters list, and
        the editor it has open. */
    juce::AudioProcessor& audioProcessor;

    // The document.
    juce::AudioProcessorValueTreeState& parameters;
    const ParameterCache& params;   // the parameters' pointers, looked up once
    EqHistory& history;
    links::LinkSet& linkSet;
    CustomFilterStore& customFilters;
    BayOperations& bayOperations;

    // What the audio road leaves for the views.
    AnalysisData& analysis;
    ModulationState& modulation;
    RackStage& rack;
    std::array<Unmask, 2>& unmask;
    std::array<ResonanceControl, 2>& resonance;
    std::atomic<float>& autoGainDb;
    std::array<std::atomic<float>, 4096>& widthScopeRing;
    std::atomic<std::uint32_t>& widthScopeWritePos;
    ReaderCount& widthScopeReaders;
    double& sampleRate;

    // Automation lanes of the strip's modules, and the transport.
    ModAutoLaneSet& modAutoLanes;
    std::atomic<int>& modAutoLock;
    std::array<std::atomic<int>, moduleSwitchCount>& modAutoBands;
    std::atomic<std::uint64_t>& modActiveMask;
    std::atomic<double>&songPosBeats, &beatsPerBar, &internalPosBeats, &internalTempoBpm;
    std::atomic<bool>&songPosValid, &transportPlaying, &internalTransportRunning, &hostPositionValid;

    // Monitoring switched by the listen keys and the rack's solo.
    std::atomic<bool>&listenLeft, &listenRight, &listenMid, &listenSide;
    std::atomic<int>& soloBay;

    // The editor's side: the spectrum colours, a song load's marks, the harmonics request,
    // the timers at rest.
    std::atomic<std::uint32_t>& specColA;
    std::atomic<bool>& treeAdoptingState;
    std::atomic<int>& stateLoads;
    std::atomic<bool>& harmonicsRequest;

    /** The processor's timers slowed while the editor rests (see TAVIAudioProcessor). */
    void setTimersResting (bool resting) const;
    bool timersResting() const noexcept;

    /** The analyser colour chosen in the settings menu: into the atomic the display
        reads and into the song. */
    void setSpectrumColour (std::uint32_t argb) const;
    /** Writes "appearance.settings" from the colours and the song's background. */
    void saveAppearanceSettings() const;
    /** The delay the global phase mode adds now (samples at the running rate). */
    int phaseModeLatencySamples() const noexcept;

private:
    friend class TAVIAudioProcessor;
    explicit EditorServices (TAVIAudioProcessor&) noexcept;

    TAVIAudioProcessor& owner;
};
