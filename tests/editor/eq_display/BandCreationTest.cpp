// Creating bands with a click and editing them with the pointer: the shape and channel a
// click chooses, the order and form of the writes, what a recycled slot starts with,
// node and group drags, picks and value texts.

#include "InputTestSupport.h"

#include "presets/CustomFilterStore.h"

#include <cmath>

using namespace displaytest;
using editortest::GestureRecorder;

// Drives the display with clicks, drags and frames through an InputRig and checks the band
// parameters that result. Each test sets up its bands, moves the pointer at positions computed by
// the display's model, then reads the plain values back. Where the form of the writes matters, a
// GestureRecorder is created after the setup, so that it sees only what the pointer caused. Drags
// usually follow a settle call and ask the model for the node's position again, since an earlier
// drag has moved it. Frequencies and gains are expected through the same model conversions that
// place the nodes, so a pixel offset can be checked directly.
TEST (BandCreation, ClickAt20HzCreatesALowCutWrittenInOrderAsSeparateGestures)
{
    InputRig rig;
    GestureRecorder recorder (rig.p());

    rig.click (rig.at (20.0f, 6.0f));

    EXPECT_EQ (rig.d().model().selectedBand, 0);
    EXPECT_EQ ((int) rig.plain (0, "type"), 3);
    EXPECT_NEAR (rig.plain (0, "freq"), 20.0f, 0.1f);
    // The click was at +6 dB, but a Low cut takes no gain from it.
    EXPECT_EQ (rig.plain (0, "gain"), 0.0f);
    EXPECT_EQ ((int) rig.plain (0, "slope"), 3);
    EXPECT_GT (rig.plain (0, "used"), 0.5f);

    const auto order = recorder.writeOrder();
    const juce::StringArray first { "b1_bview", "b1_type", "b1_freq", "b1_gain", "b1_q", "b1_slope", "b1_place", "b1_on" };
    ASSERT_GE (order.size(), first.size() + 1);
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ (order[i], first[i]) << i;
    // Written last, so whoever reacts to the band becoming used finds its type, frequency and
    // other values already in place.
    EXPECT_EQ (order[order.size() - 1], juce::String ("b1_used"));
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_EQ (rig.undoRecords(), 1u);
}

// The type depends on the one shown before as well as on the frequency, so 119 Hz gives either
// Bell or Low shelf. Each case runs in a fresh rig, as a click leaves a band behind, and the click
// must write the same type that typeForFrequency announced. The last two rows pin the point where
// type 4 is given up on the way down, between 14200 and 14100 Hz.
TEST (BandCreation, TheShapeHoldsSixPercentBeyondAThreshold)
{
    struct Case { int hoverType; float hz; int expect; };
    const Case cases[] = {
        { 0, 119.0f, 0 },   { 1, 119.0f, 1 },      // Bell and Low shelf both hold at 119 Hz
        { 0, 5100.0f, 0 },  { 2, 5100.0f, 2 },
        { 0, 112.0f, 1 },   { 3, 36.0f, 3 },       // beyond the hysteresis the choice moves
        { 3, 5100.0f, 0 },  { 3, 5400.0f, 2 },     // climbing also waits 6 % past each threshold
        { 4, 20000.0f, 4 }, { 4, 14200.0f, 4 },  { 4, 14100.0f, 2 },
    };
    for (const auto& c : cases)
    {
        InputRig rig;
        rig.d().animation().hoverType = c.hoverType;
        EXPECT_EQ (rig.d().animation().typeForFrequency (c.hz), c.expect) << c.hoverType << " " << c.hz;
        rig.click (rig.at (c.hz, 0.0f));
        EXPECT_EQ ((int) rig.plain (0, "type"), c.expect) << c.hoverType << " " << c.hz;
    }
}

TEST (BandCreation, LaneAndViewDecideChannelAndView)
{
    // View 0 has one lane, so both heights give place 2. In the other views the lane picks between
    // two places, and bview records the view the band was made in.
    struct Case { int view; bool lowerLane; int place; int bview; };
    const Case cases[] = { { 0, false, 2, 0 }, { 0, true, 2, 0 }, { 1, false, 3, 1 }, { 1, true, 4, 1 },
                           { 2, false, 0, 2 }, { 2, true, 1, 2 } };
    for (const auto& c : cases)
    {
        InputRig rig (c.view);
        const float y = c.lowerLane ? 330.0f : 110.0f;
        rig.click ({ rig.d().model().frequencyToX (1000.0f), y });
        EXPECT_EQ ((int) rig.plain (0, "place"), c.place) << c.view << c.lowerLane;
        EXPECT_EQ ((int) rig.plain (0, "bview"), c.bview) << c.view << c.lowerLane;
        // The gain follows the click in its own lane.
        const int lane = c.view == 0 ? -1 : (c.lowerLane ? 1 : 0);
        EXPECT_NEAR (rig.plain (0, "gain"), rig.d().model().yToGain (y, lane), 0.06f);
    }
}

TEST (BandCreation, ARecycledSlotStartsClean)
{
    InputRig rig;
    auto& p = rig.p();
    addBand (p, 0, 0, 500.0f, 4.0f, 2.0f);
    // Every value is moved off its default first; one left at its default would pass the check
    // below even without a reset.
    for (auto [suffix, value] : { std::pair<const char*, float> { "solo", 1 }, { "dyn", 1 }, { "lfo", 1 }, { "cust", 1 },
                                  { "adv", 5 }, { "adv_mix", 40 }, { "dyn_thr", -50 }, { "bphase", 2 }, { "sat_on", 1 },
                                  { "sat_drive", 30 }, { "width", 250 }, { "wrot", 60 }, { "wwarm", 0 }, { "prot", 90 },
                                  { "pinv", 1 }, { "sdepth", 40 } })
        setBand (p, 0, suffix, value);
    CustomFilterDef drawn;
    drawn.layerCount = 1;
    drawn.pointCount = 3;
    p.customFilters.store (p.parameters.state, 0, drawn, "Scoop");
    // Frees the slot but leaves all its old values behind, which is the state the next click has
    // to clean up.
    setBand (p, 0, "used", 0.0f);

    rig.click (rig.at (1000.0f, 0.0f));
    // The checks below mean something only if the click took the dirty slot again.
    ASSERT_EQ (rig.d().model().selectedBand, 0);

    for (auto* suffix : { "solo", "dyn", "lfo", "cust", "adv", "adv_mix", "dyn_thr", "bphase", "sat_on", "sat_drive",
                          "width", "wrot", "wwarm", "prot", "pinv" })
    {
        auto* param = p.parameters.getParameter (bandParamId (0, suffix));
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1e-6f) << suffix;
    }
    EXPECT_NEAR (rig.plain (0, "sdepth"), 40.0f, 1e-3f);   // the depth in the 3D view stays
    // The drawn shape and its name are kept by customFilters, outside the loop over parameters
    // above, so their reset needs its own check.
    EXPECT_EQ (p.customFilters.read (0).layerCount, 0);
    EXPECT_EQ (p.customFilters.read (0).pointCount, 0);
    EXPECT_TRUE (p.customFilters.getName (0).isEmpty());
}

TEST (BandCreation, WithEverySlotUsedAClickChangesNothing)
{
    InputRig rig;
    // Bands in the other view take up slots too, so the search for a free one must count them.
    for (int b = 0; b < 100; ++b)
        addBand (rig.p(), b, 0, 30.0f, 0.0f, 1.0f, b % 2 == 0 ? 0 : 1);   // half of them in another view
    // With a band selected, a click on empty area would only deselect, and the test would pass
    // without trying to create anything.
    rig.d().model().selectedBand = -1;
    GestureRecorder recorder (rig.p());

    rig.click (rig.at (8000.0f, -10.0f));
    EXPECT_TRUE (recorder.events().empty());
    EXPECT_EQ (rig.d().input().addBandAt ({ 400.0f, 200.0f }), -1);
    EXPECT_TRUE (recorder.events().empty());
}

// --- Node drags --------------------------------------------------------------------------

TEST (NodeDrag, GesturesRunFromPressToReleaseAsOneUndoStep)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    settle (rig);
    GestureRecorder recorder (rig.p());

    const auto from = rig.at (1000.0f, 0.0f);
    rig.press (from);
    // Both gestures open on the press, before any movement, and stay open until the release.
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 2);   // freq and gain
    for (int i = 1; i <= 6; ++i)
    {
        rig.moveTo (from + juce::Point<float> (10.0f * (float) i, -8.0f * (float) i));
        rig.frame();
    }
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::end), 0);
    // Ends where the last move ended, (60, -48) from the press, so the expected values follow from
    // the whole distance. Two parameters change, yet one undo step takes both back.
    rig.release (from + juce::Point<float> (60.0f, -48.0f), true);

    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_NEAR (rig.plain (0, "freq"), rig.d().model().xToFrequency (from.x + 60.0f), 0.5f);
    EXPECT_NEAR (rig.plain (0, "gain"), rig.d().model().yToGain (from.y - 48.0f, -1), 0.06f);
    EXPECT_EQ (rig.undoRecords(), 1u);
}

TEST (NodeDrag, EventsBetweenFramesWriteOnceAndAtOnceAfter40msWithoutAFrame)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    settle (rig);
    auto* freq = rig.p().parameters.getParameter ("b1_freq");
    GestureRecorder recorder (rig.p());
    // Counts value events for the frequency alone, as a drag writes the gain as well.
    auto freqWrites = [&] {
        int n = 0;
        for (const auto& e : recorder.events())
            n += e.kind == GestureRecorder::Kind::value && e.index == freq->getParameterIndex() ? 1 : 0;
        return n;
    };

    const auto from = rig.at (1000.0f, 0.0f);
    rig.press (from);
    // Five moves with no frame between them. Only the last position counts: 5 x 4 = 20 px, written
    // once by the frame that follows.
    for (int i = 1; i <= 5; ++i)
        rig.moveTo (from + juce::Point<float> (4.0f * (float) i, 0.0f));
    EXPECT_EQ (freqWrites(), 0);   // the frame update applies them
    rig.frame();
    EXPECT_EQ (freqWrites(), 1);
    EXPECT_NEAR (rig.plain (0, "freq"), rig.d().model().xToFrequency (from.x + 20.0f), 0.5f);

    rig.clock.advance (41.0);      // no frame for more than 40 ms: written at once
    rig.moveTo (from + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (freqWrites(), 2);
    rig.release (from + juce::Point<float> (30.0f, 0.0f), true);
    EXPECT_TRUE (recorder.balanced());
}

TEST (NodeDrag, CtrlMovesATenthAndTheNodeStaysOnThePlot)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    settle (rig);
    auto& d = rig.d();
    const auto from = rig.at (1000.0f, 0.0f);

    // With the modifier 100 px count as 10 and 50 px as 5.
    rig.dragTo (from, from + juce::Point<float> (100.0f, -50.0f), left.withFlags (Mods::commandModifier));
    EXPECT_NEAR (rig.plain (0, "freq"), d.model().xToFrequency (from.x + 10.0f), 0.5f);
    EXPECT_NEAR (rig.plain (0, "gain"), d.model().yToGain (from.y - 5.0f, -1), 0.06f);

    settle (rig);
    const auto now = d.model().nodePosition (0);
    // Far outside the plot on both axes. The node stops at the ends of the ranges, 25 kHz and +25
    // dB; the opposite corner gives 10 Hz and -25 dB.
    rig.dragTo (now, { 2000.0f, -900.0f });
    EXPECT_NEAR (rig.plain (0, "freq"), 25000.0f, 0.1f);   // x held at width - 114
    EXPECT_NEAR (rig.plain (0, "gain"), 25.0f, 1e-3f);
    settle (rig);
    rig.dragTo (d.model().nodePosition (0), { -900.0f, 2000.0f });
    EXPECT_NEAR (rig.plain (0, "freq"), 10.0f, 0.01f);
    EXPECT_NEAR (rig.plain (0, "gain"), -25.0f, 1e-3f);

    // A 12 dB range holds the node to +-12 dB.
    d.model().dbRangeTarget = d.model().dbRange = 12.0f;
    settle (rig);
    rig.dragTo (d.model().nodePosition (0), { 400.0f, -900.0f });
    EXPECT_NEAR (rig.plain (0, "gain"), 12.0f, 1e-3f);
}

TEST (NodeDrag, PickedBandsMoveTogetherKeepingRatiosAndOffsets)
{
    InputRig rig;
    auto& p = rig.p();
    addBand (p, 0, 0, 100.0f, 0.0f, 1.0f);
    addBand (p, 1, 0, 200.0f, 3.0f, 1.0f);
    addBand (p, 2, 0, 400.0f, -3.0f, 1.0f);
    addBand (p, 3, 3, 60.0f, 2.0f, 1.0f);   // a Low cut: no gain of its own to move
    settle (rig);
    auto& d = rig.d();
    for (int b : { 0, 1, 2, 3 })
        d.model().picked[(size_t) b] = true;

    // The plot spans 10 Hz to 25 kHz, a ratio of 2500, over 856 px on a logarithmic axis, so an
    // octave is about 75.8 px.
    const float octave = 856.0f * std::log (2.0f) / std::log (2500.0f);
    const auto from = d.model().nodePosition (1);
    // The dragged band doubles its frequency and gains 6 dB; the other picks double as well, 100
    // to 200 and 400 to 800 Hz. Gains shift by the same 6 dB, from 0 to 6 and from -3 to 3, while
    // the Low cut moves in frequency only.
    rig.dragTo (from, { from.x + octave, d.model().gainToY (9.0f, -1) });   // up an octave, from +3 to +9 dB

    EXPECT_NEAR (rig.plain (1, "freq"), 400.0f, 1.0f);
    EXPECT_NEAR (rig.plain (0, "freq"), 200.0f, 1.0f);
    EXPECT_NEAR (rig.plain (2, "freq"), 800.0f, 2.0f);
    EXPECT_NEAR (rig.plain (3, "freq"), 120.0f, 0.5f);
    EXPECT_NEAR (rig.plain (1, "gain"), 9.0f, 0.06f);
    EXPECT_NEAR (rig.plain (0, "gain"), 6.0f, 0.1f);
    EXPECT_NEAR (rig.plain (2, "gain"), 3.0f, 0.1f);
    EXPECT_NEAR (rig.plain (3, "gain"), 2.0f, 1e-4f);
    EXPECT_EQ (rig.undoRecords(), 1u);
    for (int b : { 0, 1, 2, 3 })
        EXPECT_TRUE (d.model().picked[(size_t) b]);

    // A click without dragging on one of them leaves it selected alone.
    settle (rig);
    // A press on a picked node may start a group drag, so the picks can be dropped only once the
    // release shows that nothing moved.
    rig.click (d.model().nodePosition (2));
    EXPECT_EQ (d.model().selectedBand, 2);
    EXPECT_EQ (d.countPickedBands(), 0);
}

TEST (NodeDrag, AnEmptyPressWithASelectionDeselectsOrCreatesAFollowingBand)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    settle (rig);
    auto& d = rig.d();
    d.model().selectedBand = 0;

    const auto empty = rig.at (100.0f, 10.0f);
    // What this press means is open until the pointer has moved: released within 4 px it
    // deselects, beyond that it creates a band.
    rig.press (empty);
    rig.moveTo (empty + juce::Point<float> (3.0f, 0.0f));   // less than 4 px: still a click
    rig.release (empty + juce::Point<float> (3.0f, 0.0f), true);
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_LT (rig.plain (1, "used"), 0.5f);

    d.model().selectedBand = 0;
    // The new band takes the free slot 1 and follows the pointer, so it ends at the release point,
    // 40 px right and 30 px down, not where the press was.
    rig.dragTo (empty, empty + juce::Point<float> (40.0f, 30.0f));
    EXPECT_GT (rig.plain (1, "used"), 0.5f);
    EXPECT_EQ (d.model().selectedBand, 1);
    EXPECT_NEAR (rig.plain (1, "freq"), d.model().xToFrequency (empty.x + 40.0f), 0.5f);
    EXPECT_NEAR (rig.plain (1, "gain"), d.model().yToGain (empty.y + 30.0f, -1), 0.06f);
}

TEST (Picking, ShiftClickTogglesBoxesAddAndShiftOnEmptyAreaClears)
{
    InputRig rig;
    auto& p = rig.p();
    addBand (p, 0, 0, 100.0f, 0.0f, 1.0f);
    addBand (p, 1, 0, 1000.0f, 5.0f, 1.0f);
    addBand (p, 2, 0, 2000.0f, -5.0f, 1.0f);
    settle (rig);
    auto& d = rig.d();
    const auto shift = left.withFlags (Mods::shiftModifier);
    GestureRecorder recorder (p);

    rig.click (d.model().nodePosition (0), shift);
    EXPECT_TRUE (d.model().picked[0]);
    EXPECT_TRUE (d.input().shiftUsedWithPointer);
    rig.click (d.model().nodePosition (0), shift);
    EXPECT_FALSE (d.model().picked[0]);

    // With a band selected and none picked, Shift-click on another picks both.
    d.model().selectedBand = 0;
    rig.click (d.model().nodePosition (1), shift);
    EXPECT_TRUE (d.model().picked[0] && d.model().picked[1]);

    // A box adds the bands inside it to the picks it started with.
    d.model().picked = {};
    d.model().picked[0] = true;
    const auto n1 = d.model().nodePosition (1), n2 = d.model().nodePosition (2);
    // Starts 20 px up and left of the first node, so that the press lands on empty area and opens
    // a box, and ends 20 px beyond the second.
    rig.dragTo (n1 + juce::Point<float> (-20.0f, -20.0f), n2 + juce::Point<float> (20.0f, 20.0f), shift);
    EXPECT_TRUE (d.model().picked[0] && d.model().picked[1] && d.model().picked[2]);
    EXPECT_FALSE (d.input().boxActive);

    rig.click (rig.at (40.0f, -15.0f), shift);   // Shift click on empty area
    EXPECT_EQ (d.countPickedBands(), 0);
    EXPECT_TRUE (recorder.events().empty());      // picking writes nothing
}

TEST (ValueText, DraggingTheGainText20pxRightAddsOneDecibelAndAClickOpensEntry)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    auto& d = rig.d();
    // Selected before settling, so that the readout has time to appear; the two assertions on it
    // make sure there is a text to press.
    d.model().selectedBand = 0;
    settle (rig);
    ASSERT_EQ (d.animation().readoutBand, 0);
    ASSERT_GE (d.animation().readoutFade, 0.3f);

    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    const int n = d.model().buildBandReadout (0, panel, lines);
    ASSERT_GE (n, 2);
    ASSERT_EQ (lines[1].kind, 1);
    // The middle of the gain cell and 10 px below its top. valueTextAt must name kind 1 here, or
    // the drag below would test something else.
    const juce::Point<float> gainText { lines[1].x + lines[1].width / 2.0f, lines[1].y + 10.0f };
    int band = -1;
    ASSERT_EQ (d.input().valueTextAt (gainText, band), 1);

    GestureRecorder recorder (rig.p());
    // 20 px for 1 dB is 0.05 dB a pixel. The drag writes the gain alone and opens no text entry,
    // which a negative valueEntryKind shows.
    rig.dragTo (gainText, gainText + juce::Point<float> (20.0f, 0.0f), left, 5);
    EXPECT_NEAR (rig.plain (0, "gain"), 1.0f, 1e-3f);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("b1_gain"));
    EXPECT_LT (d.entry().valueEntryKind, 0);

    // The same spot pressed without movement opens the entry for this band's gain instead.
    rig.click (gainText);
    EXPECT_EQ (d.entry().valueEntryBand, 0);
    EXPECT_EQ (d.entry().valueEntryKind, 1);
}
