// The display object: geometry of plot and lanes, the view rules that give each view its
// own bands, band parameter access and the band operations.

#include "DisplayTestSupport.h"
#include "editor/eq_display/NodeProjection.h"

#include <vector>

using namespace displaytest;

// The expected numbers belong to the rig's default size of 980 x 460. The plot then runs from x 10
// to 866 (114 px short of the width) and maps 10 Hz to 25 kHz logarithmically onto it. Another
// default size in Rig would change the expected values here.
TEST (EqDisplayModel, PlotGeometry)
{
    Rig rig;
    auto& d = *rig.display;
    EXPECT_EQ (d.model().xToFrequency (10.0f), 10.0f);
    // Pixels beside the plot read as its nearest end: x -50 gives 10 Hz and x 975 gives 25 kHz, so
    // a mouse position outside the plot still yields a frequency in range.
    EXPECT_EQ (d.model().xToFrequency (-50.0f), 10.0f);
    EXPECT_EQ (d.model().xToFrequency (866.0f), 25000.0f);
    EXPECT_EQ (d.model().xToFrequency (975.0f), 25000.0f);
    EXPECT_FLOAT_EQ (d.model().frequencyToX (10.0f), 10.0f);
    EXPECT_NEAR (d.model().frequencyToX (25000.0f), 866.0f, 1e-3f);
    EXPECT_NEAR (d.model().xToFrequency (d.model().frequencyToX (1000.0f)), 1000.0f, 0.05f);
    EXPECT_LT (d.model().frequencyToX (5.0f), 10.0f);   // not clamped

    // One lane: +25 / 0 / -25 dB at y 24 / 231 / 438.
    EXPECT_FLOAT_EQ (d.model().gainToY (25.0f, -1), 24.0f);
    // 414 px carry 50 dB, 8.28 px for each dB, and 0 dB sits in the middle at (24 + 438) / 2 =
    // 231.
    EXPECT_FLOAT_EQ (d.model().gainToY (0.0f, -1), 231.0f);
    EXPECT_FLOAT_EQ (d.model().gainToY (-25.0f, -1), 438.0f);
    EXPECT_NEAR (d.model().yToGain (231.0f, -1), 0.0f, 1e-4f);

    // A 6 dB range spreads 12 dB over the lane, yet yToGain stays within +-25 dB.
    d.model().dbRange = 6.0f;
    // At 34.5 px per dB the top of the scale stays at y 24; only the gain it stands for drops from
    // 25 to 6 dB.
    EXPECT_FLOAT_EQ (d.model().gainToY (6.0f, -1), 24.0f);
    // Unlimited, y -5000 would read (231 + 5000) / 34.5, about 152 dB. The limit is the fixed 25
    // dB, not dbRange, so a position just above the lane may read slightly more than 6 dB.
    EXPECT_EQ (d.model().yToGain (-5000.0f, -1), 25.0f);
    EXPECT_EQ (d.model().yToGain (5000.0f, -1), -25.0f);
    for (float y = 0.0f; y <= 460.0f; y += 23.0f)
        EXPECT_LE (std::abs (d.model().yToGain (y, -1)), 25.0f);
}

TEST (EqDisplayModel, LanesAndBandPlacement)
{
    // The rig starts in view 0, while the four bands belong to views 1 and 2. Their last two
    // arguments are the view and the place, and the place decides the lane once a view with two
    // lanes is open.
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f, 1, 3);   // Mid / Side, MID
    addBand (p, 1, 0, 1000.0f, 0.0f, 1.0f, 1, 4);   // Mid / Side, SIDE
    addBand (p, 2, 0, 1000.0f, 0.0f, 1.0f, 1, 2);   // Mid / Side, stereo
    addBand (p, 3, 0, 1000.0f, 0.0f, 1.0f, 2, 1);   // L / R, RIGHT

    EXPECT_EQ (d.model().laneOfBand (0), -1);               // one-lane view
    EXPECT_EQ (d.model().laneBounds (0).top, 10.0f);
    EXPECT_EQ (d.model().laneBounds (0).bottom, 438.0f);
    // laneAtY splits at the plot's middle, y 224, even in a one-lane view. Its answer means a lane
    // only while hasTwoLanes() is true.
    EXPECT_EQ (d.model().laneAtY (100.0f), 0);
    EXPECT_EQ (d.model().laneAtY (300.0f), 1);

    d.setView (1);
    EXPECT_TRUE (d.model().hasTwoLanes());
    EXPECT_EQ (d.model().laneBounds (0).top, 10.0f);
    // The plot from 10 to 438 has its middle at 224, and each lane stops 5 px short of it. laneAtY
    // has no such gap: y 223.9 still belongs to lane 0 and 224.0 to lane 1, so every height in the
    // gap gets a lane.
    EXPECT_EQ (d.model().laneBounds (0).bottom, 219.0f);    // mid 224 - 5
    EXPECT_EQ (d.model().laneBounds (1).top, 229.0f);
    EXPECT_EQ (d.model().laneBounds (1).bottom, 438.0f);
    // Lane -1 stands for the whole plot height, also while two lanes are shown; bands without a
    // lane of their own, such as the stereo band 2, use it.
    EXPECT_EQ (d.model().laneBounds (-1).bottom, 438.0f);
    EXPECT_EQ (d.model().laneAtY (223.9f), 0);
    EXPECT_EQ (d.model().laneAtY (224.0f), 1);
    EXPECT_EQ (d.model().laneOfBand (0), 0);
    EXPECT_EQ (d.model().laneOfBand (1), 1);
    EXPECT_EQ (d.model().laneOfBand (2), -1);
    // The 14 px above the +25 dB line are kept in each lane: 229 + 14 = 243, as 10 + 14 = 24 in
    // the one-lane plot.
    EXPECT_FLOAT_EQ (d.model().gainToY (25.0f, 1), 243.0f);

    d.setView (2);
    EXPECT_EQ (d.model().laneOfBand (3), 1);
    EXPECT_EQ (d.model().laneOfBand (0), -1);   // MID has no lane in L / R

    // Lane switches
    EXPECT_FALSE (d.model().laneIsOff (1));
    // laneIsOff answers for the lane of the current view, so the same index 1 reads the right
    // switch here and the side switch after setView (1). bandLaneIsOff goes by the band's own view
    // and place, which is why band 3 stays off across the change.
    set (p, "lr_right_off", 1.0f);
    EXPECT_TRUE (d.model().laneIsOff (1));
    EXPECT_TRUE (d.model().bandLaneIsOff (3));
    EXPECT_FALSE (d.model().bandLaneIsOff (0));
    d.setView (1);
    EXPECT_FALSE (d.model().laneIsOff (1));     // the side switch, still off
    EXPECT_TRUE (d.model().bandLaneIsOff (3));  // in any view

    // Node x is held to the plot.
    d.model().nodeFrequency[5] = 2.0f;
    // bandX limits only the returned x; the stored node frequency may lie outside the plot.
    EXPECT_EQ (d.model().bandX (5), 10.0f);
    d.model().nodeFrequency[5] = 40000.0f;
    EXPECT_EQ (d.model().bandX (5), 866.0f);
}

TEST (EqDisplayModel, EachViewShowsItsOwnBands)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 7, 0, 500.0f, 3.0f, 1.0f, 3);   // created in the 3D view
    addBand (p, 8, 0, 800.0f, 3.0f, 1.0f, 0);
    for (int view : { 0, 1, 2 })
    {
        d.setView (view);
        // bandValue applies the view rule to "used": the parameter is still 1, but it reads 0 in a
        // view the band doesn't belong to. Code that needs the stored state has to read the
        // parameter itself.
        EXPECT_EQ (d.bandValue (7, "used"), 0.0f) << view;
    }
    d.setView (3);
    EXPECT_EQ (d.bandValue (7, "used"), 1.0f);
    EXPECT_EQ (d.bandValue (8, "used"), 0.0f);
    EXPECT_EQ (d.currentView(), 3);
    // View 3 shares lane mode 0 with the Stereo view, so laneMode alone can't tell the two apart;
    // currentView() can.
    EXPECT_EQ (d.model().laneMode, 0);

    // Leaving the view drops the selection and the picks of the bands it no longer shows.
    int reported = 99;
    // The start value 99 is no possible report, so the -1 expected below can only come from the
    // callback, which also has to fire when a selection is dropped.
    d.onBandSelected = [&] (int b) { reported = b; };
    d.model().selectedBand = 7;
    // Band 8 is picked although view 3 doesn't show it. The change to view 0 filters the picks by
    // the view being entered: 7 belongs to view 3 and goes, 8 belongs to view 0 and stays.
    d.model().picked[7] = d.model().picked[8] = true;
    d.input().hoverBand = d.input().dragBand = 7;
    d.setView (0);
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_EQ (reported, -1);
    EXPECT_FALSE (d.model().picked[7]);
    EXPECT_TRUE (d.model().picked[8]);
    EXPECT_EQ (d.input().hoverBand, -1);
    EXPECT_EQ (d.input().dragBand, -1);
    EXPECT_TRUE (d.model().view3DFlat);

    // Lane solos of other views are cleared.
    p.listenLeft = p.listenRight = p.listenMid = p.listenSide = true;
    // Entering Mid / Side keeps the solos of its own two lanes and clears left and right. Without
    // this a solo could stay active with no lane on screen to show it.
    d.setView (1);
    EXPECT_FALSE (p.listenLeft.load());
    EXPECT_FALSE (p.listenRight.load());
    EXPECT_TRUE (p.listenMid.load());
    EXPECT_TRUE (p.listenSide.load());
    // Set again by hand because the last change cleared it; the next one must keep it while it
    // clears mid and side.
    p.listenLeft = true;
    d.setView (2);
    EXPECT_TRUE (p.listenLeft.load());
    EXPECT_FALSE (p.listenMid.load());
    EXPECT_FALSE (p.listenSide.load());
}

TEST (EqDisplayModel, ShapeCodesAndGain)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 7, 1000.0f, 2.0f, 1.0f);
    EXPECT_EQ (d.model().effectiveBandType (0), 7);             // adv 0 + type 7
    setBand (p, 0, "adv", 5.0f);
    EXPECT_EQ (d.model().effectiveBandType (0), 105);
    // Storing into the raw value bypasses the parameter's own range handling, so the model meets
    // values such as 36 and has to limit them itself: 100 + 35 = 135.
    auto* adv = p.parameters.getRawParameterValue (bandParamId (0, "adv"));
    adv->store (36.0f);                                 // beyond the model list
    EXPECT_EQ (d.model().effectiveBandType (0), 135);
    adv->store (0.6f);                                  // below 1: ignored
    EXPECT_EQ (d.model().effectiveBandType (0), 7);
    setBand (p, 0, "cust", 1.0f);
    // The custom switch wins over both "adv" and "type" and gives the fixed code 160.
    EXPECT_EQ (d.model().effectiveBandType (0), 160);

    for (int code : { 0, 1, 2, 7, 8 })
        EXPECT_TRUE (DisplayModel::shapeHasGain (code)) << code;
    for (int code : { 3, 4, 5, 6, 9 })
        EXPECT_FALSE (DisplayModel::shapeHasGain (code)) << code;
}

TEST (EqDisplayModel, MissingParameterReadsAsZero)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 4, 0, 1000.0f, 2.0f, 1.0f);
    // The band was first made used, with non-zero frequency, gain, Q and slope, so those zeros
    // can't be values that were simply never written.
    DisplayModelProbe::forgetBandParameters (d.model(), 4);   // as if the band's parameters did not exist
    for (auto* name : { "freq", "gain", "q", "type", "on", "slope", "used" })
        EXPECT_EQ (d.bandValue (4, name), 0.0f) << name;
    // Band indices run from 0 to 99. The two just outside also read as 0, so callers may pass -1
    // for "no band".
    EXPECT_EQ (d.bandValue (-1, "freq"), 0.0f);
    EXPECT_EQ (d.bandValue (100, "used"), 0.0f);
    d.tick (1000.0);   // the frame update reads every band through the same access
}

TEST (EqDisplayModel, SelectNextUsedBand)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    int calls = 0, last = -5;
    d.onBandSelected = [&] (int b) { ++calls; last = b; };

    // An empty search leaves the selection alone and doesn't call onBandSelected.
    d.input().selectNextUsedBand (1);                       // no band used
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_EQ (calls, 0);

    addBand (p, 98, 0, 1000.0f, 0.0f, 1.0f);
    addBand (p, 99, 0, 1000.0f, 0.0f, 1.0f);
    // One step back from -1 is -2, which wraps over 100 bands to 98. The search then runs down to
    // 0 and reaches 99 only at the end.
    d.input().selectNextUsedBand (-1);                      // from none, backwards: 98 first
    EXPECT_EQ (d.model().selectedBand, 98);
    setBand (p, 98, "used", 0.0f);
    d.model().selectedBand = -1;
    d.input().selectNextUsedBand (-1);                      // 99 is tried last
    EXPECT_EQ (d.model().selectedBand, 99);
    d.input().selectNextUsedBand (1);                       // the only used band again
    EXPECT_EQ (d.model().selectedBand, 99);
    // Three reports for 98, 99 and 99 again: selecting the band that is already selected still
    // calls onBandSelected.
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (last, 99);

    addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f);
    d.input().selectNextUsedBand (1);                       // wraps past 99
    EXPECT_EQ (d.model().selectedBand, 0);
}

TEST (EqDisplayModel, PickingAndDeleting)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 1, 0, 100.0f, 0.0f, 1.0f);
    addBand (p, 2, 0, 1000.0f, 0.0f, 1.0f);
    addBand (p, 3, 0, 10000.0f, 0.0f, 1.0f);
    setBand (p, 2, "dyn", 1.0f);
    d.tick (1000.0);

    // A box over the left half picks bands 1 and 2.
    d.input().boxStart = { 10.0f, 10.0f };
    // 2 kHz lies at about x 590, between the node of band 2 at about 514 and that of band 3 at
    // about 766. All three nodes sit at 0 dB, y 231, well inside the box's height.
    d.input().boxEnd = { d.model().frequencyToX (2000.0f), 440.0f };
    d.input().updateBoxPick();
    EXPECT_TRUE (d.model().picked[1]);
    EXPECT_TRUE (d.model().picked[2]);
    EXPECT_FALSE (d.model().picked[3]);
    EXPECT_EQ (d.countPickedBands(), 2);

    d.model().selectedBand = 2;
    // With picks present the whole group is deleted, not just the selected band: band 1 is picked
    // but not selected and goes too. Selection and picks are empty afterwards, so neither points
    // at a deleted band.
    d.input().deleteSelectedOrPicked();
    EXPECT_EQ (d.bandValue (1, "used"), 0.0f);
    EXPECT_EQ (d.bandValue (2, "used"), 0.0f);
    EXPECT_EQ (d.bandValue (3, "used"), 1.0f);
    EXPECT_EQ (*p.parameters.getRawParameterValue (bandParamId (2, "dyn")), 0.0f);   // module switch reset
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_EQ (d.countPickedBands(), 0);

    d.input().pickAllUsed();
    EXPECT_TRUE (d.model().picked[3]);
    EXPECT_EQ (d.countPickedBands(), 1);
    setBand (p, 3, "used", 0.0f);                // deleted elsewhere
    d.tick (1016.0);
    EXPECT_FALSE (d.model().picked[3]);                  // unpicked at the next frame update
}

TEST (EqDisplayModel, ReadoutLines)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 3, 80.0f, 0.0f, 0.7f, 0, 2, 1);
    addBand (p, 1, 0, 1500.0f, -3.5f, 2.0f);
    d.tick (1000.0);
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    // The return value is the number of cells filled, and the array has room for four. A cut has
    // no gain, so its slope takes that line; slope index 1 reads as 12 dB/oct.
    ASSERT_EQ (d.model().buildBandReadout (0, panel, lines), 3);     // frequency, slope, Q
    EXPECT_EQ (lines[0].text, "80.00 Hz");
    EXPECT_EQ (lines[1].kind, 3);
    EXPECT_EQ (lines[1].text, "12 dB/oct");
    EXPECT_EQ (lines[2].text, "Q 0.700");
    ASSERT_EQ (d.model().buildBandReadout (1, panel, lines), 3);     // frequency, gain, Q
    EXPECT_EQ (lines[0].text, "1.500 kHz");
    EXPECT_EQ (lines[1].text, "-3.50 dB");
    // The width is two margins of 8 px, two gaps of 14 px between three cells, and the cells' own
    // widths. A readout with another number of cells has another number of gaps.
    EXPECT_FLOAT_EQ (panel.getWidth(), 16.0f + 28.0f + lines[0].width + lines[1].width + lines[2].width);
    EXPECT_FLOAT_EQ (lines[0].x, panel.getX() + 8.0f);
    EXPECT_FLOAT_EQ (lines[1].x, lines[0].x + lines[0].width + 14.0f);
}

// --- The model on a processor alone -------------------------------------------------------

TEST (DisplayModel, ShapeCodeEdgesWithoutADisplay)
{
    auto processor = std::make_unique<TAVIAudioProcessor>();
    DisplayModel model (*processor);
    addBand (*processor, 0, 2, 8000.0f, -4.5f, 0.7f);             // High shelf
    auto* adv = processor->parameters.getRawParameterValue (bandParamId (0, "adv"));
    auto* cust = processor->parameters.getRawParameterValue (bandParamId (0, "cust"));

    // Raw "adv" values as a host or a loaded state may leave them.
    struct Case { float cust, adv; int code; };
    // "adv" is cut to a whole number before it counts: 0.9 and -0.5 become 0 and leave the plain
    // type 2, 1.9 becomes 1 and gives 101. Values above 35 end at 135. "cust" switches only above
    // one half, so 0.5 with adv 5 still gives 105 while 0.51 gives 160.
    const Case cases[] = {
        { 0.0f, 0.0f, 2 },   { 0.0f, 0.9f, 2 },    { 0.0f, -3.0f, 2 },  { 0.0f, -0.5f, 2 },
        { 0.0f, 1.0f, 101 }, { 0.0f, 1.9f, 101 },  { 0.0f, 35.0f, 135 }, { 0.0f, 36.0f, 135 },
        { 0.0f, 1.0e9f, 135 }, { 0.5f, 5.0f, 105 }, { 0.51f, 0.0f, 160 }, { 1.0f, 12.0f, 160 },
    };
    for (const auto& c : cases)
    {
        cust->store (c.cust);
        adv->store (c.adv);
        EXPECT_EQ (model.effectiveBandType (0), c.code) << c.cust << " " << c.adv;
    }
    // A band index out of range gets code 0, the same as a plain Bell, so the result alone doesn't
    // show that the band exists.
    EXPECT_EQ (model.effectiveBandType (-1), 0);
    EXPECT_EQ (model.effectiveBandType (100), 0);
}

TEST (DisplayModel, GainAndQCapabilityByShape)
{
    struct Case { int code; bool gain, q; };
    // Gain and Q are independent: 101 has Q but no gain, 113 has gain but no Q, 160 has both.
    // Codes from 101 up need their own answers and can't borrow those of the plain type.
    const Case cases[] = {
        { 0, true, true },    { 1, true, true },    { 2, true, true },    { 3, false, true },  { 4, false, true },
        { 5, false, true },   { 6, false, true },   { 7, true, true },    { 8, true, false },  { 9, false, true },
        { 101, false, true }, { 113, true, false }, { 117, true, false }, { 135, true, false }, { 160, true, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (DisplayModel::shapeHasGain (c.code), c.gain) << c.code;
        EXPECT_EQ (DisplayModel::shapeHasQ (c.code), c.q) << c.code;
    }
}

TEST (DisplayModel, ReadoutTextsAndTheViewRuleWithoutADisplay)
{
    auto processor = std::make_unique<TAVIAudioProcessor>();
    DisplayModel model (*processor);
    model.setSize (980, 460);
    addBand (*processor, 3, 2, 8000.0f, -4.5f, 0.7f, 1, 3);      // High shelf in the Mid / Side view
    addBand (*processor, 4, 8, 120.0f, 3.0f, 1.0f);                // Flat tilt: no Q text
    // addBand doesn't write "adv", so this value survives the call below and band 5 ends with code
    // 113. Its plain type 0 would have shown a Q line.
    setBand (*processor, 5, "adv", 13.0f);                         // Low Shelf EQ: gain, no Q
    addBand (*processor, 5, 0, 60.0f, 2.0f, 1.0f);

    EXPECT_FALSE (model.isUsed (3));                               // Stereo view: another view's band
    EXPECT_EQ (model.bandValue (3, "used"), 0.0f);
    // Setting laneMode is enough for the model's view rule. The selection, picks and solos that
    // setView also handles play no part here.
    model.laneMode = 1;
    EXPECT_TRUE (model.isUsed (3));
    EXPECT_EQ (model.bandValue (3, "used"), 1.0f);
    EXPECT_FLOAT_EQ (model.bandValue (3, "freq"), model.frequency (3));
    EXPECT_FLOAT_EQ (model.bandValue (3, "gain"), -4.5f);
    EXPECT_EQ (model.laneOfBand (3), 0);                           // MID: the upper lane

    struct Case { int band; std::vector<juce::String> texts; };
    // Bands 4 and 5 belong to view 0 while laneMode is 1, yet their readouts are built:
    // buildBandReadout doesn't apply the view rule, so the caller chooses which band to ask for.
    // Frequencies keep four digits, as in 8.000 kHz, 120.0 Hz and 60.00 Hz, and gains carry their
    // sign.
    const Case cases[] = {
        { 3, { "8.000 kHz", "-4.50 dB", "Q 0.700" } },
        { 4, { "120.0 Hz", "+3.00 dB" } },
        { 5, { "60.00 Hz", "+2.00 dB" } },
    };
    for (const auto& c : cases)
    {
        juce::Rectangle<float> panel;
        std::array<ReadoutCell, 4> lines;
        // The count is asserted before the texts are compared, so a mismatch ends the test instead
        // of comparing cells that were not filled.
        ASSERT_EQ (model.buildBandReadout (c.band, panel, lines), (int) c.texts.size()) << c.band;
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ (lines[i].text, c.texts[i]) << c.band << " " << i;
    }
}

TEST (DisplayModel, NodesGoThroughTheProjectionOnlyInTheActive3DView)
{
    // A projection that puts every node at a point no plot position can be, and counts
    // how often it is asked.
    struct MarkerProjection final : NodeProjection
    {
        // Mutable because nodeAnchor3D is const, yet each call has to be counted.
        mutable int asked = 0;
        juce::Point<float> nodeAnchor3D (int band) const noexcept override
        {
            ++asked;
            return { -1000.0f - (float) band, -2000.0f };
        }
    };

    auto processor = std::make_unique<TAVIAudioProcessor>();
    DisplayModel model (*processor);
    model.setSize (976, 460);
    addBand (*processor, 3, 0, 1000.0f, 6.0f, 1.0f);
    model.initialiseNode (3);
    // Node position and anchor differ only outside the plot. At width 976 the right edge is x 862,
    // where bandX stops, while frequencyToX goes on to about 913 for 40 kHz.
    model.nodeFrequency[3] = 40000.0f;   // past the plot's right edge: the clamped x is not the anchor's
    const juce::Point<float> plotPosition { model.bandX (3), model.nodeY (3) };
    const juce::Point<float> plotAnchor { model.frequencyToX (model.nodeFrequency[3]), model.nodeY (3) };
    // If the two points were equal, the cases below couldn't tell a position from an anchor.
    ASSERT_NE (plotPosition, plotAnchor);
    const juce::Point<float> projected { -1003.0f, -2000.0f };

    MarkerProjection marker;
    struct Case
    {
        const char* name;
        bool withProjection, view3D, flat, projects;
    };
    const Case cases[] = {
        { "2D view, no projection", false, false, true, false },        { "2D view", true, false, true, false },
        { "3D view, camera parked", true, true, true, false },          { "3D view, camera turned", true, true, false, true },
        { "3D view turned, no projection", false, true, false, false },
    };
    for (const auto& c : cases)
    {
        marker.asked = 0;
        // The model gets a plain pointer to an object it doesn't own. The last case sets it back
        // to null, so it no longer points at the marker when that is destroyed, which happens
        // before the model is.
        model.projection = c.withProjection ? &marker : nullptr;
        model.view3D = c.view3D;
        model.view3DFlat = c.flat;
        EXPECT_EQ (model.nodePosition (3), c.projects ? projected : plotPosition) << c.name;
        EXPECT_EQ (model.nodeAnchor (3), c.projects ? projected : plotAnchor) << c.name;
        // Two calls, one for the position and one for the anchor. A count of 0 shows that the
        // projection isn't even consulted in the other cases, not merely that its result is
        // dropped.
        EXPECT_EQ (marker.asked, c.projects ? 2 : 0) << c.name;
    }
}
