// The right-click ring: held and sticky forms, what opens it, which element a point
// hovers, what a release or press chooses, where it sits, and how it looks.

#include "InputTestSupport.h"

#include <cmath>

using namespace displaytest;

namespace
{
    // A display with three used bands whose callbacks write down what the ring reports. The
    // callbacks hold this, so a rig must stay where it was built and not be copied.
    struct RingRig : InputRig
    {
        RingRig()
        {
            addBand (p(), 0, 0, 1000.0f, 0.0f, 1.0f);
            addBand (p(), 1, 2, 4000.0f, 6.0f, 1.0f);
            addBand (p(), 2, 0, 250.0f, -6.0f, 1.0f);
            settle (*this);
            d().onBandRightClick = [this] (int band) { rightClicks.add (band); };
            d().onRingChannelChosen = [this] (int band, int place)
            {
                // The choice is logged first, then written to the band's "place" parameter as a
                // host expects it: normalised to 0..1 and between the begin and end of a gesture.
                // The type callback below only logs, so a chosen type changes no parameter here.
                chosen.add ({ band, place });
                auto* param = p().parameters.getParameter (bandParamId (band, "place"));
                param->beginChangeGesture();
                param->setValueNotifyingHost (param->convertTo0to1 ((float) place));
                param->endChangeGesture();
            };
            d().onRingTypeChosen = [this] (int band, int code) { types.add ({ band, code }); };
        }

        /** Holds the right button on a band's node until the ring opens. */
        void holdOpen (int band)
        {
            press (d().model().nodePosition (band), right);
            // 15 frames are 250 ms, so 17 are about 283 ms, past the opening time. A failed ASSERT
            // in this helper leaves the helper only, and the calling test runs on.
            frames (17);   // > 260 ms
            ASSERT_TRUE (d().ring().ringOpen);
        }

        // A point at an angle and distance from the ring's centre. y grows downwards, hence the
        // minus before the cosine: 90 degrees at radius 42 is 42 px to the right. The centre is
        // read at each call, so the ring must have been opened before.
        juce::Point<float> around (float degreesClockwiseFromTop, float radius)
        {
            const double a = juce::degreesToRadians ((double) degreesClockwiseFromTop);
            return { (float) (d().ring().ringCentre.x + radius * std::sin (a)), (float) (d().ring().ringCentre.y - radius * std::cos (a)) };
        }

        juce::Array<int> rightClicks;
        juce::Array<std::pair<int, int>> chosen, types;
    };
}

TEST (RightClickRing, AReleaseBeforeItOpensGoesToTheEditor)
{
    RingRig rig;
    rig.press (rig.d().model().nodePosition (1), right);
    // The press alone selects the band and arms the ring; opening comes later, by time or by
    // movement.
    EXPECT_TRUE (rig.d().ring().ringArmed);
    EXPECT_EQ (rig.d().model().selectedBand, 1);
    rig.frames (15);   // 250 ms: still closed
    EXPECT_FALSE (rig.d().ring().ringOpen);
    rig.release (rig.d().model().nodePosition (1), false, right);
    EXPECT_FALSE (rig.d().ring().ringOpen || rig.d().ring().ringArmed);
    // The right click is reported on the release, once, and with the band that was pressed.
    EXPECT_EQ (rig.rightClicks, juce::Array<int> ({ 1 }));
}

TEST (RightClickRing, OpensAfter260msOrWhenMovedMoreThan9px)
{
    {
        RingRig rig;
        rig.press (rig.d().model().nodePosition (0), right);
        // The limit includes its own value: closed at 259 ms, open at exactly 260. For movement it
        // is the other way round, where exactly 9 px does not open the ring and 9.5 does.
        rig.clock.advance (259.0);
        rig.d().tick (rig.clock.ms);
        EXPECT_FALSE (rig.d().ring().ringOpen);
        rig.clock.advance (1.0);
        rig.d().tick (rig.clock.ms);
        EXPECT_TRUE (rig.d().ring().ringOpen);
        EXPECT_FALSE (rig.d().ring().ringSticky);
    }
    {
        RingRig rig;
        const auto node = rig.d().model().nodePosition (0);
        rig.press (node, right);
        rig.moveTo (node + juce::Point<float> (9.0f, 0.0f), right);
        EXPECT_FALSE (rig.d().ring().ringOpen);
        rig.moveTo (node + juce::Point<float> (9.5f, 0.0f), right);
        EXPECT_TRUE (rig.d().ring().ringOpen);
    }
    {
        // A band that is no longer used leaves everything closed.
        RingRig rig;
        // openRing takes its band from ringBand, so that is set before the call. Band 2 is then
        // switched off, and openRing must also drop the armed state instead of leaving it pending.
        rig.d().ring().ringBand = 2;
        setBand (rig.p(), 2, "used", 0.0f);
        rig.d().ring().ringArmed = true;
        rig.d().ring().openRing();
        EXPECT_FALSE (rig.d().ring().ringOpen || rig.d().ring().ringArmed);
    }
}

TEST (RightClickRing, HoverByAngleButtonsPillsAndCentre)
{
    RingRig rig;
    rig.holdOpen (0);
    auto& d = rig.d();
    // Expected hover for one point; -1 means nothing of that kind. The three results exclude each
    // other, so each case also proves that the other two were reset.
    struct Case { float degrees, radius; int item, button, label; };
    // Ten items of 36 degrees, the first centred on the top: 17.9 is still item 0, 18 starts item
    // 1, and 341.9 is the end of item 9. Radius 26 is still the centre and 27 an item. At radius
    // 42 the left and right buttons win over the item at that angle; straight below, the pills
    // answer at 152 and 180.
    const Case cases[] = {
        { 18.0f, 80.0f, 1, -1, -1 },  { 17.9f, 80.0f, 0, -1, -1 },  { 0.0f, 27.0f, 0, -1, -1 },
        { 0.0f, 26.0f, -1, -1, -1 },  { 180.0f, 106.0f, 5, -1, -1 }, { 341.9f, 80.0f, 9, -1, -1 },
        { 270.0f, 42.0f, -1, 0, -1 }, { 90.0f, 42.0f, -1, 1, -1 },   { 180.0f, 152.0f, -1, -1, 0 },
        { 180.0f, 180.0f, -1, -1, 1 },
    };
    for (const auto& c : cases)
    {
        d.ring().ringHover (rig.around (c.degrees, c.radius));
        EXPECT_EQ (d.ring().ringHoverType, c.item) << c.degrees << " " << c.radius;
        EXPECT_EQ (d.ring().ringHoverButton, c.button) << c.degrees << " " << c.radius;
        EXPECT_EQ (d.ring().ringHoverLabel, c.label) << c.degrees << " " << c.radius;
    }
}

TEST (RightClickRing, ReleasingOverTheCentreCancelsAndOverAnItemChoosesIt)
{
    RingRig rig;
    rig.holdOpen (0);
    rig.release (rig.around (0.0f, 26.0f), true, right);
    EXPECT_FALSE (rig.d().ring().ringOpen);
    EXPECT_TRUE (rig.types.isEmpty());

    rig.holdOpen (0);
    // 108 degrees is the middle of item 3 (3 * 36).
    rig.moveTo (rig.around (108.0f, 100.0f), right);
    EXPECT_EQ (rig.d().ring().ringHoverType, 3);
    rig.release (rig.around (108.0f, 100.0f), true, right);
    EXPECT_FALSE (rig.d().ring().ringOpen);
    ASSERT_EQ (rig.types.size(), 1);
    // The callback gets the type code, not the place on the ring: item 3 reports code 7.
    EXPECT_EQ (rig.types[0], std::make_pair (0, 7));   // TILT
}

TEST (RightClickRing, DeleteOnOneOfThreePickedDeletesAllThree)
{
    RingRig rig;
    auto& d = rig.d();
    for (int b : { 0, 1, 2 })
        d.model().picked[(size_t) b] = true;
    // The right press lands on a band that is already picked and must keep the other two picked,
    // or the delete would reach band 1 alone.
    rig.holdOpen (1);
    // 90 degrees at radius 42 is the right button, the one that deletes.
    rig.release (rig.around (90.0f, 42.0f), true, right);
    for (int b : { 0, 1, 2 })
        EXPECT_LT (rig.plain (b, "used"), 0.5f) << b;
    // Three bands go, but one undo has to bring them all back.
    EXPECT_EQ (rig.undoRecords(), 1u);

    // Picked alone: only this band.
    RingRig alone;
    alone.d().model().picked[1] = true;
    alone.holdOpen (1);
    alone.release (alone.around (90.0f, 42.0f), true, right);
    EXPECT_LT (alone.plain (1, "used"), 0.5f);
    EXPECT_GT (alone.plain (0, "used"), 0.5f);
}

TEST (RightClickRing, ChannelPillTurnsItStickyAndAChipSetsThePlace)
{
    RingRig rig;
    auto& d = rig.d();
    rig.holdOpen (2);
    // A copy, so the points below stay put whatever happens to the ring.
    const auto c = d.ring().ringCentre;
    rig.release ({ c.x, c.y + 152.0f }, true, right);   // over the CHANNEL pill
    EXPECT_TRUE (d.ring().ringOpen && d.ring().ringSticky && d.ring().ringChannelRowOpen);
    rig.frames (20);
    editortest::saveScreenshot (editortest::render (d), "ring-sticky-channel.png");

    // A press between two chips leaves the ring as it is.
    rig.press ({ c.x - 148.0f + 60.0f + 58.0f, c.y + 152.0f });
    rig.release ({ c.x - 148.0f + 60.0f + 58.0f, c.y + 152.0f }, false);
    EXPECT_TRUE (d.ring().ringOpen && d.ring().ringSticky && d.ring().ringChannelRowOpen);
    EXPECT_TRUE (rig.chosen.isEmpty());

    // The chip row starts 148 px left of the centre with a chip every 60 px. 180 + 28 is inside
    // the fourth chip, place 3; the press before, at 60 + 58, fell into the gap after the second.
    // In the sticky form the press chooses, and the release that follows must add nothing.
    rig.press ({ c.x - 148.0f + 180.0f + 28.0f, c.y + 152.0f });   // "MID"
    rig.release ({ c.x - 148.0f + 180.0f + 28.0f, c.y + 152.0f }, false);
    EXPECT_FALSE (d.ring().ringOpen);
    ASSERT_EQ (rig.chosen.size(), 1);
    EXPECT_EQ (rig.chosen[0], std::make_pair (2, 3));
    EXPECT_EQ ((int) rig.plain (2, "place"), 3);
}

TEST (RightClickRing, TheCentreStaysInsideThePlot)
{
    RingRig rig;
    auto& d = rig.d();
    addBand (rig.p(), 5, 0, 12.0f, 25.0f, 1.0f);
    addBand (rig.p(), 6, 0, 24000.0f, -25.0f, 1.0f);
    settle (rig);
    d.ring().ringBand = 5;
    d.ring().openRing();
    // The node at 12 Hz and +25 dB lies in the top left corner, so the centre is held at the least
    // x and y allowed.
    EXPECT_EQ (d.ring().ringCentre, juce::Point<float> (166.0f, 126.0f));
    d.ring().closeRing();
    d.ring().ringBand = 6;
    d.ring().openRing();
    // The view is 980 by 460, so the centre stops at (710, 262). The margins differ from side to
    // side: 270 at the right, 198 at the bottom.
    EXPECT_EQ (d.ring().ringCentre, juce::Point<float> (980.0f - 270.0f, 460.0f - 198.0f));
}

TEST (RightClickRing, HeldRingScreenshot)
{
    RingRig rig;
    auto& d = rig.d();
    rig.holdOpen (0);
    rig.moveTo (rig.around (36.0f, 100.0f), right);   // over HIGH SHELF
    rig.frames (30);
    const auto image = editortest::render (d);
    editortest::saveScreenshot (image, "ring-held.png");

    // The hovered item is filled light, the others dark; the centre reads dark.
    const auto hovered = rig.around (36.0f, 106.0f).toInt();
    const auto other = rig.around (216.0f, 106.0f).toInt();
    // 14 px above the middle of the item at 36 degrees is about 32 degrees at radius 118, still
    // inside item 1. For the item at 216 degrees it is about 221 degrees at radius 95, still item
    // 6.
    EXPECT_GT (image.getPixelAt (hovered.x, hovered.y - 14).getBrightness(), 0.6f);
    EXPECT_LT (image.getPixelAt (other.x, other.y - 14).getBrightness(), 0.25f);
    EXPECT_LT (image.getPixelAt ((int) d.ring().ringCentre.x, (int) d.ring().ringCentre.y + 12).getBrightness(), 0.2f);
}

TEST (RightClickRing, ThePopupStandInOpensStickyAtTheClampedNodeAndTakesTheNextPress)
{
    // A centre left at (0, 0) stands for the band's own node; the check below tells the two apart
    // by x > 0.
    struct Case { int band; float hz, db; juce::Point<float> centre; };
    const Case cases[] = {
        { 0, 1000.0f, 0.0f, {} },                                     // inside: at its node
        { 5, 12.0f, 25.0f, { 166.0f, 126.0f } },                      // top left corner
        { 6, 24000.0f, -25.0f, { 980.0f - 270.0f, 460.0f - 198.0f } }, // bottom right corner
    };
    for (const auto& c : cases)
    {
        RingRig rig;
        auto& d = rig.d();
        addBand (rig.p(), c.band, 0, c.hz, c.db, 1.0f);
        settle (rig);
        int opened = 0;
        d.onRingOpened = [&opened] { ++opened; };
        // Leftovers of an earlier opening, put in on purpose: the new opening has to clear both
        // the hover and the channel row.
        d.ring().ringHoverType = 3;
        d.ring().ringChannelRowOpen = true;

        // As the editor asks for it when a right click finds nothing for the band card.
        d.ring().ringBand = c.band;
        // Works on ringBand, which therefore has to be set before.
        d.placeBandPopup();
        d.ring().ringArmed = d.ring().ringOpen;
        EXPECT_TRUE (d.ring().ringOpen && d.ring().ringSticky) << c.band;
        EXPECT_EQ (opened, 1);
        EXPECT_EQ (d.ring().ringHoverType, -1);
        EXPECT_FALSE (d.ring().ringChannelRowOpen);
        const auto centre = c.centre.x > 0.0f ? c.centre : d.model().nodeAnchor (c.band);
        EXPECT_EQ (d.ring().ringCentre, centre) << c.band;

        // No button is held: the ring follows the pointer and the next press chooses.
        rig.hover (rig.around (216.0f, 100.0f));
        // 216 / 36 = 6, the middle of item 6, whose type code is 5.
        EXPECT_EQ (d.ring().ringHoverType, 6);
        rig.press (rig.around (216.0f, 100.0f));
        EXPECT_FALSE (d.ring().ringOpen);
        ASSERT_EQ (rig.types.size(), 1);
        EXPECT_EQ (rig.types[0], std::make_pair (c.band, 5));   // NOTCH
        rig.release (rig.around (216.0f, 100.0f), false);
        EXPECT_EQ (rig.types.size(), 1) << "the release after the choosing press chooses nothing";
        EXPECT_TRUE (rig.rightClicks.isEmpty());
    }
}

TEST (RightClickRing, ThePopupStandInForAnUnusedBandOnlyDropsThePendingRightClick)
{
    RingRig rig;
    auto& d = rig.d();
    int opened = 0;
    d.onRingOpened = [&opened] { ++opened; };
    d.ring().ringArmed = true;
    // Band 40 was never added. The second half uses -1, no band at all, which must end the same
    // way. The ring is armed before each call, as the point is that the pending right click goes
    // away.
    d.ring().ringBand = 40;
    d.placeBandPopup();
    EXPECT_FALSE (d.ring().ringArmed || d.ring().ringOpen || d.ring().ringSticky);
    EXPECT_EQ (opened, 0);
    d.ring().ringBand = -1;
    d.ring().ringArmed = true;
    d.placeBandPopup();
    EXPECT_FALSE (d.ring().ringArmed || d.ring().ringOpen);
}
