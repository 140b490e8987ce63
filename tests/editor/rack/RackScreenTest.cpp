/*
 * Drives the rack screen as a user, a host or the frame clock would and checks its layout,
 * faceplates, meters, drags, menus and bay changes. The processor holds the truth about kinds and
 * bay count; the screen catches up through a sync, which a frame also runs, and rebuilds just the
 * faceplates whose kind or width changed. Some work is put off to the next frame: closing up
 * emptied bays and freeing replaced faceplates. Hence the tests take care whether they check
 * before or after a tick. Where parameters are written, a gesture recorder checks that each begin
 * has its end.
 */
#include "RackScreenTestSupport.h"

using namespace rackscreentest;

// --- Size and geometry ------------------------------------------------------------------------

TEST (RackScreenSize, PreferredSizeFollowsBaysAndTheAddBaySlot)
{
    struct Case { const char* name; std::vector<std::pair<int, int>> bays; int rackBays; bool addBay; int width; };
    // Each further bay, and the ADD BAY slot, adds 72.5 px to the 305 of a single bay: 377.5 is
    // given as 377, and 305 + 7 x 72.5 = 812.5 as 812. An empty rack shows no slot even with the
    // setting on, and at eight bays there is nothing left to add.
    const Case cases[] = {
        { "one empty bay", {}, 1, true, 305 },
        { "one module and the ADD BAY slot", { { 0, one } }, 1, true, 377 },
        { "one module, slot hidden", { { 0, one } }, 1, false, 305 },
        { "8 bays, slot on", { { 7, one } }, 8, true, 812 },
        { "8 bays, slot off", { { 0, one } }, 8, false, 812 },
    };
    for (const auto& c : cases)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        for (auto [bay, kind] : c.bays)
            p->bayOperations.insertModuleWithDefaults (bay, kind);
        // Bay count and slot setting are in place before the screen is built, so its first layout
        // already has them.
        setRackBays (*p, c.rackBays);
        p->parameters.state.setProperty ("rackAddBay", c.addBay, nullptr);
        RackScreen screen (*p);
        EXPECT_EQ (screen.preferredSize(), juce::Point<int> (c.width, 370)) << c.name;
    }
}

TEST (RackScreenSize, FullWindowRackOfThreeBaysAndTheSlotSitsAtTheOrigin)
{
    Screen s ({ { 0, one }, { 1, one }, { 2, otherOne } }, 3, true);
    s.screen->setSize (s.screen->preferredSize().x, s.screen->preferredSize().y);
    EXPECT_EQ (s.screen->preferredSize(), juce::Point<int> (522, 370));
    // Three bays and the slot make 305 + 3 x 72.5 = 522.5, given as 522. The height of 369.875 is
    // why the preferred height is 370, the next whole pixel.
    EXPECT_EQ (s.screen->rackArea(), juce::Rectangle<float> (0.0f, 0.0f, 522.0f, 369.875f));
    EXPECT_TRUE (s.screen->laidOutAddSlot);
}

TEST (RackScreenGeometry, LayoutHoldsForEverySizeAndEdition)
{
    struct Case { int w, h; bool fills; };
    // The tiny sizes leave less room than the fixed margins take, so the areas must stop at zero
    // width and height and not turn negative.
    const Case cases[] = { { 980, 460, false }, { 1600, 900, false }, { 120, 80, false }, { 40, 30, false }, { 812, 370, true }, { 300, 200, true } };
    for (const auto& c : cases)
    {
        Screen s ({ { 0, one }, { 1, two } }, 4, c.fills, c.w, c.h);
        auto& r = *s.screen;
        const auto info = juce::String (c.w) + " x " + juce::String (c.h) + (c.fills ? " full" : "");
        EXPECT_GE (r.faceplateScale(), 0.2f) << info;
        EXPECT_GE (r.rackArea().getWidth(), 0.0f) << info;
        EXPECT_GE (r.stripArea().getWidth(), 0.0f) << info;
        EXPECT_GE (r.meterPanel().getWidth(), 0.0f) << info;
        EXPECT_GE (r.meterPanel().getHeight(), 0.0f) << info;
        // A full-window rack keeps 72.5 px per bay whatever its size; otherwise the pitch scales
        // with the faceplates, down to 80 x 0.2 = 16 px at the smallest scale.
        EXPECT_NEAR (r.bayPitch(), c.fills ? 72.5f : 80.0f * r.faceplateScale(), 1e-4f) << info;
        // The meter panel sits right of the strip, inside the rack.
        EXPECT_GE (r.meterPanel().getX(), r.stripArea().getRight()) << info;
        EXPECT_LE (r.meterPanel().getRight(), r.rackArea().getRight()) << info;
        for (int i = 0; i < 8; ++i)
        {
            // The switch is 18 px wide, so taking off 9 centres it at 0.7 of the bay. It keeps its
            // pixel size at every scale; only its position follows the faceplates.
            const auto b = r.inSwitch (i).getBounds();
            EXPECT_EQ (b, juce::Rectangle<int> (juce::roundToInt (r.bayOrigin().x + (float) i * r.bayPitch() + 0.7f * r.bayPitch() - 9.0f),
                                                juce::roundToInt (r.bayOrigin().y + 300.0f * r.faceplateScale() + 17.0f), 18, 26)) << info << " bay " << i;
            // Switches exist for all eight bays and those past the rack's four are hidden. Bay 2
            // shows one too, although it is the second half of the two-unit module.
            EXPECT_EQ (r.inSwitch (i).isVisible(), i < 4) << info << " bay " << i;
        }
    }
    // A window so small that the scale would fall below its floor.
    Screen tiny ({}, 1, false, 150, 120);
    EXPECT_FLOAT_EQ (tiny.screen->faceplateScale(), 0.2f);
}

TEST (RackScreenGeometry, EmptyRackShowsOneBayNoSlotAndZeroModules)
{
    Screen s ({}, 3);
    // Closing up waits for this flag and then a frame. With no module to keep, three empty bays
    // shrink to one, the least a rack has.
    s.screen->compactionPending = true;
    s.ticks (1);
    EXPECT_EQ (s.screen->laidOutBays, 1);
    EXPECT_FALSE (s.screen->laidOutAddSlot);
    EXPECT_EQ (s.screen->moduleCountText(), "0 MODULES");
}

TEST (RackScreenGeometry, TwoUnitModuleInTheLastBayIsSqueezedIntoOneBay)
{
    Screen s ({}, 8);
    s.set (7, "type", (float) two);   // as a host's automation could put it there
    s.screen->syncBaysWithProcessor();
    auto* m = s.screen->bayModule (7);
    ASSERT_NE (m, nullptr);
    // Maps the faceplate's own bounds through its transform, so the width is the one seen on the
    // screen, squeeze included; the faceplate's own width would not show it.
    const auto onScreen = s.screen->getLocalArea (m, m->getLocalBounds().toFloat());
    EXPECT_NEAR (onScreen.getWidth(), s.screen->bayPitch(), 0.01f);
    EXPECT_NEAR (onScreen.getX(), s.screen->bayOrigin().x + 7.0f * s.screen->bayPitch(), 0.01f);

    // With bay 3 free beside it, the same kind takes its full two pitches.
    Screen roomy ({ { 2, two } }, 4);
    const auto* w = roomy.screen->bayModule (2);
    EXPECT_NEAR (roomy.screen->getLocalArea (w, w->getLocalBounds().toFloat()).getWidth(), 2.0f * roomy.screen->bayPitch(), 0.01f);
}

// --- Sync -------------------------------------------------------------------------------------

TEST (RackScreenSync, FirstSyncVisitsEveryBayAndAWidthChangeRebuilds)
{
    // The two-unit module at bay 2 also covers bay 3, which therefore has no faceplate of its own.
    Screen s ({ { 0, one }, { 2, two }, { 5, otherOne } }, 6);
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_EQ (s.screen->bayModule (bay) != nullptr, bay == 0 || bay == 2 || bay == 5) << bay;
    EXPECT_TRUE (s.screen->bayModule (2)->twoUnit);

    auto* before0 = s.screen->bayModule (0);
    auto* before2 = s.screen->bayModule (2);
    s.screen->syncBaysWithProcessor();
    // Kept pointers stand for identity here: the same address after a sync means the faceplate was
    // not rebuilt.
    EXPECT_EQ (s.screen->bayModule (0), before0) << "a sync that finds no change rebuilds nothing";

    // Filling the two-unit module's right-hand bay squeezes it: same kind, new width.
    s.processor->bayOperations.swapBays (3, 5);
    s.screen->syncBaysWithProcessor();
    // The module from bay 5 now sits in bay 3, so the one in bay 2 drops from two bays to one. Its
    // kind is unchanged, so a sync comparing kinds alone would miss this.
    EXPECT_NE (s.screen->bayModule (2), before2);
    EXPECT_EQ (s.screen->bayModule (0), before0);
    EXPECT_NE (s.screen->bayModule (3), nullptr);
}

TEST (RackScreenSync, APickedModuleSlidesInOverAThirdOfASecond)
{
    Screen s ({ { 0, one } }, 1);
    s.screen->placeModule (1, otherOne, false);
    ASSERT_EQ (s.kind (1), otherOne);
    // Only the placed module starts at 0; the one already there stays fully in.
    EXPECT_FLOAT_EQ (s.screen->appear (1), 0.0f);
    EXPECT_FLOAT_EQ (s.screen->appear (0), 1.0f);
    const float startY = s.screen->bayModule (1)->getTransform().getTranslationY();
    EXPECT_LT (startY, s.screen->bayOrigin().y);
    s.ticks (9, 0.015f);   // 0.135 s
    // Progress is linear over 0.3 s: 0.135 / 0.3 = 0.45.
    EXPECT_NEAR (s.screen->appear (1), 0.45f, 1e-4f);
    s.ticks (11, 0.015f);  // 0.3 s in all
    EXPECT_FLOAT_EQ (s.screen->appear (1), 1.0f);
    EXPECT_NEAR (s.screen->bayModule (1)->getTransform().getTranslationY(), s.screen->bayOrigin().y, 1e-3f);

    // A module that arrives by automation appears at once.
    s.processor->bayOperations.insertModuleWithDefaults (2, one);
    s.ticks (1);
    EXPECT_FLOAT_EQ (s.screen->appear (2), 1.0f);
}

// --- Meters -----------------------------------------------------------------------------------

TEST (RackScreenMeters, FirstSwitchedInModuleGivesInLastGivesOut)
{
    const int mb = ModuleKind::multiband;
    // The multiband's width decides which bay is the next free one, so the test holds whether that
    // kind takes one bay or two.
    const int next = isTwoUnitKind (mb) ? 3 : 2;
    Screen s ({ { 0, one }, { 1, mb }, { next, otherOne }, { next + 1, one } }, next + 2);
    s.processor->rack.rackSlots[0].inputDb = -30.0f;    // switched out below
    s.processor->rack.bayUnits[1].inputMeter = -20.0f;
    s.processor->rack.bayUnits[1].outputMeter = -18.0f;
    s.processor->rack.saturationSlots[(size_t) next].outputMeter = -9.0f;
    s.processor->rack.rackSlots[(size_t) next + 1].outputDb = -6.0f;
    // Switching out the first and last modules takes their -30 and -6 dB out of play. IN then
    // comes from the multiband (-20) and OUT from the module after it (-9); the multiband's own
    // -18 output is passed over because it is not last.
    s.set (0, "on", 0.0f);
    s.set (next + 1, "on", 0.0f);
    s.ticks (1);
    EXPECT_FLOAT_EQ (s.screen->rackInLevel, -20.0f);
    EXPECT_FLOAT_EQ (s.screen->rackOutLevel, -9.0f);
}

TEST (RackScreenMeters, LevelFallsAt26DbPerSecondPeakHoldsOneSecondThenFallsAt12)
{
    Screen s ({ { 0, one } }, 1);
    auto& slot = s.processor->rack.rackSlots[0];
    slot.inputDb = -6.0f;
    slot.outputDb = -6.0f;
    // A rise is taken at once: one frame brings both level and peak from rest to -6.
    s.ticks (1, 0.1f);
    EXPECT_FLOAT_EQ (s.screen->rackOutLevel, -6.0f);
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -6.0f);

    slot.inputDb = -120.0f;
    slot.outputDb = -120.0f;
    // 26 dB/s x 0.5 s = 13 dB, from -6 to -19. Steps of 0.125 s are exact in binary, so the hold
    // adds up to exactly one second on the eighth step; steps of 0.1 would not.
    s.ticks (4, 0.125f);   // 0.5 s: 13 dB down, peak held
    EXPECT_FLOAT_EQ (s.screen->rackOutLevel, -19.0f);
    EXPECT_FLOAT_EQ (s.screen->rackInLevel, -19.0f);
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -6.0f);
    s.ticks (3, 0.125f);   // still held
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -6.0f);
    s.ticks (1, 0.125f);   // the hold runs out on this frame
    // The frame on which the hold ends already falls by its whole step, 12 x 0.125 = 1.5 dB.
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -7.5f);
    s.ticks (4, 0.125f);
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -13.5f);
    // Twelve steps make 1.5 s of fall: -6 - 26 x 1.5 = -45. The peak has had five falling steps,
    // 7.5 dB.
    EXPECT_FLOAT_EQ (s.screen->rackOutLevel, -45.0f);
    // Ten seconds would carry the level far below the scale; both values must stop at exactly
    // -120.
    s.ticks (100, 0.1f);
    EXPECT_FLOAT_EQ (s.screen->rackOutLevel, -120.0f);
    EXPECT_FLOAT_EQ (s.screen->rackOutPeak, -120.0f);
}

// --- Drag and drop ----------------------------------------------------------------------------

TEST (RackScreenDrag, DropRuleLabelsAndResults)
{
    // One drag from bay `from`: `across` is the distance in bays, `extraPx` is added in pixels,
    // and `label` is what the screen shows just before the release. `writes` says whether the drop
    // may touch parameters at all.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> bays;
        int rackBays, from;
        float across, extraPx;
        const char* label;
        std::vector<std::pair<int, int>> after;   // (bay, kind) afterwards
        bool writes;
    };
    // In the first row the two-unit module moves onto its own second bay and the free one after
    // it, so its own bays must not count as taken. Dropped on bay 2 of three, it would need a bay
    // 3 that the rack lacks.
    const Case cases[] = {
        { "two-unit one bay right into a free bay", { { 0, two } }, 3, 0, 1.0f, 0.0f, "MOVE HERE", { { 0, 0 }, { 1, two } }, true },
        { "one-unit onto the first bay of a two-unit", { { 0, one }, { 1, two } }, 3, 0, 1.0f, 0.0f, "NO ROOM", { { 0, one }, { 1, two } }, false },
        { "one-unit onto the second bay of a two-unit", { { 0, one }, { 1, two } }, 3, 0, 2.0f, 0.0f, "NO ROOM", { { 0, one }, { 1, two } }, false },
        { "one-unit onto a one-unit", { { 0, one }, { 1, otherOne } }, 2, 0, 1.0f, 0.0f, "SWAP", { { 0, otherOne }, { 1, one } }, true },
        { "two-unit onto the last bay", { { 0, two }, { 2, one } }, 3, 0, 2.0f, 0.0f, "NO ROOM", { { 0, two }, { 2, one } }, false },
        { "a 4 px move is a click", { { 0, one }, { 1, otherOne } }, 2, 0, 0.0f, 4.0f, "", { { 0, one }, { 1, otherOne } }, false },
    };
    for (const auto& c : cases)
    {
        // The constructor takes an initializer list, which a vector cannot fill, so the modules go
        // in afterwards; that is why the sync and the layout are then run by hand.
        Screen s (std::initializer_list<std::pair<int, int>> {}, c.rackBays);
        for (auto [bay, kind] : c.bays)
            s.processor->bayOperations.insertModuleWithDefaults (bay, kind);
        s.screen->syncBaysWithProcessor();
        s.screen->resized();
        // Attached after the setup, so that only writes made by the drag are counted.
        editortest::GestureRecorder gestures (*s.processor);
        auto& m = s.pressAndDrag (c.from, c.across, c.extraPx);
        EXPECT_EQ (s.screen->dropLabel(), juce::String (c.label)) << c.name;
        s.release (m);
        // Checked without a tick: a frame would close up the bay that the first row leaves empty,
        // and the module would be back in bay 0.
        for (auto [bay, kind] : c.after)
            EXPECT_EQ (s.kind (bay), kind) << c.name << " bay " << bay;
        // A refused drop and a mere click must begin no gesture, or the host would record a change
        // that never happened.
        EXPECT_EQ (gestures.count (editortest::GestureRecorder::Kind::begin) > 0, c.writes) << c.name;
        EXPECT_TRUE (gestures.balanced()) << c.name;
        EXPECT_FALSE (s.screen->dragging) << c.name;
    }
}

TEST (RackScreenMouse, RemoveAndDropByMouseEventsFreeFaceplatesOnlyNextFrame)
{
    // The remove click runs inside the faceplate's own mouseUp, and the sync it causes
    // replaces that very faceplate: it must outlive its handler.
    Screen s ({ { 0, one }, { 1, otherOne }, { 2, one } }, 3);
    // This pointer must not be used after the tick below, which frees the faceplate.
    auto* m = s.screen->bayModule (1);
    editortest::click (*m, m->removeArea().getCentre().toFloat());
    // The module from bay 2 has moved into the removed bay, and the rack is one bay shorter
    // without waiting for a frame.
    EXPECT_EQ (s.kind (1), one);
    EXPECT_EQ (s.kind (2), 0);
    EXPECT_EQ (s.rackBays(), 2);
    EXPECT_GT (s.screen->retiredFaceplates(), 0);
    s.ticks (1);
    EXPECT_EQ (s.screen->retiredFaceplates(), 0);

    // Replaced while no handler of theirs runs (the rack hidden, the home page syncing),
    // faceplates do not pile up.
    for (int i = 0; i < 5; ++i)
    {
        s.processor->bayOperations.clearBay (1);
        s.screen->syncBaysWithProcessor();
        s.processor->bayOperations.insertModuleWithDefaults (1, otherOne);
        s.screen->syncBaysWithProcessor();
    }
    // Ten syncs have run without a frame, so clearing only on a tick would leave more than one
    // behind.
    EXPECT_LE (s.screen->retiredFaceplates(), 1);

    // A drop swaps the two, replacing both faceplates inside the dragged one's mouseUp.
    auto& dragged = s.pressAndDrag (0, 1.0f);
    EXPECT_EQ (s.screen->dropLabel(), "SWAP");
    s.release (dragged);
    EXPECT_EQ (s.kind (0), otherOne);
    EXPECT_EQ (s.kind (1), one);
    EXPECT_GT (s.screen->retiredFaceplates(), 0);
    // Frees both swapped faceplates; `dragged` refers to one of them and is not used again.
    s.ticks (1);

    // A sync that deletes the faceplate being dragged ends the drag.
    Screen t ({ { 0, one }, { 1, otherOne } }, 2);
    auto& held = t.pressAndDrag (0, 1.0f);
    // No mouse-up is sent: the sync has to end the drag itself, as the held faceplate is no longer
    // the one in that bay.
    juce::ignoreUnused (held);
    EXPECT_TRUE (t.screen->dragging);
    t.processor->bayOperations.clearBay (0);
    t.screen->syncBaysWithProcessor();
    EXPECT_FALSE (t.screen->dragging);
    EXPECT_EQ (t.screen->dragBay, -1);
    t.ticks (1);
}

// --- Texts and menus --------------------------------------------------------------------------

namespace
{
    // Lists a menu's entries as id and text, leaving out separators, which have id 0. When
    // `submenu` is given, an entry that opens one goes there and not into the list; `submenuName`
    // must then be given as well, since it is written without a check of its own.
    std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu, juce::String* submenuName = nullptr,
                                                      std::vector<std::pair<int, juce::String>>* submenu = nullptr)
    {
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            if (item.subMenu != nullptr && submenu != nullptr)
            {
                *submenuName = item.text;
                *submenu = itemsOf (*item.subMenu);
            }
            else if (item.itemID != 0)
                items.push_back ({ item.itemID, item.text });
        }
        return items;
    }
}

TEST (RackScreenTexts, TooltipCountAndMenuTitle)
{
    Screen s ({ { 0, one }, { 1, otherOne }, { 2, two } }, 3);
    EXPECT_TRUE (s.screen->laidOutAddSlot);
    s.screen->mouseMove (editortest::mouseEvent (*s.screen, s.screen->addSlotBounds().getCentre()));
    // The rack is set to three bays, but the two-unit module at bay 2 reaches into a fourth, so
    // the bay to be added is the fifth.
    EXPECT_EQ (s.screen->getTooltip(), "Add a bay (5 of 8).  SHIFT: hide / show this ADD BAY");

    Screen t ({ { 0, one }, { 1, otherOne }, { 2, two } }, 1);
    t.set (1, "on", 0.0f);
    EXPECT_EQ (t.screen->moduleCountText(), "3 MODULES  |  1 OUT");
    // Bays count from 0 in the code and from 1 in the texts, so bay 2 reads BAY 3.
    EXPECT_EQ (t.screen->moduleMenuTitle (2), "FC-670  VARI-MU LIMITER  -  BAY 3");

    Screen u ({ { 0, one }, { 1, otherOne } }, 3);
    u.screen->mouseMove (editortest::mouseEvent (*u.screen, u.screen->addSlotBounds().getCentre()));
    // No module reaches past the three bays set here, so the set count decides and the next bay is
    // the fourth.
    EXPECT_EQ (u.screen->getTooltip(), "Add a bay (4 of 8).  SHIFT: hide / show this ADD BAY");
}

TEST (RackScreenMenus, MoveToListsOnlyDroppableBays)
{
    // one | two two | empty | other: from bay 0 the one-unit can go to bay 3 (free) and
    // swap with bay 4; the two-unit's bays refuse it.
    Screen s ({ { 0, one }, { 1, two }, { 4, otherOne } }, 5);
    juce::String subName;
    std::vector<std::pair<int, juce::String>> moveTo;
    const auto items = itemsOf (s.screen->buildModuleMenu (0), &subName, &moveTo);
    EXPECT_EQ (subName, "Move to");
    // The id is 10 plus the bay, and the text counts from 1: bay 3 is id 13 and reads Bay 4.
    const std::vector<std::pair<int, juce::String>> expected { { 13, "Bay 4" }, { 14, "Bay 5  (swap)" } };
    EXPECT_EQ (moveTo, expected);
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_GE (items.size(), 5u);
    EXPECT_EQ (items[0].second, "Open full screen (graphs and every setting)");
    EXPECT_EQ (items[2].second, "Switch out (bypass)");
    EXPECT_EQ (items.back().second, "Add bays after this unit...");
}

TEST (RackScreenMenus, AResultActsOnlyWhileTheBayStartsTheKindShown)
{
    Screen s ({ { 0, one }, { 1, otherOne } }, 3);
    // The menu was built for bay 1's module; automation replaced it before the choice.
    s.processor->bayOperations.clearBay (1);
    s.processor->bayOperations.insertModuleWithDefaults (1, two);
    // The result carries the kind the menu was built for. Bay 1 now starts a different one, so the
    // choice is dropped and cannot hit a module the user did not pick.
    s.screen->applyModuleMenuResult (1, otherOne, true, 4);
    EXPECT_EQ (s.kind (1), two);
    s.screen->applyModuleMenuResult (1, otherOne, true, 3);
    EXPECT_GT (s.plain (1, "on"), 0.5f);

    // "Move to" re-checks the drop rule: bay 1 has since filled.
    s.screen->applyModuleMenuResult (0, one, true, 12);   // bay 2: now the two-unit's second half
    // Id 12 means bay 2. Its kind reads 0 because only a module's first bay carries the kind, so a
    // check for kind 0 alone would take it for free.
    EXPECT_EQ (s.kind (0), one);
    EXPECT_EQ (s.kind (2), 0);

    // The same choice with the matching kind does act, which shows that it was the kind that
    // stopped it above.
    s.screen->applyModuleMenuResult (1, two, true, 3);
    EXPECT_LT (s.plain (1, "on"), 0.5f);
}

// --- Bay management ---------------------------------------------------------------------------

TEST (RackScreenBays, CompactionClosesUpAndKeepsSettings)
{
    Screen s ({ { 0, one }, { 2, otherOne } }, 3);
    s.set (2, "s_drive", 7.0f);
    // Read back and not assumed to be 7, so the comparison holds even if the parameter rounds what
    // it is given.
    const float drive = s.plain (2, "s_drive");
    // Created after the setup's own writes, so the gesture checks cover the closing up alone.
    editortest::GestureRecorder gestures (*s.processor);
    s.screen->compactionPending = true;
    s.ticks (1);
    EXPECT_EQ (s.kind (0), one);
    EXPECT_EQ (s.kind (1), otherOne);
    EXPECT_EQ (s.kind (2), 0);
    EXPECT_FLOAT_EQ (s.plain (1, "s_drive"), drive);
    EXPECT_EQ (s.rackBays(), 2);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_TRUE (gestures.valuesInsideGestures());
}

TEST (RackScreenBays, BaysEmptiedByAutomationStayUntilTheUserActs)
{
    Screen s ({ { 0, one }, { 1, otherOne }, { 2, one } }, 3);
    editortest::GestureRecorder gestures (*s.processor);
    s.processor->bayOperations.clearBay (1);   // as automation or undo would
    // Clearing the bay may begin gestures of its own, so the count to compare with is taken after
    // it.
    const int written = gestures.count (editortest::GestureRecorder::Kind::begin);
    s.ticks (30);
    EXPECT_EQ (s.kind (1), 0);
    EXPECT_EQ (s.kind (2), one);
    EXPECT_EQ (gestures.count (editortest::GestureRecorder::Kind::begin), written) << "frames wrote nothing";

    // The user's next action (a drag that ends) lets the rack close up.
    auto& m = s.pressAndDrag (0, 0.0f, 12.0f);
    s.release (m);
    s.ticks (1);
    EXPECT_EQ (s.kind (1), one);
    EXPECT_EQ (s.rackBays(), 2);
}

TEST (RackScreenBays, RemoveInsertAndTwoUnitRemoval)
{
    {   // The last module removed: one bay left.
        Screen s ({ { 0, one } }, 1);
        // There is always one bay to show, so removing the last module empties the bay but does
        // not take it away.
        s.screen->removeModuleWithBay (0);
        s.ticks (1);
        EXPECT_EQ (s.kind (0), 0);
        EXPECT_EQ (s.screen->laidOutBays, 1);
    }
    {   // Inserting a bay moves the modules from it one bay right.
        Screen s ({ { 0, one }, { 1, otherOne } }, 2);
        EXPECT_TRUE (s.screen->insertBayAt (1));
        EXPECT_EQ (s.kind (0), one);
        EXPECT_EQ (s.kind (1), 0);
        EXPECT_EQ (s.kind (2), otherOne);
        EXPECT_EQ (s.rackBays(), 3);
        // The rack has three bays by now, so 5 lies beyond its end and is refused.
        EXPECT_FALSE (s.screen->insertBayAt (5));
    }
    {   // A two-unit module goes with both its bays.
        Screen s ({ { 0, two }, { 2, one } }, 3);
        auto* m = s.screen->bayModule (0);
        editortest::click (*m, m->removeArea().getCentre().toFloat());
        EXPECT_EQ (s.kind (0), one);
        EXPECT_EQ (s.kind (2), 0);
        // Three bays less the two that the module covered, and the module from bay 2 moves two
        // places left.
        EXPECT_EQ (s.rackBays(), 1);
        EXPECT_EQ (s.screen->laidOutBays, 1);
        // The click replaced the faceplate inside its own handler; this frame lets it go.
        s.ticks (1);
    }
}

TEST (RackScreenBays, ShiftHeldTogglesTheAddBaySlotOnce)
{
    Screen s ({ { 0, one } }, 1);
    bool shift = false;
    EditorSeams seams;
    // The lambda reads `shift` by reference, so changing the flag presses or releases the key for
    // the next frame.
    seams.modifiers = [&shift] { return shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys(); };
    ScopedEditorSeams scoped (seams);

    EXPECT_TRUE (s.screen->addBayEnabled());
    shift = true;
    // Ten is even: if each frame with the key held toggled the slot, it would end up on again and
    // the check below would fail.
    s.ticks (10);
    EXPECT_FALSE (s.screen->addBayEnabled());
    // The fallback is true, so a property that was never written fails the check too.
    EXPECT_FALSE ((bool) s.processor->parameters.state.getProperty ("rackAddBay", true));
    EXPECT_FALSE (s.screen->laidOutAddSlot);
    shift = false;
    // A frame must see the key up before the next press counts as a new one.
    s.ticks (1);
    shift = true;
    s.ticks (3);
    EXPECT_TRUE (s.screen->addBayEnabled());

    // Not while the pointer is elsewhere.
    shift = false;
    s.ticks (1);
    s.pointerIn = false;
    // A fresh press, so only the pointer's absence can keep the slot from toggling.
    shift = true;
    s.ticks (2);
    EXPECT_TRUE (s.screen->addBayEnabled());
}

TEST (RackScreenMenus, BayMenuAndKeys)
{
    struct Case { int rackBays; bool removable; };
    for (auto c : { Case { 1, false }, Case { 3, true } })
    {
        Screen s ({}, c.rackBays);
        // A pending closing up could shrink the three empty bays to one, and then the second item
        // would rightly be disabled.
        s.screen->compactionPending = false;
        const auto items = s.screen->buildBayMenu (0);
        std::vector<std::pair<int, bool>> enabled;
        for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
            if (it.getItem().itemID != 0)
                enabled.push_back ({ it.getItem().itemID, it.getItem().isEnabled });
        // Item 2 depends on the bay count: a rack's only bay cannot be removed.
        const std::vector<std::pair<int, bool>> expected { { 1, true }, { 2, c.removable } };
        EXPECT_EQ (enabled, expected) << c.rackBays;
    }

    // Escape reaches the editor unless the browser is up, where it closes the browser.
    Screen s ({ { 0, one } }, 2);
    // False means the key was not used here and passes on to the parent.
    EXPECT_FALSE (editortest::key (*s.screen, juce::KeyPress::escapeKey));
    s.screen->openBrowser (1, false);
    // With a modifier held, Escape is not the browser's key, so it passes on even while the
    // browser is up.
    EXPECT_FALSE (editortest::key (*s.screen, juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (editortest::key (*s.screen, juce::KeyPress::escapeKey));
    EXPECT_FALSE (s.screen->browser.open);

    // A click on the empty bay's REMOVE BAY button takes the bay out.
    Screen t ({ { 0, one }, { 2, otherOne } }, 3);
    const auto button = t.screen->removeButtonBounds (1).getCentre();
    // The tooltip depends on what the pointer was last over, so the move must come before it is
    // read.
    t.screen->mouseMove (editortest::mouseEvent (*t.screen, button));
    EXPECT_EQ (t.screen->getTooltip(), "Remove this bay (the bays to its right move over)");
    editortest::click (*t.screen, button);
    // The module from bay 2 moves left into the place of the bay taken out.
    EXPECT_EQ (t.kind (1), otherOne);
    EXPECT_EQ (t.rackBays(), 2);
}
