/*
 * Runs the bay operations against a layout host, without audio, and checks the parameter values
 * they leave, the gestures they send and the transactions they open. The fixture puts all eight
 * bays back to their defaults, then attaches counting hooks and a gesture listener. A test
 * arranges the bays by direct parameter writes, clears the log, calls an operation and reads the
 * result back through the parameters. Some rules recur: a refusal writes nothing, an operation is
 * one transaction, and a two-unit module is stored in its left bay while the right one keeps kind
 * 0.
 */
#include "processor/BayOperations.h"

#include "dsp/rack/BayParamValues.h"
#include "parameters/LayoutHost.h"
#include "parameters/ParameterLayout.h"
#include "processor/EqHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    /** Records the order of the change gestures on the bay parameters. */
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        std::vector<juce::String> ids;
        const int* depth = nullptr;
        bool allInsideTransaction = true;

        void parameterValueChanged (int, float) override {}
        // Only the start of a gesture is noted, so an id stands in the list once per gesture, in
        // the order they were sent. A start at depth zero or below is one made outside a
        // transaction.
        void parameterGestureChanged (int index, bool starting) override
        {
            if (! starting)
                return;
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (owner->getParameters()[index]);
            ids.push_back (p != nullptr ? p->getParameterID() : juce::String());
            if (depth != nullptr && *depth <= 0)
                allInsideTransaction = false;
        }
        // Has to be set before the listener is attached, since the gesture callback looks its
        // parameter up here by index.
        juce::AudioProcessor* owner = nullptr;
    };

    class BayOperationsTest : public ::testing::Test
    {
    protected:
        // Held by reference and not rebuilt by the fixture, so SetUp has to write the defaults
        // before a test can count on them.
        layoutTest::LayoutHost& host = layoutTest::LayoutHost::forEdition (1);
        BayOperations ops { host.state };
        int begins = 0, ends = 0, depth = 0;
        GestureLog log;

        void SetUp() override
        {
            for (int bay = 0; bay < 8; ++bay)
                for (int i = 0; i < bayParamSuffixCount; ++i)
                    if (auto* p = ops.parameter (bay, i))
                        p->setValueNotifyingHost (p->getDefaultValue());

            // Hooks and listener go on after the defaults are written, so the reset is counted
            // neither as a transaction nor as a gesture. The depth is above zero just while a
            // transaction is open.
            ops.setTransactionHooks ([this] { ++begins; ++depth; }, [this] { ++ends; --depth; });
            log.owner = &host;
            log.depth = &depth;
            for (int bay = 0; bay < 8; ++bay)
                for (int i = 0; i < bayParamSuffixCount; ++i)
                    if (auto* p = ops.parameter (bay, i))
                        p->addListener (&log);
        }

        // The log is a member of the fixture while the parameters belong to the host, so it must
        // come off them before the fixture is destroyed.
        void TearDown() override
        {
            for (int bay = 0; bay < 8; ++bay)
                for (int i = 0; i < bayParamSuffixCount; ++i)
                    if (auto* p = ops.parameter (bay, i))
                        p->removeListener (&log);
        }

        juce::RangedAudioParameter* param (int bay, const char* suffix) { return ops.parameter (bay, bayParamSuffixIndex (suffix)); }

        // Takes a value in the parameter's own units. It calls setValueNotifyingHost without
        // opening a gesture, so arranging a bay this way adds nothing to the gesture log.
        void setPlain (int bay, const char* suffix, float v)
        {
            auto* p = param (bay, suffix);
            ASSERT_NE (p, nullptr) << suffix;
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        // A parameter the layout lacks reads as -9999, which makes the comparison fail instead of
        // dereferencing null.
        float plain (int bay, const char* suffix)
        {
            auto* p = param (bay, suffix);
            return p != nullptr ? p->convertFrom0to1 (p->getValue()) : -9999.0f;
        }

        // Writes the kind alone: the bay's other values stay as they are, and no starting values
        // are set as insertModuleWithDefaults does.
        void place (int bay, int kind) { setPlain (bay, "type", (float) kind); }

        // Normalised values, bay by bay in table order. Parameters the layout lacks are passed
        // over, so two snapshots of the same host line up and can be compared whole.
        std::vector<float> snapshot()
        {
            std::vector<float> values;
            for (int bay = 0; bay < 8; ++bay)
                for (int i = 0; i < bayParamSuffixCount; ++i)
                    if (auto* p = ops.parameter (bay, i))
                        values.push_back (p->getValue());
            return values;
        }

        // The depth is left alone: it follows open transactions and comes back to zero by itself
        // when begins and ends pair up.
        void clearLog()
        {
            log.ids.clear();
            log.allInsideTransaction = true;
            begins = ends = 0;
        }
    };
}

TEST_F (BayOperationsTest, OwnersAndWidths)
{
    // Kind 11 is two units wide. Only bay 2 holds the kind; bay 3 is found to belong to it because
    // its own kind is 0.
    place (2, 11);
    EXPECT_EQ (ops.findBayOwner (2), 2);
    EXPECT_EQ (ops.findBayOwner (3), 2);
    EXPECT_EQ (ops.bayUnitCount (2), 2);
    EXPECT_EQ (ops.findBayOwner (4), -1);
    EXPECT_EQ (ops.findBayOwner (-1), -1);
    EXPECT_EQ (ops.findBayOwner (8), -1);

    place (2, 1);
    EXPECT_EQ (ops.findBayOwner (3), -1);
    EXPECT_EQ (ops.bayUnitCount (2), 1);

    // A two-unit kind counts as one unit where it has no right half: in the last bay, or, as with
    // bays 2 and 3 below, when the next bay holds a module of its own. A bay out of range also
    // counts as one.
    place (7, 11);
    EXPECT_EQ (ops.bayUnitCount (7), 1);
    place (2, 11);
    place (3, 1);
    EXPECT_EQ (ops.bayUnitCount (2), 1);
    EXPECT_EQ (ops.bayUnitCount (9), 1);

    // The kind is read by truncation and clamped.
    setPlain (5, "type", 43.0f);
    EXPECT_EQ (ops.bayKind (5), 43);
    EXPECT_EQ (ops.bayKind (-2), 0);
}

TEST_F (BayOperationsTest, RefusalsWriteNothing)
{
    place (4, 1);
    place (5, 20);
    const auto before = snapshot();
    clearLog();

    EXPECT_EQ (ops.insertModuleWithDefaults (7, 11), -1);   // a two-unit kind cannot start in the last bay
    EXPECT_EQ (ops.insertModuleWithDefaults (3, 11), -1);   // its right half would be bay 4, taken
    EXPECT_EQ (ops.insertModuleWithDefaults (4, 2), -1);    // bay taken
    EXPECT_EQ (ops.insertModuleWithDefaults (6, 2), -1);    // right half of the MG-4
    // Kind 0 is the empty bay, so there is nothing to insert.
    EXPECT_EQ (ops.insertModuleWithDefaults (0, 0), -1);
    EXPECT_EQ (ops.insertModuleWithDefaults (0, 44), -1);
    EXPECT_EQ (ops.insertModuleWithDefaults (-1, 1), -1);
    EXPECT_EQ (ops.placeModuleInBay (3, 1), 3);             // this one is fine...
    ops.clearBay (3);                                        // ...and is taken back out
    // Taken afresh, because placing a module in bay 3 and clearing it again did write. The calls
    // below are measured against this state.
    const auto afterPair = snapshot();
    clearLog();

    EXPECT_EQ (ops.placeModuleInBay (4, 11), -1);           // would need bay 5, owned by the MG-4
    EXPECT_EQ (ops.placeModuleInBay (4, 0), -1);
    EXPECT_FALSE (ops.moveModuleToBay (4, 4));
    EXPECT_FALSE (ops.moveModuleToBay (0, 3));               // nothing in bay 0
    EXPECT_FALSE (ops.moveModuleToBay (5, 7));               // a two-unit module would run past bay 7
    EXPECT_EQ (ops.addInstance (4), -1);
    ops.swapBays (2, 2);
    ops.swapBays (2, 8);
    // Bay 0 is empty, and the instance list starts there, so clearing, removing and moving find
    // nothing to work on although bays 4 and 5 hold modules.
    ops.clearBay (0);
    ops.removeInstance (0);
    ops.moveInstance (0, 1);

    EXPECT_EQ (snapshot(), afterPair);
    EXPECT_EQ (before.size(), afterPair.size());
    EXPECT_TRUE (log.ids.empty());
    EXPECT_EQ (begins, 0);
    EXPECT_EQ (ends, 0);
}

TEST_F (BayOperationsTest, InsertResetsTheWholeBayWritesStartingValuesAndTheKindLast)
{
    // Values from several groups are moved off their defaults, including ones kind 4 is given no
    // starting value for, so that a reset of just the module's own group would show.
    setPlain (1, "c_thr", -40.0f);
    setPlain (1, "r_mix", 30.0f);
    setPlain (1, "cm_fold", 100.0f);
    setPlain (1, "on", 0.0f);
    clearLog();

    EXPECT_EQ (ops.insertModuleWithDefaults (1, 4), 1);
    EXPECT_EQ (ops.bayKind (1), 4);
    EXPECT_FLOAT_EQ (plain (1, "c_thr"), -24.0f);
    EXPECT_FLOAT_EQ (plain (1, "c_ratio"), 4.0f);
    EXPECT_NEAR (plain (1, "c_att"), 0.4f, 1e-4f);
    EXPECT_NEAR (plain (1, "c_rel"), 120.0f, 1e-3f);
    EXPECT_FLOAT_EQ (plain (1, "c_knee"), 1.0f);
    EXPECT_FLOAT_EQ (plain (1, "c_mix"), 100.0f);
    EXPECT_FLOAT_EQ (plain (1, "r_mix"), 100.0f);
    EXPECT_FLOAT_EQ (plain (1, "cm_fold"), 0.0f);
    EXPECT_FLOAT_EQ (plain (1, "on"), 1.0f);

    ASSERT_FALSE (log.ids.empty());
    EXPECT_EQ (log.ids.back(), "ins2_type");
    EXPECT_EQ (log.ids[0], "ins2_type");   // the reset walks the table from "type"
    // One gesture for each table entry of the reset, whether or not its value changes, then five
    // starting values, then the kind. With the kind at 0 in between, the module appears only once
    // its values are in place.
    EXPECT_EQ ((int) log.ids.size(), bayParamSuffixCount + 5 + 1);
    EXPECT_TRUE (log.allInsideTransaction);

    EXPECT_EQ (ops.insertModuleWithDefaults (2, 5), 2);
    EXPECT_FLOAT_EQ (plain (2, "c_thr"), -20.0f);
    EXPECT_FLOAT_EQ (plain (2, "c_ratio"), 3.0f);
    EXPECT_FLOAT_EQ (plain (2, "c_knee"), 9.0f);
    EXPECT_EQ (ops.insertModuleWithDefaults (3, 6), 3);
    EXPECT_FLOAT_EQ (plain (3, "c_thr"), -18.0f);
    EXPECT_NEAR (plain (3, "c_att"), 25.0f, 1e-3f);
    EXPECT_NEAR (plain (3, "c_rel"), 400.0f, 1e-2f);
    EXPECT_FLOAT_EQ (plain (3, "c_knee"), 12.0f);
    EXPECT_EQ (ops.insertModuleWithDefaults (5, 11), 5);
    // The right half carries no kind of its own; its owner is worked out from bay 5.
    EXPECT_EQ (ops.bayKind (6), 0);
    EXPECT_EQ (ops.findBayOwner (6), 5);
}

TEST_F (BayOperationsTest, PlacingOnTheRightHalfReplacesTheWholeModule)
{
    place (2, 11);
    setPlain (2, "d_mix", 20.0f);
    // Bay 3 is the right half of the module in bay 2, so the new one goes to bay 2, and that is
    // the bay returned. Kind 7 is one unit wide, which leaves bay 3 free.
    EXPECT_EQ (ops.placeModuleInBay (3, 7), 2);
    EXPECT_EQ (ops.bayKind (2), 7);
    EXPECT_EQ (ops.bayKind (3), 0);
    // The old module's settings go with it: 20 is back at the default of 100.
    EXPECT_FLOAT_EQ (plain (2, "d_mix"), 100.0f);

    // Into a free bay it is a plain insert.
    EXPECT_EQ (ops.placeModuleInBay (6, 3), 6);
    EXPECT_EQ (ops.bayKind (6), 3);

    // A two-unit module in place of a one-bay one needs the next bay free.
    place (0, 1);
    place (1, 1);
    // Kind 11 in bay 0 would need bay 1, which has its own module. Once that is cleared the same
    // call succeeds.
    EXPECT_EQ (ops.placeModuleInBay (0, 11), -1);
    ops.clearBay (1);
    EXPECT_EQ (ops.placeModuleInBay (0, 11), 0);
    EXPECT_EQ (ops.findBayOwner (1), 0);
}

TEST_F (BayOperationsTest, ClearingEitherHalfClearsTheModule)
{
    place (4, 20);
    setPlain (4, "g_mix", 50.0f);
    clearLog();
    // Bay 5 is the right half, so the call has to find its way to bay 4, where the module's values
    // are.
    ops.clearBay (5);
    EXPECT_EQ (ops.bayKind (4), 0);
    EXPECT_FLOAT_EQ (plain (4, "g_mix"), 100.0f);
    // One gesture per table entry, for one bay: the right half has nothing to reset.
    EXPECT_EQ ((int) log.ids.size(), bayParamSuffixCount);
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
}

TEST_F (BayOperationsTest, SwappedRms160KeepsEveryParameterOfItsGroup)
{
    if (param (0, "r_mix") == nullptr || param (0, "r_comp") == nullptr)
        GTEST_SKIP() << "the layout has no RMS 160 group yet";

    ASSERT_EQ (ops.insertModuleWithDefaults (0, 7), 0);
    setPlain (0, "r_thr", -40.0f);
    setPlain (0, "r_comp", 0.8f);
    setPlain (0, "r_gain", 5.0f);
    setPlain (0, "r_mix", 30.0f);
    setPlain (0, "r_sc", 1.0f);
    ASSERT_EQ (ops.insertModuleWithDefaults (4, 1), 4);
    setPlain (4, "c_thr", -30.0f);
    clearLog();

    ops.swapBays (0, 4);
    EXPECT_EQ (ops.bayKind (4), 7);
    EXPECT_FLOAT_EQ (plain (4, "r_mix"), 30.0f);
    EXPECT_FLOAT_EQ (plain (4, "r_thr"), -40.0f);
    EXPECT_NEAR (plain (4, "r_comp"), 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ (plain (4, "r_gain"), 5.0f);
    EXPECT_FLOAT_EQ (plain (4, "r_sc"), 1.0f);
    EXPECT_EQ (ops.bayKind (0), 1);
    EXPECT_FLOAT_EQ (plain (0, "c_thr"), -30.0f);
    // This is bay 4's value, which the insert there had reset to 100. A swap that copied one way
    // only would leave 30 here.
    EXPECT_FLOAT_EQ (plain (0, "r_mix"), 100.0f);

    EXPECT_EQ (log.ids[0], "ins1_type");   // "type" first, bay a then bay b
    EXPECT_EQ (log.ids[1], "ins5_type");
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_TRUE (log.allInsideTransaction);
}

TEST_F (BayOperationsTest, SwapExchangesEveryParameterExactly)
{
    // A fixed seed gives the same values on each run.
    juce::Random random (7);
    std::vector<float> a, b;
    for (int i = 0; i < bayParamSuffixCount; ++i)
    {
        auto* pa = ops.parameter (1, i);
        auto* pb = ops.parameter (6, i);
        ASSERT_TRUE (pa != nullptr && pb != nullptr) << bayParamSuffixes[i];
        pa->setValueNotifyingHost (random.nextFloat());
        pb->setValueNotifyingHost (random.nextFloat());
        // Read back rather than taken from the random number, since a parameter may snap what it
        // is given to its own steps. The comparison below can then be exact, on normalised values.
        a.push_back (pa->getValue());
        b.push_back (pb->getValue());
    }
    ops.swapBays (1, 6);
    for (int i = 0; i < bayParamSuffixCount; ++i)
    {
        EXPECT_EQ (ops.parameter (1, i)->getValue(), b[(size_t) i]) << bayParamSuffixes[i];
        EXPECT_EQ (ops.parameter (6, i)->getValue(), a[(size_t) i]) << bayParamSuffixes[i];
    }
}

TEST_F (BayOperationsTest, MovingModules)
{
    // A one-bay module onto the first bay of a two-unit module is refused.
    place (0, 1);
    place (2, 11);
    // Neither half of a two-unit module is a place for a one-bay module: bay 2 holds it and bay 3
    // is its right half.
    EXPECT_FALSE (ops.moveModuleToBay (0, 2));
    EXPECT_FALSE (ops.moveModuleToBay (0, 3));

    // Onto another one-bay module it swaps the two.
    place (5, 7);
    setPlain (5, "r_mix", 30.0f);
    EXPECT_TRUE (ops.moveModuleToBay (0, 5));
    EXPECT_EQ (ops.bayKind (0), 7);
    EXPECT_EQ (ops.bayKind (5), 1);
    EXPECT_FLOAT_EQ (plain (0, "r_mix"), 30.0f);

    // A two-unit module one bay to the right, over its own right half and an empty bay.
    setPlain (2, "d_mix", 40.0f);
    EXPECT_TRUE (ops.moveModuleToBay (2, 3));
    EXPECT_EQ (ops.bayKind (3), 11);
    EXPECT_EQ (ops.bayKind (2), 0);
    EXPECT_EQ (ops.findBayOwner (4), 3);
    // The module's values travel with its kind.
    EXPECT_FLOAT_EQ (plain (3, "d_mix"), 40.0f);

    // Into a free place.
    EXPECT_TRUE (ops.moveModuleToBay (5, 7));
    EXPECT_EQ (ops.bayKind (7), 1);
    EXPECT_EQ (ops.bayKind (5), 0);

    // Two two-unit modules exchange places.
    place (5, 20);
    EXPECT_TRUE (ops.moveModuleToBay (3, 5));
    EXPECT_EQ (ops.bayKind (5), 11);
    EXPECT_EQ (ops.bayKind (3), 20);
    EXPECT_FALSE (ops.moveModuleToBay (3, -1));
}

TEST_F (BayOperationsTest, InstancesList)
{
    // Kind 4 is not accepted as an instance, although insertModuleWithDefaults takes it; kinds 1
    // to 3 are.
    EXPECT_EQ (ops.addInstance (4), -1);
    EXPECT_EQ (ops.addInstance (1), 0);
    EXPECT_EQ (ops.addInstance (2), 1);
    // The list is the unbroken run of modules from bay 0. With bays 0, 1 and 3 filled it counts 2;
    // filling bay 2 joins bay 3 to the run and makes it 4.
    place (3, 3);
    EXPECT_EQ (ops.instanceCount(), 2);
    EXPECT_EQ (ops.addInstance (3), 2);   // into the gap
    EXPECT_EQ (ops.instanceCount(), 4);
    // Four more fill bays 4 to 7, and the one after them has nowhere to go.
    for (int i = 0; i < 4; ++i)
        EXPECT_GE (ops.addInstance (1), 4);
    EXPECT_EQ (ops.addInstance (1), -1);   // all eight taken
}

TEST_F (BayOperationsTest, RemoveAndMoveInstances)
{
    ops.addInstance (1);
    setPlain (0, "c_thr", -10.0f);
    ops.addInstance (2);
    setPlain (1, "s_drive", 20.0f);
    ops.addInstance (3);
    setPlain (2, "m_in", 6.0f);

    clearLog();
    // The later instances move down one bay with their values, and the last bay they leave goes
    // back to defaults. Kinds 1, 2, 3 become 2, 3, 0, all in one transaction.
    ops.removeInstance (0);
    EXPECT_EQ (ops.bayKind (0), 2);
    EXPECT_FLOAT_EQ (plain (0, "s_drive"), 20.0f);
    EXPECT_EQ (ops.bayKind (1), 3);
    EXPECT_FLOAT_EQ (plain (1, "m_in"), 6.0f);
    EXPECT_EQ (ops.bayKind (2), 0);
    // Neither the removed module's -10 nor any other leftover: the default of the emptied bay.
    EXPECT_FLOAT_EQ (plain (2, "c_thr"), -18.0f);
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);

    // Puts the bays back to their defaults, so the moves below start from an empty list.
    SetUp();
    ops.addInstance (1);
    ops.addInstance (2);
    ops.addInstance (3);
    setPlain (0, "c_thr", -10.0f);
    // The moved instance ends at the given index and those in between close up: 1, 2, 3 becomes 2,
    // 3, 1. The move back below restores the order.
    ops.moveInstance (0, 2);
    EXPECT_EQ (ops.bayKind (0), 2);
    EXPECT_EQ (ops.bayKind (1), 3);
    EXPECT_EQ (ops.bayKind (2), 1);
    EXPECT_FLOAT_EQ (plain (2, "c_thr"), -10.0f);

    ops.moveInstance (2, 0);
    EXPECT_EQ (ops.bayKind (0), 1);
    EXPECT_EQ (ops.bayKind (1), 2);
    EXPECT_EQ (ops.bayKind (2), 3);
}

TEST_F (BayOperationsTest, ParameterWritesSnapToTheRangeAndDefaultsReset)
{
    // Below the range the value stops at its lower end, -60. Inside it the value goes to the
    // nearest step, so -12.34 becomes -12.3.
    ops.setBayParameter (0, "c_thr", -100.0f, false);
    EXPECT_FLOAT_EQ (plain (0, "c_thr"), -60.0f);
    ops.setBayParameter (0, "c_thr", -12.34f, false);
    EXPECT_NEAR (plain (0, "c_thr"), -12.3f, 1e-4f);
    // With the last argument true the default is written and the value passed, here 0, is ignored.
    ops.setBayParameter (0, "c_thr", 0.0f, true);
    EXPECT_FLOAT_EQ (plain (0, "c_thr"), -18.0f);
    ops.setBayParameter (0, "no_such_suffix", 1.0f, false);   // skipped
    // A choice is rounded to the nearest entry, so 2.6 becomes 3.
    ops.applyBayValues (1, { { "s_drive", 12.0f }, { "s_type", 2.6f } });
    EXPECT_FLOAT_EQ (plain (1, "s_drive"), 12.0f);
    EXPECT_FLOAT_EQ (plain (1, "s_type"), 3.0f);
}

TEST_F (BayOperationsTest, AnOperationIsOneUndoStep)
{
    EqHistory history (host);
    history.attachToParameters();
    // These replace the fixture's counting hooks, so the swap's transaction is the history's own.
    ops.setTransactionHooks ([&history] { history.beginTransaction(); }, [&history] { history.endTransaction(); });

    place (0, 7);
    setPlain (0, "r_mix", 30.0f);
    place (3, 1);
    // Commits the edits made so far, so that the count starts after them and the swap's record
    // holds nothing but the swap.
    history.commitPending (true);
    const auto recordsBefore = history.getNumUndoRecords();

    ops.swapBays (0, 3);
    EXPECT_EQ (history.getNumUndoRecords(), recordsBefore + 1);
    EXPECT_EQ (ops.bayKind (3), 7);

    // One undo has to bring back both bays; a swap recorded as several steps would come back only
    // in part.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (ops.bayKind (0), 7);
    EXPECT_EQ (ops.bayKind (3), 1);
    EXPECT_FLOAT_EQ (plain (0, "r_mix"), 30.0f);
    EXPECT_FLOAT_EQ (plain (3, "r_mix"), 100.0f);
}

TEST_F (BayOperationsTest, SwapWritesOnlyTheValuesThatDiffer)
{
    // A move between bays sends the host a gesture per value that really changes, not
    // one for every parameter of both bays.
    place (0, 7);
    setPlain (0, "r_mix", 30.0f);
    int differing = 0;
    for (int i = 0; i < bayParamSuffixCount; ++i)
        if (auto* a = ops.parameter (0, i))
            if (auto* b = ops.parameter (5, i))
                differing += a->getValue() != b->getValue() ? 1 : 0;
    // The bays differ in the kind and in r_mix, so a swap should send two gestures for each bay,
    // four in all. The upper bound keeps that count well apart from one gesture per parameter.
    ASSERT_GT (differing, 1);
    ASSERT_LT (differing, bayParamSuffixCount / 4);
    clearLog();
    ops.swapBays (0, 5);
    EXPECT_EQ ((int) log.ids.size(), 2 * differing);
    EXPECT_EQ (ops.bayKind (5), 7);
    EXPECT_EQ (ops.bayKind (0), 0);
    EXPECT_FLOAT_EQ (plain (5, "r_mix"), 30.0f);
    EXPECT_FLOAT_EQ (plain (0, "r_mix"), 100.0f);
}

TEST_F (BayOperationsTest, WritesDoneComesOnceWithTheWholeOperationWritten)
{
    // The owner hands over what the new values need when it hears the writes are done:
    // once per operation, with every value written and the audio thread free to read
    // them again, never half-way through (an operation nested in another one included).
    struct Case
    {
        const char* name;
        std::function<bool (BayOperations&)> run;
    };
    const Case cases[] {
        { "insert with starting values", [] (BayOperations& o) { return o.insertModuleWithDefaults (2, 4) == 2; } },
        { "place over a module", [] (BayOperations& o) { return o.placeModuleInBay (0, 5) == 0; } },
        { "swap",
          [] (BayOperations& o)
          {
              o.swapBays (0, 1);
              return true;
          } },
        { "move onto a module", [] (BayOperations& o) { return o.moveModuleToBay (1, 0); } },
        { "remove an instance",
          [] (BayOperations& o)
          {
              o.removeInstance (0);
              return true;
          } },
        { "set values",
          [] (BayOperations& o)
          {
              o.applyBayValues (0, { { "c_thr", -12.0f }, { "c_ratio", 2.0f } });
              return true;
          } },
    };

    int calls = 0;
    bool generationEven = true;
    size_t writesAtCall = 0;
    std::vector<float> valuesAtCall;
    ops.setWritesDoneHook (
        [&]
        {
            ++calls;
            // The lowest bit of the generation is set while an operation writes, so an odd number
            // here would mean that the hook came too early.
            generationEven = generationEven && (ops.writeGeneration.load() & 1u) == 0;
            // Gestures and values are noted at the moment of the call and compared again once the
            // operation has returned. A write made after the hook would show in either.
            writesAtCall = log.ids.size();
            valuesAtCall = snapshot();
        });

    place (0, 7);
    setPlain (0, "r_mix", 30.0f);
    place (1, 1);
    // The cases run in order on the same bays, each from where the last one ended. Bays 0 to 2 go
    // from 7, 1, 0 to 7, 1, 4 with the insert, 5, 1, 4 with the placing, 1, 5, 4 with the swap and
    // 5, 1, 4 with the move. Bay 0 must still be filled at the end, since the refusal after the
    // loop rests on it.
    for (const auto& c : cases)
    {
        clearLog();
        // Set to zero just before the run, so that one call means one per operation, even where
        // the operation is built from others.
        calls = 0;
        ASSERT_TRUE (c.run (ops)) << c.name;
        EXPECT_EQ (calls, 1) << c.name;
        EXPECT_TRUE (generationEven) << c.name;
        EXPECT_EQ (writesAtCall, log.ids.size()) << c.name;
        EXPECT_EQ (valuesAtCall, snapshot()) << c.name;
    }

    calls = 0;
    EXPECT_EQ (ops.insertModuleWithDefaults (0, 1), -1);   // taken: a refusal writes nothing
    EXPECT_FALSE (ops.moveModuleToBay (6, 7));             // nothing in bay 6
    // The hook stays silent when an operation is refused.
    EXPECT_EQ (calls, 0);
}
