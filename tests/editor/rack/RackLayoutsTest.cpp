// The kinds' faceplates as their tables build them: every control bound and on the plate,
// the switches' bindings, scales standing at their parameters' values, model-dependent
// labels, the first pixels, EDIT's clicks beside the RM-1's MIX, and the pictures.

#include "RackTestSupport.h"

#include "dsp/rack/ModuleKinds.h"
#include "editor/rack/RackFaceplateLayouts.h"

#include <cmath>
#include <map>
#include <set>

using editortest::Click;
using editortest::GestureRecorder;
using editortest::mouseEvent;
using racktest::Rig;
using racktest::ticks;

namespace
{
    /** The layout rows of the kind that are switches, in order. */
    std::vector<const faceplate::ControlRow*> switchRows (int kind)
    {
        // The pointers aim at the layout's own rows, not at copies. Table order is kept because
        // the tests pair entry i with the module's switch i.
        std::vector<const faceplate::ControlRow*> v;
        for (const auto& r : faceplate::layoutOf (kind).rows)
            if (r.isSwitch) v.push_back (&r);
        return v;
    }

    // The counterpart of switchRows: a row lands in exactly one of the two lists, so index i here
    // is the module's knob i even where a table mixes knobs and switches.
    std::vector<const faceplate::ControlRow*> knobRows (int kind)
    {
        std::vector<const faceplate::ControlRow*> v;
        for (const auto& r : faceplate::layoutOf (kind).rows)
            if (! r.isSwitch) v.push_back (&r);
        return v;
    }

    /** The knob positions 0..1 at which a knob's scale labels stand. */
    std::vector<float> labelPositions (const FaceplateKnob& e)
    {
        // Turns a printed scale into knob positions, so that a test compares where a label stands
        // and not just what it says. Three sources are tried per label: the entry's tick value,
        // the knob's snap value of the same index, then 0. The knob must be bound, since its
        // parameter's range is read at once.
        std::vector<float> v;
        const auto& range = e.knob->parameter->getNormalisableRange();
        for (int i = 0; i < e.scaleLabels.size(); ++i)
        {
            const float plain = i < (int) e.tickValues.size() ? e.tickValues[(size_t) i]
                              : i < (int) e.knob->snapValues.size() ? e.knob->snapValues[(size_t) i] : 0.0f;
            // The value is first brought to one the parameter can take, then scaled to 0..1. In a
            // range from -60 to 0 a tick at -60 gives 0, and a reversed knob turns that into 1.
            const float p = range.convertTo0to1 (range.snapToLegalValue (plain));
            v.push_back (e.knob->reversed ? 1.0f - p : p);
        }
        return v;
    }

    const FaceplateKnob* entryOf (RackModule& m, const char* suffix)
    {
        // An unbound knob carries a null parameter, so without the null test a misspelt suffix
        // would match the first unbound knob instead of giving null. The result points into
        // knobEntries and is good only while the module lives and its entries stay put.
        auto* p = m.findParam (suffix);
        for (auto& e : m.knobEntries)
            if (p != nullptr && e.knob->parameter == p)
                return &e;
        return nullptr;
    }

    /** The kinds whose controls stay above the IN row and EDIT button. */
    const std::set<int> dynamicsKinds { 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 22, 43, 2, 9, 14, 16, 23, 31, 35, 38 };
}

// --- Every kind, every bay ---------------------------------------------------------------------

TEST (RackLayouts, EveryControlBoundAndOnThePlate)
{
    Rig rig;
    // Counted once per kind, outside the bay and preview loops; the 20 expected at the end leave
    // 23 kinds that are one bay wide.
    int twoBay = 0;
    for (int kind = 1; kind <= 43; ++kind)
    {
        ASSERT_TRUE (faceplate::layoutOf (kind).defined) << kind;
        twoBay += isTwoUnitKind (kind) ? 1 : 0;
        for (int bay = 0; bay < 8; ++bay)
            for (bool preview : { false, true })
            {
                // 43 kinds in 8 bays, live and as a preview, make 688 faceplates. Parameters
                // belong to a bay, so a suffix found in bay 0 is looked up again in the other
                // seven.
                auto m = rig.faceplate (kind, bay, preview);
                const auto at = [&] { return "kind " + std::to_string (kind) + " bay " + std::to_string (bay) + (preview ? " preview" : ""); };
                EXPECT_EQ (m->getWidth(), isTwoUnitKind (kind) ? 160 : 80) << at();
                const auto knobs = knobRows (kind);
                const auto switches = switchRows (kind);
                ASSERT_EQ ((size_t) m->knobs.size(), knobs.size()) << at();
                ASSERT_EQ ((size_t) m->switches.size(), switches.size()) << at();
                // The sizes are asserted equal first: from here on row i and knob i are taken for
                // the same control, and a shorter list would be read past its end.
                for (size_t i = 0; i < knobs.size(); ++i)
                {
                    const auto& row = *knobs[i];
                    auto* k = m->knobs[(int) i];
                    if (row.variantBase.isNotEmpty())
                    {
                        // A row with a variant base stands for three parameters, and its knob
                        // moves between them later. The base lfb, for instance, needs px_lfb,
                        // px_mlfb and px_slfb; a missing one would leave the knob without a target
                        // when its set is chosen.
                        for (auto* set : { "px_", "px_m", "px_s" })
                            EXPECT_NE (m->findParam (set + row.variantBase), nullptr) << at() << " " << set << row.variantBase;
                    }
                    // The null check is needed beside the comparison below, which would also hold
                    // for two nulls when both the knob and the lookup come up empty.
                    EXPECT_NE (k->parameter, nullptr) << at() << " " << row.suffix;
                    EXPECT_EQ (k->parameter, m->findParam (row.suffix)) << at() << " " << row.suffix;
                }
                for (const auto* row : switches)
                    EXPECT_NE (m->findParam (row->suffix), nullptr) << at() << " " << row->suffix;

                for (auto* child : m->getChildren())
                {
                    const auto b = child->getBounds();
                    EXPECT_TRUE (m->getLocalBounds().contains (b)) << at() << " " << b.toString();
                    if (dynamicsKinds.count (kind) != 0)
                    {
                        // The plate is 300 high and EDIT starts at 271, so a control that ends at
                        // 264 or higher up keeps at least 7 pixels clear of it.
                        EXPECT_LE (b.getBottom(), 264) << at() << " " << b.toString();
                    }
                }
                // An empty rectangle passes, as it stands for a part the kind does without.
                for (auto r : { m->displayBounds, m->display2Bounds, m->modelBounds, m->lampBounds })
                    EXPECT_TRUE (r.isEmpty() || m->getLocalBounds().toFloat().contains (r)) << at() << " " << r.toString();
            }
    }
    EXPECT_EQ (twoBay, 20);
}

TEST (RackLayouts, SwitchCountsAndKnownFaceplates)
{
    Rig rig;
    int total = 0, kindsWithSwitches = 0;
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto m = rig.faceplate (kind);
        total += m->switches.size();
        kindsWithSwitches += m->switches.isEmpty() ? 0 : 1;
    }
    // 94 is the 93 on/off switches plus the one LIMIT / COMP switch, and the 30 kinds with
    // switches plus the 13 listed below make 43. Adding a switch to a layout means changing the
    // numbers here and in the click test together.
    EXPECT_EQ (total, 94);
    EXPECT_EQ (kindsWithSwitches, 30);
    for (int kind : { 1, 3, 4, 6, 9, 10, 16, 18, 19, 22, 33, 35, 38 })
        EXPECT_TRUE (rig.faceplate (kind)->switches.isEmpty()) << kind;

    struct Count { int kind, knobs, switches; };
    for (const auto& c : { Count { 17, 11, 5 }, Count { 15, 13, 7 }, Count { 3, 16, 0 } })
    {
        auto m = rig.faceplate (c.kind);
        EXPECT_EQ (m->knobs.size(), c.knobs) << c.kind;
        EXPECT_EQ (m->switches.size(), c.switches) << c.kind;
    }
}

TEST (RackLayouts, SpecialRows)
{
    Rig rig;
    // The VCA compressor: dark bodies, the threshold picked out.
    auto vc1 = rig.faceplate (1);
    EXPECT_EQ (vc1->knobs[0]->bodyColour, juce::Colour (0xff5a5a5au));
    for (int i = 1; i < vc1->knobs.size(); ++i)
        EXPECT_EQ (vc1->knobs[i]->bodyColour, juce::Colour (0xff1e1e1eu)) << i;

    // The RMS compressor's side-chain filter is a push button with its explanation.
    auto peltro = rig.faceplate (7);
    ASSERT_EQ (peltro->switches.size(), 1);
    auto* sc = peltro->switches.getFirst();
    EXPECT_EQ (sc->style, 2);
    EXPECT_EQ (sc->getBounds(), juce::Rectangle<int> (26, 237, 28, 14));
    EXPECT_TRUE (sc->getTooltip().startsWith ("SC FILTER:"));

    // Model selectors print only ticks, one per model, and name the model in the readout.
    struct Selector { int kind; const char* suffix; int models; };
    for (const auto& c : { Selector { 8, "o_model", 6 }, Selector { 9, "f_model", 6 }, Selector { 14, "k_model", 3 }, Selector { 23, "u_model", 2 } })
    {
        auto m = rig.faceplate (c.kind);
        const auto* e = entryOf (*m, c.suffix);
        ASSERT_NE (e, nullptr) << c.kind;
        EXPECT_EQ (e->scaleLabels.size(), c.models) << c.kind;
        for (const auto& t : e->scaleLabels)
            EXPECT_TRUE (t.isEmpty()) << c.kind;
        // An empty label still counts as a tick, so the label count and the number of snap values
        // must both equal the number of models: o_model has 6 blank marks and 6 stops.
        EXPECT_EQ (e->knob->snapValues.size(), (size_t) c.models) << c.kind;
        EXPECT_FALSE (m->modelBounds.isEmpty()) << c.kind;
    }
}

// --- Bindings ----------------------------------------------------------------------------------

TEST (RackLayouts, EverySwitchWritesItsParameterAsOneGesture)
{
    Rig rig;
    int checked = 0;
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto m = rig.faceplate (kind, 2);
        const auto rows = switchRows (kind);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = *rows[i];
            // Only plain on/off rows are clicked here. The remaining binding writes a ratio
            // instead of 0 or 1, so it has a test of its own.
            if (row.binding != faceplate::ControlRow::Binding::onOff)
                continue;
            auto* sw = m->switches[(int) i];
            auto& p = rig.param (2, row.suffix.toRawUTF8());
            // Starting from off makes the first click turn the switch on, whatever the parameter's
            // default is.
            rig.set (2, row.suffix.toRawUTF8(), 0.0f);
            const juce::String at = juce::String (kind) + " " + row.suffix;
            EXPECT_FALSE (sw->getter()) << at;
            for (bool on : { true, false })
            {
                // A fresh recorder for each click, made after the parameter was preset, so that
                // the one begin and one end counted below belong to this click.
                GestureRecorder rec (*rig.processor);
                editortest::click (*sw, sw->getLocalBounds().getCentre().toFloat());
                EXPECT_EQ (sw->getter(), on) << at;
                EXPECT_FLOAT_EQ (m->paramValue (row.suffix), on ? 1.0f : 0.0f) << at;
                EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1) << at;
                EXPECT_EQ (rec.count (GestureRecorder::Kind::end), 1) << at;
                EXPECT_TRUE (rec.valuesInsideGestures()) << at;
                for (const auto& e : rec.events())
                    EXPECT_EQ (e.index, p.getParameterIndex()) << at;
            }
            ++checked;
        }
    }
    EXPECT_EQ (checked, 93);   // and the LIMIT / COMP switch below
}

TEST (RackLayouts, OnOffReadsAboveHalf)
{
    Rig rig;
    auto m = rig.faceplate (39);
    const auto b = onOffBinding (*m, "cx_voice");   // a continuous 0..1 parameter
    // Exactly half is still off: 0.5 reads false and 0.51 reads true.
    rig.set (0, "cx_voice", 0.5f);
    EXPECT_FALSE (b.getter());
    rig.set (0, "cx_voice", 0.51f);
    EXPECT_TRUE (b.getter());
    // A suffix without a parameter still gives a binding that can be called: it reads false, and
    // setting it sends nothing to the host.
    const auto missing = onOffBinding (*m, "no_such");
    GestureRecorder rec (*rig.processor);
    missing.setter (true);
    EXPECT_FALSE (missing.getter());
    EXPECT_TRUE (rec.events().empty());
}

TEST (RackLayouts, LimitCompSwitchReadsAndWritesTheRatio)
{
    Rig rig;
    auto m = rig.faceplate (5);
    ASSERT_EQ (m->switches.size(), 1);
    auto* sw = m->switches.getFirst();
    EXPECT_EQ (m->switchEntries[0].upperLabel, "LIMIT");
    EXPECT_EQ (m->switchEntries[0].lowerLabel, "COMP");
    // The lever's state is derived from the ratio: 7 reads as COMP and 8 as LIMIT, so the boundary
    // lies above 7 and no higher than 8.
    rig.set (0, "c_ratio", 7.0f);
    EXPECT_FALSE (sw->getter());
    rig.set (0, "c_ratio", 8.0f);
    EXPECT_TRUE (sw->getter());

    // From COMP a click goes to 12 and the next one to 3. The 7 set here is not remembered, so two
    // clicks don't restore a ratio that was dialled in between.
    rig.set (0, "c_ratio", 7.0f);
    GestureRecorder rec (*rig.processor);
    editortest::click (*sw, { 8, 12 });
    EXPECT_NEAR (m->paramValue ("c_ratio"), 12.0f, 1e-3f);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::end), 1);
    editortest::click (*sw, { 8, 12 });
    EXPECT_NEAR (m->paramValue ("c_ratio"), 3.0f, 1e-3f);
    EXPECT_TRUE (rec.balanced());
}

TEST (RackLayouts, ConsoleFiltersCanAllBeOnAndPreviewsWriteNothing)
{
    Rig rig;
    auto ar4 = rig.faceplate (34);
    std::vector<RackSwitch*> filters;
    for (int i = 0; i < ar4->switches.size(); ++i)
        if (ar4->switchEntries[(size_t) i].lowerLabel == "HP" || ar4->switchEntries[(size_t) i].lowerLabel == "LP")
            filters.push_back (ar4->switches[i]);
    ASSERT_EQ (filters.size(), 6u);
    // The six are clicked before one of them is read. If they excluded one another, a later click
    // would put out an earlier filter, and the second loop would see it.
    for (auto* sw : filters)
        editortest::click (*sw, { 8, 12 });
    for (auto* sw : filters)
        EXPECT_TRUE (sw->getter());

    // Made after the filter clicks, which do write, so that it holds only what the 43 previews
    // send.
    GestureRecorder rec (*rig.processor);
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto preview = rig.faceplate (kind, 4, true);
        for (auto* sw : preview->switches)
            editortest::click (*sw, sw->getLocalBounds().getCentre().toFloat());
    }
    EXPECT_TRUE (rec.events().empty());
}

// --- Scales ------------------------------------------------------------------------------------

TEST (RackLayouts, ScalesStandAtTheirParametersValues)
{
    Rig rig;
    struct Case { int kind; const char* suffix; juce::StringArray labels; std::vector<float> positions; };
    // The positions are written out by hand, independent of the layout tables. For ox_in the scale
    // runs from -12 to +24, which is 36 wide, so 0 stands at 12 / 36, a third of the way, and +12
    // at 24 / 36.
    const std::vector<Case> cases {
        { 33, "tb_50", { "-8", "0", "+8" }, { 0.0f, 0.5f, 1.0f } },
        { 43, "cm_out", { "-11.5", "0" }, { 0.0f, 1.0f } },
        { 39, "cx_voice", { "OFF", "0", "+12" }, { 0.0f, 0.5f, 1.0f } },
        { 31, "cl_in", { "0", "+6", "+12" }, { 0.0f, 0.5f, 1.0f } },
        { 43, "cm_inp", { "1", "3", "5" }, { 0.0f, 0.5f, 1.0f } },
        { 30, "ox_in", { "-12", "0", "+12", "+24" }, { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f } },
        { 41, "bt_sens", { "-12", "0", "+12" }, { 0.0f, 0.5f, 1.0f } },   // whole numbers at the ends
        { 41, "bt_out", { "-18", "0", "+18" }, { 0.0f, 0.5f, 1.0f } },
        { 42, "hg_dens", { "-", "0", "+" }, { 0.0f, 0.5f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        auto m = rig.faceplate (c.kind);
        const auto* e = entryOf (*m, c.suffix);
        ASSERT_NE (e, nullptr) << c.suffix;
        EXPECT_EQ (e->scaleLabels, c.labels) << c.suffix;
        const auto p = labelPositions (*e);
        ASSERT_EQ (p.size(), c.positions.size()) << c.suffix;
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR (p[i], c.positions[i], 1e-4f) << c.suffix << " " << i;
    }

    // A reversed knob shows the parameter's top at its bottom, and would mirror a scale.
    for (int kind : { 4, 5, 6 })
    {
        auto m = rig.faceplate (kind);
        const auto* e = entryOf (*m, "c_thr");
        ASSERT_NE (e, nullptr) << kind;
        EXPECT_TRUE (e->knob->reversed) << kind;
        rig.set (0, "c_thr", 0.0f);   // the top of the range
        ticks (*m, 1);
        EXPECT_NEAR (e->knob->getValue(), 0.0, 1e-6) << kind;
        // A copy of the entry takes the trial scale, so the faceplate's own labels stay as they
        // were, while the copy still refers to the same knob. LOW at -60 lands at position 1 and
        // HIGH at 0 lands at position 0, the wrong way round for a reader.
        FaceplateKnob mirrored = *e;
        mirrored.scaleLabels = juce::StringArray ("LOW", "HIGH");
        mirrored.tickValues = { -60.0f, 0.0f };
        const auto p = labelPositions (mirrored);
        EXPECT_NEAR (p[0], 1.0f, 1e-5f);
        EXPECT_NEAR (p[1], 0.0f, 1e-5f);
    }

    // The preamp's MIC selector: a mark at each of its 14 positions, 6 of them unlabelled.
    auto nv73 = rig.faceplate (17);
    const auto* mic = entryOf (*nv73, "a_mic");
    ASSERT_NE (mic, nullptr);
    EXPECT_EQ (mic->scaleLabels.size(), 14);
    // 14 marks with 6 blank leave 8 with text. The blank ones must stay in the list, because label
    // i belongs to tick value i and dropping one would shift the rest.
    int empty = 0;
    for (const auto& t : mic->scaleLabels)
        empty += t.isEmpty() ? 1 : 0;
    EXPECT_EQ (empty, 6);
    const auto micAt = labelPositions (*mic);
    // Strictly rising positions rule out two marks on one spot, which is what several marks
    // without values of their own would give, as they fall back to 0 together.
    for (size_t i = 1; i < micAt.size(); ++i)
        EXPECT_GT (micAt[i], micAt[i - 1]);

    // The multiband's second band: bounds rounded, scale and caption at the exact centre.
    auto orbex = rig.faceplate (3);
    const auto* band2 = entryOf (*orbex, "m2_thr");
    ASSERT_NE (band2, nullptr);
    // Component bounds are whole pixels, while the entry keeps 60.67. A centre read back from the
    // bounds would put scale and caption a fraction of a pixel off.
    EXPECT_EQ (band2->knob->getX(), 48);
    EXPECT_FLOAT_EQ (band2->x, 60.67f);
}

TEST (RackLayouts, SteppedKnobsReachOnlyTheirSnaps)
{
    Rig rig;
    // The air equaliser's bands move in twentieths.
    auto mq4 = rig.faceplate (18);
    const auto* band = entryOf (*mq4, "q_2k5");
    ASSERT_NE (band, nullptr);
    // Stops 0.05 apart make 20 intervals and so 21 values over a span of 1. A drag to 0.512 is
    // 10.24 steps and settles on step 10, which is 0.5.
    EXPECT_EQ (band->knob->snapValues.size(), 21u);
    EXPECT_TRUE (band->scaleLabels.isEmpty());
    for (float v : band->knob->snapValues)
        EXPECT_NEAR (v * 20.0f, std::round (v * 20.0f), 1e-4f);
    EXPECT_NEAR (band->knob->snapValue (0.512, juce::Slider::absoluteDrag), 0.5, 1e-4);

    // The mastering compressor's INPUT, a five-way choice, reaches only 0, 2 and 4.
    auto cm = rig.faceplate (43);
    const auto* input = entryOf (*cm, "cm_inp");
    ASSERT_NE (input, nullptr);
    const auto& range = input->knob->parameter->getNormalisableRange();
    std::set<int> reached;
    // 101 evenly spaced positions are snapped and turned back into plain values, and the set drops
    // repeats. Choices 1 and 3 must not appear: they lie between the printed marks 1, 3 and 5,
    // which stand for choices 0, 2 and 4.
    for (int i = 0; i <= 100; ++i)
        reached.insert (juce::roundToInt (range.convertFrom0to1 ((float) input->knob->snapValue (i / 100.0, juce::Slider::absoluteDrag))));
    EXPECT_EQ (reached, (std::set<int> { 0, 2, 4 }));
}

// --- Models ------------------------------------------------------------------------------------

TEST (RackLayouts, ModelLabelsFromTheFirstPaint)
{
    Rig rig;
    struct Fet { float model; juce::StringArray labels; };
    for (const auto& c : { Fet { 2.0f, { "2", "4", "8", "20", "2+20" } }, Fet { 5.0f, { "4", "8", "12", "20", "ALL" } } })
    {
        // The model is set before the faceplate is built and no frame is ticked here, so the
        // labels have to be right without waiting for a model change to be noticed.
        rig.set (0, "f_model", c.model);
        auto m = rig.faceplate (9);
        EXPECT_EQ (m->lastModel, (int) c.model);
        EXPECT_EQ (entryOf (*m, "f_ratio")->scaleLabels, c.labels);
    }
    // A change relabels and draws the static layer again: the picture changes.
    auto fet = rig.faceplate (9);
    ticks (*fet, 1);
    // Taken after a tick, so that the later difference between the pictures comes from the model
    // change and not from a first update.
    const auto before = fet->renderSnapshot (1.0f);
    rig.set (0, "f_model", 0.0f);
    fet->frameTick (0.016f);
    // The last label tells the models apart: model 0 ends with 4+20, model 2 with 2+20 and model 5
    // with ALL.
    EXPECT_EQ (entryOf (*fet, "f_ratio")->scaleLabels, juce::StringArray ("4", "8", "12", "20", "4+20"));
    EXPECT_FALSE (racktest::sameImages (before, fet->renderSnapshot (1.0f)));

    rig.set (0, "u_model", 1.0f);
    auto tube = rig.faceplate (23);
    EXPECT_EQ (entryOf (*tube, "u_pos")->label, "RATIO");
    EXPECT_EQ (entryOf (*tube, "u_pos")->scaleLabels, juce::StringArray ("2", "4", "8", "12"));

    // The readouts already show the model in force: nothing repainted for it at first.
    struct Readout { int kind; const char* suffix; float value; };
    for (const auto& c : { Readout { 24, "z_model", 1.0f }, Readout { 27, "y_ir", 3.0f } })
    {
        rig.set (0, c.suffix, c.value);
        auto m = rig.faceplate (c.kind);
        // This first tick may repaint other areas. The readout would be among them if the
        // faceplate had been built with an outdated model and the tick had to correct it.
        m->frameTick (0.016f);
        const auto& r = m->lastFrameRepaints();
        EXPECT_FALSE (r.whole) << c.kind;
        const auto readout = m->modelBounds.expanded (2.0f).getSmallestIntegerContainer();
        for (int i = 0; i < r.count; ++i)
            EXPECT_NE (r.areas[(size_t) i], readout) << c.kind;
    }
}

TEST (RackLayouts, PassiveEqualiserSetsMoveItsKnobs)
{
    Rig rig;
    auto m = rig.faceplate (40);
    EXPECT_EQ (m->variantKnobs.size(), 9u);
    // Knobs are found by their place on the plate, because the parameter behind them is what
    // changes. Exact comparison works for these whole numbers, which a float holds without
    // rounding.
    const auto knobAt = [&m] (float x, float y) -> RackKnob* {
        for (auto& e : m->knobEntries)
            if (e.x == x && e.y == y) return e.knob;
        return nullptr;
    };
    auto* boost = knobAt (40, 110);
    auto* cps = knobAt (40, 62);
    ASSERT_NE (boost, nullptr);
    ASSERT_NE (cps, nullptr);

    rig.set (0, "px_ms", 2.0f);
    m->frameTick (0.016f);
    EXPECT_EQ (boost->parameter, m->findParam ("px_slfb"));
    // The snap values change along with the parameter: this knob has none after the move, while
    // the one at (40, 62) gets the three stops 0, 1 and 2.
    EXPECT_TRUE (boost->snapValues.empty());
    EXPECT_EQ (cps->parameter, m->findParam ("px_slff"));
    EXPECT_EQ (cps->snapValues, (std::vector<float> { 0.0f, 1.0f, 2.0f }));

    struct Set { float value; const char* suffix; };
    // The order makes the knob move at each step: from the last set to the first for -1, back to
    // the last for 5, then to the middle for 1. Values beyond 0..2 select the nearer end.
    for (const auto& s : { Set { -1.0f, "px_lfb" }, Set { 5.0f, "px_slfb" }, Set { 1.0f, "px_mlfb" } })
    {
        rig.set (0, "px_ms", s.value);
        m->frameTick (0.016f);
        EXPECT_EQ (boost->parameter, m->findParam (s.suffix)) << s.value;
    }
}

// --- Pixels ------------------------------------------------------------------------------------

TEST (RackLayouts, FirstKnobPointsAtItsDefaultAndFirstLeverAsItsGetter)
{
    Rig rig;
    // At four pixels per unit, rounding a sample point to a pixel shifts it by at most an eighth
    // of a unit along each axis, small beside the pointer.
    const float scale = 4.0f;
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto m = rig.faceplate (kind, 0, true);
        const auto image = m->renderSnapshot (scale);
        const auto& e = m->knobEntries.front();
        auto* k = e.knob;
        // Where each style's pointer runs, as a fraction of the knob's radius.
        const float along = k->style == 1 ? 0.4f : k->style == 5 ? 0.88f : 0.6f;
        // A value of 0..1 becomes an angle of -135 to +135 degrees, with 0.5 straight up. It is
        // measured clockwise from the top, hence sine for x and minus cosine for y, as y grows
        // downwards.
        const float a = ((float) k->getValue() * 1.5f - 0.75f) * juce::MathConstants<float>::pi;
        // For bounds 28 wide and a fraction of 0.6 the sample lies (14 - 1) * 0.6 = 7.8 from the
        // centre.
        const float r = ((float) k->getWidth() * 0.5f - 1.0f) * along;
        const auto centre = k->getBounds().toFloat().getCentre();
        const auto pointer = image.getPixelAt (juce::roundToInt ((centre.x + r * std::sin (a)) * scale),
                                               juce::roundToInt ((centre.y - r * std::cos (a)) * scale));
        EXPECT_GT (pointer.getBrightness(), 0.6f) << "kind " << kind << " style " << k->style << ": " << pointer.toDisplayString (true);

        for (auto* sw : m->switches)
        {
            if (sw->style != 0)
                continue;
            // Drawn by itself, without the plate behind it, so an alpha of 0 shows where the lever
            // is not. Up means ink at y 2 and none at y 21; down is the reverse.
            const auto alone = editortest::renderEntire (*sw);
            const bool up = sw->getter();
            EXPECT_GT (alone.getPixelAt (8, up ? 2 : 21).getAlpha(), 60) << kind;
            EXPECT_EQ (alone.getPixelAt (8, up ? 21 : 2).getAlpha(), 0) << kind;
            break;
        }
    }
}

// --- EDIT beside the RM-1's MIX ----------------------------------------------------------------

TEST (RackLayoutsMend, EditKeepsItsClicksBesideTheMixKnob)
{
    Rig rig;
    auto m = rig.faceplate (36, 1);
    m->setVisible (true);
    int edits = 0;
    m->onEdit = [&edits] (int) { ++edits; };
    const auto* mix = entryOf (*m, "rm_mix");
    ASSERT_NE (mix, nullptr);
    // MIX stands above EDIT now, clear of the button.
    EXPECT_FALSE (mix->knob->getBounds().intersects (m->editArea()));

    // A click on EDIT opens the unit.
    EXPECT_EQ (m->getComponentAt (44, 275), m.get());
    // The check above found the module itself at this point, so no child covers EDIT there and the
    // click is the module's own to handle.
    editortest::click (*m, { 44, 275 });
    EXPECT_EQ (edits, 1);

    // On its own place MIX turns.
    const auto centre = mix->knob->getBounds().getCentre();
    auto* target = m->getComponentAt (centre.x, centre.y);
    ASSERT_EQ (target, mix->knob);
    GestureRecorder rec (*rig.processor);
    const auto local = mix->knob->getLocalBounds().getCentre().toFloat();
    editortest::drag (*mix->knob, local, local + juce::Point<float> (0.0f, 20.0f));   // down: MIX starts full
    EXPECT_GT (rec.count (GestureRecorder::Kind::value), 0);
    for (const auto& e : rec.events())
        EXPECT_EQ (e.index, rig.param (1, "rm_mix").getParameterIndex());
    // Still one: the drag on MIX stayed with the knob and was not taken for another click on EDIT.
    EXPECT_EQ (edits, 1);
}

// --- Pictures ----------------------------------------------------------------------------------

TEST (RackScreenshots, EveryKindsFaceplate)
{
    Rig rig;
    // Set before the faceplates are built, as a preview runs no frame update that could pick the
    // accent up later.
    rig.processor->specColA = 0xffff8a30u;
    std::vector<juce::Image> pictures;
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto m = rig.faceplate (kind, 0, true);
        // Padding to two digits, so that kind 7 gives 07, keeps the files in kind order when they
        // are sorted by name.
        const auto name = juce::String ("faceplate-kind-") + juce::String (kind).paddedLeft ('0', 2) + ".png";
        EXPECT_TRUE (editortest::saveScreenshot (m->renderSnapshot (2.0f), name).existsAsFile()) << kind;
        pictures.push_back (m->renderSnapshot (1.0f));
    }

    // The sheet: every faceplate at its screen size, in rows of up to 1400 px.
    const int gap = 8, rowWidth = 1400;
    std::vector<std::pair<int, int>> spots;
    int x = gap, y = gap;
    for (const auto& p : pictures)
    {
        // A faceplate moves to the next row when it and its gap would pass 1400. One-bay plates
        // take 88 each from x 8: a fifteenth ends with its gap at 1328, and a sixteenth would need
        // 1416.
        if (x + p.getWidth() + gap > rowWidth)
        {
            x = gap;
            y += 300 + gap;
        }
        spots.push_back ({ x, y });
        x += p.getWidth() + gap;
    }
    // y is now the top of the last row, so the height adds one faceplate and the bottom gap. The
    // places are worked out before drawing because the height depends on them.
    juce::Image sheet (juce::Image::ARGB, rowWidth, y + 300 + gap, true);
    {
        // The inner scope ends the drawing context before the sheet is saved, so that its drawing
        // is finished when the image is read.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff2a2a2eu));
        for (size_t i = 0; i < pictures.size(); ++i)
            g.drawImageAt (pictures[i], spots[i].first, spots[i].second);
    }
    EXPECT_TRUE (editortest::saveScreenshot (sheet, "faceplates-all.png").existsAsFile());
}
