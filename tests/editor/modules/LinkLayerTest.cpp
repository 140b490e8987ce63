// The cable overlay over a real strip and processor: where jacks and cables sit, what the
// mouse makes of them (read back from the processor's list and its "LINKS" child), what
// the paint shows, and the screenshots of the overlay.

#include "LinkRig.h"

#include <gtest/gtest.h>

using namespace editortest;
using links::Link;

namespace
{
    // Cards: 0 DYNAMICS, 1 SIDE CHAIN, 8 RESONANCE CONTROL, 9 UNMASK, 11 ENVELOPE, 12 TARGET,
    // 13 SATURATION, 14 STEREO WIDENER, 15 SPECTRAL.
    const std::vector<int> manyCards { 0, 13, 8, 9, 11, 12, 15, 1, 14 };

    // Compares in list order, as the tests rely on new links going to the end. The tolerance of
    // 1e-6 covers float rounding of an amount and is far below the 0.01 that the finest wheel step
    // makes.
    bool sameLinks (const std::vector<Link>& got, const std::vector<Link>& want)
    {
        // Must come first: the loop indexes want with got's positions and would run past its end
        // if want were shorter.
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (! links::isSameLink (got[i], want[i]) || std::abs (got[i].amt - want[i].amt) > 1e-6f)
                return false;
        return true;
    }

    juce::String linksXml (TAVIAudioProcessor& p)
    {
        const auto tree = p.parameters.state.getChildWithName ("LINKS");
        return tree.isValid() ? tree.toXmlString() : juce::String();
    }

    juce::MouseWheelDetails notch (float deltaY, bool reversed = false)
    {
        // Zeroes every field, so only the vertical movement and the direction flag reach the
        // overlay.
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        w.isReversed = reversed;
        return w;
    }

    constexpr float oneNotch = 50.0f / 256.0f;   // an X11 wheel button

    // A component's bounds in the overlay's coordinates. Going through getLocalArea takes in every
    // parent between the two, so a knob inside a card can be compared directly with a jack's
    // point.
    juce::Rectangle<float> areaOf (LinkRig& rig, juce::Component& c)
    {
        return rig.layer.getLocalArea (&c, c.getLocalBounds()).toFloat();
    }

    void leftDrag (LinkLayer& layer, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        Click how;
        // The left button is always among the flags; mods adds keys such as Shift to it rather
        // than replacing it.
        how.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | mods.getRawFlags());
        drag (layer, from, to, 6, how);
    }
}

// --- Geometry -------------------------------------------------------------------------------

TEST (LinkGeometry, OutputJackSitsOnTheCardsRightEdgeBelowItsLiftedTop)
{
    LinkRig rig (manyCards);
    auto& card = rig.strip.catalogue[13];
    card.lift = 0.5f;                 // 3 x 0.5 rounds to 2 px of lift
    rig.strip.drawnScroll = 37.0f;

    const auto p = rig.layer.jackPoint (true, 10);   // SATURATION's output
    ASSERT_TRUE (p.has_value());
    // The scrolled left edge is rounded before the width is added, so the jack sits on the drawn
    // card's whole-pixel edge. A card at 200.4 scrolled by 37 is drawn at 163, and its jack lies
    // at 163 plus the width.
    EXPECT_FLOAT_EQ (p->x, (float) (juce::roundToInt (card.x - 37.0f) + card.width));
    EXPECT_FLOAT_EQ (p->y, (float) (rig.strip.cardTop - 2 + 11));
}

TEST (LinkGeometry, InputJacksSitAtTheKnobsTopLeftAndTheHighRangeEndsAtTheRight)
{
    LinkRig rig (manyCards);
    rig.selectBand (3);

    // Input kinds and knobs are not one to one: a range knob has two inputs, 14 and 15 for
    // RESONANCE, 18 and 19 for UNMASK. The higher kind of each pair sits at the right end, so the
    // two jacks of one knob don't cover each other.
    struct Case { int kind; juce::Component* knob; bool rightEnd; };
    const Case cases[] {
        { 28, &rig.controls.saturationDrive, false },
        { 0, &rig.controls.dynRange, false },
        { 14, &rig.controls.resonanceRange, false },
        { 15, &rig.controls.resonanceRange, true },
        { 18, &rig.controls.unmaskRange, false },
        { 19, &rig.controls.unmaskRange, true },
    };
    for (const auto& c : cases)
    {
        const auto r = areaOf (rig, *c.knob);
        const auto p = rig.layer.jackPoint (false, c.kind);
        ASSERT_TRUE (p.has_value()) << c.kind;
        // The jack's centre is 2.5 px inside the knob's corner on both axes. The right-end jack
        // differs in x alone.
        EXPECT_FLOAT_EQ (p->x, c.rightEnd ? r.getRight() - 2.5f : r.getX() + 2.5f) << c.kind;
        EXPECT_FLOAT_EQ (p->y, r.getY() + 2.5f) << c.kind;
    }
}

TEST (LinkGeometry, NoJackForUnplacedModulesTheMacrosPhaseInvertOrNearTheEdges)
{
    LinkRig rig ({ 0, 11, 12, 15, 1 });   // no SATURATION, RESONANCE or PHASE card
    rig.selectBand (0);

    EXPECT_FALSE (rig.layer.jackPoint (true, 10).has_value());    // SATURATION output
    EXPECT_FALSE (rig.layer.jackPoint (false, 28).has_value());   // SATURATION DRIVE
    EXPECT_FALSE (rig.layer.jackPoint (true, 2).has_value());     // RESONANCE output
    EXPECT_FALSE (rig.layer.jackPoint (true, 9).has_value());     // LINK
    EXPECT_FALSE (rig.layer.jackPoint (false, 27).has_value());   // LINK DRIVE
    EXPECT_FALSE (rig.layer.jackPoint (false, 11).has_value());   // PHASE INVERT
    for (const auto& j : rig.layer.collectJacks())
    {
        // Outputs and inputs are numbered separately, so output 9 and input 9 are different jacks.
        // The -1 takes the other side out of the comparison: an input jack of kind 9 doesn't fail
        // the check for output 9.
        EXPECT_NE (j.isOutput ? j.kind : -1, 9);
        EXPECT_NE (j.isOutput ? -1 : j.kind, 27);
        EXPECT_NE (j.isOutput ? -1 : j.kind, 11);
    }

    // The DYNAMICS card's right edge at 2 px from either edge of the overlay: no jack;
    // a pixel further in: a jack.
    auto& card = rig.strip.catalogue[0];
    const float right = card.x + (float) card.width;
    const float width = (float) rig.layer.getWidth();
    // With scroll s the card's right edge is drawn at right - s. The four rows put it at 2, 3,
    // width - 2 and width - 3, so a jack shows from 3 up to width - 3.
    struct Edge { float scroll; bool shown; };
    for (const auto& e : { Edge { right - 2.0f, false }, Edge { right - 3.0f, true },
                           Edge { right - width + 2.0f, false }, Edge { right - width + 3.0f, true } })
    {
        // drawnScroll is set directly, and jackPoint reads it afresh on each call; no frame or
        // layout is needed between the rows.
        rig.strip.drawnScroll = e.scroll;
        EXPECT_EQ (rig.layer.jackPoint (true, 0).has_value(), e.shown) << e.scroll;
    }
}

TEST (LinkGeometry, CablesSagBetweenSixteenAndFiftyEightPixelsAboveTheFloor)
{
    struct Case { juce::Point<float> from, to; float floor, wantY; };
    // The sag is 0.2 d + 12 held between 16 and 58, counted from the lower end. No distance gives
    // 12, raised to 16, so 20 + 16 = 36; 100 px gives 32, so 52; 700 px gives 152, cut to 58, so
    // 78. In the last row 120 + 58 = 178 would pass the floor and is held at 145.
    const Case cases[] {
        { { 100, 20 }, { 100, 20 }, 145, 36 },     // no distance: the least sag
        { { 100, 20 }, { 200, 20 }, 145, 52 },     // 100 px: 0.2 d + 12
        { { 100, 20 }, { 800, 20 }, 145, 78 },     // far: the most sag
        { { 100, 20 }, { 800, 120 }, 145, 145 },   // held above the floor
    };
    for (const auto& c : cases)
    {
        const auto path = LinkLayer::cablePath (c.from, c.to, c.floor);
        juce::Path::Iterator it (path);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
        ASSERT_TRUE (it.next());
        ASSERT_EQ (it.elementType, juce::Path::Iterator::cubicTo);
        // Both control points lie at the sagged height, 0.22 of the horizontal distance plus 10 px
        // in from their ends. From 100 to 200 that is f = 22 and control points at 132 and 168.
        // With both ends at 100 they are at 110 and 90, so the cable still hangs as a small loop
        // instead of collapsing to a line.
        const float f = 0.22f * (c.to.x - c.from.x);
        EXPECT_FLOAT_EQ (it.y1, c.wantY);
        EXPECT_FLOAT_EQ (it.y2, c.wantY);
        EXPECT_FLOAT_EQ (it.x1, c.from.x + f + 10.0f);
        EXPECT_FLOAT_EQ (it.x2, c.to.x - f - 10.0f);
        EXPECT_FLOAT_EQ (it.x3, c.to.x);
        EXPECT_FLOAT_EQ (it.y3, c.to.y);
    }

    LinkRig rig (manyCards);
    rig.selectBand (2);
    ASSERT_TRUE (rig.add ({ 0, 2, 28, 2, 0.5f }));
    const auto cables = rig.layer.collectCables();
    ASSERT_EQ (cables.size(), 1u);
    // A path's bounds take in its control points, so this is stricter than asking whether the
    // drawn curve stays above the floor.
    EXPECT_LE (cables[0].path.getBounds().getBottom(), 145.0f);   // card top 8 + height 140 - 3
    // The badge is half way along the cable.
    const float half = cables[0].path.getLength ({}, 0.6f) * 0.5f;
    // Length and point are taken with the same flattening tolerance of 0.6, so both are measured
    // along the same run of short lines.
    EXPECT_LT (cables[0].mid.getDistanceFrom (cables[0].path.getPointAlongPath (half, {}, 0.6f)), 0.3f);
}

TEST (LinkGeometry, JackAtTakesTheNearestUnderSevenAndAHalfPixelsAndTheFirstOnATie)
{
    LinkRig rig (manyCards);
    rig.selectBand (1);
    const auto dyn = rig.out (0);

    // The reach is a strict less-than: 7.4 px below the jack hits, 7.5 px does not.
    EXPECT_TRUE (rig.layer.jackAt (dyn + juce::Point<float> (0.0f, 7.4f)).has_value());
    EXPECT_FALSE (rig.layer.jackAt (dyn + juce::Point<float> (0.0f, 7.5f)).has_value());

    // The DYNAMICS RANGE knob moved so that its jack lies beside the output jack.
    auto& knob = rig.controls.dynRange;
    // An input jack sits 2.5 px inside its knob's corner, so this puts it about 10.5 px right of
    // the output jack and half a pixel lower.
    knob.setTopLeftPosition (juce::roundToInt (dyn.x + 8.0f), juce::roundToInt (dyn.y - 2.0f));
    const auto input = rig.in (0);
    // Keeps the test meaningful: with the jacks under 12 px apart, their midpoint is under 6 px
    // from each and so within reach of both.
    ASSERT_LT (input.getDistanceFrom (dyn), 12.0f);

    const auto halfWay = (dyn + input) * 0.5f;   // exactly as far from both
    const auto tie = rig.layer.jackAt (halfWay);
    ASSERT_TRUE (tie.has_value());
    EXPECT_TRUE (tie->isOutput);   // outputs are listed first
    // A fiftieth of the way towards the input, about 0.2 px, is enough to break the tie: distance
    // decides first, list order only between equals.
    const auto nearer = rig.layer.jackAt (halfWay + (input - dyn) * 0.02f);
    ASSERT_TRUE (nearer.has_value());
    EXPECT_FALSE (nearer->isOutput);
    EXPECT_EQ (nearer->kind, 0);
}

TEST (LinkGeometry, CableAtTakesTheLastBadgeWithinNinePixels)
{
    // Only the badge positions are filled in. The paths stay empty, because cableAt works from the
    // middles alone.
    std::vector<LinkLayer::Cable> cables (3);
    cables[0].mid = { 100, 50 };
    cables[1].mid = { 105, 50 };
    cables[2].mid = { 300, 50 };

    // The point is exactly on badge 0 and 5 px from badge 1, yet 1 wins: among badges in reach the
    // order in the list decides, not the distance, unlike with jacks.
    EXPECT_EQ (LinkLayer::cableAt ({ 100, 50 }, cables), 1);    // both in reach: the last
    EXPECT_EQ (LinkLayer::cableAt ({ 91, 50 }, cables), 0);     // 9 px: still in
    // 9.1 px from badge 0, just past the reach, which includes 9 px itself.
    EXPECT_EQ (LinkLayer::cableAt ({ 90.9f, 50 }, cables), -1);
    EXPECT_EQ (LinkLayer::cableAt ({ 300, 59 }, cables), 2);
    EXPECT_EQ (LinkLayer::cableAt ({ 200, 50 }, cables), -1);
}

TEST (LinkGeometry, AmountTextIsASignedWholePercentage)
{
    struct Case { float amount; const char* text; };
    // The sign follows the rounded value: 0.004 is 0.4 %, rounds to 0 and loses its plus, just
    // like a plain 0.
    for (const auto& c : { Case { 0.5f, "+50 %" }, Case { 0.0f, "0 %" }, Case { -0.25f, "-25 %" },
                           Case { 1.0f, "+100 %" }, Case { 0.004f, "0 %" }, Case { -1.0f, "-100 %" } })
        EXPECT_EQ (LinkLayer::formatLinkAmount (c.amount), juce::String (c.text)) << c.amount;
}

// --- Mouse ------------------------------------------------------------------------------------

TEST (LinkMouse, DraggingFromDynamicsOntoSaturationDriveLinksTheSelectedBand)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    // Dynamic is off on the band, so the new link can't be heard yet and the message has to say
    // what to switch on.
    rig.setPlain (bandParamId (4, "dyn"), 0.0f);

    leftDrag (rig.layer, rig.out (0), rig.in (28));
    // Both ends belong to band modules, so both carry the selected band 4. A cable drawn by hand
    // starts at 0.5.
    EXPECT_TRUE (sameLinks (rig.list(), { { 0, 4, 28, 4, 0.5f } }));
    EXPECT_EQ (rig.layer.message, juce::String ("Linked - switch Dynamic on to hear it"));
    EXPECT_FALSE (rig.layer.dragging);

    // Reads the state tree itself and not the link list, to show that a link made by hand is also
    // in what the processor keeps as its state, with both bands and the amount.
    const auto tree = rig.processor->parameters.state.getChildWithName ("LINKS");
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto l = tree.getChild (0);
    EXPECT_EQ ((int) l["out"], 0);
    EXPECT_EQ ((int) l["sb"], 4);
    EXPECT_EQ ((int) l["in"], 28);
    EXPECT_EQ ((int) l["db"], 4);
    EXPECT_DOUBLE_EQ ((double) l["amt"], 0.5);

    // The same again, from the knob's side this time (with Shift: a new cable).
    leftDrag (rig.layer, rig.in (28), rig.out (0), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (rig.layer.message, juce::String ("These two are already linked."));
    // The refused cable leaves the list as it was; direction doesn't matter, since a drag from
    // knob to output describes the same link.
    EXPECT_EQ (rig.list().size(), 1u);
}

TEST (LinkMouse, ABandBoundJackWithoutABandAsksForOneAndStartsNothing)
{
    LinkRig rig (manyCards);
    // No band has been selected in this rig. The jack still has a place and can be pressed, which
    // is what lets the overlay explain itself.
    const auto dyn = rig.out (0);

    for (auto mods : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        rig.layer.message.clear();
        // Cleared in each round, so a menu opened by the right button would be seen as a new
        // result.
        rig.lastMenuResult = nullptr;
        Click how;
        how.modifiers = mods;
        rig.layer.mouseDown (mouseEvent (rig.layer, dyn, how));
        EXPECT_EQ (rig.layer.message, juce::String ("Select a band first (click one on the curve) - this module works on the selected band"));
        EXPECT_FALSE (rig.layer.dragging);
        EXPECT_FALSE ((bool) rig.lastMenuResult);   // comes before the menu
        rig.layer.mouseUp (mouseEvent (rig.layer, dyn, {}));
    }
}

TEST (LinkMouse, ALinkedKnobsJackPicksUpItsLastCable)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);

    // Picked up and dropped on another knob: relinked there with its amount.
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.3f }));
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.in (28)));
    EXPECT_TRUE (rig.list().empty());   // off at once
    EXPECT_TRUE (rig.layer.dragging);
    // The press was on the knob, but the hand now holds the cable's free end: its source stays
    // plugged in, and the drag runs on as if started from output 0. That is why the cable can be
    // dropped on another knob.
    EXPECT_TRUE (rig.layer.dragFromOutput);
    EXPECT_EQ (rig.layer.dragKind, 0);
    rig.layer.mouseUp (mouseEvent (rig.layer, rig.in (29)));
    // The amount travels with the cable: 0.3 comes back on knob 29, not the 0.5 of a new cable.
    EXPECT_TRUE (sameLinks (rig.list(), { { 0, 4, 29, 4, 0.3f } }));

    // Of two cables into one knob, the last listed comes off.
    ASSERT_TRUE (rig.add ({ 4, 4, 29, 4, 0.7f }));
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.in (29)));
    // Knob 29 takes cables from outputs 0 and 4. The one from 4 was added last, so it is the one
    // in hand and the other stays listed.
    EXPECT_EQ (rig.layer.dragKind, 4);
    EXPECT_TRUE (sameLinks (rig.list(), { { 0, 4, 29, 4, 0.3f } }));

    // Dropped away from any jack: it stays removed, and with its own amount it says so.
    const auto away = rig.in (29) + juce::Point<float> (40.0f, 60.0f);
    rig.layer.mouseUp (mouseEvent (rig.layer, away));
    EXPECT_TRUE (sameLinks (rig.list(), { { 0, 4, 29, 4, 0.3f } }));
    EXPECT_EQ (rig.layer.message, juce::String ("Link removed"));

    // At the amount every cable starts with, it goes without a word.
    rig.layer.message.clear();
    ASSERT_TRUE (rig.add ({ 0, 4, 30, 4, 0.5f }));
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.in (30)));
    rig.layer.mouseUp (mouseEvent (rig.layer, rig.in (30) + juce::Point<float> (40.0f, 60.0f)));
    // The press had already taken the cable off; the drop finds no jack and puts nothing back.
    // Only an amount that differs from 0.5, such as the 0.7 above, is worth a message.
    EXPECT_TRUE (rig.layer.message.isEmpty());
    EXPECT_EQ (rig.list().size(), 1u);

    // With Shift the press starts a new cable from the knob and leaves its cable alone.
    Click shift;
    shift.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.in (29), shift));
    EXPECT_TRUE (rig.layer.dragging);
    EXPECT_FALSE (rig.layer.dragFromOutput);
    EXPECT_EQ (rig.layer.dragKind, 29);
    EXPECT_EQ (rig.list().size(), 1u);
    rig.layer.mouseUp (mouseEvent (rig.layer, rig.out (4)));   // onto SIDE CHAIN's output
    // The drag began at the knob and ended on an output, but the link is stored the usual way
    // round, output 4 to input 29. It starts at 0.5, beside the untouched first cable.
    EXPECT_TRUE (sameLinks (rig.list(), { { 0, 4, 29, 4, 0.3f }, { 4, 4, 29, 4, 0.5f } }));
}

TEST (LinkMouse, DraggingABadgeSetsTheAmount)
{
    // 75 px of travel are worth 1.0, and up is positive: 3 px give 3 / 75 = 0.04. Shift makes the
    // travel count a quarter. 400 px up from 0.5 would reach about 5.8 and is held at 1.0.
    struct Case { const char* name; float start, dy; bool shift; float want; };
    const Case cases[] {
        { "75 px up from 0",            0.0f, -75.0f, false, 1.0f },
        { "75 px up with Shift",        0.0f, -75.0f, true,  0.25f },
        { "75 px down",                 0.5f,  75.0f, false, -0.5f },
        { "far up stops at +100 %",     0.5f, -400.0f, false, 1.0f },
        { "far down stops at -100 %",   0.5f,  400.0f, false, -1.0f },
        { "a few px: hundredths",       0.0f,  -3.0f, false, 0.04f },
    };
    for (const auto& c : cases)
    {
        LinkRig rig (manyCards);
        rig.selectBand (4);
        // Each case gets its own rig, so no amount or held badge carries over from the case
        // before.
        ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, c.start }));
        const auto at = rig.badge();
        leftDrag (rig.layer, at, at + juce::Point<float> (0.0f, c.dy), c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        ASSERT_EQ (rig.list().size(), 1u) << c.name;
        EXPECT_NEAR (rig.list()[0].amt, c.want, 1e-5f) << c.name;
        // The release has to end the adjustment, or later mouse moves would go on changing the
        // amount.
        EXPECT_FALSE (rig.layer.adjusting) << c.name;
    }
}

TEST (LinkMouse, WheelNotchesAndDoubleClickSetTheAmount)
{
    // A notch moves the amount by 0.05, with Shift by 0.01. A reversed wheel flips the direction,
    // so a positive delta then lowers 0.3 to 0.25.
    struct Case { const char* name; float deltaY; bool reversed, shift; float want; };
    const Case cases[] {
        { "a notch up",          oneNotch,  false, false, 0.35f },
        { "with Shift",          oneNotch,  false, true,  0.31f },
        { "a notch down",        -oneNotch, false, false, 0.25f },
        { "reversed wheel",      oneNotch,  true,  false, 0.25f },
    };
    for (const auto& c : cases)
    {
        LinkRig rig (manyCards);
        rig.selectBand (4);
        ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.3f }));
        Click how;
        how.modifiers = c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        rig.layer.mouseWheelMove (mouseEvent (rig.layer, rig.badge(), how), notch (c.deltaY, c.reversed));
        EXPECT_NEAR (rig.list()[0].amt, c.want, 1e-5f) << c.name;
    }

    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.98f }));
    // 0.98 + 0.05 would be 1.03.
    rig.layer.mouseWheelMove (mouseEvent (rig.layer, rig.badge()), notch (oneNotch));
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 1.0f);   // held at +100 %
    // 30 px is past the badge's reach of 9 px. The notch goes down on purpose: one going up would
    // leave 1.0 unchanged even if it did reach the cable.
    rig.layer.mouseWheelMove (mouseEvent (rig.layer, rig.badge() + juce::Point<float> (30.0f, 0.0f)), notch (-oneNotch));
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 1.0f);   // away from the badge: nothing

    rig.layer.mouseDoubleClick (mouseEvent (rig.layer, rig.badge()));
    // A double click goes back to the amount a new cable starts with, whatever the amount was.
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 0.5f);
}

// One row of the hint table: which ends are linked, how the parameters stand beforehand, and the
// message expected. The amounts in the links are 0 and play no part, since the test connects with
// 0.5.
struct HintCase
{
    const char* name;
    Link link;
    // Full parameter ids, whose band numbers count from 1: "b5_" is the band that the rig and the
    // links call 4.
    std::vector<std::pair<const char*, float>> plain;   // parameters set before linking
    const char* message;
};

class LinkHint : public ::testing::TestWithParam<HintCase> {};

TEST_P (LinkHint, SaysWhatToSwitchToHearIt)
{
    const auto& c = GetParam();
    LinkRig rig (manyCards);
    // Comes before connect, which is given no band of its own: band-bound ends need a selected
    // one.
    rig.selectBand (4);
    for (const auto& [id, value] : c.plain)
        rig.setPlain (id, value);

    // Calls connect directly instead of dragging, so the rows depend on the rules for the hint
    // alone and not on where jacks lie.
    EXPECT_TRUE (rig.layer.connect (true, c.link.out, c.link.in, 0.5f));
    EXPECT_EQ (rig.layer.message, juce::String (c.message));
}

// The rows show the order of the hints. With source and target both off, the source is named; once
// it is on, the target is. A target whose main switch is on can still ask for something finer:
// with mask_on at 1 and mask_auto at 1 the hint is about Auto. Split has no hint at all.
INSTANTIATE_TEST_SUITE_P (Rows, LinkHint, ::testing::Values (
    HintCase { "SourceDecidesFirst",   { 0, 4, 29, 4, 0 }, { { "b5_dyn", 0 }, { "b5_sat_on", 0 } }, "Linked - switch Dynamic on to hear it" },
    HintCase { "ThenTheTarget",        { 0, 4, 29, 4, 0 }, { { "b5_dyn", 1 }, { "b5_sat_on", 0 } }, "Linked - switch SATURATION on to hear it" },
    HintCase { "AllOn",                { 0, 4, 29, 4, 0 }, { { "b5_dyn", 1 }, { "b5_sat_on", 1 } }, "Linked" },
    HintCase { "Resonance",            { 2, -1, 7, -1, 0 }, { { "res_on", 0 } }, "Linked - switch RESONANCE CONTROL on to hear it" },
    HintCase { "UnmaskAuto",           { 11, -1, 16, -1, 0 }, { { "mask_on", 1 }, { "mask_auto", 1 } }, "Linked - switch its Auto off to hear it" },
    HintCase { "SideChainCustom",      { 11, -1, 8, 4, 0 }, { { "b5_dyn", 1 }, { "b5_sc_free", 0 } }, "Linked - pick CUSTOM to hear it" },
    HintCase { "SideChainDynamics",    { 11, -1, 9, 4, 0 }, { { "b5_dyn", 0 } }, "Linked - switch DYNAMICS on to hear it" },
    HintCase { "WidthInBandsMode",     { 8, -1, 31, -1, 0 }, { { "wd_on", 1 }, { "wd_mode", 1 } }, "Linked - pick GLOBAL (in BANDS mode each band has its own width) to hear it" },
    HintCase { "WidenerMixFx",         { 8, -1, 35, -1, 0 }, { { "wd_on", 1 }, { "wd_fx", 0 } }, "Linked - switch its FX on to hear it" },
    HintCase { "WidenerOff",           { 8, -1, 33, -1, 0 }, { { "wd_on", 0 } }, "Linked - switch STEREO WIDENER on to hear it" },
    HintCase { "SpectralSource",       { 12, 4, 6, -1, 0 }, { { "b5_spec", 0 } }, "Linked - switch Spectral on to hear it" },
    HintCase { "NoHintForSplit",       { 8, -1, 20, -1, 0 }, {}, "Linked" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (LinkMouse, TooltipsNameWhatIsUnderThePointer)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));

    rig.layer.mouseMove (mouseEvent (rig.layer, rig.badge()));
    EXPECT_EQ (rig.layer.getTooltip(), juce::String ("DYNAMICS  >  SATURATION DRIVE   +50 %\nDrag up / down (or wheel) to set how far it moves "
                                                     "the knob. Double-click: +50 %. Right-click: menu."));
    // An index into the list of cables, not a link's number in any module; -1 means no cable is
    // under the pointer.
    EXPECT_EQ (rig.layer.hoverCable, 0);

    rig.layer.mouseMove (mouseEvent (rig.layer, rig.out (10)));
    EXPECT_EQ (rig.layer.getTooltip(), juce::String ("SATURATION OUTPUT: how much the band's saturation is adding right now (0..1)\n"
                                                     "Drag a cable from here onto a knob's small jack (right-click: list)"));
    // Moving onto a jack has to clear the cable hovered before, or both would stay highlighted.
    EXPECT_EQ (rig.layer.hoverCable, -1);
    EXPECT_EQ (rig.layer.hoverJackKind, 10);

    rig.layer.mouseMove (mouseEvent (rig.layer, rig.in (6)));
    EXPECT_EQ (rig.layer.getTooltip(), juce::String ("RESONANCE AMOUNT - drag a cable here from a module's output (right-click: list)"));

    rig.layer.mouseMove (mouseEvent (rig.layer, { 1.0f, 150.0f }));
    EXPECT_TRUE (rig.layer.getTooltip().isEmpty());

    // Without a band the jack keeps its place and its name; the tooltip just gains a line saying
    // why it can't be used yet.
    rig.selectBand (-1);
    rig.layer.mouseMove (mouseEvent (rig.layer, rig.in (28)));
    EXPECT_EQ (rig.layer.getTooltip(), juce::String ("SATURATION DRIVE - drag a cable here from a module's output (right-click: list)\n"
                                                     "(Select a band first: this module works on the selected band)"));
}

TEST (LinkMouse, ClicksAwayFromJacksAndBadgesPassToTheStrip)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));

    // toInt drops the fractions. That shifts the point by less than 1 px on each axis, well within
    // the reach of a jack or a badge.
    const auto jack = rig.out (0).toInt();
    const auto badge = rig.badge().toInt();
    EXPECT_TRUE (rig.layer.hitTest (jack.x, jack.y));
    EXPECT_TRUE (rig.layer.hitTest (badge.x, badge.y));
    // 40 px left and 40 px down is about 57 px from the jack and over the card's own controls,
    // which must get the click.
    EXPECT_FALSE (rig.layer.hitTest (jack.x - 40, jack.y + 40));

    // The strip's header drag reaches the strip through the overlay.
    const auto header = juce::Point<int> (juce::roundToInt (rig.strip.catalogue[13].x) + 30, rig.strip.cardTop + 10);
    EXPECT_FALSE (rig.layer.hitTest (header.x, header.y));
    // getComponentAt asks hitTest on the way down, so a false there lets the search go on to what
    // lies beneath the overlay.
    EXPECT_NE (rig.strip.getComponentAt (header), &rig.layer);

    // While a cable is held, everything is the overlay's.
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.out (0).toFloat()));
    // The very point that was passed on above now belongs to the overlay, so a held cable can
    // cross knobs without the strip reacting.
    EXPECT_TRUE (rig.layer.hitTest (jack.x - 40, jack.y + 40));
    rig.layer.mouseUp (mouseEvent (rig.layer, rig.out (0).toFloat()));
}

// --- Pixels -------------------------------------------------------------------------------------

namespace
{
    /** The alpha of the jack's body 2 px right of its centre (inside the body, clear of
        the level dot and the ring). */
    int bodyAlpha (const juce::Image& image, juce::Point<float> jack)
    {
        // The painted image is transparent where nothing is drawn, so the alpha read here is the
        // opacity of the jack itself.
        return image.getPixelAt (juce::roundToInt (jack.x) + 2, juce::roundToInt (jack.y)).getAlpha();
    }
}

TEST (LinkPaint, WithoutABandOnlyGlobalCablesShowAndBandJacksAreDimmed)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));     // band to band
    ASSERT_TRUE (rig.add ({ 2, -1, 33, -1, 0.5f }));   // RESONANCE to WIDENER PAN: all global
    // One band-bound end is enough to hide a cable when no band is selected, even though its
    // target is global.
    ASSERT_TRUE (rig.add ({ 0, 4, 7, -1, 0.5f }));     // band source, global target
    EXPECT_EQ (rig.layer.collectCables().size(), 3u);

    rig.selectBand (-1);
    const auto cables = rig.layer.collectCables();
    ASSERT_EQ (cables.size(), 1u);
    // Output 2 identifies the survivor: RESONANCE to WIDENER PAN, with -1 for the band at both
    // ends.
    EXPECT_EQ (cables[0].link.out, 2);

    const auto image = rig.paint();
    rig.screenshot ("links-no-band.png");
    // Body alpha 1 for a global jack; 0.45 over the faint glow for a band-bound one.
    EXPECT_EQ (bodyAlpha (image, rig.out (2)), 255);
    // Paint over paint: the body covers 0.45, and what is left, 0.55, shows the glow at 0.45 x
    // 0.09. Together that is about 0.472, or 120 of 255. The 3 levels of slack are for rounding in
    // the blending.
    EXPECT_NEAR (bodyAlpha (image, rig.out (0)), juce::roundToInt (255.0f * (0.45f + 0.55f * 0.45f * 0.09f)), 3);
    EXPECT_NEAR (bodyAlpha (image, rig.out (10)), juce::roundToInt (255.0f * (0.45f + 0.55f * 0.45f * 0.09f)), 3);
}

TEST (LinkPaint, ASilentSourceShowsNoDotsAndALoudOneKeepsThemMoving)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));
    // The extra 3 px take in the width of the line and the dots, which reach beyond the path
    // itself.
    const auto area = rig.layer.collectCables()[0].path.getBounds().expanded (3.0f).getSmallestIntegerContainer();

    auto twoFrames = [&rig, area] {
        // getClippedImage shares its pixels with the source image, so createCopy gives each frame
        // its own before the two are compared.
        const auto a = rig.paint().getClippedImage (area).createCopy();
        rig.clock.advance (100.0);
        const auto b = rig.paint().getClippedImage (area).createCopy();
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    rig.source (4, 0, 0.0f);
    // Not one pixel may differ over 100 ms. A still picture and animating() being false belong
    // together: nothing needs repainting while the source is silent.
    EXPECT_EQ (twoFrames(), 0);
    EXPECT_FALSE (rig.layer.animating (rig.clock.ms));

    rig.source (4, 0, 1.0f);
    // The level alone makes the difference: same cable, same amount, same 100 ms, and now the dots
    // have moved.
    EXPECT_GT (twoFrames(), 20);
    EXPECT_TRUE (rig.layer.animating (rig.clock.ms));
    // A few more cables for the picture, one of them under the pointer.
    ASSERT_TRUE (rig.add ({ 2, -1, 33, -1, -0.5f }));
    ASSERT_TRUE (rig.add ({ 8, -1, 6, -1, 0.25f }));
    ASSERT_TRUE (rig.add ({ 0, 4, 36, 4, 1.0f }));
    rig.source (100, 2, 0.4f);
    rig.layer.mouseMove (mouseEvent (rig.layer, rig.badge (1)));
    rig.screenshot ("links-cables.png", 1900);
}

TEST (LinkPaint, MidDragTheJacksThatCannotTakeTheCableAreDimmed)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    const auto from = rig.out (0);
    rig.layer.mouseDown (mouseEvent (rig.layer, from));
    Click moving;
    moving.dragged = true;
    // The pointer is held 30 px below the knob's jack, out of its reach, so the jack is judged as
    // one that could take the cable and not as the one being hovered.
    rig.layer.mouseDrag (mouseEvent (rig.layer, rig.in (28) + juce::Point<float> (0.0f, 30.0f), moving, from));
    ASSERT_TRUE (rig.layer.dragging);

    const auto image = rig.paint();
    rig.screenshot ("links-dragging.png");
    EXPECT_EQ (bodyAlpha (image, from), 255);                                            // the held end
    // The same sum as for a missing band, with a dimming of 0.3 instead of 0.45: 0.3 + 0.7 x 0.3 x
    // 0.09 is about 0.319, or 81 of 255. An output can't take a cable that comes from an output.
    EXPECT_NEAR (bodyAlpha (image, rig.out (10)), juce::roundToInt (255.0f * (0.3f + 0.7f * 0.3f * 0.09f)), 3);   // another output
    // A knob that can take it keeps its full body (and pulses).
    const auto drive = rig.in (28);
    // The 2.5 px inset puts a knob jack's centre on a half pixel. For a centre at 102.5 this reads
    // pixel 103, whose middle, 103.5, lies exactly 1 px to the right and still on the body.
    const auto body = image.getPixelAt ((int) std::floor (drive.x) + 1, (int) std::floor (drive.y));
    EXPECT_GT (body.getAlpha(), 240);
    EXPECT_TRUE (rig.layer.animating (rig.clock.ms));
    // Dropped away from every jack, so the drag ends without a link.
    rig.layer.mouseUp (mouseEvent (rig.layer, { 5.0f, 150.0f }));
}

namespace
{
    /** The bounds of the pixels where the two images differ; empty when none. */
    juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
    {
        // Pixels that differ by 8 or less on a channel are passed over, so faint edges don't widen
        // the box. The first pixel found starts it and each later one stretches it.
        juce::Rectangle<int> area;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 8)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }
}

TEST (LinkPaint, AMessageStaysFourPixelsInsideAndIsGoneAfter2200ms)
{
    LinkRig rig (manyCards, 900);
    // The same overlay without a message, so that a difference from it shows the message box and
    // nothing else.
    const auto without = rig.paint();
    rig.layer.mouseMove (mouseEvent (rig.layer, { 898.0f, 175.0f }));   // a drag may end below the strip
    rig.layer.showMessage ("These two are already linked.");

    const auto image = rig.paint();
    rig.screenshot ("links-message.png", 900);
    const auto box = differingArea (image, without);
    // The pointer at 898, 175 would put the box outside on both axes. It is pushed back until 4 px
    // remain: right edge at 896, bottom at 154 in a strip 158 px high.
    EXPECT_NEAR (box.getRight(), 900 - 4, 1);
    EXPECT_NEAR (box.getBottom(), 158 - 4, 1);
    EXPECT_NEAR (box.getHeight(), 18, 1);

    // Near the top left it is held 4 px inside too.
    rig.layer.mouseMove (mouseEvent (rig.layer, { -30.0f, 3.0f }));
    rig.layer.showMessage ("These two are already linked.");
    const auto topLeft = differingArea (rig.paint(), without);
    EXPECT_NEAR (topLeft.getX(), 4, 1);
    EXPECT_NEAR (topLeft.getY(), 4, 1);

    rig.clock.advance (2000.0);   // fading: half way
    EXPECT_FALSE (differingArea (rig.paint(), without).isEmpty());
    // 2200 ms have now passed since the second message was shown. The clock stood still between
    // the two, so both count from the same moment.
    rig.clock.advance (200.0);
    EXPECT_TRUE (differingArea (rig.paint(), without).isEmpty());
    // Nothing but the clock and a paint came in between: the paint that finds the message too old
    // also drops its text.
    EXPECT_TRUE (rig.layer.message.isEmpty());
}

// The overlay keeps each cable's worked-out shape while its ends stay put. Once a jack
// moves, an amount changes, the paint's scale changes or the clip cuts across the cables,
// it draws exactly what an overlay that never drew before draws.
TEST (LinkPaint, AKeptCableShapeFollowsItsJacksItsAmountTheScaleAndTheClip)
{
    LinkRig rig (manyCards, 1200);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));
    ASSERT_TRUE (rig.add ({ 2, -1, 33, -1, -0.25f }));
    ASSERT_TRUE (rig.add ({ 8, -1, 6, -1, 0.25f }));
    rig.source (4, 0, 1.0f);
    rig.source (100, 2, 0.4f);

    // An empty clip stands for no clipping at all, so the default is a whole paint at scale 1.
    struct Paint { float scale = 1.0f; juce::RectangleList<int> clip; };
    // The image grows with the scale and the transform enlarges the drawing to fill it, as on a
    // display with a higher density. The clip is set after the transform and so is given in the
    // overlay's own coordinates.
    auto paintOf = [&rig] (LinkLayer& layer, Paint how) {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) layer.getWidth() * how.scale),
                           juce::roundToInt ((float) layer.getHeight() * how.scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (how.scale));
        if (! how.clip.isEmpty())
            g.reduceClipRegion (how.clip);
        layer.paint (g);
        return image;
    };
    // Paints with a new overlay that has nothing kept, then with the rig's own, and counts the
    // pixels that differ. Everything the picture depends on has to be copied over; a field left
    // out would show up as a difference that has nothing to do with kept shapes.
    auto differingFromFresh = [&] (Paint how) {
        LinkLayer fresh (*rig.processor, rig.strip);
        // Added but not made visible: the new overlay needs the strip as its parent to find cards
        // and knobs, yet must not become part of what the strip draws.
        rig.strip.addChildComponent (fresh);
        fresh.setBounds (rig.layer.getBounds());
        fresh.selectedBand = rig.layer.selectedBand;
        fresh.knobForTarget = rig.layer.knobForTarget;
        fresh.dragging = rig.layer.dragging;
        fresh.dragFromOutput = rig.layer.dragFromOutput;
        fresh.dragKind = rig.layer.dragKind;
        fresh.dragPoint = rig.layer.dragPoint;
        const auto want = paintOf (fresh, how);
        const auto got = paintOf (rig.layer, how);
        int differing = 0;
        for (int y = 0; y < want.getHeight(); ++y)
            for (int x = 0; x < want.getWidth(); ++x)
                differing += want.getPixelAt (x, y) != got.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    // The first paint fills the rig's overlay with kept shapes, and the checks below then try to
    // make them stale.
    EXPECT_EQ (differingFromFresh ({}), 0);
    rig.strip.drawnScroll = 23.0f;   // the cards scroll: every output jack moves
    EXPECT_EQ (differingFromFresh ({}), 0);
    // The amount changes in the link list behind the overlay's back, with no mouse event to tell
    // it.
    links::LinkModel (rig.processor->linkSet).setLinkAmount (rig.list()[0], -0.75f);
    EXPECT_EQ (differingFromFresh ({}), 0);
    EXPECT_EQ (differingFromFresh ({ 2.0f, {} }), 0);
    // Back at scale 1 after a paint at 2: a shape worked out for the larger scale must not be laid
    // here.
    EXPECT_EQ (differingFromFresh ({}), 0);
    const auto cable = rig.layer.collectCables()[0].path.getBounds().getSmallestIntegerContainer();
    // Cuts through the middle of the cable, so a shape kept from this paint would be half a cable.
    // The whole paint further down checks that it isn't.
    EXPECT_EQ (differingFromFresh ({ 1.0f, cable.withWidth (cable.getWidth() / 2) }), 0);
    // Two corners of the cable: their bounds hold all of it, the corners themselves do not.
    const auto around = cable.expanded (6);
    juce::RectangleList<int> corners (around.withSize (12, 12));
    corners.add (around.withTrimmedLeft (around.getWidth() - 12).withTrimmedTop (around.getHeight() - 12));
    EXPECT_EQ (differingFromFresh ({ 1.0f, corners }), 0);
    EXPECT_EQ (differingFromFresh ({}), 0) << "a clipped paint leaves the kept shapes whole";
    rig.clock.advance (250.0);   // the dots flow on over the kept shapes
    EXPECT_EQ (differingFromFresh ({}), 0);
    rig.source (4, 0, 0.3f);     // a jack's level dot shrinks
    EXPECT_EQ (differingFromFresh ({}), 0);
    // Mid-drag the jacks that can take the cable gain a halo, and every later circle is
    // drawn in another turn.
    rig.layer.dragging = true;
    // The drag is set up in the fields directly, as no mouse movement is needed to paint it. The
    // new overlay gets the same values inside differingFromFresh.
    rig.layer.dragFromOutput = true;
    rig.layer.dragKind = 2;
    rig.layer.dragPoint = { 300.0f, 120.0f };
    EXPECT_EQ (differingFromFresh ({}), 0);
    rig.layer.dragging = false;
    // The halos must go again with the drag, leaving nothing of them in the kept shapes.
    EXPECT_EQ (differingFromFresh ({}), 0);
}

// The repaint timer draws only where the picture can change with time. Between two
// frames whose levels and link sums moved, and when a cable goes, every pixel that
// changes lies in the area the last frame drew.
TEST (LinkPaint, TheTimerRedrawsWhereverTheFrameCanChange)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));
    ASSERT_TRUE (rig.add ({ 8, -1, 6, -1, 0.25f }));
    rig.source (4, 0, 1.0f);
    rig.source (100, 8, 0.6f);
    rig.offset (4, 28, 0.25f);

    // Pixels that differ between the two pictures: how many, and how many outside the area.
    struct Changes { int all = 0, outside = 0; };
    // The area is passed in and not asked for anew, so later frames can be held against the area
    // that belonged to an earlier one.
    auto changes = [] (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& area) {
        Changes c;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    ++c.all;
                    c.outside += area.containsPoint ({ x, y }) ? 0 : 1;
                }
        return c;
    };

    // Taken before anything moves: it has to cover in advance whatever the next frame may change.
    const auto area = rig.layer.movingArea();
    long covered = 0;
    // Overlapping rectangles would be counted twice, which can only make the sum too large, so the
    // limit below still holds.
    for (const auto& r : area)
        covered += (long) r.getWidth() * r.getHeight();
    EXPECT_LT (covered, (long) rig.layer.getWidth() * rig.layer.getHeight() / 4) << "the cards away from the cables are left alone";

    const auto before = rig.paint();
    rig.clock.advance (100.0);
    rig.source (4, 0, 0.5f);      // the cable dims, its dots slow, the jack's level drops
    rig.source (100, 8, 0.1f);
    rig.offset (4, 28, -0.1f);    // the knob's mark moves the other way
    const auto after = rig.paint();
    const auto moved = changes (before, after, area);
    // Shows that the picture did change. Without it, no pixels outside the area could simply mean
    // that nothing moved.
    EXPECT_GT (moved.all, 50);
    EXPECT_EQ (moved.outside, 0);

    links::LinkModel (rig.processor->linkSet).removeLink (rig.list()[0]);
    // Still measured against the old area. The removed cable is no longer in the list, so an area
    // worked out now would not include the place where it has to be erased.
    const auto gone = changes (after, rig.paint(), area);
    EXPECT_GT (gone.all, 50);
    EXPECT_EQ (gone.outside, 0) << "erased inside the last frame's area";

    rig.layer.showMessage ("These two are already linked.");
    // A message can lie anywhere in the overlay, so while one shows the whole overlay counts as
    // moving.
    EXPECT_TRUE (rig.layer.movingArea().containsRectangle (rig.layer.getLocalBounds()));
}

TEST (LinkPaint, ALinkedKnobIsMarkedWhereTheModulationHoldsIt)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    rig.setPlain (bandParamId (4, "sat_drive"), 6.0f);
    auto& knob = rig.controls.saturationDrive;
    const float p0 = (float) knob.valueToProportionOfLength (knob.getValue());
    // Leaves room for the offset: p0 below 0.7 plus 0.25 stays under 0.95, so the mark isn't held
    // at the end of the knob and its place can be worked out.
    ASSERT_GT (p0, 0.05f);
    ASSERT_LT (p0, 0.7f);

    rig.offset (4, 28, 0.25f);
    const auto image = rig.paint();
    rig.screenshot ("links-knob-marks.png");

    const auto r = areaOf (rig, knob);
    // The knob's scale is inset by half a pixel on each side. For a knob 60 px wide at x = 100
    // with p0 = 0.4, the mark belongs at 100.5 + 59 x 0.65 = 138.85.
    const float x = r.getX() + 0.5f, w = r.getWidth() - 1.0f;
    const float want = x + w * (p0 + 0.25f);
    const int row = juce::roundToInt (r.getCentreY());
    // Finds the column with the highest alpha on the knob's middle row. Among equals the first
    // from the left is kept, and -1 comes back when the row is empty.
    auto brightestOnRow = [&r, row] (const juce::Image& img) {
        std::pair<int, float> best { -1, 0.0f };
        for (int px = (int) r.getX(); px < (int) r.getRight(); ++px)
            if (const float a = img.getPixelAt (px, row).getFloatAlpha(); a > best.second)
                best = { px, a };
        return best;
    };
    const auto [at, alpha] = brightestOnRow (image);
    EXPECT_GT (alpha, 0.8f);
    // The column is a pixel index; adding 0.5 gives the middle of that pixel, to compare with a
    // position worked out in fractions.
    EXPECT_NEAR ((float) at + 0.5f, want, 1.0f);

    // Without an offset, no mark.
    rig.offset (4, 28, 0.0f);
    // The same row as before, so the bright column really was the mark and not part of the knob's
    // usual drawing.
    EXPECT_LT (brightestOnRow (rig.paint()).second, 0.05f);
}

TEST (LinkPaint, AtRestTheJacksAreLaidFromAKeptLayerThatFollowsWhatTheyShow)
{
    // While the strip rests and only the jacks show, the overlay lays them from a layer of
    // their own: within the two roundings of a kept layer of drawing them straight, and a
    // level that changes reaches the screen at the next paint.
    LinkRig rig (manyCards, 1200);
    const auto ground = juce::Colour (0xff31405au);
    // Paints onto a solid colour instead of a transparent image, because the comparison is about
    // what ends up on screen once the layer has been blended in.
    auto paintOver = [&rig, ground]
    {
        juce::Image image (juce::Image::ARGB, rig.layer.getWidth(), rig.layer.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (ground);
        rig.layer.paint (g);
        return image;
    };
    // The largest difference found at any pixel, not a count: many tiny roundings pass, a single
    // clearly wrong pixel does not.
    auto largest = [] (const juce::Image& a, const juce::Image& b)
    {
        int most = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                most = juce::jmax (most, editortest::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
        return most;
    };
    // No band is selected here, so the search passes over band-bound outputs, which would be
    // dimmed, and settles on a global one.
    int outputKind = -1;
    for (const auto& j : rig.layer.collectJacks())
        if (j.isOutput && ! links::isBandBoundSource (j.kind))
            outputKind = j.kind;
    ASSERT_GE (outputKind, 0);

    const auto awake = paintOver();
    rig.strip.setRestingDrift (true, 100000.0);
    const auto resting = paintOver();
    // Each of the two roundings may be off by one level per channel, hence 2.
    EXPECT_LE (largest (awake, resting), 2);
    // The bare ground colour, to show that the resting picture holds jacks at all; two empty
    // pictures would also have passed the check above.
    juce::Image plain (juce::Image::ARGB, awake.getWidth(), awake.getHeight(), true);
    juce::Graphics (plain).fillAll (ground);
    EXPECT_GT (largest (resting, plain), 20) << "the jacks show at rest";

    // Changes the level while the strip is already at rest and its jack layer has been made, which
    // is when an outdated layer would be laid.
    rig.source (ModulationMatrix::globalRow, outputKind, 1.0f);
    const auto louder = paintOver();
    EXPECT_GT (largest (louder, resting), 20) << "the output's level reached the screen";
    rig.strip.setRestingDrift (false, 100000.0);
    // Awake again, the jacks are drawn straight at the new level and must agree with the layer
    // that was remade at rest.
    EXPECT_LE (largest (paintOver(), louder), 2);
}
