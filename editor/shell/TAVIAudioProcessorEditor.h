#pragma once

#include "editor/eq_display/BandGroupMirror.h"
#include "editor/eq_display/BandPanel.h"
#include "editor/eq_display/EqDisplay.h"
#include "editor/eq_display/GainList.h"
#include "editor/eq_display/LevelMeter.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/LinkModel.h"
#include "editor/modules/ModAutoPanel.h"
#include "editor/modules/ModulePicker.h"
#include "editor/rack/RackScreen.h"
#include "editor/shell/BandCard.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/shell/HomePage.h"
#include "editor/shell/MenuPanels.h"
#include "editor/shell/OutputMeterFeed.h"
#include "editor/look/Widgets.h"
#include "editor/units/InstancePanel.h"
#include "editor/units/InstanceScreen.h"
#include "editor/presets/CustomFilterPanel.h"
#include "presets/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <vector>

class TAVIAudioProcessor;

/** The editor window of the processor: every screen, panel, menu and control of the
    user interface is a member, built once by the constructor and never reallocated.
    One screen shows at a time (home page, equaliser, rack, one unit) through
    showScreen; the frame loop runs on the vertical blank with a 30 Hz fallback timer.
    Message thread only. */
class TAVIAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
{
public:
    explicit TAVIAudioProcessorEditor (TAVIAudioProcessor&);
    ~TAVIAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void setScaleFactor (float newScale) override;
    void timerCallback() override;

    /** Screen index: -3 home page, -2 rack, -1 equaliser, 0..7 the unit of that bay. */
    void showScreen (int index);
    /** Window size index 0 small, 1 normal, 2 big; persist writes "uiSize". */
    void setWindowSize (int index, bool persist);
    void selectBand (int band);
    /** 160 for a drawn filter, 100 + model for a creative one, else the basic type. */
    int bandShapeCode (int band) const;
    void updateBandTypeButton();
    void onBandTypeChosen();
    /** One host gesture on the selected band's parameter (plain value); nothing when the
        parameter is missing or already there. */
    void setBandParam (const juce::String& suffix, float value);
    void openBandCard (int band);
    void closeBandCard();
    void placeBandCard();
    void refreshBandControls();
    void layoutBandTypePanel();
    void layoutBandCard();
    void markRightClickTarget (juce::Component*);
    /** The card control at a point of the display (its hit area grown 3 px sideways and
        2 px up and down), or null. */
    juce::Component* hitBandCardControl (juce::Point<float> displayPoint) const;
    /** The controls that take the right-click highlight, in hit order. */
    std::array<juce::Component*, 19> rightClickControls();
    /** The display's card request: the card, or the display's own popup when the band has
        nothing for the card to show. */
    void bandCardRequested (int band);
    void showSlopeMenu (int band, juce::Rectangle<int> area);
    /** The 18 slopes in steepness order, the band's own ticked, Brickwall set apart. */
    juce::PopupMenu buildSlopeMenu (int band);
    void applySlopeMenuResult (int band, int result);
    void syncPhaseModeBox();
    /** Every band's "used" off, one host gesture each, and the display's selection and
        picks cleared (the Flat button and the quick Ctrl+Shift tap). */
    void flatAllBands();
    void selectMenuTab (int tab);
    /** Every unit of the rack in (true) or out; their settings stay. */
    void setAllUnitsIn (bool in);
    /** The first click asks again for 3 s; the second takes every unit out of the rack. */
    void removeAllUnits();
    /** The colour sliders and the swatch row from the stored analyser colour, storing nothing. */
    void syncColourSliders();
    static void styleSectionLabel (juce::Label&, const juce::String& text, juce::Justification);
    /** The frame loop's meter step (once per worked frame). */
    void updateOutputMeter (float frameSeconds);
    MeterSource outputMeterSource() const;

    /** One displayed frame: paces itself to about 95 worked frames per second. */
    void frameTick();
    void applyRendererChoice();

    /** The engine to choose among a peer's engines for a TAVI_RENDERER value (already
        lower-cased): "d2d" asks for Direct2D, any other non-empty value for the software
        renderer; -1 when the value is empty or the engine is not offered. */
    static int rendererIndexFor (const juce::String& rendererValue, const juce::StringArray& engines);

    /** True for a link with an end bound to a band whose raw "used" is below 0.5. */
    bool linkTouchesUnusedBand (const links::Link&) const;
    /** Repaints every visible text button below root without a "glyph" property, and
        those with "flat" only when includeFlat. */
    static void repaintTextButtons (juce::Component& root, bool includeFlat);

    /** The one-shot paint of the hidden module strip, 600 ms after opening; true when it
        painted (the editor still exists, the strip is hidden and has a width). */
    static bool warmUpRender (juce::Component::SafePointer<TAVIAudioProcessorEditor>);

    /** Cover of the module strip's roll area. */
    class RollCover : public juce::Component
    {
    public:
        RollCover() { setInterceptsMouseClicks (false, false); }
        juce::Colour colour { 0xff040404u };
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    };

    // Editor state and controls, in construction order ------------------------------------
    double coverStartMs = 0.0;
    float coverAlpha = 1.0f;
    bool coverDone = false;
    int coverFrames = 0;
    TAVIAudioProcessor& processor;
    EqLookAndFeel lookAndFeel;
    juce::Component menuAnchor;
    CompactMenuLookAndFeel compactMenuLookAndFeel;
    int selectedBand = 2;
    int refreshedBand = -1;
    bool bandRefreshFlag = false;
    std::array<bool, 7> refreshCache {};   // dyn, sc_free, spec, lfo, lfo_sync, dyn_auto, tt_on
    EqDisplay eqDisplay;
    LevelMeter levelMeter;
    BandPanel bandTypePanel;
    BandPanel bandCard;
    juce::TextButton deleteBandButton { "Delete band" };
    int bandHover = 0;
    bool bandHoverPower = false, bandHoverDelete = false;
    bool bandEditFlag = false;
    double lastBandEditMs = 0.0;
    std::unique_ptr<BandGroupMirror> bandGroupMirror;
    int bandHighlight = -1;
    double bandHighlightMs = 0.0;
    MenuPanel menuPanel;
    juce::TextButton logoButton { "" };
    juce::TextButton settingsTab { "SETTINGS" }, appearanceTab { "APPEARANCE" }, keybindsTab { "KEYBINDS" }, rackTab { "RACK" };
    KeybindList keybindList;
    int screenKind = 1;
    juce::Label rackVisualizerLabel, rackSpaceLabel, rackUnitsLabel, rackClearLabel, rackZeroLabel;
    juce::TextButton zeroDelayToggle, rackVisualizerToggle, rackSpaceToggle;
    std::unique_ptr<juce::ParameterAttachment> zeroDelayAttachment;
    juce::TextButton allInButton { "All in" }, allOutButton { "All out" }, removeAllButton { "Remove all units" };
    double removeAllDeadline = 0.0;
    int menuTab = 0;
    SwatchRow swatchRow;
    juce::Slider hueSlider, saturationSlider, brightnessSlider;
    juce::Label hueLabel, saturationLabel, brightnessLabel;
    bool colourSyncGuard = false;
    int backdropChangeSeen = 0;
    bool appearanceDirty = false;
    juce::TextButton imageButton { "IMAGE..." }, videoButton { "VIDEO..." }, clearBackgroundButton { "CLEAR" };
    juce::Slider opacitySlider;
    juce::Label backgroundLabel;
    float menuPanelAlpha = 0.0f;
    DevicePanel devicePanel;
    RollCover rollCover;
    ModulePicker modulePicker { devicePanel };
    LinkLayer linkLayer;
    ModAutoPanel modAutoPanel;
    InstancePanel instancePanel;
    InstanceScreen instanceScreen;
    RackScreen rackScreen;
    std::uint64_t instancePanelGeneration = 0;
    std::uint32_t instancePanelColour = 0;
    HomePage homePage;
    juce::TextButton homeButton { "Rack" };
    double screenSwitchMs = 0.0;
    RackScreen* rackRaiseMarker = nullptr;
    juce::Component::SafePointer<juce::Component> meterAbove, peakAbove;
    bool bandCardOpen = false, bandCardOpenedByClick = false;
    CustomFilterPanel customFilterPanel;
    int customFilterBand = 0;
    bool customFilterOpen = false;
    double customFilterOpenMs = 0.0;
    /** The library listing the band shape menu on screen was built from: id 5000 + k is
        entry k. */
    std::vector<SavedCustomFilter> savedCustomFilters;
    SoftCombo splitCombo;
    PreciseSlider transKnob, tonalKnob;
    juce::TextButton advancedButton { "Advanced" };
    float moduleStripRoll = 0.0f;
    juce::TextButton peakButton { "-INF" };
    juce::TextButton bypassGainButton { "Bypass & gain" };
    GainList gainList;
    float gainListPos = 0.0f;
    // Provisional place on the lower strip of the equaliser screen.
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" }, flatButton { "Flat" };
    SoftCombo phaseModeBox;
    std::unique_ptr<juce::ParameterAttachment> phaseModeAttachment, linearResolutionAttachment;

    // Input (EditorInput.cpp): the pending Shift and Ctrl+Shift taps and the frame loop's
    // stateless helpers.
    bool ctrlShiftTapArmed = false, ctrlShiftTapClean = false, wheelMovedDuringTap = false;
    double ctrlShiftTapStartMs = 0.0;
    bool shiftTapArmed = false, shiftTapOnly = false;
    double shiftTapStartMs = 0.0;
    /** True while the band group mirror should spread changes: the user is editing a band
        through the display's callbacks or the floating band panel. */
    bool bandGroupMirrorEnabled() const;
    /** Once per frame: the modifiers held, whether a letter or digit or another key is
        down, whether the editor is active (showing, with the pointer or the focus). */
    void detectModifierTaps (juce::ModifierKeys, bool letterOrDigit, bool other, bool active, double nowMs);
    void clearDisplaySelection();
    static float gainToDecibels (float x) noexcept;
    /** Eases a meter level towards its target; returns the fraction of the distance covered. */
    static float smoothMeterLevel (float dt, float& level, float target, float riseSeconds, float fallSeconds) noexcept;
    static void holdPeak (float dt, float value, float& held, float& timer) noexcept;
    /** Eases the component's "hover" property towards target; false when it already was there. */
    static bool fadeHoverProperty (float dt, juce::Component&, float target, float timeConstant, float defaultValue);

    // key and frame state
    short modifierTapState = 0, modifierTapKey = 0;
    double modifierTapMs = 0.0;
    double lastTickCallMs = 0.0;
    double frameIntervalAvgMs = 16.7;
    int frameSkipCount = 0;
    double lastFrameMs = 0.0;
    int frameCounter = 0;
    double stamp33Ms = 0.0, stamp66Ms = 0.0, stamp200Ms = 0.0, stripStampMs = 0.0, logoStampMs = 0.0;
    float lastFrameSeconds = 0.0f;
    float bandCardAlpha = 0.0f, customFilterAlpha = 0.0f;
    double stripRollStartMs = 0.0;
    float stripRollSpeed = 2.0f;
    bool stripWarmedUp = false;
    juce::ComponentPeer* rendererPeer = nullptr;
    int rendererIndex = -1;
    std::vector<int> heldKeys;
    int workedFrames = 0;   // frames that did their work (test and benchmark read-out)

    juce::TextButton powerButton;
    SoftCombo viewBox, rangeBox;
    SoftCombo bandTypeBox, slopeBox, channelBox;
    SoftCombo presetBox;
    juce::TextEditor presetNameField;
    std::vector<PresetEntry> factoryPresets, userPresets;   // table order; sorted by name ignoring case
    juce::String currentPresetName;
    bool currentPresetIsFactory = false, presetNaming = false;
    bool presetListsDirty = false;   // the next frame rebuilds the lists and the label
    /** Shows a folder in the desktop's file manager ("Open preset folder"); tests put
        their own in. */
    std::function<void (const juce::File&)> openFolderInFileManager;
    std::unique_ptr<juce::ChildProcess> fileManagerProcess;   // the last file manager started (Linux)
    juce::TextButton analyzerToggle { "On" }, readoutToggle { "On" };
    juce::Label sizeLabel;
    juce::TextButton smallButton { "Small" }, mediumButton { "Medium" }, largeButton { "Large" };
    float sizeFactor = 1.0f, hostScale = 1.0f;
    int sizeIndex = 1;
    juce::Label valuesLabel;
    juce::TextButton phaseShiftToggle { "Phase shift" };
    juce::Label guideLabel;
    juce::TextButton showGuideButton { "Show guide" };
    GuideOverlay guideOverlay;
    bool guideStarted = false;
    int guideStartCount = 0;
    SoftCombo sourceBox, speedBox, smoothingBox;
    juce::Label analyzerLabel, sourceLabel, speedLabel, smoothingLabel;

    // meter state: the feed's falling and held peaks, RMS ring and shown values; the
    // read-out's highest left/right peak since its reset and the value it shows.
    OutputMeterFeed meterFeed;
    float peakReadoutDb = -1000.0f;
    float peakReadoutShown = -1000.0f;

    // The selected band's card controls and their bindings (after the controls that the
    // bindings drive, so the attachments go first).
    BandCardControls bandControls;
    juce::Component* rightClickTarget = nullptr;

    juce::VBlankAttachment vblank;

    // Band shape menu and drawn-filter editor.
    /** Fills the band type control's menu and refreshes savedCustomFilters. */
    void buildBandTypeMenu();
    /** Opens the drawn-filter editor on a used band 0..99 (selecting it first). */
    void openCustomFilterEditor (int band);

    // Presets.
    /** Reads the factory table and the presets folder and fills the preset box's menu. */
    void rebuildPresetMenu();
    /** The current preset's entry (name equal byte for byte, in the list of its kind). */
    const PresetEntry* findCurrentPreset() const;
    /** The box shows the current preset's name, with " *" when the bands differ from it. */
    void updatePresetLabel (bool force);
    void onPresetMenuResult (int itemId);
    void beginPresetNaming();
    /** Closes the name field; with commit, saves the bands under the typed name. */
    void savePreset (bool commit);
    void applyPreset (const PresetEntry& entry);
    /** The editor's frame tick for the presets: a rebuild when the lists are dirty,
        otherwise every eighth frame the label check. */
    void presetTick();
    /** The preset start-up: the current preset from the state's "preset" property. */
    void restoreCurrentPreset();

    /** The content height: 490 with the home page's band below the display, else 460. */
    int contentHeight() const noexcept;
    bool fullWindowRackVisible() const;

private:
    void buildInstanceControls();
    void buildModuleControls();
    void layoutModuleStrip();
    void bindModuleControls();
    void refreshModuleStrip();
    void syncModuleBands();
    void positionModAutoPanel();
    void bindBandControls();
    void setUpBandControls();
    void wireBandCallbacks();
    void setKnobDefaultOnDoubleClick (juce::Slider&, const juce::String& suffix);
    juce::RangedAudioParameter* bandParameter (int band, const juce::String& suffix) const;
    float bandRaw (int band, const juce::String& suffix, float fallback = 0.0f) const;
    bool bandCardHasControls() const;
    void rollModuleStrip (float frameSeconds, double nowMs);
    void resetRemoveUnitsButton();
    void makeSettingToggle (juce::TextButton&, const juce::Identifier& key, const juce::String& tooltip,
                            std::function<void (bool)> setter, bool fallback);
    void makeColourSlider (juce::Slider&, juce::Label&, const juce::String& title, double maximum, bool rainbow);
    void colourSlidersMoved();
    void setUpAppearanceSection();
    void buildGuideSteps();
    void setUpMenuRows();
    void setUpHeader();
    void setUpPhaseShiftToggle();
    void layoutMenu (int x, int y);
    void fadeSwitches (float frameSeconds);
    void fadePanels (float frameSeconds, double nowMs);
    void throttleRepaints (double nowMs);
    void writeBadgeTexts();
    void frameWork (double nowMs, float frameSeconds);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAVIAudioProcessorEditor)
};
