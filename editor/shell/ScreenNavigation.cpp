/*
 * Moves the editor between the home page, the rack, the equaliser and the single unit screens, and
 * drives whichever of them is showing. Every change goes through showScreen, which first turns the
 * requested index into one the edition and the rack can offer and then sets visibility, stacking
 * order, buttons and callbacks from that result. Indices of 0 and up are rack bays; the home, rack
 * and equaliser screens have negative ones. buildInstanceControls has to run before the screens
 * can appear, since it adds them to the host and connects their buttons back to showScreen. layout
 * places everything, and frame ticks the visible screens and reacts when the bay behind an open
 * unit changes its kind.
 */
#include "editor/shell/ScreenNavigation.h"

#include "dsp/rack/ModuleKinds.h"
#include "editor/eq_display/EqDisplay.h"
#include "editor/look/Showing.h"
#include "editor/shell/BandCard.h"
#include "editor/shell/ShellStyles.h"
#include "editor/units/UnitKnobSets.h"
#include "platform/Edition.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"
#include "processor/ProcessorServices.h"

namespace
{
    /** The sibling directly above c in its parent's child order, or null when topmost. */
    juce::Component* siblingAbove (juce::Component& c)
    {
        auto* parent = c.getParentComponent();
        if (parent == nullptr)
            return nullptr;
        const int index = parent->getIndexOfChildComponent (&c);
        // Later children are drawn on top, so the next index is the sibling above. With five
        // children, index 4 gives 5 < 5, which is false, and the result is null.
        return index + 1 < parent->getNumChildComponents() ? parent->getChildComponent (index + 1) : nullptr;
    }

    /** Puts c directly behind the component that lay above it (left alone when gone). */
    void putBackBehind (juce::Component& c, juce::Component* above)
    {
        // toBehind works between siblings only, so a component that has moved to another parent is
        // passed over as well. A null means c was topmost or its neighbour no longer exists.
        if (above != nullptr && above->getParentComponent() == c.getParentComponent())
            c.toBehind (above);
    }

    constexpr int homeScreen = Screen::home, rackScreenIndex = Screen::rack, equaliserScreen = Screen::equaliser;
}

ScreenNavigation::ScreenNavigation (Services s)
    : instancePanel (s.processor),
      instanceScreen (s.processor),
      rackScreen (s.processor),
      homePage (s.processor),
      services (s)
{
    // Both screens keep a pointer to the display's own backdrop, so the display must outlive them.
    instancePanel.backdrop = &s.eqDisplay.backdrop;
    rackScreen.backdrop = &s.eqDisplay.backdrop;
}

void ScreenNavigation::buildInstanceControls (juce::Component& h)
{
    // The host is kept because a rack that fills the editor takes its bounds in showScreen. The
    // screens are added hidden and wait for showScreen to reveal them.
    host = &h;
    host->addChildComponent (instancePanel);
    host->addChildComponent (instanceScreen);
    host->addChildComponent (rackScreen);
    host->addChildComponent (homePage);

    auto& eqDisplay = services.eqDisplay;
    instancePanel.onOpen = [this] (int screen) { showScreen (screen); };
    // Hands out the address of the display's snapshot, so the panel reads its current state at
    // each call.
    instancePanel.thumbSource = [&eqDisplay]() -> const EqDisplay::Thumb* { return &eqDisplay.curveSnapshot; };
    instanceScreen.onBack = [this] { showScreen (rackScreenIndex); };
    rackScreen.onBack = [this] { showScreen (equaliserScreen); };
    rackScreen.onOpenFullScreen = [this] (int bay) { showScreen (bay); };

    homePage.onOpen = [this] (int card) { showScreen (card == HomePage::eqCard ? equaliserScreen : rackScreenIndex); };
    homePage.thumbSource = [&eqDisplay]() -> const EqDisplay::Thumb* { return &eqDisplay.curveSnapshot; };
    // A capture is made only while the display is hidden, as it is behind the home page; a request
    // made while it shows does nothing.
    homePage.snapshotRequest = [&eqDisplay] {
        if (! eqDisplay.isVisible())
            eqDisplay.captureCurveSnapshot();
    };
    // Bays outside 0..7 give null, as can a bay without a module, so the caller has to check the
    // result.
    homePage.getRackModule = [this] (int bay) -> RackModule* { return bay >= 0 && bay < 8 ? rackScreen.bayModule (bay) : nullptr; };
    homePage.rackTick = [this] (float frameSeconds) {
        // A visible rack is ticked by frame(); going on here would advance its modules twice in
        // one frame.
        if (rackScreen.isVisible())
            return;
        rackScreen.syncBaysWithProcessor();
        // The sync comes first so that the comparison sees the processor's present bays. resized()
        // is called directly because the bounds have not changed, and setting equal bounds would
        // not trigger a new layout.
        if (rackScreen.laidOutBays != visibleBayCount (services.processor) || rackScreen.laidOutAddSlot != rackScreen.showsAddBaySlot())
            rackScreen.resized();
        for (int bay = 0; bay < 8; ++bay)
            if (auto* module = rackScreen.bayModule (bay))
                module->frameTick (frameSeconds);
    };

    labelUnitControls();
}

void ScreenNavigation::labelUnitControls()
{
    // The unit screen's value fields, with the labels, help texts and looks a show starts
    // from (a compressor-layout show relabels its seven positions for the kind).
    auto& unit = instanceScreen;
    for (int i = 0; i < unitknobs::positionCount; ++i)
    {
        const auto& d = unitknobs::positionDefaults[i];
        makeValueField (unit.unitKnobs[(size_t) i], d.label, d.help, d.bipolar);
    }
    for (int i = 0; i < 4; ++i)
    {
        const auto& f = unitknobs::saturationKnobs[i];
        makeValueField (unit.satKnobs[(size_t) i], f.label, f.help, f.bipolar);
    }
    makeValueField (unit.mbInput, unitknobs::multibandInput.label, unitknobs::multibandInput.help, unitknobs::multibandInput.bipolar);
    makeValueField (unit.mbOutput, unitknobs::multibandOutput.label, unitknobs::multibandOutput.help, unitknobs::multibandOutput.bipolar);
    // The bands share one table of seven descriptions, so its order must match the order of the
    // fields in each band.
    for (auto& band : unit.bandKnobs)
        for (int k = 0; k < 7; ++k)
        {
            const auto& f = unitknobs::bandKnobs[k];
            makeValueField (band[(size_t) k], f.label, f.help, f.bipolar);
        }

    for (int b = 0; b < 4; ++b)
    {
        unit.bandOn[(size_t) b].getProperties().set ("flat", true);
        unit.bandSolo[(size_t) b].getProperties().set ("flat", true);
    }
    unit.unitOn.getProperties().set ("flat", true);
}

void ScreenNavigation::addHomeButtonTo (juce::Component& h)
{
    homeButton.onClick = [this] { showScreen (homeScreen); };
    styleGhostButton (homeButton, false);
    homeButton.setButtonText ("Home");
    homeButton.setTooltip ("Home: back to the home menu, to open the TAVI EQ or the TAVI RACK (both keep playing)");
    h.addAndMakeVisible (homeButton);
}

void ScreenNavigation::addHistoryButtonsTo (juce::Component& h)
{
    // Added hidden; showScreen reveals them on the equaliser screen.
    for (auto* b : { &undoButton, &redoButton, &flatButton })
    {
        b->getProperties().set ("ghost", true);
        h.addChildComponent (*b);
    }
    undoButton.setTooltip ("Undo the last edit");
    redoButton.setTooltip ("Redo the edit undone last");
    flatButton.setTooltip ("Flat: switch every band off");
    undoButton.onClick = [this] { services.processor.history.undo(); };
    redoButton.onClick = [this] { services.processor.history.redo(); };
    // onFlat is looked up at the click, so it may be set after the buttons are built.
    flatButton.onClick = [this] { if (onFlat) onFlat(); };
}

bool ScreenNavigation::fullWindowRackVisible() const
{
    return rackScreen.fillsEditor && rackScreen.isVisible();
}

void ScreenNavigation::layout (juce::Rectangle<int> window, int contentHeight, int lowerY, juce::Rectangle<int> display)
{
    const int W = window.getWidth();
    homePage.setBounds (0, 0, W, contentHeight);

    // In a window 1000 px wide the button runs from 920 to 992, which leaves 8 px at the right
    // edge.
    homeButton.setBounds (W - 80, lowerY, 72, 28);
    // Undo, Redo and Flat have no place of their own. In the home-page product they sit on
    // the lower-strip row between the display and the strip; where the module strip starts
    // right under the display they sit at the plot's top left, under the header boxes,
    // where no scale or strip card lies beneath them.
    if (services.edition == Edition::homePage)
    {
        undoButton.setBounds (130, lowerY, 56, 28);
        redoButton.setBounds (190, lowerY, 56, 28);
        flatButton.setBounds (250, lowerY, 56, 28);
    }
    else
    {
        // Each button is 52 px wide with a 4 px gap, hence the steps of 56: for a display at x = 0
        // they start at 128, 184 and 240.
        const int x = display.getX() + 128, y = display.getY() + 42;
        undoButton.setBounds (x, y, 52, 22);
        redoButton.setBounds (x + 56, y, 52, 22);
        flatButton.setBounds (x + 112, y, 52, 22);
    }

    // The 76 px left free on the right are the level meter's width in OutputMeter::layout. A
    // display 1000 px wide gives a unit screen of 924; jmax keeps a narrower one from going
    // negative.
    instanceScreen.setBounds (display.withWidth (juce::jmax (display.getWidth() - 76, 0)));
    // A rack filling the editor covers the whole window without an inset; otherwise it lies over
    // the display and keeps the meter's 76 px clear through its inset. showScreen sets the same
    // values when it opens the rack, so both places must change together.
    rackScreen.setBounds (rackScreen.fillsEditor ? window : display);
    rackScreen.inset = rackScreen.fillsEditor ? 0 : 76;
    rackScreen.referenceWidth = (float) display.getWidth();
}

// Steps 1 and 2 settle the index and all later steps use only the settled one, so callers may ask
// for any screen. A request for an empty bay 3 ends on the rack, or on the equaliser in the
// equaliser edition. The upper limit is tested before getBayKind, so no bay past the rack is
// looked up.
void ScreenNavigation::showScreen (int index)
{
    const int edition = services.edition;
    auto& eqDisplay = services.eqDisplay;

    // 1. An empty bay or an index past the rack shows the rack.
    if (index >= 0 && (index > Screen::lastUnit || getBayKind (services.processor, index) <= ModuleKind::empty))
        index = rackScreenIndex;

    // 2. What the edition offers.
    if (edition == Edition::equaliser)
    {
        instancePanel.shownScreen = equaliserScreen;
        index = equaliserScreen;
    }
    else
    {
        // The rack edition has neither a home page nor an equaliser screen, so the rack's back
        // button stays on the rack here.
        if (edition == Edition::rack && (index == homeScreen || index == equaliserScreen))
            index = rackScreenIndex;
        instancePanel.shownScreen = index;

        // 3. Leaving the equaliser drops its selection.
        if (index == rackScreenIndex || index >= 0)
        {
            // Called before the selection is cleared, so the handler can still see which band was
            // selected. Going to the home page does not pass through here and keeps the selection.
            if (onLeaveEqualiser)
                onLeaveEqualiser();
            eqDisplay.model().selectedBand = -1;
            eqDisplay.model().picked.fill (false);
            eqDisplay.input().boxActive = false;
            eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        }
    }

    // 4. Unit screen.
    if (index >= 0)
    {
        // The slot is set before the screen becomes visible, so it does not appear with the
        // previous unit.
        instanceScreen.showSlot (index);
        const auto d = eqDisplay.getBounds();
        instanceScreen.setBounds (d.withWidth (juce::jmax (d.getWidth() - 76, 0)));
        instanceScreen.setVisible (true);
    }
    else
    {
        // -1 stands for no bay; frame() works on the unit screen only for slots of 0 or more.
        instanceScreen.showSlot (-1);
        instanceScreen.setVisible (false);
    }

    // 5. Rack screen, with the meter and the peak read-out raised above it.
    auto& levelMeter = services.levelMeter;
    auto& peakButton = services.peakButton;
    if (index == rackScreenIndex)
    {
        rackScreen.inset = rackScreen.fillsEditor ? 0 : 76;
        rackScreen.setBounds (rackScreen.fillsEditor && host != nullptr ? host->getLocalBounds() : eqDisplay.getBounds());
        rackScreen.syncBaysWithProcessor();
        rackScreen.setVisible (true);
        // Raised once per stay on the rack. Showing the rack again while it is open would
        // otherwise record the raised positions as the ones to return to.
        if (raisedFor == nullptr)
        {
            // Both neighbours are read before either component moves, because toFront changes the
            // order they are read from.
            meterAbove = siblingAbove (levelMeter);
            peakAbove = siblingAbove (peakButton);
            levelMeter.toFront (false);
            peakButton.toFront (false);
            raisedFor = &rackScreen;
        }
    }
    else
    {
        rackScreen.setVisible (false);
        if (raisedFor != nullptr)
        {
            // The read-out lay directly under the meter, so the meter has to be back in place
            // first. From A, read-out, meter, B the raise makes A, B, meter, read-out; putting the
            // meter behind B and then the read-out behind the meter restores the first order.
            if (peakAbove.getComponent() == &levelMeter)
            {
                putBackBehind (levelMeter, meterAbove.getComponent());
                peakButton.toBehind (&levelMeter);
            }
            else
            {
                putBackBehind (levelMeter, meterAbove.getComponent());
                putBackBehind (peakButton, peakAbove.getComponent());
            }
            raisedFor = nullptr;
        }
    }

    // 6. Home page.
    if ((index == homeScreen) != homePage.isVisible())
    {
        // Display and meter switch only when the home page comes or goes; between equaliser, rack
        // and unit screens the display stays visible underneath.
        homePage.setVisible (index == homeScreen);
        eqDisplay.setVisible (index != homeScreen);
        levelMeter.setVisible (index != homeScreen);
        if (index == homeScreen)
            homePage.toFront (false);
    }

    // 7. Undo, Redo and Flat act on the equaliser: shown only on its screen.
    for (auto* b : { &undoButton, &redoButton, &flatButton })
        b->setVisible (index == equaliserScreen);

    // 8. Home button.
    homeButton.setVisible (edition == Edition::homePage && index != homeScreen);
    homeButton.setButtonText ("Home");
    homeButton.setTooltip ("Home: back to the home menu, to open the TAVI EQ or the TAVI RACK (both keep playing)");

    // 9. The lower strip, the menu and the logo follow; a unit screen keeps the kind it
    //    was opened from.
    if (onScreenShown)
        onScreenShown (index);
    // Going from the rack to a unit and back leaves kind at rack throughout, so
    // onScreenKindChanged is not called on the return.
    if (index >= 0)
    {
        instancePanel.repaint();
        return;
    }

    // 10. Screen kind.
    const int next
        = index == homeScreen ? ScreenKind::home : (index == rackScreenIndex ? ScreenKind::rack : ScreenKind::equaliser);
    if (next != kind)
    {
        // Stored before the callback, so a handler that reads the kind or calls showScreen again
        // meets the new value.
        kind = next;
        if (onScreenKindChanged)
            onScreenKindChanged (kind);
    }

    // 11.
    instancePanel.repaint();
}

void ScreenNavigation::frame (float frameSeconds)
{
    auto& processor = services.processor;
    auto& eqDisplay = services.eqDisplay;
    if (isShownNow (instancePanel))
    {
        const auto colour = processor.specColA.load();
        // The first row is repainted only for a new curve snapshot or a changed analyser colour,
        // while the activity row below is repainted in each frame the panel shows.
        if (eqDisplay.curveSnapshot.generation != instancePanelGeneration || colour != instancePanelColour)
        {
            instancePanelGeneration = eqDisplay.curveSnapshot.generation;
            instancePanelColour = colour;
            instancePanel.repaintRow (0);
        }
        instancePanel.recordActivity();
        instancePanel.repaintRow (1);
    }

    if (instanceScreen.isVisible() && instanceScreen.slot >= 0)
    {
        const int bay = instanceScreen.slot;
        const int bayKind = getBayKind (processor, bay);
        // The bay can change while its unit screen is open. A new kind reopens the screen for the
        // same bay, and an emptied bay leads back to the rack.
        if (bayKind != instanceScreen.kind)
            showScreen (bayKind != ModuleKind::empty ? bay : rackScreenIndex);
        instanceScreen.frameTick();
    }

    // Checked after the unit step, so a rack opened there is ticked in the same frame.
    if (rackScreen.isVisible())
        rackScreen.frameTick (frameSeconds);
    if (homePage.isVisible())
        homePage.tick (frameSeconds);
}
