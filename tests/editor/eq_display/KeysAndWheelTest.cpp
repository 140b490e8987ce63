// The display's keys, the mouse wheel and the double-click: which rule takes a key,
// the arrow nudges and their limits, the wheel over the dB scale, value texts, slopes
// and Q, one notch counting as one notch, and the double-click resets.

#include "InputTestSupport.h"

using namespace displaytest;
using editortest::GestureRecorder;

namespace
{
    // There is no mouse button in these modifiers, as they go with keys and wheel movements.
    const Mods ctrl { Mods::commandModifier };
}

TEST (DisplayKeys, UndoComesBeforeThePromptAndEscapeClosesOneThingAtATime)
{
    InputRig rig;
    auto& d = rig.d();
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    auto* gain = rig.p().parameters.getParameter ("b1_gain");
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    gain->endChangeGesture();
    // undoRecords() also advances the clock by 500 ms and commits pending edits, so from here on
    // the change from 0 to 6 dB is a finished record that the undo key can take back.
    ASSERT_EQ (rig.undoRecords(), 1u);

    // Everything that Escape can close is put in place by hand: selection, pick, delete prompt and
    // ring. The three Escapes below then show the order in which they go.
    d.model().selectedBand = 0;
    d.model().picked[0] = true;
    d.input().deletePrompt.band = 0;
    d.ring().ringBand = 0;
    d.ring().openRing();

    EXPECT_TRUE (rig.key ('Z', ctrl, 'z'));   // the ring does not hold the undo key up
    EXPECT_NEAR (rig.plain (0, "gain"), 0.0f, 1e-4f);
    EXPECT_TRUE (d.ring().ringOpen);

    EXPECT_TRUE (rig.key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (d.ring().ringOpen);
    // The first Escape is used up by the ring. The prompt goes with the second, and the selection
    // goes together with the picks on the third.
    EXPECT_FALSE (d.input().deletePrompt.dismissed);
    EXPECT_TRUE (rig.key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (d.input().deletePrompt.dismissed);
    EXPECT_EQ (d.model().selectedBand, 0);
    EXPECT_TRUE (rig.key (juce::KeyPress::escapeKey));
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_EQ (d.countPickedBands(), 0);
}

TEST (DisplayKeys, ReturnOnThePromptOfTwoPickedDeletesBoth)
{
    InputRig rig;
    auto& d = rig.d();
    for (int b : { 0, 1, 2 })
        addBand (rig.p(), b, 0, 300.0f * (float) (b + 1), 0.0f, 1.0f);
    // The prompt stands on band 2, which is one of the picks, so Return acts on the whole set.
    // Band 1 is not picked and has to survive.
    d.model().picked[0] = d.model().picked[2] = true;
    d.input().deletePrompt.band = 2;
    EXPECT_TRUE (rig.key (juce::KeyPress::returnKey));
    EXPECT_LT (rig.plain (0, "used"), 0.5f);
    EXPECT_LT (rig.plain (2, "used"), 0.5f);
    EXPECT_GT (rig.plain (1, "used"), 0.5f);
    // Both deletions have to come back with a single undo.
    EXPECT_EQ (rig.undoRecords(), 1u);

    // The only pick: that band alone.
    d.model().picked[1] = true;
    // The prompt is reset as a whole before it gets its new band, so no state of the first prompt
    // carries over.
    d.input().deletePrompt = {};
    d.input().deletePrompt.band = 1;
    EXPECT_TRUE (rig.key (juce::KeyPress::returnKey));
    EXPECT_LT (rig.plain (1, "used"), 0.5f);
}

TEST (DisplayKeys, CtrlAPicksTheBandsOfThisViewAndDeleteTakesThePicks)
{
    InputRig rig (1);
    auto& d = rig.d();
    // The seventh argument is the view a band belongs to. Bands 0 and 1 match the view 1 this rig
    // was opened with, and band 2 does not.
    addBand (rig.p(), 0, 0, 300.0f, 0.0f, 1.0f, 1, 3);
    addBand (rig.p(), 1, 0, 600.0f, 0.0f, 1.0f, 1, 4);
    addBand (rig.p(), 2, 0, 900.0f, 0.0f, 1.0f, 0, 2);   // the Stereo view's
    // The selection starts on a band of another view, so the -1 expected below shows that Ctrl+A
    // clears it and does not merely leave it empty.
    d.model().selectedBand = 2;
    EXPECT_TRUE (rig.key ('A', ctrl, 'a'));
    EXPECT_TRUE (d.model().picked[0] && d.model().picked[1]);
    EXPECT_FALSE (d.model().picked[2]);
    EXPECT_EQ (d.model().selectedBand, -1);
    // A false result tells JUCE that the key was not used, so the Shift variant stays free for
    // others.
    EXPECT_FALSE (rig.key ('A', ctrl.withFlags (Mods::shiftModifier), 'A'));

    EXPECT_TRUE (rig.key (juce::KeyPress::deleteKey));
    EXPECT_LT (rig.plain (0, "used"), 0.5f);
    EXPECT_LT (rig.plain (1, "used"), 0.5f);
    EXPECT_GT (rig.plain (2, "used"), 0.5f);
    // With no picks and no selection the key goes on.
    EXPECT_FALSE (rig.key (juce::KeyPress::backspaceKey));
}

TEST (DisplayKeys, TabStepsThroughTheUsedBands)
{
    InputRig rig;
    auto& d = rig.d();
    // With one used band, Tab wraps round to that same band and still reports it. Once band 3
    // exists, Tab from 7 wraps to 3 and Shift+Tab from 3 wraps back to 7, which gives the list 7,
    // 3, 7.
    addBand (rig.p(), 7, 0, 300.0f, 0.0f, 1.0f);
    juce::Array<int> selected;
    d.onBandSelected = [&] (int b) { selected.add (b); };
    d.model().selectedBand = 7;
    EXPECT_TRUE (rig.key (juce::KeyPress::tabKey));
    addBand (rig.p(), 3, 0, 300.0f, 0.0f, 1.0f);
    EXPECT_TRUE (rig.key (juce::KeyPress::tabKey));
    EXPECT_TRUE (rig.key (juce::KeyPress::tabKey, Mods::shiftModifier));
    EXPECT_EQ (selected, juce::Array<int> ({ 7, 3, 7 }));
}

TEST (DisplayKeys, ArrowsNudgeWithinTheirLimits)
{
    // The field used says whether the key is taken, and with it whether one gesture is expected or
    // none.
    struct Case { int type; float freq, gain; int key; const char* suffix; float expect; bool used; };
    // Frequency moves by a factor of 1.06 and gain by 0.5 dB, then the limit applies. 24000 x 1.06
    // = 25440 is held at 25000, 10.5 / 1.06 = 9.9 is held at 10, and 24.8 + 0.5 = 25.3 is held at
    // 25.
    const Case cases[] = {
        { 0, 24000.0f, 0.0f, juce::KeyPress::rightKey, "freq", 25000.0f, true },
        { 0, 10.5f, 0.0f, juce::KeyPress::leftKey, "freq", 10.0f, true },
        { 0, 1000.0f, 0.0f, juce::KeyPress::rightKey, "freq", 1060.0f, true },
        { 0, 1000.0f, 24.8f, juce::KeyPress::upKey, "gain", 25.0f, true },
        { 0, 1000.0f, -3.0f, juce::KeyPress::downKey, "gain", -3.5f, true },
        { 3, 1000.0f, 2.0f, juce::KeyPress::upKey, "gain", 2.0f, false },    // a cut takes no gain
        { 6, 1000.0f, 2.0f, juce::KeyPress::downKey, "gain", 2.0f, false },  // nor a band pass
    };
    for (const auto& c : cases)
    {
        InputRig rig;
        addBand (rig.p(), 0, c.type, c.freq, c.gain, 1.0f);
        rig.d().model().selectedBand = 0;
        // The recorder is made after the band, so the writes that set the band up are not counted.
        GestureRecorder recorder (rig.p());
        EXPECT_EQ (rig.key (c.key), c.used) << c.suffix << " " << c.freq;
        EXPECT_NEAR (rig.plain (0, c.suffix), c.expect, 0.02f) << c.suffix << " " << c.freq;
        EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), c.used ? 1 : 0);
        EXPECT_TRUE (recorder.balanced());
    }

    // At the top the right arrow stays there.
    InputRig rig;
    addBand (rig.p(), 0, 0, 24000.0f, 0.0f, 1.0f);
    rig.d().model().selectedBand = 0;
    // The first press is cut short by the limit, and the second starts on it.
    rig.key (juce::KeyPress::rightKey);
    rig.key (juce::KeyPress::rightKey);
    EXPECT_NEAR (rig.plain (0, "freq"), 25000.0f, 0.02f);
}

// --- Wheel --------------------------------------------------------------------------------

TEST (DisplayWheel, OneNotchIsOneNotchOnEveryPlatform)
{
    // The raw wheel delta of one notch differs between platforms. Normalising has to bring it to
    // the display's own unit, on which the thresholds in the following tests rest.
    juce::MouseWheelDetails raw {};
    raw.deltaY = DisplayInput::platformWheelDeltaPerNotch();
    EXPECT_FLOAT_EQ (DisplayInput::normaliseWheel (raw).deltaY, DisplayInput::wheelUnitsPerNotch);

    // One notch over the dB scale moves the range one step.
    InputRig rig;
    juce::Array<int> steps;
    rig.d().onRangeStep = [&] (int s) { steps.add (s); };
    rig.notches ({ 980.0f - 100.0f, 200.0f }, 1.0f);
    rig.notches ({ 980.0f - 100.0f, 200.0f }, -1.0f);
    // Turning the wheel up reports -1 and turning it down +1, so the sign of the step is opposite
    // to that of the wheel.
    EXPECT_EQ (steps, juce::Array<int> ({ -1, 1 }));
}

TEST (DisplayWheel, TheDbScaleCollectsTravelInOneDirection)
{
    InputRig rig;
    juce::Array<int> steps;
    rig.d().onRangeStep = [&] (int s) { steps.add (s); };
    const juce::Point<float> scale { 980.0f - 114.0f, 200.0f };

    // One tenth is below the threshold and is kept. The second tenth brings the sum to 0.2, which
    // makes one step.
    rig.wheel (scale, 0.1f);
    EXPECT_TRUE (steps.isEmpty());
    rig.wheel (scale, 0.1f);
    EXPECT_EQ (steps, juce::Array<int> ({ -1 }));

    rig.wheel (scale, 0.1f);
    rig.wheel (scale, -0.1f);   // a change of direction starts again
    EXPECT_EQ (steps.size(), 1);

    // Right of the strip the wheel does not move the range.
    rig.wheel ({ 980.0f - 76.0f, 200.0f }, 0.1f);
    // The same two tenths made a step over the scale at x = 866. At x = 904 they must not.
    rig.wheel ({ 980.0f - 76.0f, 200.0f }, 0.1f);
    EXPECT_EQ (steps.size(), 1);
}

TEST (DisplayWheel, CutSlopesStepAlongTheSteepnessList)
{
    // A step takes 0.4 units. Slope numbers do not run in order of steepness: 16 lies between 3
    // and the next steeper old number, so adding one to the parameter would give the wrong slope.
    struct Case { int type, slope; float units; int expect; };
    const Case cases[] = {
        { 3, 3, 0.4f, 16 },     // 24 dB/oct up: 27 dB/oct, not 36
        { 4, 7, 0.4f, 17 },     // 96 dB/oct up: Brickwall
        { 4, 12, -0.4f, 12 },   // 3 dB/oct down: stays
        { 3, 17, 0.4f, 17 },    // Brickwall up: stays
        { 3, 3, -0.8f, 2 },     // two steps down: 24 -> 21 -> 18 dB/oct
    };
    for (const auto& c : cases)
    {
        InputRig rig;
        addBand (rig.p(), 0, c.type, 1000.0f, 0.0f, 1.0f, 0, 2, c.slope);
        // The node glides to its parameters, so it is settled first; otherwise the wheel would be
        // sent to a place the node is about to leave.
        settle (rig);
        rig.wheel (rig.d().model().nodePosition (0), c.units);
        EXPECT_EQ ((int) rig.plain (0, "slope"), c.expect) << c.type << " " << c.slope;
        // Turning the wheel over a node also selects its band.
        EXPECT_EQ (rig.d().model().selectedBand, 0);
    }

    InputRig rig;
    addBand (rig.p(), 0, 3, 1000.0f, 0.0f, 1.0f);
    settle (rig);
    const auto node = rig.d().model().nodePosition (0);
    rig.wheel (node, 0.3f);
    EXPECT_EQ ((int) rig.plain (0, "slope"), 3);
    rig.wheel (node, 0.3f);
    EXPECT_EQ ((int) rig.plain (0, "slope"), 16);
    // The two movements add up to 0.6. One step uses 0.4 and the remaining 0.2 is kept for the
    // next movement.
    EXPECT_NEAR (rig.d().input().slopeWheelAccum, 0.2f, 1e-5f);
}

TEST (DisplayWheel, OtherShapesScaleQAndValueTextsNudge)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 0.0f, 1.0f);
    auto& d = rig.d();
    GestureRecorder recorder (rig.p());

    rig.wheel (rig.at (100.0f, 10.0f), 0.5f);   // empty area, nothing selected
    EXPECT_TRUE (recorder.events().empty());

    d.model().selectedBand = 0;
    // The pointer is again over the empty area, but now the selected band takes the wheel. Q is
    // multiplied by e^(2 x units), so half a unit turns 1 into e, about 2.72.
    rig.wheel (rig.at (100.0f, 10.0f), 0.5f);
    EXPECT_NEAR (rig.plain (0, "q"), std::exp (1.0f), 0.01f);
    EXPECT_EQ (d.nodeAnimation().qFlash, 1.0f);
    EXPECT_TRUE (recorder.balanced());

    settle (rig);
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    d.model().buildBandReadout (0, panel, lines);
    // The readout's second cell has to be the gain, since the point built from it below is meant
    // to land on the gain text.
    ASSERT_EQ (lines[1].kind, 1);
    const juce::Point<float> gainText { lines[1].x + 4.0f, lines[1].y + 10.0f };
    rig.wheel (gainText, 1.0f);
    EXPECT_NEAR (rig.plain (0, "gain"), 2.0f, 1e-3f);   // one unit adds 2 dB
    rig.wheel (gainText, 1.0f, ctrl);
    // With Ctrl one unit adds a tenth of the usual amount: 2.0 + 0.2 dB.
    EXPECT_NEAR (rig.plain (0, "gain"), 2.2f, 1e-3f);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());

    rig.wheel (gainText, 1.0f, Mods::shiftModifier);
    EXPECT_TRUE (d.input().shiftUsedWithPointer);
}

TEST (DisplayDoubleClick, ValueTextGoesToItsDefaultAndTheNodeGainToZero)
{
    InputRig rig;
    addBand (rig.p(), 0, 0, 1000.0f, 7.0f, 3.0f);
    auto& d = rig.d();
    d.model().selectedBand = 0;
    settle (rig);
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    d.model().buildBandReadout (0, panel, lines);
    d.mouseDoubleClick (rig.event ({ lines[2].x + 4.0f, lines[2].y + 10.0f }, left));   // the Q text
    EXPECT_NEAR (rig.plain (0, "q"), 1.0f, 1e-4f);
    // The Q text resets Q alone; the gain of 7 dB is left for the node's own double-click.
    EXPECT_NEAR (rig.plain (0, "gain"), 7.0f, 1e-4f);

    d.mouseDoubleClick (rig.event (d.model().nodePosition (0), left));
    EXPECT_NEAR (rig.plain (0, "gain"), 0.0f, 1e-4f);

    // A band just created by the press keeps the gain the press gave it.
    const auto empty = rig.at (4000.0f, 9.0f);
    d.model().selectedBand = -1;
    // The click on the empty plot creates the band in slot 1, with its gain taken from the
    // pointer's height.
    rig.click (empty);
    ASSERT_GT (rig.plain (1, "used"), 0.5f);
    // The clock decides what the double-click means. 300 ms after the creating press it still
    // belongs to the creation and the gain stays; at 700 ms it is an ordinary double-click and
    // resets the gain.
    rig.clock.advance (300.0);
    d.mouseDoubleClick (rig.event (empty, left));
    EXPECT_NEAR (rig.plain (1, "gain"), 9.0f, 0.06f);
    rig.clock.advance (400.0);
    d.mouseDoubleClick (rig.event (empty, left));
    EXPECT_NEAR (rig.plain (1, "gain"), 0.0f, 1e-4f);
}
