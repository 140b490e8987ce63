#pragma once

#include "editor/eq_display/BackdropTint.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

class TAVIAudioProcessor;

/** The analyser and curve display of the equaliser screen. This is the editor's
    stand-in until the display itself lands: it keeps the settings, the selection and the
    frame bookkeeping that the editor reads and writes, and paints a plain dark plot. */
class EqDisplay : public juce::Component
{
public:
    explicit EqDisplay (TAVIAudioProcessor&);
    ~EqDisplay() override;

    /** The curve snapshot that the home page and the INSTANCES panel draw from. */
    struct Thumb
    {
        std::uint64_t generation = 0;
        bool hasSpectrum = false;
        int usedCount = 0;
    };

    // Callbacks filled by the editor.
    std::function<void (int)> onBandSelected, onBandRightClick, onToggleBandOn;
    std::function<void (int, int)> onRingTypeChosen, onRingChannelChosen, onRingPhaseChosen;
    std::function<void (int, juce::Rectangle<int>)> onSlopeMenu;
    std::function<void()> onRingOpened;
    std::function<void (int)> onRangeStep;

    // View, settings and selection.
    bool view3D = false;
    int cameraPreset = 0;
    bool view3DFlat = true;
    BackdropTint backdrop;
    float backdropAmount = 0.6f;
    TAVIAudioProcessor* processor = nullptr;
    int selectedBand = -1, dragBand = -1, hoverBand = -1;
    int laneMode = 0;
    bool pointerInside = false, needsRepaint = true, layersDirty = true;
    float dbRange = 25.0f, dbRangeTarget = 25.0f;
    int readoutBand = -1, valueDragKind = -1, valueDragBand = -1, hoverValueKind = -1, hoverValueBand = -1;
    bool analyzerOn = true, analyzerPre = false, readoutsOn = true;
    int analyzerSpeed = 3, analyzerSmoothing = 0;
    int framesSinceRepaint = 100;
    bool phaseView = false;
    bool harmonicsPlaced = false, resonancePlaced = false, unmaskPlaced = false, widenerPlaced = false;
    std::array<bool, 100> picked {};
    bool boxActive = false;
    Thumb curveSnapshot;

    void setView (int view);
    int currentView() const noexcept { return view3D ? 3 : laneMode; }
    bool hasTwoLanes() const noexcept { return laneMode == 1 || laneMode == 2; }
    bool is3DActive() const noexcept { return view3D && ! view3DFlat; }

    void setShowReadouts (bool);
    void setShowPhase (bool);
    void setAnalyzerOn (bool);
    void setAnalyzerPre (bool);
    void setAnalyzerSpeed (int);
    void setAnalyzerSmoothing (int);

    /** One frame: repaints when something asked for it. */
    void tick (double nowMs);
    /** The display repainted in this frame, or not within the last six. */
    bool isRepaintIdle() const noexcept { return framesSinceRepaint == 0 || framesSinceRepaint > 6; }

    double sampleRate() const;
    float frequencyToX (float hz) const;
    float xToFrequency (float x) const;

    /** A band's raw value by name; "used" reads 0 for a band of another view. */
    float bandValue (int band, const char* name) const;
    juce::RangedAudioParameter* findBandParameter (int band, const juce::String& suffix) const;
    void setBandParameter (int band, const juce::String& suffix, float plainValue);

    void captureCurveSnapshot();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};
