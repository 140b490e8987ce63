// The phase view and its overlay as a user meets them: the grid step, each lane's summed
// phase against an independent sum of the band phases in every view, the mode blend, the
// polarity inversion, bypass and a switched-off lane, the band labels, the degree scale,
// the POLARITY badge and the readout under the pointer.

#include "DisplayTestSupport.h"
#include "editor/support/EditorHarness.h"

#include <cmath>
#include <functional>
#include <random>

using namespace displaytest;

namespace
{
    double phaseClock = 5000.0;

    void settle (EqDisplay& d, int frames = 120)
    {
        for (int i = 0; i < frames; ++i)
            d.tick (phaseClock += 16.7);
    }

    /** Shows the phase view fully and paints once at 980 x 460. */
    juce::Image paintPhase (EqDisplay& d)
    {
        d.setShowPhase (true);
        settle (d);
        return editortest::render (d);
    }

    /** The sum of the bands' phases a lane should show, built from the curves alone. */
    std::array<float, 320> independentSum (EqDisplay& d, int lane)
    {
        std::array<float, 320> sum {}, one {};
        auto& m = d.model();
        for (int b = 0; b < 100; ++b)
        {
            if (! m.isUsed (b) || ! m.isOn (b) || (m.hasTwoLanes() && m.laneOfBand (b) != lane))
                continue;
            if (d.curves().computeBandPhase (b, m.effectivePhaseMode (b), m.sampleRate(), one.data()))
                for (size_t k = 0; k < 320; ++k)
                    sum[k] += one[k];
        }
        return sum;
    }

    float largestDifference (const std::array<float, 320>& a, const std::array<float, 320>& b)
    {
        float worst = 0.0f;
        for (size_t k = 0; k < 320; ++k)
            worst = std::max (worst, std::abs (a[k] - b[k]));
        return worst;
    }

    /** The overlay alone, as the paint draws it after the phase view. */
    void paintOverlay (EqDisplay& d)
    {
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        d.phaseView().drawPhaseOverlay (g, 44100.0, d.model().bypassed());
    }

    int columnOf (float hz) { return (int) std::lround (std::log (hz / 10.0f) / std::log (2500.0f) * 319.0f); }
}

TEST (PhaseView, GridStepBounds)
{
    const std::pair<float, float> cases[] = { { 45.0f, 15.0f },  { 46.0f, 30.0f },     { 90.0f, 30.0f },     { 180.0f, 45.0f },
                                              { 181.0f, 90.0f }, { 2880.0f, 720.0f }, { 2881.0f, 1440.0f }, { 5760.0f, 1440.0f } };
    for (auto [range, step] : cases)
        EXPECT_EQ (PhaseView::phaseGridStep (range), step) << range;
}

TEST (PhaseView, SumMatchesTheBandsInEveryViewWithMixedModes)
{
    for (int view : { 0, 1, 2 })
    {
        Rig rig;
        auto& p = *rig.processor;
        auto& d = *rig.display;
        // Two bands per lane, one natural phase and one zero latency, and a linear one.
        const int places[2] = { view == 1 ? 3 : view == 2 ? 0 : 2, view == 1 ? 4 : view == 2 ? 1 : 2 };
        addBand (p, 0, 0, 300.0f, 9.0f, 1.0f, view, places[0]);
        addBand (p, 1, 2, 4000.0f, -6.0f, 0.7f, view, places[0]);
        addBand (p, 2, 0, 1200.0f, -9.0f, 2.0f, view, places[1]);
        addBand (p, 3, 3, 80.0f, 0.0f, 0.7f, view, places[1]);
        addBand (p, 4, 0, 8000.0f, 4.0f, 1.0f, view, places[1]);
        setBand (p, 0, "bphase", 2.0f);   // natural
        setBand (p, 1, "bphase", 1.0f);   // zero latency
        setBand (p, 2, "bphase", 2.0f);
        setBand (p, 3, "bphase", 1.0f);
        setBand (p, 4, "bphase", 3.0f);   // linear: no phase of its own
        d.setView (view);
        paintPhase (d);

        ASSERT_TRUE (d.phaseView().phaseSumValid);
        const int lanes = view == 0 ? 1 : 2;
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto expected = independentSum (d, view == 0 ? -1 : lane);
            EXPECT_LT (largestDifference (d.phaseView().phaseSum[(size_t) lane], expected), 1.0e-3f) << view << " " << lane;
            float peak = 0.0f;
            for (float v : expected)
                peak = std::max (peak, std::abs (v));
            EXPECT_GT (peak, 5.0f) << view << " " << lane;   // the lane has phase to compare
        }
        // The largest phase drawn is at least the largest sum.
        float largest = 0.0f;
        for (int lane = 0; lane < lanes; ++lane)
            for (float v : d.phaseView().phaseSum[(size_t) lane])
                largest = std::max (largest, std::abs (v));
        EXPECT_GE (d.animation().phaseMaxShown, largest - 1.0e-3f);
    }
}

TEST (PhaseView, BandCurvesAreComputedAgainExactlyWhenWhatTheyFollowMoves)
{
    // A repaint with nothing moved draws the kept curves; moving a band's frequency, gain,
    // Q, shape, phase mode or rotation, or the sample rate, draws its new curve at once.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 300.0f, 9.0f, 1.0f, 1, 3);
    addBand (p, 1, 2, 4000.0f, -6.0f, 0.7f, 1, 4);
    setBand (p, 0, "bphase", 2.0f);
    setBand (p, 1, "bphase", 2.0f);
    d.setView (1);
    paintPhase (d);
    const auto& view = d.phaseView();

    struct Move { const char* what; std::function<void()> apply; };
    const Move moves[] = {
        { "frequency", [&] { setBand (p, 0, "freq", 700.0f); } },
        { "gain", [&] { setBand (p, 0, "gain", -4.0f); } },
        { "q", [&] { setBand (p, 1, "q", 3.0f); } },
        { "shape", [&] { setBand (p, 1, "type", 1.0f); } },
        { "phase mode", [&] { setBand (p, 0, "bphase", 3.0f); } },
        { "rotation", [&] { set (p, "ph_mode", 1.0f); setBand (p, 1, "prot", 60.0f); } },
        { "sample rate", [&] { p.sampleRate = 96000.0; } },
    };
    for (const auto& move : moves)
    {
        const int before = view.phaseEvaluations;
        editortest::render (d);
        EXPECT_EQ (view.phaseEvaluations, before) << "a repaint with nothing moved, before " << move.what;
        const auto sums = view.phaseSum;
        move.apply();
        settle (d);
        editortest::render (d);
        EXPECT_GT (view.phaseEvaluations, before) << move.what;
        for (int lane = 0; lane < 2; ++lane)
            EXPECT_LT (largestDifference (view.phaseSum[(size_t) lane], independentSum (d, lane)), 1.0e-3f) << move.what << " " << lane;
        EXPECT_GT (largestDifference (view.phaseSum[0], sums[0]) + largestDifference (view.phaseSum[1], sums[1]), 0.5f) << move.what;
    }
}

TEST (PhaseView, ModeBlendAtHalfLiesHalfWay)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 1, 200.0f, 9.0f, 0.7f);
    setBand (p, 0, "bphase", 1.0f);
    paintPhase (d);
    const auto zeroLatency = d.phaseView().phaseSum[0];
    setBand (p, 0, "bphase", 3.0f);   // linear: the curve flattens
    settle (d, 2);
    d.animation().phaseModeBlend[0] = 0.5f;   // smoothstep(0.5) = 0.5
    editortest::render (d);
    const auto& half = d.phaseView().phaseSum[0];
    for (size_t k = 0; k < 320; k += 16)
        EXPECT_NEAR (half[k], 0.5f * zeroLatency[k], 1.0e-3f) << k;
    EXPECT_GT (std::abs (zeroLatency[(size_t) columnOf (200.0f)]), 5.0f);
}

TEST (PhaseView, PolarityLowersTheSumAndDrawsArrowsWhereCurvesPartWidely)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    paintPhase (d);
    const auto plain = d.phaseView().phaseSum[0];
    EXPECT_FALSE (d.phaseView().laneRecords[0].polarity);

    set (p, "phase_inv", 1.0f);
    settle (d);
    ASSERT_EQ (d.animation().phaseInvertFade, 1.0f);
    editortest::render (d);
    const auto& record = d.phaseView().laneRecords[0];
    for (size_t k = 0; k < 320; k += 8)
        EXPECT_NEAR (d.phaseView().phaseSum[0][k], plain[k] - 180.0f, 1.0e-3f) << k;
    EXPECT_TRUE (record.polarity);
    EXPECT_TRUE (record.polarityText.endsWith ("-180" + juce::String::charToString (0x00b0))) << record.polarityText;
    // 180 degrees span far more than 14 px at any scale the view picks: every arrow shows.
    EXPECT_EQ (record.arrows, 6);

    // Part way in, the curves lie closer than 14 px: no arrows.
    d.animation().phaseInvertFade = 0.02f;
    editortest::render (d);
    EXPECT_EQ (d.phaseView().laneRecords[0].arrows, 0);
    EXPECT_TRUE (d.phaseView().laneRecords[0].polarity);
}

TEST (PhaseView, BypassAndASwitchedOffLaneShowOnlyTheGridAndADimSum)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f, 1, 3);
    addBand (p, 1, 0, 3000.0f, 6.0f, 1.0f, 1, 4);
    setBand (p, 0, "bphase", 2.0f);
    setBand (p, 1, "bphase", 2.0f);
    d.setView (1);
    paintPhase (d);
    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_EQ (d.phaseView().laneRecords[(size_t) lane].bandCurves, 1);
        EXPECT_TRUE (d.phaseView().laneRecords[(size_t) lane].reference);
        EXPECT_FLOAT_EQ (d.phaseView().laneRecords[(size_t) lane].sumAlpha, 1.0f);
    }

    // The side lane switched off: its grid stays, its curves and reference go, its sum
    // sits at 0 and dims.
    set (p, "ms_side_off", 1.0f);
    settle (d, 4);
    editortest::render (d);
    const auto& off = d.phaseView().laneRecords[1];
    EXPECT_EQ (off.bandCurves, 0);
    EXPECT_FALSE (off.reference);
    EXPECT_FLOAT_EQ (off.sumAlpha, 0.35f);
    EXPECT_GT (off.gridLines, 0);
    for (float v : d.phaseView().phaseSum[1])
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (d.phaseView().laneRecords[0].bandCurves, 1);
    set (p, "ms_side_off", 0.0f);

    // Bypassed: flat sums in both lanes at L x 0.35, nothing shown counts as phase.
    set (p, "bypass", 1.0f);
    settle (d, 4);
    editortest::render (d);
    for (int lane = 0; lane < 2; ++lane)
    {
        const auto& r = d.phaseView().laneRecords[(size_t) lane];
        EXPECT_EQ (r.bandCurves, 0);
        EXPECT_FALSE (r.reference);
        EXPECT_FLOAT_EQ (r.sumAlpha, 0.35f);
    }
    EXPECT_EQ (d.animation().phaseMaxShown, 0.0f);
    EXPECT_GT (d.phaseView().laneRecords[0].gridLines, 0);
    EXPECT_EQ (d.phaseView().laneRecords[0].gridLines, d.phaseView().laneRecords[1].gridLines);
}

TEST (PhaseView, LabelsReadTheirValuesAndTheSelectedBandWins)
{
    EXPECT_EQ (PhaseView::labelText (7.26f), "+7.3" + juce::String::charToString (0x00b0));
    EXPECT_EQ (PhaseView::labelText (-45.4f), "-45" + juce::String::charToString (0x00b0));
    EXPECT_EQ (PhaseView::labelText (0.0f), "0" + juce::String::charToString (0x00b0) + " (linear phase)");

    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    // A selected linear band without curve: its label sits on the zero line at its node.
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    setBand (p, 0, "bphase", 3.0f);
    d.model().selectedBand = 0;
    paintPhase (d);
    ASSERT_EQ (d.phaseView().placedCount, 1);
    EXPECT_EQ (d.phaseView().placedLabels[0].text, PhaseView::labelText (0.0f));
    EXPECT_NEAR (d.phaseView().placedLabels[0].area.getCentreX(), d.model().frequencyToX (1000.0f), 1.0f);

    // Two bands at the same place in zero latency: the labels would overlap, and the
    // selected band's win although it was added last.
    setBand (p, 0, "bphase", 1.0f);
    addBand (p, 1, 0, 1000.0f, 6.0f, 1.0f);
    setBand (p, 1, "bphase", 1.0f);
    d.model().selectedBand = 1;
    settle (d);
    editortest::render (d);
    // Each band has a label above and one below; band 0's fall on band 1's and go.
    ASSERT_EQ (d.phaseView().placedCount, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (d.phaseView().placedLabels[(size_t) i].band, 1);
    EXPECT_GT (d.phaseView().placedLabels[0].value, 0.5f);
    EXPECT_LT (d.phaseView().placedLabels[1].value, -0.5f);
}

TEST (PhaseOverlay, ScaleLabelsFollowTheScaleAndSpan)
{
    Rig rig;
    auto& d = *rig.display;
    d.setShowPhase (true);
    settle (d);
    auto& a = d.animation();
    struct Case { int view; float span; int perLane; float step; };
    for (auto c : { Case { 0, 180.0f, 9, 45.0f }, Case { 0, 200.0f, 5, 90.0f }, Case { 1, 180.0f, 9, 45.0f } })
    {
        d.setView (c.view);
        a.phaseScaleShown = 180.0f;
        a.phaseScaleTarget = c.span;
        paintOverlay (d);
        const auto& labels = d.phaseView().scaleLabels;
        const float innerEdges[2] = { d.model().laneBounds (0).bottom, d.model().laneBounds (1).top };
        for (int lane : (c.view == 0 ? std::vector<int> { -1 } : std::vector<int> { 0, 1 }))
        {
            std::vector<float> values;
            for (const auto& l : labels)
                if (l.lane == lane)
                {
                    values.push_back (l.degrees);
                    if (lane >= 0)
                        EXPECT_GE (std::abs (l.y - innerEdges[lane]), 5.0f) << l.text;
                }
            // In two lanes the upper lane's lowest label would touch the inner edge.
            const int expected = lane == 0 ? c.perLane - 1 : c.perLane;
            ASSERT_EQ ((int) values.size(), expected) << c.view << " " << c.span << " " << lane;
            for (size_t i = 1; i < values.size(); ++i)
                EXPECT_FLOAT_EQ (values[i] - values[i - 1], c.step);
        }
    }

    // A text wider than 32 px is set smaller to fit.
    d.setView (0);
    a.phaseScaleShown = 5760.0f;
    a.phaseScaleTarget = 5760.0f;
    paintOverlay (d);
    bool shrank = false;
    for (const auto& l : d.phaseView().scaleLabels)
    {
        const float w = juce::Font (11.0f).getStringWidthFloat (l.text);
        if (w > 32.0f)
        {
            EXPECT_NEAR (l.fontHeight, 11.0f * 32.0f / w, 1.0e-3f) << l.text;
            shrank = true;
        }
        else
            EXPECT_EQ (l.fontHeight, 11.0f) << l.text;
    }
    EXPECT_TRUE (shrank);
}

TEST (PhaseOverlay, PolarityBadgeAndItsWaves)
{
    std::array<float, 151> ref {}, second {};
    PhaseView::polarityWaves (1.0f, true, 0.7f, ref.data(), second.data());
    EXPECT_EQ (ref, second);   // under bypass both waves are the same
    PhaseView::polarityWaves (0.5f, false, 0.7f, ref.data(), second.data());
    for (float v : second)
        ASSERT_EQ (v, 0.0f);   // half way the second wave is flat
    PhaseView::polarityWaves (1.0f, false, 0.7f, ref.data(), second.data());
    for (size_t i = 0; i < 151; ++i)
        ASSERT_FLOAT_EQ (second[i], -ref[i]);

    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    set (p, "phase_inv", 1.0f);
    paintPhase (d);
    EXPECT_FLOAT_EQ (d.phaseView().badgeAlpha, 1.0f);
    set (p, "bypass", 1.0f);
    settle (d, 4);
    editortest::render (d);
    EXPECT_FLOAT_EQ (d.phaseView().badgeAlpha, 0.4f);
    EXPECT_EQ (d.phaseView().referenceWave, d.phaseView().secondWave);
}

TEST (PhaseOverlay, ReadoutUnderThePointer)
{
    EXPECT_EQ (PhaseView::readoutText (1000.0f, 45.0f), "1.000 kHz   +45.0" + juce::String::charToString (0x00b0));
    EXPECT_EQ (PhaseView::readoutText (1000.0f, 0.04f), "1.000 kHz   0.0" + juce::String::charToString (0x00b0));
    EXPECT_EQ (PhaseView::readoutText (100.0f, -12.34f), "100.0 Hz   -12.3" + juce::String::charToString (0x00b0));

    Rig rig;
    auto& d = *rig.display;
    d.setView (1);
    d.setShowPhase (true);
    auto& input = d.input();
    input.pointerInside = true;
    const float x1k = d.model().frequencyToX (1000.0f);
    input.pointerAt = { x1k, d.model().laneBounds (1).top + 20.0f };
    settle (d);
    ASSERT_GT (d.animation().pointerLineFade, 0.99f);   // eased in over the plot
    editortest::render (d);
    auto& view = d.phaseView();
    // The sums as the view left them (0 without bands), then a known 45 degrees in lane 1.
    view.phaseSum[1].fill (45.0f);
    view.phaseSum[0].fill (-90.0f);
    paintOverlay (d);
    ASSERT_TRUE (view.readout.shown);
    EXPECT_EQ (view.readout.lane, 1);
    EXPECT_EQ (view.readout.text.upToFirstOccurrenceOf ("   ", false, false), "1.000 kHz");
    EXPECT_TRUE (view.readout.text.endsWith ("+45.0" + juce::String::charToString (0x00b0)));
    EXPECT_GT (view.readout.box.getX(), x1k);   // right of the pointer
    const auto lane = d.model().laneBounds (1);
    EXPECT_GE (view.readout.box.getY(), lane.top + 2.0f);
    EXPECT_LE (view.readout.box.getBottom(), lane.bottom);

    // Near the right edge it flips to the left; a phase at the lane's top keeps the box inside.
    const float right = 980.0f - 120.0f;
    input.pointerAt = { right, lane.top + 10.0f };
    view.phaseSum[1].fill (d.animation().phaseScaleShown);
    paintOverlay (d);
    ASSERT_TRUE (view.readout.shown);
    EXPECT_LT (view.readout.box.getRight(), right);
    EXPECT_GE (view.readout.box.getY(), lane.top + 2.0f);

    // Outside the plot the readout fades away with the pointer line.
    input.pointerAt = { 975.0f, 200.0f };
    settle (d);
    EXPECT_EQ (d.animation().pointerLineFade, 0.0f);
    paintOverlay (d);
    EXPECT_FALSE (view.readout.shown);
}

TEST (PhaseView, KeptPictureIsDrawnAgainUntilWhatItShowsMoves)
{
    // An unchanged repaint composites the kept picture, pixel for pixel what the fresh one
    // gave, and the layers after it still draw under the paint's own clip (the other
    // lane's dim and the plot's edges are unchanged); any change the view shows draws it
    // afresh.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 300.0f, 9.0f, 1.0f, 1, 3);
    addBand (p, 1, 2, 4000.0f, -6.0f, 0.7f, 1, 4);
    setBand (p, 0, "bphase", 2.0f);
    setBand (p, 1, "bphase", 2.0f);
    d.setView (1);
    d.model().selectedBand = 0;
    settle (d);
    const auto withoutView = editortest::render (d);
    const auto fresh = paintPhase (d);
    const auto& view = d.phaseView();
    const int renders = view.viewRenders;
    const auto kept = editortest::render (d);
    EXPECT_EQ (view.viewRenders, renders);
    EXPECT_TRUE (view.phaseSumValid);
    EXPECT_GT (d.animation().phaseMaxShown, 0.5f);
    int differing = 0;
    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            differing += fresh.getPixelAt (x, y) != kept.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    // Below the plot (the frequency labels' row) the phase view draws nothing.
    for (int x = 0; x < fresh.getWidth(); x += 7)
        EXPECT_EQ (kept.getPixelAt (x, fresh.getHeight() - 6), withoutView.getPixelAt (x, fresh.getHeight() - 6)) << x;

    struct Move { const char* what; std::function<void()> apply; };
    const Move moves[] = {
        { "gain", [&] { setBand (p, 0, "gain", -4.0f); settle (d); } },
        { "selection", [&] { d.model().selectedBand = 1; } },
        { "fade", [&] { d.animation().phaseViewFade = 0.5f; } },
        { "scale", [&] { d.animation().phaseScaleShown *= 2.0f; } },
        { "polarity", [&] { d.animation().phaseInvertFade = 1.0f; } },
        { "size", [&] { d.setSize (900, 460); } },
    };
    for (const auto& move : moves)
    {
        const int before = view.viewRenders;
        move.apply();
        editortest::render (d);
        EXPECT_EQ (view.viewRenders, before + 1) << move.what;
        editortest::render (d);
        EXPECT_EQ (view.viewRenders, before + 1) << move.what << ", repainted";
    }

    // At twice the pixels the picture is drawn at that scale once and then kept too.
    const int before = view.viewRenders;
    editortest::render (d, 2.0f);
    EXPECT_EQ (view.viewRenders, before + 1);
    editortest::render (d, 2.0f);
    EXPECT_EQ (view.viewRenders, before + 1);
}

TEST (PhaseView, LeavesTheCallersClipAsItFoundIt)
{
    // Drawn fresh or from the kept picture, the view hands the context back with the clip
    // the paint had set: what the paint fills next stays inside it.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 300.0f, 9.0f, 1.0f, 1, 3);
    setBand (p, 0, "bphase", 2.0f);
    d.setView (1);
    paintPhase (d);
    for (const char* pass : { "fresh", "kept" })
    {
        if (std::string (pass) == "fresh")
            d.animation().phaseViewFade = 0.99f;
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        {
            juce::Graphics g (image);
            g.saveState();
            g.reduceClipRegion (0, 0, d.getWidth(), 100);
            d.phaseView().drawPhaseView (g, 44100.0, false, d.painter().paintColumnX.data());
            g.fillAll (juce::Colours::red);
            g.restoreState();
        }
        int inside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                inside += image.getPixelAt (x, y) == juce::Colours::red ? 1 : 0;
        EXPECT_EQ (inside, image.getWidth() * 100) << pass;
        EXPECT_NE (image.getPixelAt (400, 300), juce::Colours::red) << pass;
    }
}

TEST (PhaseView, KeptPictureBlendedByItsRunsLeavesTheBytesOfItsTilesDrawn)
{
    // Drawn 1:1 into a software image, the kept picture's runs of pixels are blended
    // straight into the target; under a clip made from a path its tiles are drawn the
    // usual way. Both must leave the same bytes over a noisy backdrop, on both pixel
    // formats, under a moved origin and a clip of several rectangles.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 300.0f, 9.0f, 1.0f, 1, 3);
    addBand (p, 1, 2, 4000.0f, -6.0f, 0.7f, 1, 4);
    setBand (p, 0, "bphase", 2.0f);
    setBand (p, 1, "bphase", 2.0f);
    d.setView (1);
    paintPhase (d);
    auto& view = d.phaseView();
    const int renders = view.viewRenders;
    const auto* columnX = d.painter().paintColumnX.data();
    struct Case { juce::Image::PixelFormat format; juce::Point<int> origin; bool cut; };
    const Case cases[] = { { juce::Image::ARGB, {}, false }, { juce::Image::RGB, {}, false },
                           { juce::Image::ARGB, { 9, -4 }, true }, { juce::Image::RGB, { -5, 13 }, true } };
    for (const auto& c : cases)
    {
        auto paint = [&] (bool throughTiles)
        {
            juce::Image target (c.format, 980, 460, true);
            std::mt19937 gen (17);
            std::uniform_int_distribution<int> byte (0, 255);
            for (int y = 0; y < 460; ++y)
                for (int x = 0; x < 980; ++x)
                    target.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen)));
            juce::Graphics g (target);
            g.setOrigin (c.origin);
            if (c.cut)
            {
                g.excludeClipRegion ({ 300, 0, 40, 460 });
                g.excludeClipRegion ({ 0, 150, 980, 9 });
            }
            if (throughTiles)
            {
                juce::Path all;
                all.addRectangle (-50.0f, -50.0f, 1100.0f, 600.0f);
                g.reduceClipRegion (all);
            }
            view.drawPhaseView (g, p.sampleRate, false, columnX);
            return target;
        };
        const auto runs = paint (false), tiles = paint (true);
        int differing = 0;
        for (int y = 0; y < 460; ++y)
            for (int x = 0; x < 980; ++x)
                differing += runs.getPixelAt (x, y) != tiles.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << (int) c.format << " " << c.origin.toString();
    }
    // Every draw above composited the kept picture, which holds far fewer pixels than the view.
    EXPECT_EQ (view.viewRenders, renders);
    EXPECT_GT (view.keptPixels(), 1000);
    EXPECT_LT (view.keptPixels(), 980 * 460 / 2);
}
