#pragma once

#include "editor/look/BackgroundDialogs.h"
#include "editor/look/Widgets.h"
#include "editor/shell/MenuPanels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

struct EditorServices;
class EqDisplay;
class RackScreen;

namespace editortest { struct PartProbe; }

/** The settings menu's sections, in the order of its tabs. */
namespace MenuTab
{
    enum : int
    {
        settings = 0,
        appearance = 1,
        keybinds = 2,
        rack = 3,
        count
    };
}

/** The settings menu that drops from the logo button: its panel, the section tabs
    (SETTINGS, APPEARANCE and KEYBINDS on the equaliser screen, RACK on the rack screen,
    SETTINGS alone on the home page) and the rows of each section: window size, analyser
    on/off, value read-outs, analyser source, speed and smoothing and the guide; the
    analyser colour (swatches and sliders) and the background; the key list; the rack's
    visualiser, space, all units in or out, zero delay and "Remove all units". The rows
    write the song's state and the appearance; the appearance file is saved from the
    editor's timer once no mouse button is down. Message thread only. */
class SettingsMenu
{
public:
    struct Services
    {
        const EditorServices& processor;
        /** The display the analyser rows and the background rows set. */
        EqDisplay& eqDisplay;
        /** The rack the rack section acts on. */
        RackScreen& rackScreen;
        int edition = 1;
        /** The current screen kind: 0 home page, 1 equaliser, 2 rack. */
        std::function<int()> screenKind;
    };

    explicit SettingsMenu (Services);
    ~SettingsMenu();

    /** The hidden panel, with the display as its backdrop source. */
    void addPanelTo (juce::Component& host);
    /** Every row of every section, each from the song's state with its default, and the
        display set to match. */
    void setUpRows();

    /** A size button: the window size index (0 small, 1 normal, 2 big). */
    std::function<void (int index)> onWindowSizeChosen;
    /** "Show guide". */
    std::function<void()> onShowGuide;
    /** Another section opened: the panel takes that section's height at the next layout. */
    std::function<void()> onSectionChanged;
    /** The colour or the background changed: the whole editor takes it on. */
    std::function<void()> onLookChanged;

    /** The stored opacity on the slider and the display, and the stored background file
        played again; a file that is gone or does not open leaves no background, silently.
        Once, when the editor opens. */
    void restoreBackground();
    /** The chooser for a background image or video; a chosen file goes to applyBackground. */
    void chooseBackgroundFile (bool video);
    /** Puts the file behind the display and stores it; a file that does not open says so
        in a warning box and leaves the stored background as it was. */
    bool applyBackground (const juce::String& path, bool video);
    /** The warning texts of a background that does not open. */
    static const char* backgroundFailureText (bool video) noexcept;

    /** Opens a section: the tab stays only where the screen offers it, otherwise SETTINGS. */
    void selectMenuTab (int tab);
    /** The tabs the new screen kind offers; the open section is chosen again. */
    void screenKindChanged (int kind);
    /** The size buttons' toggles for the window size index. */
    void showWindowSize (int index);
    /** The colour sliders and the swatch row from the stored analyser colour, storing nothing. */
    void syncColourSliders();
    /** Every unit of the rack in (true) or out; their settings stay. */
    void setAllUnitsIn (bool in);
    /** The first click asks again for 3 s; the second takes every unit out of the rack. */
    void removeAllUnits();

    /** The panel below the logo (clamped into the window when the rack fills it) with the
        height of the open section. */
    void layout (juce::Rectangle<int> logo, juce::Rectangle<int> window, bool fullWindowRack);

    /** The on/off switches slide to their new place. */
    void fadeSwitches (float frameSeconds);
    /** The panel fades and grows in while the logo asks for it, and fades out. */
    void fadeMenu (float frameSeconds, bool wanted);
    /** The second-click window of "Remove all units" (closed by the menu closing) and its
        red hover. */
    void frame (float frameSeconds, double nowMs, bool menuWanted);
    /** Saves "appearance.settings" when the appearance changed and no mouse button is down. */
    void saveAppearanceWhenIdle (bool mouseButtonDown);

    int menuTab() const noexcept { return openTab; }
    bool appearanceDirty() const noexcept { return appearanceChanged; }
    double removeAllDeadline() const noexcept { return removeDeadline; }
    float menuPanelAlpha() const noexcept { return panelAlpha; }
    /** The boxes the frame loop repaints while the display is idle. */
    std::array<juce::ComboBox*, 3> boxes() { return { &sourceBox, &speedBox, &smoothingBox }; }

    MenuPanel menuPanel;
    juce::TextButton settingsTab { "SETTINGS" }, appearanceTab { "APPEARANCE" }, keybindsTab { "KEYBINDS" }, rackTab { "RACK" };
    KeybindList keybindList;
    juce::Label rackVisualizerLabel, rackSpaceLabel, rackUnitsLabel, rackClearLabel, rackZeroLabel;
    juce::TextButton zeroDelayToggle, rackVisualizerToggle, rackSpaceToggle;
    juce::TextButton allInButton { "All in" }, allOutButton { "All out" }, removeAllButton { "Remove all units" };
    SwatchRow swatchRow;
    juce::Slider hueSlider, saturationSlider, brightnessSlider;
    juce::Label hueLabel, saturationLabel, brightnessLabel;
    juce::TextButton imageButton { "IMAGE..." }, videoButton { "VIDEO..." }, clearBackgroundButton { "CLEAR" };
    juce::Slider opacitySlider;
    juce::Label backgroundLabel;
    juce::TextButton analyzerToggle { "On" }, readoutToggle { "On" };
    juce::Label sizeLabel;
    juce::TextButton smallButton { "Small" }, mediumButton { "Medium" }, largeButton { "Large" };
    juce::Label valuesLabel;
    juce::Label guideLabel;
    juce::TextButton showGuideButton { "Show guide" };
    SoftCombo sourceBox, speedBox, smoothingBox;
    juce::Label analyzerLabel, sourceLabel, speedLabel, smoothingLabel;

private:
    friend struct editortest::PartProbe;

    void setUpSettingsRows();
    void setUpTabsAndRack();
    void setUpAppearanceSection();
    void makeSettingToggle (juce::TextButton&, const juce::Identifier& key, const juce::String& tooltip,
                            std::function<void (bool)> setter, bool fallback);
    void makeColourSlider (juce::Slider&, juce::Label&, const juce::String& title, double maximum, bool rainbow);
    void colourSlidersMoved();
    void resetRemoveUnitsButton();
    void layoutSections (int panelWidth, int panelHeight);
    /** The display and, through onLookChanged, the whole editor repaint. */
    void lookChanged();

    Services services;
    // After the switch it drives, so that it goes first.
    std::unique_ptr<juce::ParameterAttachment> zeroDelayAttachment;
    /** The open background chooser; a new choice replaces it. */
    std::unique_ptr<juce::FileChooser> backgroundChooser;
    int openTab = MenuTab::settings;
    double removeDeadline = 0.0;
    bool colourSyncGuard = false;
    bool appearanceChanged = false;
    float panelAlpha = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (SettingsMenu)
};
