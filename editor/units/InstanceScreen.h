#pragma once

#include "editor/look/Widgets.h"
#include "editor/units/RackKindRows.h"
#include "editor/units/UnitCurves.h"
#include "editor/units/UnitResponses.h"
#include "editor/units/UnitTexts.h"
#include "processor/EditorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** A value field of the unit screen. Knows while the user's own drag, wheel, key or
    double-click is changing it, so that a change the host or an attachment makes is
    never taken for the user's. */
class UnitKnob : public PreciseSlider
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** True while one of the user's inputs on this knob is being handled. */
    bool changingByUser() const noexcept { return userInput > 0 || dragging; }

    /** Ends a drag's host gesture that is still open (the knob is about to lose its
        parameter). */
    void closeOpenGesture();

private:
    int userInput = 0;
};

/** The full screen of one rack bay's unit: its knob set as labelled value fields, its
    switches, for the Multiband unit four rows of band controls and the crossover markers
    on the band graph; and, painted, the title, the back link, the meter history and the
    unit's transfer curve, response or text panel. Shown only for a bay 0..7 by the
    editor's navigation. Message thread. */
class InstanceScreen : public juce::Component
{
public:
    explicit InstanceScreen (const EditorServices&);
    ~InstanceScreen() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Points the screen at a bay 0..7, or at nothing with -1: every control is bound
        afresh for the bay's kind, the meter history starts from zero. */
    void showSlot (int bay);
    /** One frame of meter history from the shown bay. */
    void recordMeterHistory();
    /** The frame's work while the screen shows: a frame of meter history, and a repaint
        only when what the screen draws from moved (the history scrolled values that
        differ, a parameter of the bay, a meter, the size or the hover changed). */
    void frameTick();
    /** The last frame tick found nothing to repaint. */
    bool isStill() const noexcept { return still; }
    /** Repaints the last frame ticks asked for (tests read it). */
    int frameRepaints = 0;
    /** Binds a value field to the shown bay's parameter with that suffix; a parameter the
        bay lacks leaves the knob unbound. */
    void bindKnob (UnitKnob& knob, const juce::String& suffix);
    /** A band knob moved: with LINK on, the user's own change moves the same knob of
        every other band by the same normalised amount. */
    void bandKnobChanged (int band, int knob);

    juce::Rectangle<int> headerButtonArea() const;
    juce::Rectangle<int> bandGraphArea() const;
    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> curveArea() const;
    /** The meter history's plot in the meter panel: below the lane's title and read-out,
        above the INPUT title, so that its 0 dB line and its traces never cross them. */
    juce::Rectangle<float> historyArea() const;
    /** The transfer plot's square in the curve panel. */
    juce::Rectangle<float> transferSquare() const;

    /** The screen's titles (where their ink falls) and its lines (grid lines, and the
        bands the traces and bars may take), as the paint places them for the kind shown. */
    struct Furniture
    {
        std::vector<std::pair<juce::String, juce::Rectangle<float>>> titles;
        std::vector<juce::Rectangle<float>> lines;
    };
    Furniture furniture() const;
    float xToFrequency (float x) const;
    float frequencyToX (float f) const;

    /** The crossover markers (0..2) the point hits, the first and the last; -1 for none. */
    int firstMarkerAt (juce::Point<float>) const;
    int lastMarkerAt (juce::Point<float>) const;

    int slot = -1;
    rackkinds::UnitLayout family = rackkinds::UnitLayout::none;   // the kind's unit layout
    int kind = 0;
    std::function<void()> onBack;

    std::array<UnitKnob, 7> unitKnobs;
    std::array<UnitKnob, 4> satKnobs;
    SegChoice satCurve { juce::StringArray { "SILK", "GLOW", "BITE", "VELVET" } };
    SegSwitch satAuto { "MANUAL", "AUTO" };
    juce::TextButton unitOn { "On" };
    UnitKnob mbInput, mbOutput;
    std::array<std::array<UnitKnob, 7>, 4> bandKnobs;
    std::array<juce::TextButton, 4> bandOn, bandSolo;
    juce::TextButton phaseL { juce::CharPointer_UTF8 ("\xc3\x98 L") }, phaseR { juce::CharPointer_UTF8 ("\xc3\x98 R") },
        bandLink { "LINK" };
    std::vector<std::unique_ptr<SegChoice>> releaseTypes;
    const EditorServices& processor;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> knobAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::unique_ptr<juce::ButtonParameterAttachment> unitOnAttachment;
    int dragMarker = -1;
    int hoverMarker = -1;
    std::array<float, 28> lastBandValues {};
    bool linkBusy = false;
    std::array<std::array<float, 360>, 3> meterRings {};
    int ringPos = 0;
    bool headerHover = false;

private:
    juce::RangedAudioParameter* bayParameter (const juce::String& suffix) const;
    juce::RangedAudioParameter* markerParameter (int marker) const;
    float markerFrequency (int marker) const;
    void dropAttachments();
    void bindButton (juce::TextButton&, const juce::String& suffix);

    void paintMultiband (juce::Graphics&);
    void paintDynamics (juce::Graphics&);
    /** The dynamics kinds' layers: the meter history with its threshold and read-out, then
        either the frequency response or the transfer plot. */
    void paintReductionHistory (juce::Graphics&, const unittexts::Overlays&);
    void paintDynamicsResponse (juce::Graphics&, const unitcurves::Snapshot&, const unittexts::ValueOf&);
    void paintTransferPlot (juce::Graphics&, const unitcurves::Snapshot&, const unittexts::Overlays&, const unittexts::ValueOf&);
    void paintSaturation (juce::Graphics&);

    /** Everything the paint reads besides the meter history, as it was at the last
        repaint the frame asked for; and the bay's parameter values it is read from. */
    std::vector<double> paintedFrom, paintFromNow;
    std::vector<const std::atomic<float>*> bayValues;
    /** Frames in a row whose history values all equalled the frame before's: once a
        whole ring's length of them, the scrolled history draws the same picture. */
    int historySame = 0;
    bool still = false;

    // The engine record the response kinds are designed on, the screen's own.
    unitcurves::EngineMirror responseMirror;

    JUCE_DECLARE_NON_COPYABLE (InstanceScreen)
};
