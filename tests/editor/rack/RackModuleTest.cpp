/*
 * Drives single faceplates by hand: builds them on a test processor, feeds them parameters, meters
 * and mouse events, and looks at the resulting state, calls and pixels. What a test sets on the
 * processor reaches a live faceplate through frameTick, which moves knobs and meters, relabels for
 * a model and records what it repainted; hence the order of set, tick, check. In the other
 * direction, clicks and drags pass through the controls to the processor, where a recorder counts
 * the gestures. Previews take neither path: their knobs keep the defaults and their controls write
 * nothing.
 */
#include "RackTestSupport.h"

#include "editor/rack/RackStyle.h"

#include <cmath>

using editortest::Click;
using editortest::GestureRecorder;
using editortest::mouseEvent;
using racktest::Rig;
using racktest::ticks;

// --- Construction, size, routing, snapshot --------------------------------------------------

TEST (RackModule, WidthFollowsTheKind)
{
    Rig rig;
    auto one = rig.faceplate (1);
    EXPECT_EQ (one->getWidth(), 80);
    EXPECT_EQ (one->getHeight(), 300);

    // A two-unit kind is two bays wide even when the caller says otherwise.
    auto dual = rig.faceplate (11);
    EXPECT_TRUE (dual->twoUnit);
    EXPECT_EQ (dual->getWidth(), 160);
    EXPECT_EQ (dual->removeArea(), juce::Rectangle<int> (71, 0, 18, 18));
    // Remove is centred, (160 - 18) / 2 = 71, while EDIT keeps to the right: it ends at 149, 11
    // short of the edge, just as it ends at 69 on a plate of 80.
    EXPECT_EQ (dual->editArea(), juce::Rectangle<int> (119, 271, 30, 14));

    RackModule forced (*rig.processor, 0, 1, true, false);
    // The flag alone widens a kind that needs just one bay.
    EXPECT_EQ (forced.getWidth(), 160);
}

TEST (RackModule, KindColoursAndTheDefaultRow)
{
    const auto five = faceplateColoursFor (5);
    EXPECT_EQ (five.face, juce::Colour (0xffbdbdbdu));
    EXPECT_EQ (five.ink, juce::Colour (0xff0a0a0au));
    EXPECT_EQ (five.label, juce::Colour (0xff2e2e2eu));
    const auto last = faceplateColoursFor (43);
    EXPECT_EQ (last.face, juce::Colour (0xff2f3a40u));
    for (int other : { 0, 44, -3 })
        EXPECT_EQ (faceplateColoursFor (other).face, juce::Colour (0xff383838u)) << other;
}

TEST (RackModule, EveryKindBuildsBindsAndPaints)
{
    Rig rig;
    for (int kind = 1; kind <= 43; ++kind)
    {
        auto m = rig.faceplate (kind);
        int bound = 0;
        for (auto* k : m->knobs)
            bound += k->parameter != nullptr ? 1 : 0;
        // A kind may do without switches, so only the sum of bound knobs and switches has to be
        // above zero.
        EXPECT_GT (bound + m->switches.size(), 0) << kind;
        EXPECT_EQ ((int) m->knobEntries.size(), m->knobs.size());
        EXPECT_EQ ((int) m->switchEntries.size(), m->switches.size());
        for (const auto& e : m->knobEntries)
        {
            const auto b = e.knob->getBounds();
            EXPECT_TRUE (m->getLocalBounds().contains (b)) << kind << " " << e.label;
            // The component is 4 larger than the knob's diameter: 24 gives bounds 28 wide. Code
            // that works back from the bounds has to allow for this margin.
            EXPECT_EQ (b.getWidth(), juce::roundToInt (e.diameter + 4.0f));
        }
        ticks (*m, 3);
        const auto image = m->renderSnapshot (1.0f);
        // (40, 150) is the centre of a one-bay plate and lies inside a two-bay one as well; alpha
        // 255 there means that the plate was painted and lets nothing through.
        EXPECT_EQ (image.getPixelAt (40, 150).getAlpha(), 255) << kind;
    }
}

TEST (RackModule, LookupsOfMissingSuffixes)
{
    Rig rig;
    auto m = rig.faceplate (1, 3);
    EXPECT_EQ (m->findParam ("no_such"), nullptr);
    // A missing parameter reads as 0, which can't be told from a real 0; a caller that must know
    // the difference has to ask findParam.
    EXPECT_EQ (m->paramValue ("no_such"), 0.0f);
    EXPECT_EQ (m->findParam ("c_thr"), &rig.param (3, "c_thr"));
    rig.set (3, "c_thr", -30.0f);
    EXPECT_FLOAT_EQ (m->paramValue ("c_thr"), -30.0f);

    // addKnob still builds a knob for an unknown suffix and leaves its parameter null. Ticking and
    // dragging such a knob must work without sending the host a value.
    auto* unbound = m->addKnob ("no_such", 40, 150, 20, "NONE", 0);
    EXPECT_EQ (unbound->parameter, nullptr);
    GestureRecorder rec (*rig.processor);
    ticks (*m, 2);
    editortest::drag (*unbound, { 12, 12 }, { 40, 12 });
    EXPECT_EQ (rec.count (GestureRecorder::Kind::value), 0);
}

TEST (RackModule, SetParamPlainIsOneSnappedGesture)
{
    Rig rig;
    auto m = rig.faceplate (2, 1);
    GestureRecorder rec (*rig.processor);
    // 12.34 is snapped to 12.3 on its way to the parameter. The missing suffix on the next line
    // adds no events, so the counts stay at one begin, one value and one end.
    m->setParamPlain ("s_drive", 12.34f);   // steps of 0.1 dB
    m->setParamPlain ("no_such", 1.0f);
    EXPECT_NEAR (m->paramValue ("s_drive"), 12.3f, 1e-4f);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::value), 1);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::end), 1);
    EXPECT_TRUE (rec.valuesInsideGestures());
    EXPECT_EQ (rec.writeOrder(), juce::StringArray (bayParamId (1, "s_drive")));

    // A switch of the faceplate writes through it.
    ASSERT_GT (m->switches.size(), 0);
    auto* sw = m->switches.getFirst();
    // Read before the click, because the parameter's default decides which way the switch goes.
    const bool was = sw->getter();
    editortest::click (*sw, { 8, 12 });
    EXPECT_NE (sw->getter(), was);
    EXPECT_TRUE (rec.balanced());
}

namespace
{
    enum class Callback { none, edit, remove, menu, press, drag, release };

    // Notes which of a module's callbacks ran, in order, with the bay handed to each. Building
    // another one on the same module replaces the handlers of the one before, so each case starts
    // with empty lists.
    struct Routing
    {
        explicit Routing (RackModule& m)
        {
            // The handlers capture this, so the object must stay where it is and live for as long
            // as events are sent to the module.
            m.onEdit = [this] (int b) { note (Callback::edit, b); };
            m.onRemove = [this] (int b) { note (Callback::remove, b); };
            m.onMenu = [this] (int b) { note (Callback::menu, b); };
            m.onPress = [this] (int b, const juce::MouseEvent&) { note (Callback::press, b); };
            m.onDrag = [this] (int b, const juce::MouseEvent&) { note (Callback::drag, b); };
            m.onRelease = [this] (int b, const juce::MouseEvent&) { note (Callback::release, b); };
        }
        void note (Callback c, int b) { calls.push_back (c); bays.push_back (b); }
        std::vector<Callback> calls;
        std::vector<int> bays;
    };
}

TEST (RackModule, MouseRouting)
{
    // The button, where it goes down and up, whether it moved; the callbacks in order.
    // A release carries the button it releases, as the windowing layer delivers it.
    using C = Callback;
    struct Case { const char* name; bool right; juce::Point<float> at; bool moved; std::vector<C> expected; };
    // The button areas leave out their right and bottom edges. On a one-bay plate remove covers x
    // 31 to 48, so 49 misses it, and EDIT covers x 39 to 68 and y 271 to 284. Going down on a
    // button reports no press, so a drag from there gives just drag and release. The right button
    // opens the menu whether or not the mouse moved.
    const std::vector<Case> cases {
        { "plain click on the panel", false, { 40, 150 }, false, { C::press, C::release } },
        { "drag over the panel", false, { 40, 150 }, true, { C::press, C::drag, C::release } },
        { "click on remove", false, { 40, 9 }, false, { C::remove } },
        { "remove's last column is outside", false, { 49, 9 }, false, { C::press, C::release } },
        { "drag that ends on remove", false, { 40, 9 }, true, { C::drag, C::release } },
        { "click on EDIT", false, { 39, 271 }, false, { C::edit } },
        { "EDIT's last row is outside", false, { 50, 285 }, false, { C::press, C::release } },
        { "drag that ends on EDIT", false, { 68, 284 }, true, { C::drag, C::release } },
        { "right click on the panel", true, { 40, 150 }, false, { C::menu } },
        { "right click on remove", true, { 40, 9 }, false, { C::menu } },
        { "right drag", true, { 40, 150 }, true, { C::menu } },
    };

    Rig rig;
    auto m = rig.faceplate (1, 5);
    for (const auto& c : cases)
    {
        Routing routing (*m);
        Click down;
        down.modifiers = c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        m->mouseDown (mouseEvent (*m, c.at, down));
        // Copies the button from the press, so that drag and release report the same one.
        Click moving = down;
        moving.dragged = c.moved;
        if (c.moved)
            m->mouseDrag (mouseEvent (*m, c.at, moving, c.at));
        // The event's dragged flag separates a click from a drag: at the same point on remove, the
        // release removes the module if nothing moved and is reported as a plain release if it
        // did.
        m->mouseUp (mouseEvent (*m, c.at, moving, c.at));
        EXPECT_EQ (routing.calls, c.expected) << c.name;
        for (int b : routing.bays)
            EXPECT_EQ (b, 5) << c.name;
    }

    // A preview faceplate answers nothing.
    auto preview = rig.faceplate (1, 5, true);
    Routing none (*preview);
    // The same points and buttons as above, but with a drag event sent in each case, so that
    // press, drag and release handling are all tried on the preview.
    for (const auto& c : cases)
    {
        Click how;
        how.modifiers = c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        how.dragged = c.moved;
        preview->mouseDown (mouseEvent (*preview, c.at, how));
        preview->mouseDrag (mouseEvent (*preview, c.at, how));
        preview->mouseUp (mouseEvent (*preview, c.at, how));
    }
    EXPECT_TRUE (none.calls.empty());
}

TEST (RackModule, HoverOverTheButtons)
{
    Rig rig;
    auto m = rig.faceplate (1);
    m->mouseMove (mouseEvent (*m, { 40, 9 }, { {} }));
    EXPECT_TRUE (m->hoverRemove);
    EXPECT_FALSE (m->hoverEdit);
    // Going straight from one button to the other has to clear the first and set the second within
    // one event.
    m->mouseMove (mouseEvent (*m, { 45, 278 }, { {} }));
    EXPECT_FALSE (m->hoverRemove);
    EXPECT_TRUE (m->hoverEdit);
    // x 90 lies outside the plate, which is 80 wide. The exit clears the highlight without a
    // further move event.
    m->mouseExit (mouseEvent (*m, { 90, 278 }, { {} }));
    EXPECT_FALSE (m->hoverEdit);
}

TEST (RackModule, SnapshotSizes)
{
    Rig rig;
    auto one = rig.faceplate (1);
    auto two = rig.faceplate (11);
    EXPECT_EQ (one->renderSnapshot (2.0f).getBounds(), juce::Rectangle<int> (0, 0, 160, 600));
    EXPECT_EQ (two->renderSnapshot (2.0f).getBounds(), juce::Rectangle<int> (0, 0, 320, 600));
    // Each side is held to at least one pixel: at 1 / 301 the width would be 80 / 301, about 0.27,
    // and at scale 0 both sides would be 0.
    EXPECT_EQ (one->renderSnapshot (1.0f / 301.0f).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_EQ (one->renderSnapshot (0.0f).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));

    // The component's own alpha (the rack fades faceplates in) is not in the picture.
    one->setAlpha (0.25f);
    EXPECT_EQ (one->renderSnapshot (1.0f).getPixelAt (40, 150).getAlpha(), 255);
}

TEST (RackModule, PreviewShowsDefaultsAndIgnoresClicks)
{
    Rig rig;
    // Both are set before the preview is built, so a knob that shows its default can be told from
    // one that took over the parameter's current value.
    rig.set (0, "s_drive", 20.0f);
    rig.set (0, "s_auto", 1.0f);
    auto preview = rig.faceplate (2, 0, true);
    auto& drive = rig.param (0, "s_drive");
    const auto* e = racktest::entryFor (*preview, drive);
    ASSERT_NE (e, nullptr);
    EXPECT_NEAR (e->knob->getValue(), drive.getDefaultValue(), 1e-6);
    ASSERT_GT (preview->switches.size(), 0);
    for (auto* sw : preview->switches)
    {
        // A preview's switch has an empty setter but a working getter. The getter is asserted
        // before it is called, since calling an empty std::function throws.
        EXPECT_FALSE ((bool) sw->setter);
        ASSERT_TRUE ((bool) sw->getter);
        EXPECT_TRUE (sw->getter());   // the getter shows the real state
        editortest::click (*sw, { 8, 12 });
    }
    EXPECT_FLOAT_EQ (rig.param (0, "s_auto").getValue(), 1.0f);

    // No frame update runs on a preview: the knobs stay on their defaults.
    preview->frameTick (0.1f);
    EXPECT_NEAR (e->knob->getValue(), drive.getDefaultValue(), 1e-6);
    EXPECT_EQ (preview->lastFrameRepaints().count, 0);
}

// --- The frame tick ---------------------------------------------------------------------------

TEST (RackModuleFrame, KnobsFollowTheirParametersExceptWhileTurned)
{
    Rig rig;
    auto m = rig.faceplate (1);
    auto& thr = rig.param (0, "c_thr");
    const auto* e = racktest::entryFor (*m, thr);
    ASSERT_NE (e, nullptr);

    GestureRecorder rec (*rig.processor);
    rig.set (0, "c_thr", -30.0f);
    // Drops whatever the write above recorded, so that the list holds only what the tick itself
    // sends.
    rec.clear();
    m->frameTick (0.016f);
    EXPECT_NEAR (e->knob->getValue(), thr.getValue(), 1e-6);
    EXPECT_TRUE (rec.events().empty());   // following writes nothing back

    // A knob under the user's hand keeps its own position while the host moves the parameter.
    const auto held = e->knob->getValue();
    // A press without a release keeps the knob held during the next tick.
    e->knob->mouseDown (mouseEvent (*e->knob, { 14, 14 }));
    rig.set (0, "c_thr", -10.0f);
    m->frameTick (0.016f);
    EXPECT_DOUBLE_EQ (e->knob->getValue(), held);
    e->knob->mouseUp (mouseEvent (*e->knob, { 14, 14 }));
    // The first tick after the release catches up with the -10 that arrived during the turn, so
    // the host's value is delayed but not lost.
    m->frameTick (0.016f);
    EXPECT_NEAR (e->knob->getValue(), thr.getValue(), 1e-6);
}

TEST (RackModuleFrame, GainReductionBallistics)
{
    Rig rig;
    auto m = rig.faceplate (4);
    rig.slot (0).gainReduction = 10.0f;
    m->frameTick (1.0f / 60.0f);
    EXPECT_FLOAT_EQ (m->gr, 10.0f);   // instant attack

    rig.slot (0).gainReduction = 0.0f;
    ticks (*m, 12, 0.01f);           // 0.12 s of release: 63 % of the way back
    // Twelve ticks of 0.01 s equal one time constant, which leaves 10 * exp (-1), about 3.68 dB.
    EXPECT_NEAR (m->gr, 10.0f * std::exp (-1.0f), 0.01f);

    // The needle glides towards the meter's mapping with 0.09 s.
    RackModule fresh (*rig.processor, 0, 4, false, false);
    rig.slot (0).gainReduction = 4.0f;
    fresh.frameTick (0.09f);
    // After one time constant the needle has covered about 63 % of the way from 1 to 0.615 and
    // stands near 0.757. The reduction itself jumps to 4 at once, so only the needle's own glide
    // is measured.
    EXPECT_NEAR (fresh.needle, 1.0f + (grNeedlePosition (4.0f) - 1.0f) * (1.0f - std::exp (-1.0f)), 1e-4f);
    ticks (fresh, 200);
    EXPECT_NEAR (fresh.needle, 0.615f, 1e-3f);
}

TEST (RackModuleFrame, NeedleMapping)
{
    // 1 is rest and 0 is full deflection, reached at 20 dB; 25 and -3 are held at the ends. The
    // scale is not linear: the first 4 dB take 0.385 of the travel, the 5 dB from 15 to 20 only
    // 0.165.
    struct Case { float db, position; };
    for (const auto& c : { Case { 0, 1 }, Case { 1, 0.86f }, Case { 4, 0.615f }, Case { 7, 0.45f }, Case { 15, 0.165f },
                           Case { 20, 0 }, Case { 25, 0 }, Case { -3, 1 } })
        EXPECT_NEAR (grNeedlePosition (c.db), c.position, 1e-5f) << c.db;
}

TEST (RackModuleFrame, SwitchedOutBarsAndLampsGoDarkAtOnceNeedlesFall)
{
    Rig rig;
    // Three ways of showing the same reduction in bay 0: an LED bar, a needle and a lamp.
    auto led = rig.faceplate (1);
    auto needle = rig.faceplate (4);
    auto lamp = rig.faceplate (16);
    rig.slot (0).gainReduction = 12.0f;
    // Enough ticks for needle and lamp to settle at 12 dB, so that the fall is measured from a
    // fully lit state.
    for (auto* m : { led.get(), needle.get(), lamp.get() })
        ticks (*m, 120);
    ASSERT_GT (lamp->heat, 0.9f);
    const auto lampLit = racktest::paintWhole (*lamp).getPixelAt (40, 66);

    // The slot goes on reporting 12 dB. What goes dark or falls back from here on does so because
    // of the IN switch and not because the meter dropped.
    rig.set (0, "on", 0.0f);
    for (auto* m : { led.get(), needle.get(), lamp.get() })
        m->frameTick (1.0f / 60.0f);

    // The first LED segment and the lamp are dark in the very next frame.
    const auto& db = led->displayBounds;
    const auto ledImage = racktest::paintWhole (*led);
    editortest::expectPixels (ledImage, { { "first segment", juce::roundToInt (db.getX() + 3.0f), juce::roundToInt (db.getCentreY()), 0xff1e1e1eu, 2 } });
    const auto lampOut = racktest::paintWhole (*lamp).getPixelAt (40, 66);
    EXPECT_LT (lampOut.getBrightness(), lampLit.getBrightness() - 0.3f);

    // The needle falls back with the release, not at once.
    EXPECT_LT (needle->needle, 0.5f);
    ticks (*needle, 120);
    EXPECT_NEAR (needle->needle, 1.0f, 0.01f);
}

TEST (RackModuleFrame, LampTargetsByKind)
{
    // The lamp's brightness after it settled, by kind and what drives it.
    struct Case { int kind; float gr, outDb, satInDb; float expected; };
    // Kinds 16, 17 and 26 are full at 9 dB and kinds 21 and 31 at 3 dB: 4.5 / 9 and 1.5 / 3 both
    // give 0.5, and 18 / 9 is held at 1. Kind 25 follows the output level instead. The -1 for kind
    // 2 is just a marker that is replaced below.
    for (const auto& c : { Case { 16, 4.5f, -120, -120, 0.5f }, Case { 17, 18.0f, -120, -120, 1.0f }, Case { 26, 2.25f, -120, -120, 0.25f },
                           Case { 21, 1.5f, -120, -120, 0.5f }, Case { 31, 0.75f, -120, -120, 0.25f }, Case { 36, 9.0f, -120, -120, 1.0f },
                           Case { 25, 0.0f, -20, -120, 0.5f }, Case { 25, 0.0f, -60, -120, 0.0f },
                           Case { 2, 0.0f, -120, -14, -1.0f } })
    {
        // A new processor for each case, so that a meter set for one kind doesn't light the lamp
        // of the next.
        Rig rig;
        auto m = rig.faceplate (c.kind);
        rig.slot (0).gainReduction = c.gr;
        rig.slot (0).outputDb = c.outDb;
        rig.processor->rack.saturationSlots[0].inputMeter = c.satInDb;
        ticks (*m, 300);
        float expected = c.expected;
        // This lamp adds drive and input level: dark at a sum of -14, full at +8. With the input
        // at -14 that leaves drive / 22, so a drive of 11 would give 0.5. Reading the drive keeps
        // the test independent of its default.
        if (c.kind == 2)
            expected = juce::jlimit (0.0f, 1.0f, (m->paramValue ("s_drive") + c.satInDb + 14.0f) / 22.0f);
        EXPECT_NEAR (m->heat, expected, 1e-3f) << c.kind;
    }

    // Switched out, the output-driven lamp has nothing to show; the saturation's lamp does
    // not look at the IN switch.
    Rig rig;
    auto signal = rig.faceplate (25);
    auto sat = rig.faceplate (2);
    rig.slot (0).outputDb = -10.0f;
    rig.processor->rack.saturationSlots[0].inputMeter = 0.0f;
    // Both faceplates read bay 0, so this one switch takes both out and the different lamps come
    // from their kinds.
    rig.set (0, "on", 0.0f);
    ticks (*signal, 300);
    ticks (*sat, 300);
    EXPECT_NEAR (signal->heat, 0.0f, 1e-3f);
    EXPECT_GT (sat->heat, 0.1f);
}

TEST (RackModuleFrame, BandBarsOfTheMultiband)
{
    Rig rig;
    auto m = rig.faceplate (3);
    auto& unit = rig.processor->rack.bayUnits[0];
    // Four different values, 2, 4, 6 and 8, so that swapped bands would show. One tick is enough,
    // because a rise is taken over at once.
    for (int i = 0; i < 4; ++i)
        unit.bandReduction[i] = 2.0f * (float) (i + 1);
    m->frameTick (0.016f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (m->bandGr[i], 2.0f * (float) (i + 1));
    EXPECT_FALSE (m->lastFrameRepaints().whole);
}

TEST (RackModuleFrame, LinkedDualCompDimsItsSecondChannel)
{
    Rig rig;
    auto m = rig.faceplate (11);
    rig.set (0, "d_link", 1.0f);
    m->frameTick (0.016f);
    int dimmed = 0, kept = 0;
    for (auto* k : m->knobs)
    {
        // The second channel's knobs are those in the right half above y 224; a knob from y 224
        // down stays active even there.
        const bool second = k->getX() >= 80 && k->getY() < 224;
        if (second)
        {
            EXPECT_NEAR (k->getAlpha(), 89.0f / 255.0f, 1e-3f);
            // Both start as the opposite of what is expected, so the checks can't pass on flags
            // that getInterceptsMouseClicks left alone.
            bool self = true, children = true;
            k->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_FALSE (children);
            ++dimmed;
        }
        else
        {
            EXPECT_FLOAT_EQ (k->getAlpha(), 1.0f);
            ++kept;
        }
    }
    // Without these two, a layout that left one group empty would let the loop pass without
    // testing it.
    ASSERT_GT (dimmed, 0);
    ASSERT_GT (kept, 0);
    EXPECT_TRUE (m->lastFrameRepaints().whole);

    // Releasing the link has to undo both effects, the faded alpha and the blocked mouse.
    rig.set (0, "d_link", 0.0f);
    m->frameTick (0.016f);
    for (auto* k : m->knobs)
    {
        EXPECT_FLOAT_EQ (k->getAlpha(), 1.0f);
        bool self = false, children = false;
        k->getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self);
    }

    // Each channel's meter follows its own reduction.
    rig.slot (0).dualReduction[0] = 3.0f;
    rig.slot (0).dualReduction[1] = 7.0f;
    m->frameTick (0.016f);
    EXPECT_FLOAT_EQ (m->gr, 3.0f);
    EXPECT_FLOAT_EQ (m->gr2, 7.0f);
}

TEST (RackModuleFrame, ModelChanges)
{
    Rig rig;

    // The FET limiter's scale changes with its model: the static layer is dropped.
    auto fet = rig.faceplate (9);
    ticks (*fet, 1);
    // Painting fills the cached static layer. Without it the image could be invalid from the
    // start, and finding it invalid after the model change would prove nothing.
    racktest::paintWhole (*fet);
    ASSERT_TRUE (fet->background.image.isValid());
    const auto* ratio = racktest::entryFor (*fet, rig.param (0, "f_ratio"));
    ASSERT_NE (ratio, nullptr);
    rig.set (0, "f_model", 2.0f);
    fet->frameTick (0.016f);
    EXPECT_FALSE (fet->background.image.isValid());
    EXPECT_TRUE (fet->lastFrameRepaints().whole);
    EXPECT_EQ (fet->lastModel, 2);
    EXPECT_EQ (ratio->scaleLabels, juce::StringArray ("2", "4", "8", "20", "2+20"));

    // The tube limiter relabels its position knob.
    auto tube = rig.faceplate (23);
    const auto* pos = racktest::entryFor (*tube, rig.param (0, "u_pos"));
    ASSERT_NE (pos, nullptr);
    EXPECT_EQ (pos->label, "GAIN");
    rig.set (0, "u_model", 1.0f);
    // pos keeps pointing at the same entry: a model change rewrites label and scale in place, so
    // pointers into knobEntries stay good across it.
    tube->frameTick (0.016f);
    EXPECT_EQ (pos->label, "RATIO");
    EXPECT_EQ (pos->scaleLabels, juce::StringArray ("2", "4", "8", "12"));

    // The readout kinds repaint their readout and nothing of the rest.
    struct Case { int kind; const char* suffix; float value; };
    for (const auto& c : { Case { 8, "o_model", 4.0f }, Case { 14, "k_model", 2.0f }, Case { 27, "y_ir", 12.0f } })
    {
        auto m = rig.faceplate (c.kind);
        // Lets the first updates pass, so that the repaint list read below belongs to the model
        // change.
        ticks (*m, 2);
        rig.set (0, c.suffix, c.value);
        m->frameTick (0.016f);
        const auto& r = m->lastFrameRepaints();
        EXPECT_FALSE (r.whole) << c.kind;
        const auto readout = m->modelBounds.expanded (2.0f).getSmallestIntegerContainer();
        bool found = false;
        for (int i = 0; i < r.count; ++i)
        {
            const auto a = r.areas[(size_t) i];
            found = found || a == readout;
            // The one other area allowed is the square of 28 pixels at the lower left. As the list
            // might hold only that, found checks that the readout is really in it.
            EXPECT_TRUE (a == readout || a == juce::Rectangle<int> (2, 264, 28, 28)) << c.kind << ": " << a.toString();
        }
        EXPECT_TRUE (found) << c.kind;
    }
}

TEST (RackModuleFrame, AtRestNothingIsRepainted)
{
    Rig rig;
    auto m = rig.faceplate (4);
    // Gives whatever still moves after construction time to come to rest.
    ticks (*m, 5);
    const auto& r = m->lastFrameRepaints();
    EXPECT_EQ (r.count, 0);
    EXPECT_TRUE (m->isStill());

    // A moving needle adds its display grown by 8.
    rig.slot (0).gainReduction = 6.0f;
    m->frameTick (0.016f);
    EXPECT_EQ (m->lastFrameRepaints().areas[0], m->displayBounds.expanded (8.0f).getSmallestIntegerContainer());
}

TEST (RackModuleFrame, AccentFollowsTheAppearance)
{
    Rig rig;
    auto m = rig.faceplate (1);
    ticks (*m, 1);
    EXPECT_EQ (m->accent, juce::Colour (0xffffffffu));
    rig.processor->specColA = 0xff2040ffu;
    m->frameTick (0.016f);
    // The module keeps the colour as rackAccentFromArgb returns it, so it has to be compared with
    // the converted value and not with the processor's raw one.
    EXPECT_EQ (m->accent, rackAccentFromArgb (0xff2040ffu));
    EXPECT_TRUE (m->lastFrameRepaints().whole);
    for (auto* sw : m->switches)
        EXPECT_EQ (sw->colour, m->accent);
}

// --- Mends ------------------------------------------------------------------------------------

TEST (RackModuleMend, NonFiniteMetersReadAsRest)
{
    // One block that stores a NaN or an infinity must not stick the faceplate: it reads
    // as no reduction and silence, and the next real value shows.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // New for each bad value, so that one round can't leave anything behind in the meters of
        // the next.
        Rig rig;
        auto needleKind = rig.faceplate (4);
        auto backlit = rig.faceplate (7);
        auto lamp = rig.faceplate (16);
        auto signal = rig.faceplate (25);
        auto dual = rig.faceplate (11);
        auto bands = rig.faceplate (3);
        auto& s = rig.slot (0);
        s.gainReduction = bad;
        s.inputDb = bad;
        s.outputDb = bad;
        s.dualReduction[0] = bad;
        s.dualReduction[1] = bad;
        for (int i = 0; i < 4; ++i)
            rig.processor->rack.bayUnits[0].bandReduction[i] = bad;
        // The six faceplates share bay 0, so one set of bad meters reaches them all. The list
        // doesn't own them; they live in the variables above.
        std::vector<RackModule*> all { needleKind.get(), backlit.get(), lamp.get(), signal.get(), dual.get(), bands.get() };
        for (auto* m : all)
            ticks (*m, 10);
        // A NaN stays in any sum it enters, so one that got into a smoothed value would never fade
        // out. Exact rest values after ten ticks show that bad readings are replaced before the
        // smoothing.
        for (auto* m : all)
        {
            EXPECT_EQ (m->gr, 0.0f) << m->kind;
            EXPECT_EQ (m->needle, 1.0f) << m->kind;
            EXPECT_TRUE (std::isfinite (m->heat) && std::isfinite (m->lampGlow) && std::isfinite (m->needle2) && std::isfinite (m->gr2)) << m->kind;
            for (auto v : m->bandGr)
                EXPECT_EQ (v, 0.0f);
        }
        // An input level that can't be used is read as -120, the floor that stands for silence.
        EXPECT_EQ (backlit->inLevel, -120.0f);

        // Only the reduction and the output get real values. The input, dual and band meters stay
        // bad, which must not hold back the needle and lamps checked below.
        s.gainReduction = 6.0f;
        s.outputDb = -20.0f;
        for (auto* m : all)
            ticks (*m, 200);
        EXPECT_NEAR (needleKind->needle, grNeedlePosition (6.0f), 1e-3f);
        EXPECT_NEAR (lamp->heat, 6.0f / 9.0f, 1e-3f);
        EXPECT_NEAR (signal->heat, 0.5f, 1e-3f);
        const auto image = racktest::paintWhole (*needleKind);
        EXPECT_EQ (image.getPixelAt (40, 150).getAlpha(), 255);
    }
}

TEST (RackModuleMend, SetSwitchWaitsForTheTurnToEnd)
{
    // Turning one of the PX-5's set knobs while the host switches the set: the gesture
    // ends on the parameter it began on, and the knob moves to the new set afterwards.
    Rig rig;
    auto m = rig.faceplate (40);
    ticks (*m, 1);
    ASSERT_FALSE (m->variantKnobs.empty());
    auto& v = m->variantKnobs.front();
    auto* oldParam = v.knob->parameter;
    ASSERT_EQ (oldParam, m->findParam ("px_" + v.baseSuffix));
    auto* midParam = m->findParam ("px_m" + v.baseSuffix);

    GestureRecorder rec (*rig.processor);
    auto& knob = *v.knob;
    // Starts the gesture on the first set's parameter, which from now on has to receive the
    // matching end.
    knob.mouseDown (mouseEvent (knob, { 14, 14 }));
    Click moving;
    moving.dragged = true;
    knob.mouseDrag (mouseEvent (knob, { 24, 10 }, moving, { 14, 14 }));
    rig.set (0, "px_ms", 1.0f);
    m->frameTick (0.016f);
    // Moving the knob to the new set now would send the end of the gesture to a different
    // parameter than its begin, leaving one open and ending one that never started. So the tick
    // leaves a held knob alone.
    EXPECT_EQ (knob.parameter, oldParam);
    knob.mouseDrag (mouseEvent (knob, { 34, 6 }, moving, { 14, 14 }));
    knob.mouseUp (mouseEvent (knob, { 34, 6 }, moving, { 14, 14 }));

    int oldBegins = 0, oldEnds = 0, midEvents = 0;
    for (const auto& e : rec.events())
    {
        // Events are told apart by parameter index, because the write to px_ms can be in the list
        // as well and belongs to neither count.
        if (e.index == oldParam->getParameterIndex())
        {
            oldBegins += e.kind == GestureRecorder::Kind::begin ? 1 : 0;
            oldEnds += e.kind == GestureRecorder::Kind::end ? 1 : 0;
        }
        midEvents += e.index == midParam->getParameterIndex() ? 1 : 0;
    }
    EXPECT_EQ (oldBegins, 1);
    EXPECT_EQ (oldEnds, 1);
    EXPECT_EQ (midEvents, 0);
    EXPECT_TRUE (rec.balanced());

    m->frameTick (0.016f);
    // The tick after the release makes the move that was held back, and value and double-click
    // default come along. Had the earlier tick already marked the set change as done, the knob
    // would stay on the old parameter here.
    EXPECT_EQ (knob.parameter, midParam);
    EXPECT_EQ (m->lastModel, 1);
    EXPECT_NEAR (knob.getValue(), midParam->getValue(), 1e-6);
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), midParam->getDefaultValue(), 1e-6);
}

TEST (RackModuleFrame, SetSwitchOutOfRangeSelectsTheEnds)
{
    Rig rig;
    auto m = rig.faceplate (40);
    ASSERT_FALSE (m->variantKnobs.empty());
    // The knobs start on the first set, so the test goes to the last one before it returns; going
    // to 0 at once would change nothing.
    rig.set (0, "px_ms", 2.0f);
    m->frameTick (0.016f);
    // The set picks the prefix and the knob supplies the rest: with the base lfb, 2 gives px_slfb
    // and 0 gives px_lfb.
    EXPECT_EQ (m->variantKnobs.front().knob->parameter, m->findParam ("px_s" + m->variantKnobs.front().baseSuffix));
    rig.set (0, "px_ms", 0.0f);
    m->frameTick (0.016f);
    EXPECT_EQ (m->variantKnobs.front().knob->parameter, m->findParam ("px_" + m->variantKnobs.front().baseSuffix));
}
