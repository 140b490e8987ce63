#pragma once

#include "editor/eq_display/BandGroupMirror.h"
#include "editor/eq_display/BandPanel.h"
#include "editor/look/Widgets.h"
#include "editor/presets/BandShapeMenu.h"
#include "editor/shell/BandCard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct EditorServices;
class EqDisplay;

namespace editortest { struct PartProbe; }

/** The selected band's controls: the selection, the band type panel (channel placement,
    shape and the 3D depth), the band card that a right click opens beside a node (the
    creative filter rows, the slope and the band's transient/tonal split, with the
    band's module controls bound alongside but left to the module strip), the slope
    menu, the band shape menu, and the display's band requests (selection, on/off,
    the ring's phase, shape and channel, the card's hits and highlight). Every write is
    a host gesture; while the part writes, the band group mirror copies the change to
    the other picked bands. Message thread only. */
class BandControls
{
public:
    struct Services
    {
        const EditorServices& processor;
        /** The display whose selection and nodes the controls follow. */
        EqDisplay& eqDisplay;
        /** The look of the compact popup menus (the slope menu). */
        juce::LookAndFeel& compactMenuLook;
        /** The header's view box id: 1 Stereo, 2 Mid / Side, 3 L / R, 4 the 3D view. */
        std::function<int()> viewId;
        /** Shows a popup menu pointing at an area of the screen; the result comes back
            through the callback (never once the editor has gone). */
        std::function<void (juce::PopupMenu, juce::Rectangle<int> screenArea, std::function<void (int)> onResult)> showMenu;
    };

    explicit BandControls (Services);
    ~BandControls();

    /** "New custom filter..." or the ring's custom shape: the drawn-filter editor on the band. */
    std::function<void (int band)> onOpenCustomFilterEditor;
    /** A saved drawing was put into the band. */
    std::function<void (int band)> onDrawingStored;
    /** The controls were bound to another band: the module strip follows. */
    std::function<void (int band)> onBandBound;

    /** The hidden type panel and card over the display, whose picture they frost. */
    void addPanelsTo (juce::Component& host);
    /** The shape menu, the card's rows and the type panel's boxes; then the first binding
        and refresh. */
    void setUpControls();

    void selectBand (int band);
    int selectedBand() const noexcept { return selected; }
    /** The band's shape code (BandShape: basic 0..9, creative 100 + model, 160 drawn). */
    int bandShapeCode (int band) const;
    void updateBandTypeButton();
    void onBandTypeChosen();
    /** One host gesture on the selected band's parameter (plain value); nothing when the
        parameter is missing or already there. */
    void setBandParam (const juce::String& suffix, float value);
    /** Refills the type control's menu from the library. */
    void buildBandTypeMenu();
    void bindBandControls();
    /** Shows and hides the card's rows for the band's shape and switches; skipped while
        nothing changed since the last time, unless forced. */
    void refreshBandControls (bool force = false);
    void layoutBandTypePanel();

    // The band card.
    void openBandCard (int band);
    void closeBandCard();
    void placeBandCard();
    void layoutBandCard();
    /** The display's card request: the card, or the display's own popup when the band has
        nothing for the card to show. */
    void bandCardRequested (int band);
    void markRightClickTarget (juce::Component*);
    /** The card control at a point of the display (its hit area grown 3 px sideways and
        2 px up and down), or null. */
    juce::Component* hitBandCardControl (juce::Point<float> displayPoint) const;
    /** The controls that take the right-click highlight, in hit order. */
    std::array<juce::Component*, 19> rightClickControls();
    /** The card's fade (0 hidden .. 1 shown), which the frame loop moves. */
    float bandCardAlpha() const noexcept { return cardAlpha; }
    void setBandCardAlpha (float alpha) noexcept { cardAlpha = alpha; }
    bool bandCardOpen() const noexcept { return cardOpen; }
    bool bandCardOpenedByClick() const noexcept { return cardOpenedByClick; }
    juce::Component* rightClickTarget() const noexcept { return hotControl; }
    int refreshedBand() const noexcept { return refreshed; }

    // The slope menu.
    void showSlopeMenu (int band, juce::Rectangle<int> area);
    /** The 18 slopes in steepness order, the band's own ticked, Brickwall set apart. */
    juce::PopupMenu buildSlopeMenu (int band);
    void applySlopeMenuResult (int band, int result);

    // The display's band requests; a band outside 0..99 is refused by each.
    void bandSelectedOnDisplay (int band);
    void toggleBandOn (int band);
    void ringPhaseChosen (int band, int value);
    void ringTypeChosen (int band, int code);
    void ringChannelChosen (int band, int value);
    void slopeMenuRequested (int band, juce::Rectangle<int> area);
    void ringOpened();
    void pointerOverControls (juce::Point<float> displayPoint);
    void pointerReleasedOverControls (juce::Point<float> displayPoint, bool click);

    /** True while the band group mirror should spread changes: the user is editing a band
        through the display's requests or the band card, visible now or within the last 1.5 s. */
    bool bandGroupMirrorEnabled() const;
    /** The window leaves the equaliser: the card goes. */
    void leaveEqualiser();
    /** A press in the window: one outside the card closes it, except the press that opened it. */
    void pressAt (const juce::Component* pressed);

    // The frame.
    /** Hover fades of the type panel's and the card's boxes and buttons. */
    void fadeControls (float frameSeconds, int frameCounter);
    /** The card closes when its band is no longer selected or used, fades and follows its node. */
    void fadeCard (float frameSeconds);
    /** While the card shows, the time of the last band edit moves on. */
    void stampVisibleCard (double nowMs);
    /** The boxes the frame loop repaints while the display is idle. */
    std::array<juce::ComboBox*, 3> boxes() { return { &bandTypeBox, &slopeBox, &channelBox }; }

    BandPanel bandTypePanel;
    BandPanel bandCard;
    juce::TextButton deleteBandButton { "Delete band" };
    std::unique_ptr<BandGroupMirror> bandGroupMirror;
    SoftCombo splitCombo;
    PreciseSlider transKnob, tonalKnob;
    juce::TextButton powerButton;
    SoftCombo bandTypeBox, slopeBox, channelBox;
    BandShapeMenu shapeMenu;
    // After the controls that its bindings drive, so the attachments go first.
    BandCardControls bandCardControls;

private:
    friend struct editortest::PartProbe;

    void setUpBandControls();
    void setKnobDefaultOnDoubleClick (juce::Slider&, const juce::String& suffix);
    juce::RangedAudioParameter* bandParameter (int band, const juce::String& suffix) const;
    float bandRaw (int band, const juce::String& suffix, float fallback = 0.0f) const;
    bool bandCardHasControls() const;
    /** Writes a plain value as one gesture unless the parameter is missing or there already. */
    void writeIfDifferent (int band, const char* suffix, float plain);

    Services services;
    int selected = 2;
    int refreshed = -1;
    bool bandRefreshFlag = false;
    std::array<bool, 7> refreshCache {};   // dyn, sc_free, spec, lfo, lfo_sync, dyn_auto, tt_on
    int bandHover = 0;
    bool bandHoverPower = false, bandHoverDelete = false;
    bool bandEditFlag = false;
    double lastBandEditMs = 0.0;
    int bandHighlight = -1;
    double bandHighlightMs = 0.0;
    bool cardOpen = false, cardOpenedByClick = false;
    float cardAlpha = 0.0f;
    juce::Component* hotControl = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BandControls)
};
