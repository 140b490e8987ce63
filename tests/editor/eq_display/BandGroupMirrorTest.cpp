// Spreading a setting of one picked band to the other picked bands: what spreads, as
// which gestures, and every case in which nothing may.

#include "InputTestSupport.h"

#include "editor/eq_display/BandGroupMirror.h"

#include <thread>

using namespace displaytest;
using editortest::GestureRecorder;

namespace
{
    // Four Bells at 200, 400, 600 and 800 Hz with 0 dB, of which the first three are picked; the
    // fourth shows what an unpicked band gets. Tests write through edit, which the mirror under
    // test reacts to, and read the other bands afterwards.
    struct MirrorRig : InputRig
    {
        MirrorRig()
        {
            for (int b = 0; b < 4; ++b)
                addBand (p(), b, 0, 200.0f * (float) (b + 1), 0.0f, 1.0f);
            for (int b : { 0, 1, 2 })
                d().model().picked[(size_t) b] = true;
            // Created after the bands and picks are in place, so the setup above can't be taken
            // for an edit to spread.
            mirror = std::make_unique<BandGroupMirror> (p(), d().model());
            // The lambda reads the rig's flag at each call, so a test can flip it later. It holds
            // this, so the rig must stay where it was constructed.
            mirror->isEnabled = [this] { return enabled; };
        }

        /** A user's edit of one band: one complete gesture. */
        void edit (int band, const char* suffix, float plainValue)
        {
            auto* param = p().parameters.getParameter (bandParamId (band, suffix));
            param->beginChangeGesture();
            // Hosts see values from 0 to 1, so the plain value (hertz, decibels, a choice index)
            // goes through the parameter's own range first. The write has to lie between the begin
            // and end calls to count as a user's edit.
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
            param->endChangeGesture();
        }

        int gesturesOn (int band, const char* suffix, const GestureRecorder& r)
        {
            const int index = p().parameters.getParameter (bandParamId (band, suffix))->getParameterIndex();
            int n = 0;
            // Counts only the begin events of this one parameter; whether each is closed again is
            // checked separately with balanced().
            for (const auto& e : r.events())
                n += e.index == index && e.kind == GestureRecorder::Kind::begin ? 1 : 0;
            return n;
        }

        bool enabled = true;
        // Declared last and so destroyed first, while the flag and the processor and model it
        // refers to still exist.
        std::unique_ptr<BandGroupMirror> mirror;
    };
}

TEST (BandGroupMirror, ASwitchOfOnePickedBandSpreadsToTheOthersAsOneGestureEach)
{
    MirrorRig rig;
    // Attached after the rig is built, so that it hears only the edit and what follows from it.
    GestureRecorder recorder (rig.p());
    rig.edit (1, "on", 0.0f);

    for (int b : { 0, 1, 2 })
        EXPECT_EQ (rig.plain (b, "on"), 0.0f) << b;
    EXPECT_EQ (rig.plain (3, "on"), 1.0f);   // not picked
    EXPECT_EQ (rig.gesturesOn (0, "on", recorder), 1);
    EXPECT_EQ (rig.gesturesOn (2, "on", recorder), 1);
    EXPECT_EQ (rig.gesturesOn (1, "on", recorder), 1);   // the source's own, not repeated
    EXPECT_TRUE (recorder.balanced());
    // The edit and both copies share a single record, so one undo takes back the whole group.
    EXPECT_EQ (rig.undoRecords(), 1u);
}

TEST (BandGroupMirror, NothingSpreadsOutsideAUsersEditOfAGroup)
{
    // Each case breaks one condition for spreading and names the band to edit; the rest of the rig
    // stays able to spread.
    struct Case { const char* name; std::function<void (MirrorRig&)> arrange; int source; };
    const Case cases[] = {
        { "one pick", [] (MirrorRig& r) { r.d().model().picked = {}; r.d().model().picked[1] = true; }, 1 },
        { "source not picked", [] (MirrorRig&) {}, 3 },
        { "mirror disabled", [] (MirrorRig& r) { r.enabled = false; }, 1 },
        { "no predicate", [] (MirrorRig& r) { r.mirror->isEnabled = nullptr; }, 1 },
        { "state being adopted", [] (MirrorRig& r) { r.p().treeAdoptingState = true; }, 1 },
    };
    for (const auto& c : cases)
    {
        // A fresh rig for each case, because a removed predicate or a raised flag would otherwise
        // carry over into the next one.
        MirrorRig rig;
        c.arrange (rig);
        GestureRecorder recorder (rig.p());
        rig.edit (c.source, "dyn", 1.0f);
        for (int b = 0; b < 4; ++b)
        {
            // The source holds the edited value in any case and says nothing about spreading.
            if (b == c.source)
                continue;
            EXPECT_EQ (rig.plain (b, "dyn"), 0.0f) << c.name << " band " << b;
        }
    }

    // Host automation arrives on another thread.
    MirrorRig rig;
    std::thread host ([&rig] {
        auto* param = rig.p().parameters.getParameter (bandParamId (1, "dyn"));
        // Written without a gesture, and joined before the values are read, so the checks don't
        // race with the write.
        param->setValueNotifyingHost (1.0f);
    });
    host.join();
    // Makes sure the write arrived; otherwise the two checks below would pass for the wrong
    // reason.
    EXPECT_EQ (rig.plain (1, "dyn"), 1.0f);
    EXPECT_EQ (rig.plain (0, "dyn"), 0.0f);
    EXPECT_EQ (rig.plain (2, "dyn"), 0.0f);
}

TEST (BandGroupMirror, APickedBandThatIsNotUsedIsNeverWritten)
{
    MirrorRig rig;
    setBand (rig.p(), 2, "used", 0.0f);
    // Picked once more after "used" was cleared, so that only the missing use can hold the write
    // back.
    rig.d().model().picked[2] = true;
    rig.edit (0, "solo", 1.0f);
    EXPECT_EQ (rig.plain (1, "solo"), 1.0f);
    EXPECT_EQ (rig.plain (2, "solo"), 0.0f);
}

TEST (BandGroupMirror, TheShapeTravelsTogetherAndNotFromADrawnFilter)
{
    MirrorRig rig;
    for (int b : { 0, 1, 2 })
    {
        // Each band gets its own values, such as slopes of 12, 24 and 36, so a copied one can be
        // told from one left alone.
        setBand (rig.p(), b, "cust", 1.0f);
        setBand (rig.p(), b, "adv", (float) (b + 1));
        setBand (rig.p(), b, "adv_slope", 12.0f * (float) (b + 1));
        setBand (rig.p(), b, "type", (float) b);
    }
    GestureRecorder recorder (rig.p());

    rig.edit (0, "type", 5.0f);   // the source draws its own filter: its shape stays its own
    EXPECT_EQ ((int) rig.plain (1, "type"), 1);
    EXPECT_EQ ((int) rig.plain (2, "type"), 2);

    // Forgets the type edit, which must not appear in the write order checked below.
    recorder.clear();
    // Leaving the drawn filter makes the source's shape count again, so the copies also get the
    // type 5 that was held back above.
    rig.edit (0, "cust", 0.0f);
    for (int b : { 1, 2 })
    {
        EXPECT_EQ (rig.plain (b, "cust"), 0.0f) << b;
        EXPECT_EQ ((int) rig.plain (b, "adv"), 1) << b;
        EXPECT_NEAR (rig.plain (b, "adv_slope"), 12.0f, 0.1f) << b;
        EXPECT_EQ ((int) rig.plain (b, "type"), 5) << b;
    }
    // Parameter names count bands from 1. The source comes first, then one parameter after the
    // other, each for both targets, with the type last.
    const juce::StringArray order { "b1_cust", "b2_cust", "b3_cust", "b2_adv_slope", "b3_adv_slope",
                                    "b2_adv", "b3_adv", "b2_type", "b3_type" };
    EXPECT_EQ (recorder.writeOrder(), order);
    EXPECT_TRUE (recorder.balanced());
}

TEST (BandGroupMirror, FrequencyGainAndQNeverSpread)
{
    MirrorRig rig;
    rig.edit (0, "freq", 5000.0f);
    rig.edit (0, "gain", 9.0f);
    rig.edit (0, "q", 4.0f);
    // Still the values the rig gave band 1: 200 * 2 = 400 Hz, 0 dB and a Q of 1.
    EXPECT_NEAR (rig.plain (1, "freq"), 400.0f, 0.1f);
    EXPECT_EQ (rig.plain (1, "gain"), 0.0f);
    EXPECT_EQ (rig.plain (1, "q"), 1.0f);
}
