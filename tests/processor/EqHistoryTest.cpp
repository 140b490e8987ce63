/*
 * Checks which parameter edits EqHistory turns into undo records, driving it with real gestures
 * and a clock moved by hand. The fixture attaches a history to a small processor; edit() plays one
 * complete gesture, and frame() advances the time and then polls commitPending, where a quiet edit
 * becomes a record. No test waits in real time, so the millisecond steps alone decide how edits
 * are grouped. The last test repeats the idea on the full processor, whose own history needs no
 * attaching.
 */
#include "StubProcessor.h"
#include "processor/EqHistory.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // A processor with a handful of plain parameters, so that the history can be watched
    // without building the whole equaliser.
    struct SmallProcessor : StubProcessor
    {
        SmallProcessor()
        {
            // Six parameters cover the highest index used below, 5. With a range of 0 to 1 the
            // normalised value equals the plain one, and 0.5 is the value an undo returns to.
            for (int i = 0; i < 6; ++i)
                addParameter (new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 },
                                                             "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
        }

    };
}

class History : public ::testing::Test
{
protected:
    // Declared before the history, which refers to it: members are destroyed in reverse order, so
    // the processor outlives the history.
    SmallProcessor proc;
    EqHistory history { proc };
    double nowMs = 10000.0;

    void SetUp() override
    {
        // The lambda reads nowMs at each call, so moving the member moves the history's time.
        history.setClock ([this] { return nowMs; });
        history.attachToParameters();
        history.attachToParameters();   // a second attach changes nothing
    }

    juce::AudioProcessorParameter& param (int i) { return *proc.getParameters()[i]; }
    float value (int i) { return param (i).getValue(); }

    // A complete gesture that takes no time on the test clock; the record for it is still pending
    // afterwards.
    void edit (int i, float v)
    {
        param (i).beginChangeGesture();
        param (i).setValueNotifyingHost (v);
        param (i).endChangeGesture();
    }

    // The clock moves before the poll, so the commit is judged at the new time. With false a
    // pending edit has to have been quiet long enough; undo() in the tests below does not wait for
    // that.
    void frame (double ms)
    {
        nowMs += ms;
        history.commitPending (false);
    }
};

struct GapCase { double gapMs; size_t records; };
class HistoryGrouping : public History, public ::testing::WithParamInterface<GapCase> {};

// The last two frames add up to 400 ms after the second edit, so that edit is committed in both
// cases; only the gap decides whether the first one was already a record.
TEST_P (HistoryGrouping, EditsCloserThanTheQuietTimeFormOneRecord)
{
    edit (0, 0.1f);
    frame (GetParam().gapMs);
    edit (1, 0.2f);
    frame (399.0);
    frame (1.0);

    EXPECT_EQ (history.getNumUndoRecords(), GetParam().records);
}

// With 300 ms the first edit is still pending when the second joins it, giving one record. With
// 500 ms the first frame commits it, and the second edit makes another.
INSTANTIATE_TEST_SUITE_P (Window, HistoryGrouping, ::testing::Values (GapCase { 300.0, 1 }, GapCase { 500.0, 2 }));

// The limit is inclusive: 399 ms leaves the edit pending, and one more millisecond commits it.
TEST_F (History, CommitWaitsFor400QuietMilliseconds)
{
    edit (0, 0.9f);
    frame (399.0);
    EXPECT_EQ (history.getNumUndoRecords(), 0u);
    frame (1.0);
    ASSERT_EQ (history.getNumUndoRecords(), 1u);

    // index, before and after run in parallel, one entry for each changed parameter; before holds
    // the value from ahead of the gesture.
    const auto& r = history.getUndoStack().back();
    ASSERT_EQ (r.index.size(), 1u);
    EXPECT_EQ (r.index[0], 0);
    EXPECT_FLOAT_EQ (r.before[0], 0.5f);
    EXPECT_FLOAT_EQ (r.after[0], 0.9f);
}

// The two gestures overlap and no frame passes, so undo() itself has to close them into one
// record. Both values then return to 0.5 in a single step.
TEST_F (History, UndoAndRedoReplayTheRecord)
{
    param (0).beginChangeGesture();
    param (1).beginChangeGesture();
    param (0).setValueNotifyingHost (0.1f);
    param (1).setValueNotifyingHost (0.8f);
    param (1).endChangeGesture();
    EXPECT_EQ (history.getOpenGestureCount(), 1);
    param (0).endChangeGesture();

    ASSERT_TRUE (history.undo());            // forces the pending edit first
    EXPECT_FLOAT_EQ (value (0), 0.5f);
    EXPECT_FLOAT_EQ (value (1), 0.5f);
    EXPECT_EQ (history.getNumRedoRecords(), 1u);
    EXPECT_EQ (history.getNumUndoRecords(), 0u);   // the replay made no record of its own

    ASSERT_TRUE (history.redo());
    EXPECT_FLOAT_EQ (value (0), 0.1f);
    EXPECT_FLOAT_EQ (value (1), 0.8f);
    EXPECT_FALSE (history.redo());
}

TEST_F (History, NewEditAfterUndoClearsRedoButANoChangeEditDoesNot)
{
    edit (0, 0.2f);
    ASSERT_TRUE (history.undo());
    ASSERT_EQ (history.getNumRedoRecords(), 1u);

    edit (1, 0.5f + 5.0e-6f);                // within tolerance: no record
    frame (500.0);
    EXPECT_EQ (history.getNumUndoRecords(), 0u);
    EXPECT_EQ (history.getNumRedoRecords(), 1u);

    // A real change does drop the redo record once it is committed, unlike the tiny move above.
    edit (1, 0.7f);
    frame (500.0);
    EXPECT_EQ (history.getNumUndoRecords(), 1u);
    EXPECT_EQ (history.getNumRedoRecords(), 0u);
}

TEST_F (History, UndoIsRefusedWhileAGestureIsOpen)
{
    edit (0, 0.2f);
    frame (500.0);

    param (1).beginChangeGesture();
    param (1).setValueNotifyingHost (0.3f);
    EXPECT_FALSE (history.undo());
    EXPECT_FLOAT_EQ (value (0), 0.2f);
    param (1).endChangeGesture();

    // The finished edit of parameter 1 is the newest step, so it is the one reverted; parameter 0
    // keeps 0.2.
    EXPECT_TRUE (history.undo());
    EXPECT_FLOAT_EQ (value (1), 0.5f);
}

// expectP0 tells the outcome apart: 0.5 after an undo, 0.3 after a redo, 0.2 when the key did
// nothing.
struct KeyCase { const char* name; int key; int mods; bool handled; float expectP0; };
class HistoryKeys : public History, public ::testing::WithParamInterface<KeyCase> {};

TEST_P (HistoryKeys, UndoAndRedoKeys)
{
    edit (0, 0.2f);
    frame (500.0);
    edit (0, 0.3f);
    frame (500.0);
    ASSERT_TRUE (history.undo());            // at 0.2: one step to undo, one to redo

    const auto& c = GetParam();
    const juce::KeyPress key (c.key, juce::ModifierKeys (c.mods), (juce::juce_wchar) c.key);
    EXPECT_EQ (history.handleUndoKey (key), c.handled);
    EXPECT_FLOAT_EQ (value (0), c.expectP0);
}

INSTANTIATE_TEST_SUITE_P (Keys, HistoryKeys, ::testing::Values (
    KeyCase { "CtrlZUndoes",      'z', juce::ModifierKeys::ctrlModifier, true, 0.5f },
    KeyCase { "CtrlUpperZUndoes", 'Z', juce::ModifierKeys::ctrlModifier, true, 0.5f },
    KeyCase { "CtrlAltZIgnored",  'z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, false, 0.2f },
    KeyCase { "PlainZIgnored",    'z', 0, false, 0.2f },
    KeyCase { "CtrlXIgnored",     'x', juce::ModifierKeys::ctrlModifier, false, 0.2f },
    KeyCase { "CtrlShiftZRedoes", 'z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, true, 0.3f },
    KeyCase { "CtrlYRedoes",      'y', juce::ModifierKeys::ctrlModifier, true, 0.3f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (History, KeyWhileDraggingIsHandledButDoesNothing)
{
    edit (0, 0.2f);
    frame (500.0);
    param (1).beginChangeGesture();
    EXPECT_TRUE (history.handleUndoKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')));
    EXPECT_FLOAT_EQ (value (0), 0.2f);
    param (1).endChangeGesture();
}

// The values alternate so that each pass is a real change and makes a record. The 50 surplus ones
// must not lengthen the stack.
TEST_F (History, StacksAreBounded)
{
    for (size_t i = 0; i < EqHistory::maxRecords + 50; ++i)
    {
        edit (0, (i % 2) == 0 ? 0.1f : 0.9f);
        frame (500.0);
    }
    EXPECT_EQ (history.getNumUndoRecords(), EqHistory::maxRecords);

    while (history.undo()) {}
    EXPECT_EQ (history.getNumRedoRecords(), EqHistory::maxRecords);
}

TEST_F (History, AGestureThatNeverEndsDoesNotDisableUndoForGood)
{
    edit (0, 0.2f);
    frame (500.0);

    param (1).beginChangeGesture();          // its end is lost
    param (1).setValueNotifyingHost (0.7f);
    // The open gesture holds back its own edit, so the count stays at 1 although far more than 400
    // ms have passed.
    frame (EqHistory::staleGestureMs - 1000.0);
    EXPECT_FALSE (history.undo());
    EXPECT_EQ (history.getNumUndoRecords(), 1u);

    // One poll both drops the gesture and commits its edit, which undo() can then revert.
    frame (1000.0);                           // nothing moved for the stale time
    EXPECT_EQ (history.getOpenGestureCount(), 0);
    EXPECT_EQ (history.getNumUndoRecords(), 2u);
    EXPECT_TRUE (history.undo());
    EXPECT_FLOAT_EQ (value (1), 0.5f);

    param (1).endChangeGesture();             // the late end changes nothing
    EXPECT_EQ (history.getOpenGestureCount(), 0);
}

// The stale time counts from the last movement, not from the begin, so a write each second keeps
// the gesture open. No record appears either, though each frame is longer than the quiet time.
TEST_F (History, AStillMovingGestureIsNotTakenAsAbandoned)
{
    param (1).beginChangeGesture();
    for (int i = 0; i < 30; ++i)
    {
        frame (1000.0);
        param (1).setValueNotifyingHost (0.01f * (float) i);
    }
    EXPECT_EQ (history.getOpenGestureCount(), 1);
    EXPECT_EQ (history.getNumUndoRecords(), 0u);
    param (1).endChangeGesture();
}

// If begins were counted, the single end would leave the gesture open and hold back the record.
TEST_F (History, ARepeatedBeginIsClosedByOneEnd)
{
    param (2).beginChangeGesture();
    param (2).beginChangeGesture();
    param (2).setValueNotifyingHost (0.1f);
    param (2).endChangeGesture();
    EXPECT_EQ (history.getOpenGestureCount(), 0);
    frame (400.0);
    EXPECT_EQ (history.getNumUndoRecords(), 1u);
}

// Parameter listeners run on the thread that makes the change, here not the test's own. The join
// comes before the checks, and the value still arrives although no record is made.
TEST_F (History, GesturesFromOtherThreadsAreIgnored)
{
    std::thread automation ([this] { edit (3, 0.95f); });
    automation.join();

    EXPECT_FALSE (history.isEditPending());
    frame (1000.0);
    EXPECT_EQ (history.getNumUndoRecords(), 0u);
    EXPECT_FLOAT_EQ (value (3), 0.95f);
}

// The earlier user edit keeps its own record, and everything written inside the scope forms a
// second one when it closes. Until then undo is refused and quiet time commits nothing.
TEST_F (History, TransactionMakesManyWritesOneStepOfTheirOwn)
{
    edit (0, 0.2f);                                     // pending user edit
    {
        EqHistory::ScopedTransaction step (history);
        param (3).setValueNotifyingHost (0.9f);         // plain writes
        edit (4, 0.1f);                                 // and gestures inside
        param (5).setValueNotifyingHost (0.0f);
        EXPECT_FALSE (history.undo());
        frame (1000.0);
        EXPECT_EQ (history.getNumUndoRecords(), 1u);    // only the user edit so far
    }
    ASSERT_EQ (history.getNumUndoRecords(), 2u);
    EXPECT_EQ (history.getUndoStack().back().index, (std::vector<int> { 3, 4, 5 }));

    ASSERT_TRUE (history.undo());
    EXPECT_FLOAT_EQ (value (3), 0.5f);
    EXPECT_FLOAT_EQ (value (4), 0.5f);
    EXPECT_FLOAT_EQ (value (5), 0.5f);
    EXPECT_FLOAT_EQ (value (0), 0.2f);
}

// The inner end only reduces the depth; the outer end commits at once, without a frame.
TEST_F (History, NestedTransactionsCommitAtTheOutermostEnd)
{
    history.beginTransaction();
    param (1).setValueNotifyingHost (0.1f);
    history.beginTransaction();
    param (2).setValueNotifyingHost (0.2f);
    history.endTransaction();
    EXPECT_EQ (history.getNumUndoRecords(), 0u);
    history.endTransaction();
    EXPECT_EQ (history.getNumUndoRecords(), 1u);
    history.endTransaction();                           // unmatched: ignored
    EXPECT_EQ (history.getNumUndoRecords(), 1u);
}

TEST (HistoryOnProcessor, EveryParameterIsWatchedFromConstruction)
{
    TempAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    double now = 0.0;
    p->history.setClock ([&now] { return now; });

    // The clock stands still during the loop, so the three gestures share one record. Its size of
    // 3 shows that each parameter was watched without the test attaching anything.
    for (const char* id : { "b1_freq", "out_gain", "ins8_on" })
    {
        auto* param = p->parameters.getParameter (id);
        ASSERT_NE (param, nullptr);
        param->beginChangeGesture();
        param->setValueNotifyingHost (0.25f);
        param->endChangeGesture();
    }

    now += 500.0;
    p->history.commitPending (false);
    ASSERT_EQ (p->history.getNumUndoRecords(), 1u);
    EXPECT_EQ (p->history.getUndoStack().back().index.size(), 3u);
}
