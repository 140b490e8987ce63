// Finding the band on a frequency, how far it already treats it, deleting a band with
// what hangs on it, and "Fix all" on the (empty) list of marked resonances.

#include "InputTestSupport.h"

using namespace displaytest;
using editortest::GestureRecorder;

TEST (BandLookup, TheNearestBandInOctavesWinsAndTheLowerNumberATie)
{
    InputRig rig;
    auto& p = rig.p();
    addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f);
    addBand (p, 1, 0, 1020.0f, 0.0f, 1.0f);
    auto& d = rig.d();
    EXPECT_EQ (d.input().bandNearFrequency (1010.0f), 1);
    EXPECT_EQ (d.input().bandNearFrequency (1000.0f), 0);
    EXPECT_EQ (d.input().bandNearFrequency (1200.0f), -1);   // more than 1/24 octave away

    addBand (p, 2, 0, 3000.0f, 0.0f, 1.0f);
    addBand (p, 3, 0, 3000.0f, 0.0f, 1.0f);
    EXPECT_EQ (d.input().bandNearFrequency (3000.0f), 2);

    addBand (p, 4, 0, 8000.0f, 0.0f, 1.0f, 1, 3);   // made in the Mid / Side view
    EXPECT_EQ (d.input().bandNearFrequency (8000.0f), -1);
    d.setView (1);
    EXPECT_EQ (d.input().bandNearFrequency (8000.0f), 4);
}

TEST (BandLookup, FixedAmountFollowsShapeSwitchAndGain)
{
    InputRig rig;
    auto& p = rig.p();
    auto& d = rig.d();
    addBand (p, 0, 0, 500.0f, 1.0f, 1.0f);    // Bell +1 dB
    addBand (p, 1, 5, 2000.0f, 0.0f, 1.0f);   // Notch
    addBand (p, 2, 0, 6000.0f, 6.0f, 1.0f);   // Bell +6 dB, switched off
    setBand (p, 2, "on", 0.0f);
    addBand (p, 3, 0, 9000.0f, -2.0f, 1.0f);  // Bell -2 dB
    settle (rig);

    EXPECT_NEAR (d.input().fixedAmountNear (500.0f), 0.5f, 1e-3f);
    EXPECT_EQ (d.input().fixedAmountNear (2000.0f), 1.0f);
    EXPECT_EQ (d.input().fixedAmountNear (6000.0f), 0.0f);
    EXPECT_EQ (d.input().fixedAmountNear (9000.0f), 1.0f);
    EXPECT_EQ (d.input().fixedAmountNear (100.0f), 0.0f);
}

TEST (BandDeletion, ClearsTheBandAndWhatHangsOnItAndKeepsItsValues)
{
    InputRig rig;
    auto& p = rig.p();
    auto& d = rig.d();
    addBand (p, 0, 0, 700.0f, 5.0f, 2.0f);
    for (auto* suffix : { "solo", "dyn", "lfo" })
        setBand (p, 0, suffix, 1.0f);
    setBand (p, 0, "adv", 4.0f);
    setBand (p, 0, "sdepth", 30.0f);
    d.model().selectedBand = 0;
    d.model().picked[0] = true;
    d.input().deletePrompt.band = 0;
    int selections = 0;
    d.onBandSelected = [&] (int) { ++selections; };
    GestureRecorder recorder (p);

    d.input().deleteBand (0);

    EXPECT_EQ (rig.plain (0, "used"), 0.0f);
    for (auto* suffix : { "solo", "dyn", "lfo", "adv", "sdepth" })
        EXPECT_EQ (rig.plain (0, suffix), 0.0f) << suffix;
    EXPECT_NEAR (rig.plain (0, "freq"), 700.0f, 0.1f);
    EXPECT_NEAR (rig.plain (0, "gain"), 5.0f, 1e-4f);
    EXPECT_EQ (d.model().selectedBand, -1);
    EXPECT_FALSE (d.model().picked[0]);
    EXPECT_TRUE (d.input().deletePrompt.dismissed);
    EXPECT_EQ (selections, 0);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_EQ (recorder.writeOrder()[0], juce::String ("b1_used"));
    EXPECT_EQ (rig.undoRecords(), 1u);

    // A band of another view is not deleted from this one.
    addBand (p, 1, 0, 700.0f, 5.0f, 2.0f, 2, 0);
    d.input().deleteBand (1);
    EXPECT_GT (rig.plain (1, "used"), 0.5f);
}

TEST (FixAllResonances, AnEmptyListCreatesNothingAndAMarkGetsACut)
{
    InputRig rig;
    auto& d = rig.d();
    GestureRecorder recorder (rig.p());
    EXPECT_EQ (d.input().fixAllResonances(), 0);
    EXPECT_TRUE (recorder.events().empty());

    // The code behind the list, with marks planted as a detector would leave them: the
    // unconfirmed and the already treated ones are skipped, the best first.
    addBand (rig.p(), 0, 0, 5000.0f, -4.0f, 4.0f);
    d.input().resonanceMarks[0] = { 1, 900.0f, -20.0f, 8.0f, 6.0f, 0.3f, 1.0f, true };
    d.input().resonanceMarks[1] = { 2, 3000.0f, -20.0f, 20.0f, 3.0f, 0.9f, 1.0f, true };
    d.input().resonanceMarks[2] = { 3, 400.0f, -20.0f, 8.0f, 3.0f, 0.9f, 1.0f, false };
    d.input().resonanceMarks[3] = { 4, 5000.0f, -20.0f, 8.0f, 3.0f, 0.9f, 1.0f, true };
    d.input().resonanceMarkCount = 4;
    EXPECT_EQ (d.input().fixAllResonances(), 2);
    EXPECT_NEAR (rig.plain (1, "freq"), 3000.0f, 0.5f);   // highest score first
    EXPECT_NEAR (rig.plain (1, "gain"), -12.0f, 1e-3f);
    EXPECT_NEAR (rig.plain (1, "q"), 3.0f, 1e-3f);
    EXPECT_NEAR (rig.plain (2, "freq"), 900.0f, 0.5f);
    EXPECT_NEAR (rig.plain (2, "gain"), -8.0f, 1e-3f);
    EXPECT_EQ ((int) rig.plain (2, "type"), 0);
    EXPECT_LT (rig.plain (3, "used"), 0.5f);
}
