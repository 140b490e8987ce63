// The rack screen's pointer and keys: hover, clicks on empty bays and the ADD BAY slot,
// the drag of a faceplate from bay to bay with its drop rule, and the two menus.

#include "editor/rack/RackScreen.h"

#include "editor/rack/RackNames.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

// --- Hover and clicks -------------------------------------------------------------------------

void RackScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    int bay = bayAtPoint (p);
    // Only empty bays take the hover; over a faceplate the bay counts as none, so no highlight,
    // hand cursor or tooltip of the screen's own appears there.
    if (bay >= 0 && ownerOf (bay) >= 0)
        bay = -1;
    const bool overAdd = laidOutAddSlot && addSlotBounds().contains (p);
    const bool overRemove = bay >= 0 && laidOutBays > 1 && removeButtonBounds (bay).contains (p);
    // The pointer moves far more often than the hover changes, so the repaint, cursor and tooltip
    // work is skipped until one of the three states differs.
    if (bay == hoverBay && overAdd == hoverAddBay && overRemove == hoverRemove)
        return;
    hoverBay = bay;
    hoverAddBay = overAdd;
    hoverRemove = overRemove;
    setMouseCursor (bay >= 0 || overAdd ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // The remove button lies inside an empty bay, so it has to be tested before the general bay
    // tooltip. A sole empty bay gets no tooltip, since it cannot be removed.
    if (overAdd)
        setTooltip ("Add a bay (" + juce::String (laidOutBays + 1) + " of 8).  SHIFT: hide / show this ADD BAY");
    else if (overRemove)
        setTooltip ("Remove this bay (the bays to its right move over)");
    else if (bay >= 0 && laidOutBays > 1)
        setTooltip ("Click: add a module.  Right-click: add a module or remove this bay");
    else
        setTooltip ({});
    repaint();
}

void RackScreen::mouseExit (const juce::MouseEvent&)
{
    if (hoverBay >= 0 || hoverAddBay)
    {
        hoverBay = -1;
        hoverAddBay = false;
        repaint();
    }
}

void RackScreen::mouseUp (const juce::MouseEvent& e)
{
    // The release that ends a drag must not count as a click, or it would open the browser or
    // remove a bay.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    const bool right = e.mods.isPopupMenu();
    if (! right && laidOutAddSlot && addSlotBounds().contains (e.position))
    {
        // Bays count from 0, so the number of shown bays is also the index of the next one: with 3
        // bays shown this passes 3, the fourth bay.
        openBrowser (laidOutBays, false);
        return;
    }
    const int bay = bayAtPoint (e.position);
    if (bay < 0 || ownerOf (bay) >= 0)
        return;
    if (right)
    {
        auto menu = buildBayMenu (bay);
        menu.setLookAndFeel (&getLookAndFeel());
        // The menu answers later, and the screen may have been deleted by then; the safe pointer
        // turns null in that case and the result is dropped.
        juce::Component::SafePointer<RackScreen> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                       .withParentComponent (getTopLevelComponent())
                                                       .withMousePosition(),
                            [safe, bay] (int result) {
                                if (safe != nullptr)
                                    safe->applyBayMenuResult (bay, result);
                            });
        return;
    }
    // The button sits within the bay's own click area, so it is checked before the click falls
    // through to the browser.
    if (laidOutBays > 1 && removeButtonBounds (bay).contains (e.position))
    {
        removeBay (bay);
        return;
    }
    openBrowser (bay, false);
}

void RackScreen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Consumed: the rack does not scroll, and the editor behind it must not either.
}

bool RackScreen::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
        && browser.isVisible())
    {
        closeBrowser();
        return true;
    }
    // An unhandled key is passed on to the parent component, so Escape still works elsewhere while
    // the browser is closed.
    return false;
}

juce::PopupMenu RackScreen::buildBayMenu (int bay) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("BAY " + juce::String (bay + 1));
    menu.addItem (1, "Add a module...");
    menu.addItem (2, "Remove this bay", laidOutBays > 1);
    return menu;
}

// Acts on the bay menu's choice. A dismissed menu gives 0, which matches neither item and changes
// nothing.
void RackScreen::applyBayMenuResult (int bay, int result)
{
    // The bay may have filled while the menu was open.
    if (ownerOf (bay) >= 0 || bay >= laidOutBays)
        return;
    if (result == 1)
        openBrowser (bay, false);
    else if (result == 2)
        removeBay (bay);
}

// --- Drag and drop ----------------------------------------------------------------------------

void RackScreen::beginModuleDrag (int bay, const juce::MouseEvent& e)
{
    // A press only arms the drag; dragging stays false until the pointer has travelled far enough,
    // so a plain click moves nothing.
    dragBay = bay;
    dragging = false;
    dropBay = -1;
    // The event comes from a faceplate, so its position is converted to the screen's coordinates,
    // in which origin and pitch are measured.
    dragPoint = e.getEventRelativeTo (this).position;
    pressPoint = dragPoint;
    // Distance from the bay's top left corner to the pointer, kept so that the target bay follows
    // the faceplate's left edge and not the pointer.
    grabOffset = { dragPoint.x - (origin.x + (float) bay * pitch), dragPoint.y - origin.y };
}

void RackScreen::dragModule (int bay, const juce::MouseEvent& e)
{
    if (bay != dragBay)
        return;
    dragPoint = e.getEventRelativeTo (this).position;
    if (! dragging)
    {
        // The distance is rounded first: 4.4 pixels gives 4 and is still a click, 4.6 gives 5 and
        // starts the drag.
        if (juce::roundToInt (dragPoint.getDistanceFrom (pressPoint)) <= 4)
            return;
        dragging = true;
        if (auto* m = bayModule (bay))
            m->toFront (false);
        // Raising the faceplate would otherwise put it above the browser.
        browser.toFront (false);
    }
    // The bay nearest to the faceplate's left edge, held to the shown bays. With a pitch of 80 and
    // a grab 30 from the left, a pointer 275 right of the origin gives 245 / 80 = 3.06, so bay 3;
    // the target changes at half a pitch.
    dropBay = juce::jlimit (0, juce::jmax (0, laidOutBays - 1), juce::roundToInt ((dragPoint.x - grabOffset.x - origin.x) / pitch));
    dropAllowed = dropBay != dragBay && canDropModule (dragBay, dropBay);
    layoutModules();
    repaint();
}

void RackScreen::endModuleDrag (int bay)
{
    if (bay != dragBay)
        return;
    // Remembered before the drag state is cleared, because the move and the compaction below
    // depend on it, while the sync and layout should find no drag under way.
    const bool wasDragging = dragging;
    dragging = false;
    dragBay = -1;
    // The drop rule is asked again, since the bays may have changed after the last pointer move.
    if (wasDragging && dropAllowed && canDropModule (bay, dropBay))
        processor.bayOperations.moveModuleToBay (bay, dropBay);
    dropBay = -1;
    dropAllowed = false;
    // Requested after a refused drop too, but not after a plain click.
    if (wasDragging)
        compactionPending = true;
    syncBaysWithProcessor();
    layoutModules();
    repaint();
}

// Decides whether the module starting at src may go to dst: either its whole width lands on free
// bays, where its own bays count as free, or it swaps with a module of the same width starting at
// dst.
bool RackScreen::canDropModule (int src, int dst) const
{
    if (src < 0 || src > 7 || dst == src)
        return false;
    const int kind = kindAt (src);
    if (kind <= ModuleKind::empty)
        return false;
    const int width = isTwoUnitKind (kind) ? 2 : 1;
    // The whole width must fit in the shown bays: with 4 shown, a two-unit module can start at bay
    // 2 but not at bay 3, as 3 + 2 exceeds 4.
    if (dst < 0 || dst + width > laidOutBays)
        return false;
    bool blocked = false;
    for (int b = dst; b < dst + width && b < 8; ++b)
    {
        // A bay of kind 0 may still be the second half of a two-unit module to its left. A
        // two-unit module at bay 2 can therefore shift to bay 3 if bay 4 is free: bay 3 is its own
        // second half.
        if (kindAt (b) != 0)
            blocked = blocked || b != src;
        else if (b > 0 && isTwoUnitKind (kindAt (b - 1)))
            blocked = blocked || b - 1 != src;
    }
    if (! blocked)
        return true;
    // Swap case: a two-unit module cannot trade places with a single one, nor can anything drop
    // onto another module's second half.
    return ownerOf (dst) == dst && (isTwoUnitKind (kindAt (dst)) ? 2 : 1) == width;
}

juce::String RackScreen::dropLabel() const
{
    if (! dragging || dropBay < 0 || dragBay < 0 || dropBay == dragBay)
        return {};
    if (! dropAllowed)
        return "NO ROOM";
    const int owner = ownerOf (dropBay);
    // The owner is the dragged module itself when a two-unit module shifts onto its own second
    // half, which is a move and not a swap.
    return owner < 0 || owner == dragBay ? "MOVE HERE" : "SWAP";
}

// --- The module menu --------------------------------------------------------------------------

namespace
{
    namespace modulemenu
    {
        /** The module menu's item IDs; "Move to" bay b is moveToFirstBay + b. */
        enum Item : int
        {
            openFullScreen = 1,
            replaceModule = 2,
            switchInOrOut = 3,
            removeWithBay = 4,
            addBaysAfter = 6,
            // Bays 0 to 7 give IDs 10 to 17, clear of the fixed items. A new fixed item must stay
            // below 10 and above 0, the result of a dismissed menu.
            moveToFirstBay = 10
        };
    }
}

juce::PopupMenu RackScreen::buildModuleMenu (int bay) const
{
    const bool on = bayOn (bay);
    juce::PopupMenu menu;
    menu.addSectionHeader (moduleMenuTitle (bay));
    menu.addItem (modulemenu::openFullScreen, "Open full screen (graphs and every setting)");
    menu.addItem (modulemenu::replaceModule, "Replace with another module...");
    menu.addItem (modulemenu::switchInOrOut, on ? "Switch out (bypass)" : "Switch in");
    juce::PopupMenu moveTo;
    // Uses the same rule as a drag, so the module's own bay is never offered.
    for (int b = 0; b < laidOutBays; ++b)
        if (canDropModule (bay, b))
            moveTo.addItem (modulemenu::moveToFirstBay + b, "Bay " + juce::String (b + 1) + (ownerOf (b) == b ? "  (swap)" : ""));
    if (moveTo.getNumItems() > 0)
        menu.addSubMenu ("Move to", moveTo);
    menu.addSeparator();
    menu.addItem (modulemenu::removeWithBay, "Remove from the rack (with its bay)");
    menu.addSeparator();
    menu.addItem (modulemenu::addBaysAfter, "Add bays after this unit...", laidOutBays < 8);
    return menu;
}

void RackScreen::showModuleMenu (int bay)
{
    auto menu = buildModuleMenu (bay);
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component* target = bayModule (bay) != nullptr ? (juce::Component*) bayModule (bay) : (juce::Component*) this;
    juce::Component::SafePointer<RackScreen> safe (this);
    // Kind and switch state are captured as the menu shows them, for the check when the result
    // arrives.
    const int kind = kindAt (bay);
    const bool on = bayOn (bay);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target)
                                                   .withParentComponent (getTopLevelComponent())
                                                   .withMousePosition(),
                        [safe, bay, kind, on] (int result) {
                            if (safe != nullptr)
                                safe->applyModuleMenuResult (bay, kind, on, result);
                        });
}

void RackScreen::applyModuleMenuResult (int bay, int kindShown, bool wasOn, int result)
{
    if (result <= 0)
        return;
    // The bay may have changed while the menu was open (host automation, undo): a result
    // for a module that is gone would act on whatever took its place.
    if (bay < 0 || bay > 7 || ownerOf (bay) != bay || kindAt (bay) != kindShown)
        return;
    switch (result)
    {
        case modulemenu::openFullScreen:
            if (onOpenFullScreen)
                onOpenFullScreen (bay);
            break;
        case modulemenu::replaceModule:
            openBrowser (bay, true);
            break;
        case modulemenu::switchInOrOut:
            // Sets the opposite of the state the menu showed, so the item does what its text said
            // even if the host switched the bay meanwhile.
            setBayOn (bay, ! wasOn);
            break;
        case modulemenu::removeWithBay:
            removeModuleWithBay (bay);
            return;
        case modulemenu::addBaysAfter:
            // The first bay after the module: a two-unit module at bay 2 gives 4.
            openBrowser (bay + processor.bayOperations.bayUnitCount (bay), false);
            return;
        default:
            // The target is checked again because other bays may have changed while the menu was
            // open. Result 13 means bay index 3, listed as Bay 4.
            if (result >= modulemenu::moveToFirstBay && canDropModule (bay, result - modulemenu::moveToFirstBay))
            {
                processor.bayOperations.moveModuleToBay (bay, result - modulemenu::moveToFirstBay);
                compactionPending = true;
            }
            break;
    }
    syncBaysWithProcessor();
    layoutModules();
    repaint();
}
