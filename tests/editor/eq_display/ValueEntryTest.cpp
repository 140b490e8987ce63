// Typing a value into the readout card: the texts it opens with, what it reads, and how it
// closes (one gesture and one undo step, or nothing at all).

#include "DisplayTestSupport.h"
#include "editor/support/EditorHarness.h"

using namespace displaytest;

TEST (ValueEntry, ParsesOneNumberWithItsUnit)
{
    // Kind 0 is a frequency, 1 a gain and 2 a Q, here and in openValueEntry().
    struct Case { int kind; const char* text; bool ok; float value; };
    // A comma counts as a decimal point, and a k multiplies by 1000 in either case. Parsing knows
    // no range: "40k" gives 40000, and the limit is applied only when the entry is committed.
    const Case cases[] = {
        { 0, "2,5 kHz", true, 2500.0f }, { 0, "1.2k", true, 1200.0f }, { 0, "440hz", true, 440.0f },
        { 0, "khz", false, 0.0f }, { 0, "1,5khz", true, 1500.0f }, { 0, "1.5 kHz", true, 1500.0f },
        { 0, "1.5kHZ", true, 1500.0f }, { 0, "40k", true, 40000.0f },
        { 1, "-3 dB", true, -3.0f }, { 1, "+4.5", true, 4.5f }, { 1, "db", false, 0.0f }, { 1, "-0", true, 0.0f },
        { 2, "Q 0.7", true, 0.7f }, { 2, ".5", true, 0.5f },
        // Only one number: these read as 0 or a part of themselves without the check.
        { 1, "--5", false, 0.0f }, { 1, "+-3", false, 0.0f }, { 1, "5-", false, 0.0f }, { 0, "1.2.3", false, 0.0f },
        { 0, "k1", false, 0.0f }, { 1, "-", false, 0.0f }, { 2, "", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        // The start value lies outside every expected result, so a parse that reports success
        // without writing v fails the check below.
        float v = -99.0f;
        EXPECT_EQ (parseValueEntry (c.kind, c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_NEAR (v, c.value, 1e-3f) << c.text;
    }
}

TEST (ValueEntry, OpensWithThePresentValue)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, -3.5f, 0.707f);
    addBand (*rig.processor, 1, 0, 500.0f, 6.0f, 1.0f);
    addBand (*rig.processor, 2, 0, 200.0f, 0.0f, 1.0f);
    struct Case { int band, kind; const char* text; };
    // A frequency opens as a plain number in Hz, without a unit. A gain above zero carries a plus
    // sign, but zero has none.
    for (const auto& c : { Case { 0, 0, "1000" }, Case { 0, 1, "-3.5" }, Case { 1, 1, "+6" }, Case { 0, 2, "0.707" }, Case { 2, 1, "0" } })
    {
        d.entry().openValueEntry (c.band, c.kind);
        EXPECT_EQ (d.entry().valueEntry.getText(), juce::String (c.text)) << c.text;
        EXPECT_TRUE (d.entry().valueEntry.isVisible());
        EXPECT_EQ (d.animation().readoutBand, c.band);
        // Closes the entry, so that each case opens it anew.
        d.entry().commitValueEntry (false);
    }
    EXPECT_FALSE (d.entry().valueEntry.isVisible());

    // Twelve characters at most.
    d.entry().openValueEntry (0, 0);
    d.entry().valueEntry.setText ("", juce::dontSendNotification);
    // The text goes in at the caret because JUCE applies a length limit to inserted text, while
    // setText() bypasses it. Thirteen characters are offered and the last is dropped.
    d.entry().valueEntry.insertTextAtCaret ("1234567890123");
    EXPECT_EQ (d.entry().valueEntry.getText().length(), 12);
    d.entry().commitValueEntry (false);
}

TEST (ValueEntry, CommitIsOneGestureAndOneUndoStep)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 2.0f, 1.0f);
    d.model().selectedBand = 0;
    // Lets the display run for about 1.7 s with the band selected before the entry opens.
    for (int i = 0; i < 100; ++i)
        d.tick (1000.0 + 16.7 * i);
    // Setting up the band may leave a change pending. Closing it before the count is read keeps it
    // out of the one step expected below.
    rig.processor->history.commitPending (true);
    const auto undoBefore = rig.processor->history.getNumUndoRecords();

    editortest::GestureRecorder recorder (*rig.processor);
    d.entry().openValueEntry (0, 0);
    d.entry().placeValueEntry();
    d.entry().valueEntry.setText ("2,5 kHz", juce::dontSendNotification);
    // The picture must be taken before Return, which closes the entry.
    const auto shot = editortest::render (d);
    editortest::saveScreenshot (shot, "readout-entry.png");
    // Calls the editor's callback directly, so the test needs neither a real key press nor
    // keyboard focus.
    d.entry().valueEntry.onReturnKey();

    EXPECT_NEAR (d.bandValue (0, "freq"), 2500.0f, 0.5f);
    EXPECT_EQ (recorder.count (editortest::GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (recorder.count (editortest::GestureRecorder::Kind::end), 1);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    // A band of -1 means that no entry is open.
    EXPECT_EQ (d.entry().valueEntryBand, -1);
    // The typed change has to be closed into a record before the records are counted.
    rig.processor->history.commitPending (true);
    EXPECT_EQ (rig.processor->history.getNumUndoRecords(), undoBefore + 1);

    // Out of range: clamped to the parameter's end. A typed Q pops the Q text.
    d.entry().openValueEntry (0, 0);
    d.entry().valueEntry.setText ("40k", juce::dontSendNotification);
    // Losing focus commits just as Return does: "40k" parses to 40000 and ends at 30000.
    d.entry().valueEntry.onFocusLost();                     // a click elsewhere
    EXPECT_NEAR (d.bandValue (0, "freq"), 30000.0f, 1.0f);
    d.entry().openValueEntry (0, 2);
    d.entry().valueEntry.setText ("q 2", juce::dontSendNotification);
    d.entry().commitValueEntry (true);
    EXPECT_NEAR (d.bandValue (0, "q"), 2.0f, 1e-3f);
    // The flash is read with no tick after the commit, so it still stands at its full value.
    EXPECT_FLOAT_EQ (d.nodeAnimation().qFlash, 1.0f);
}

TEST (ValueEntry, EscapeRefusedTextAndDeletionChangeNothing)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 2.0f, 1.0f);
    editortest::GestureRecorder recorder (*rig.processor);

    d.entry().openValueEntry (0, 1);
    // "+9" is valid and would change the gain if committed, so a gain still at 2 shows that Escape
    // dropped it.
    d.entry().valueEntry.setText ("+9", juce::dontSendNotification);
    d.entry().valueEntry.onEscapeKey();
    EXPECT_FLOAT_EQ (d.bandValue (0, "gain"), 2.0f);
    EXPECT_FALSE (d.entry().valueEntry.isVisible());

    for (const char* text : { "--5", "+-3", "5-", "db" })
    {
        d.entry().openValueEntry (0, 1);
        d.entry().valueEntry.setText (text, juce::dontSendNotification);
        // This asks for a commit, yet text that does not parse still closes the entry and leaves
        // the gain alone.
        d.entry().commitValueEntry (true);
        EXPECT_FLOAT_EQ (d.bandValue (0, "gain"), 2.0f) << text;
        EXPECT_EQ (d.entry().valueEntryBand, -1) << text;
    }
    // Covers Escape and the four refused texts together: not even an empty gesture may be opened,
    // since a host would see it.
    EXPECT_TRUE (recorder.events().empty());

    d.entry().openValueEntry (0, 1);
    d.entry().valueEntry.setText ("+9", juce::dontSendNotification);
    setBand (*rig.processor, 0, "used", 0.0f);
    // setBand() changes a parameter itself, so the recorder is emptied after it; whatever it holds
    // later comes from the ticks.
    recorder.clear();
    // The display notices on its own ticks that the band has gone. It must close the entry and
    // drop the valid "+9" instead of writing it to a band no longer in use.
    d.tick (1000.0);
    d.tick (1016.7);
    EXPECT_EQ (d.entry().valueEntryBand, -1);
    EXPECT_FALSE (d.entry().valueEntry.isVisible());
    EXPECT_TRUE (recorder.events().empty());

    d.entry().openValueEntry (0, 1);                       // a band not in use opens nothing
    EXPECT_EQ (d.entry().valueEntryBand, -1);
}
