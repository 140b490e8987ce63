#pragma once

#include "editor/modules/ModuleCardControls.h"
#include "editor/modules/ModuleControlBinder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "processor/EditorServices.h"
class AutomationCopies;

/** What the audio side last published for the cards' status lines, one frame's reading. */
struct StripReadouts
{
    int phaseLatencySamples = 0;    // latency of the phase mode alone
    double sampleRate = 0.0;        // 0 before the first prepare
    int reportedLatencySamples = 0;
    float autoGainDb = 0.0f;
    float transientShare = 0.0f;    // 0..1
    float envelopeLevel = 0.0f, envelopeDb = -120.0f;
    bool sideChainConnected = false;
    double sideChainSilentSeconds = 0.0;
    float unmaskReductionDb[2] {};
    float resonanceReductionDb[2] {};
    bool resonanceHasAudio[2] {};
};

/** A control switched on or off the way the cards show it: a disabled control stays where
    it is, dimmed to alpha 0.38. Nothing happens when it already is as asked. */
void setControlEnabled (juce::Component&, bool enabled);

/** The TONAL / TRANSIENT status: "off", or "transient 40 %   |   21.3333 ms" / "... no delay". */
juce::String transientStatusText (bool on, float transientShare, int phaseLatencySamples, double sampleRate);
/** The UNMASK status line. */
juce::String unmaskStatusText (bool on, bool sideChainConnected, double silentSeconds, float reduction1, float reduction2);
/** The RESONANCE CONTROL status line. */
juce::String resonanceStatusText (bool on, bool anyAudio, float reduction1, float reduction2);

/** The PROCESSING card's five rows from the song and the read-outs. */
std::vector<std::pair<juce::String, juce::String>> processingRows (const juce::AudioProcessorValueTreeState&,
                                                                   const StripReadouts&);
/** The same with the counts of used and of dynamic bands already known. */
std::vector<std::pair<juce::String, juce::String>> processingRows (const juce::AudioProcessorValueTreeState&,
                                                                   const StripReadouts&, int usedBands, int dynamicBands);

/** Whether a band shape code has a Q the user can set: every basic shape but Flat tilt, a
    creative model only when its controls carry the band's own Q. */
bool shapeTakesQ (int shapeCode) noexcept;

/** Once a frame while the strip shows: every card control enabled where it applies to the
    song (and dimmed where it does not), the one control of a pair that applies shown, the
    status lines and PROCESSING rows written, the TARGET card's band list and binding, the
    AUTOMATION copies' band lists, and the three style glides of the controls. Every change
    is compared first, so a frame in which nothing changed writes and repaints nothing. The
    only parameter it writes is "tgt_band", when the TARGET card first shows on an unused
    band. Message thread. */
class StripRefresh
{
public:
    struct Services
    {
        const EditorServices& processor;
        ModuleCardControls& controls;
        ModuleControlBinder& binder;
        DevicePanel& strip;
        std::function<StripReadouts()> readouts;
        std::function<bool()> pickerVisible;
        AutomationCopies* copies = nullptr;
        juce::Button* phaseShift = nullptr;
    };

    explicit StripRefresh (Services);

    /** One frame; selectedBand is -1 when no band is selected. */
    void refresh (int selectedBand, float frameSeconds = 1.0f / 60.0f);

    const std::vector<int>& targetBandList() const noexcept { return targetBands; }

private:
    /** A global parameter's value; the lookup is made once per ID. */
    float raw (const char* id) const;
    /** A band parameter's value (band clamped to 0..99); the 100 lookups made once per suffix. */
    float bandRaw (int band, const char* suffix) const;
    bool on (const char* id) const { return raw (id) > 0.5f; }
    bool bandOn (int band, const char* suffix) const { return bandRaw (band, suffix) > 0.5f; }
    bool bandUsed (int band) const;
    int shapeOf (int band) const;

    void refreshTarget (int selectedBand);
    void refreshCopies();
    /** The style glides' next step; true when any of them moved. */
    bool glide();

    Services services;
    juce::AudioProcessorValueTreeState& tree;
    // Keyed by the text's address: every caller passes a literal of this file.
    mutable std::map<const char*, std::atomic<float>*> globals;
    mutable std::map<const char*, std::array<std::atomic<float>*, 100>> bandValues;
    std::vector<int> targetBands;
    bool targetPlaced = false;
    bool glidesLanded = false;   // the last glide step moved nothing
};
