#pragma once

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/look/TooltipPane.h"
#include "editor/presets/CustomFilterEditor.h"
#include "editor/presets/PresetMenu.h"
#include "editor/shell/BandControls.h"
#include "editor/shell/FrameRest.h"
#include "editor/shell/GuideOverlay.h"
#include "editor/shell/HeaderBar.h"
#include "editor/shell/MenuPanels.h"
#include "editor/shell/ModuleStripHost.h"
#include "editor/shell/OutputMeter.h"
#include "editor/shell/ScreenNavigation.h"
#include "editor/shell/SettingsMenu.h"
#include "editor/shell/StripRoll.h"
#include "platform/WaitingWindowEvents.h"
#include "processor/EditorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <tuple>

struct EditorServices;
class KeptLayer;
namespace links { struct Link; }

/** The editor window of the processor: the equaliser display and the parts around it,
    each built once by the constructor and never reallocated. The constructor is the one
    place where the parts are put into the window (in the order their controls stack) and
    wired to each other and to the processor. One screen shows at a time (home page,
    equaliser, rack, one unit); the frame loop runs on the vertical blank with a 30 Hz
    fallback timer and calls each part's share of the frame. Message thread only. */
class TAVIAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
{
public:
    explicit TAVIAudioProcessorEditor (const EditorServices&);
    ~TAVIAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    /** Every key that goes down anywhere in the editor spoils a pending Ctrl+Shift tap,
        also one the display or a field takes for itself (Ctrl+Shift+Z, for one). */
    bool keyStateChanged (bool isKeyDown) override;
    /** The keys belong to the display while it shows: focus that lands on the editor
        itself (a click on a control that takes none, a text field closing, the tour or a
        dialog closing) goes on to it. */
    void focusGained (FocusChangeType) override;
    void resized() override;
    void setScaleFactor (float newScale) override;
    void timerCallback() override;

    /** Screen index: -3 home page, -2 rack, -1 equaliser, 0..7 the unit of that bay. */
    void showScreen (int index) { screens.showScreen (index); }
    /** Window size index 0 small, 1 normal, 2 big; persist writes "uiSize". */
    void setWindowSize (int index, bool persist);
    /** The window size index, its size factor and the host's own scale. */
    int sizeIndex() const noexcept { return windowSize.index; }
    float sizeFactor() const noexcept { return windowSize.factor; }
    float hostScale() const noexcept { return windowSize.hostScale; }
    void selectBand (int band) { bandControls.selectBand (band); }
    /** Every band's "used" off, one host gesture each, and the display's selection and
        picks cleared (the Flat button and the quick Ctrl+Shift tap). */
    void flatAllBands();

    /** One displayed frame: paces itself to about 95 worked frames per second. */
    void frameTick();
    /** Frames that did their work (test and benchmark read-out). */
    int workedFrames() const noexcept { return frames.workedFrames; }
    /** Frames that repainted the logo, and that took the pass over the boxes' and buttons'
        sheen (tests read them). */
    int logoFrames() const noexcept { return frames.logoFrames; }
    int sheenPasses() const noexcept { return frames.sheenPasses; }
    /** The frame time of the last worked frame (s) and the average call interval (ms). */
    float lastFrameSeconds() const noexcept { return frames.lastFrameSeconds; }
    double frameIntervalAvgMs() const noexcept { return frames.frameIntervalAvgMs; }

    /** Once per frame: the modifiers held, whether a letter or digit or another key is
        down, whether the editor is active (showing, with the pointer or the focus). */
    void detectModifierTaps (juce::ModifierKeys, bool letterOrDigit, bool other, bool active, double nowMs);

    /** The engine to choose among a peer's engines for a TAVI_RENDERER value (already
        lower-cased): "d2d" asks for Direct2D, any other non-empty value for the software
        renderer; -1 when the value is empty or the engine is not offered. */
    static int rendererIndexFor (const juce::String& rendererValue, const juce::StringArray& engines);
    /** Repaints every visible text button below root without a "glyph" property, and
        those with "flat" only when includeFlat. */
    static void repaintTextButtons (juce::Component& root, bool includeFlat);
    /** The same, each button only when changed says so. */
    static void repaintTextButtons (juce::Component& root, bool includeFlat,
                                    const std::function<bool (juce::Component&)>& changed);
    /** Whether a box's or button's sheen moved by a visible step since it was drawn. */
    static bool sheenMoved (juce::Component&);
    /** Repaints a component for its sheen alone: one drawn from a kept layer keeps its
        pictures of the other levels. */
    static void repaintForSheen (juce::Component&);
    /** The one-shot paint of the hidden module strip, 600 ms after opening; true when it
        painted (the editor still exists, the strip is hidden and has a width). */
    static bool warmUpRender (juce::Component::SafePointer<TAVIAudioProcessorEditor>);
    /** Buttons and boxes below root take no keyboard focus, by click or otherwise, so the
        keys stay where they were (the display, a knob, a text field). */
    static void keepFocusOffButtonsAndBoxes (juce::Component& root);

    /** The content height: 490 with the home page's band below the display, else 460. */
    int contentHeight() const noexcept;

    // The opening cover that paintOverChildren draws while the first frames show.
    double coverStartMs = 0.0;
    float coverAlpha = 1.0f;
    bool coverDone = false;
    int coverFrames = 0;

    const EditorServices& processor;
    EqLookAndFeel lookAndFeel;
    /** Invisible anchor the editor's popup menus point at (added on first use). */
    juce::Component menuAnchor;
    CompactMenuLookAndFeel compactMenuLookAndFeel;

    // The parts, in construction order.
    EqDisplay eqDisplay;
    OutputMeter outputMeter;
    ScreenNavigation screens;
    BandControls bandControls;
    SettingsMenu settingsMenu;
    HeaderBar header;
    ModuleStripHost moduleStrip;
    CustomFilterEditor customFilterEditor;
    PresetMenu presetMenu;
    GuideOverlay guideOverlay;
    /** The module strip's roll and the window height that follows it. */
    StripRoll stripRoll;

    // The guided tour: the automatic start is decided once after the cover; the tours
    // that actually started are counted for the tests.
    bool guideStarted = false;
    int guideStartCount = 0;

    /** The tooltips of every control of the editor, on the editor's clock. */
    TooltipPane tooltips { [] { return editorSeams().now(); } };

    /** The slow timer's interval at rest (ms). */
    static constexpr int restTimerMs = 1000;
    /** At rest the boxes' and buttons' sheen steps this often (ms). */
    static constexpr double restingSheenStepMs = 1000.0;
    /** When the frame loop rests and what wakes it. */
    FrameRest rest { processor.audioProcessor, *this };
    /** The last step of the strip's drift the frame loop repainted the strip for. */
    std::int64_t stripStepDrawn() const noexcept { return frames.stripStepDrawn; }

private:
    /** Every part's callbacks, to each other and to the processor. */
    void wireParts();
    /** Shows a compact popup menu pointing at a screen area; opens transparent, the frame
        loop fades it in. */
    void showCompactMenu (juce::PopupMenu, juce::Rectangle<int> screenArea, std::function<void (int)> onResult);
    void clearDisplaySelection();
    /** Closes the menus and starts the tour from its first step; false when it did not start. */
    bool buildGuideSteps();
    bool fullWindowRackVisible() const { return screens.fullWindowRackVisible(); }
    /** True for a link with an end bound to a band whose raw "used" is below 0.5. */
    bool linkTouchesUnusedBand (const links::Link&) const;
    void applyRendererChoice();
    void frameWork (double nowMs, float frameSeconds);
    void fadePanels (float frameSeconds);
    /** sheenFrame: the boxes' and buttons' sheen pass may run in this frame. */
    void throttleRepaints (double nowMs, bool sheenFrame);
    /** At rest the logo holds a picture of what lies under it, let go on any change there. */
    void holdLogoUnderlayAtRest();
    /** At rest the display is held in a kept picture, laid again under the repaints over it. */
    void holdDisplayPictureAtRest();
    /** Whether the frame just worked left everything as it was: nothing asked for a
        repaint, nothing is pressed, open or moving, the pointer is elsewhere. */
    bool frameWasQuiet();
    /** The slow timer's pace: 30 a second while awake, once a second at rest; the strip's
        drift and the processor's timers follow the rest too. */
    void paceTimer();

    struct WindowSize
    {
        float factor = 1.0f, hostScale = 1.0f;
        int index = 1;
    } windowSize;

    // Frame pacing and the repaint stamps of the frame loop.
    struct FrameState
    {
        double lastTickCallMs = 0.0;
        double frameIntervalAvgMs = 16.7;
        int frameSkipCount = 0;
        double lastFrameMs = 0.0;
        int frameCounter = 0;
        double stamp33Ms = 0.0, stamp66Ms = 0.0, stamp200Ms = 0.0, logoStampMs = 0.0;
        std::int64_t stripStepDrawn = -1;
        float lastFrameSeconds = 0.0f;
        int workedFrames = 0;
        int logoFrames = 0, sheenPasses = 0;
        std::tuple<std::uint64_t, std::int32_t, juce::Rectangle<int>> logoUnderlayKey;
        int backdropChangeSeen = 0;
        std::int32_t displayHeldBackdrop = 0;
        bool pointerOver = false;
    } frames;

    // The pending Shift and Ctrl+Shift taps.
    struct TapState
    {
        bool ctrlShiftArmed = false, ctrlShiftClean = false, wheelMoved = false;
        double ctrlShiftStartMs = 0.0;
        bool shiftArmed = false, shiftOnly = false;
        double shiftStartMs = 0.0;
    } taps;

    juce::ComponentPeer* rendererPeer = nullptr;
    int rendererIndex = -1;

    /** The kept layers of the boxes and buttons over the display, which at rest keep a
        picture of each level of their sheen (owned by their components). */
    std::vector<KeptLayer*> sheenLayers;

    juce::VBlankAttachment vblank;
    // Keys and clicks that a round trip to the display server left in the client library's
    // queue are handed out on the next frame, not whenever the next event happens to come.
    WaitingWindowEventPump waitingWindowEvents { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAVIAudioProcessorEditor)
};
