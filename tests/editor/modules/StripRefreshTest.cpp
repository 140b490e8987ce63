// The cards following the song frame by frame: which controls apply to the selected band
// (the rest dimmed), which of a pair shows, the status lines and PROCESSING rows, the
// TARGET card's band, and the style glides landing on their goals.

#include "LanesRig.h"

#include "editor/look/EqLookAndFeel.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
    // Builds a strip rig, writes parameters and a band selection into it, lets frames run, and
    // then reads back what the cards show. Where a table row changes the song it gets a rig of its
    // own, so no parameter carries over from one row to the next. An Expect list ties controls of
    // one rig to the state they should be in, and expectEnabled checks it. The text builders are
    // called directly first and then checked again through the labels and rows a frame writes,
    // while the glide tests read the positions that frames leave in the controls' properties.
    struct Expect
    {
        juce::Component* control;
        bool enabled;
        const char* name;
    };

    // Checks the enabled flag and the alpha separately, because JUCE keeps them apart: a component
    // can be disabled and still be drawn at full strength, or the other way round. Failures do not
    // stop the loop, so one run lists each wrong control of a row.
    void expectEnabled (const std::vector<Expect>& list, const juce::String& where)
    {
        for (const auto& e : list)
        {
            // isEnabled() in JUCE also asks the parents, so a control expected to be on fails here
            // if the holder around it is disabled.
            EXPECT_EQ (e.control->isEnabled(), e.enabled) << where << ": " << e.name;
            // JUCE stores a component's alpha in 255 steps, so 0.38 comes back as 97/255 = 0.3804.
            // The tolerance of 0.002 covers half a step and little more.
            EXPECT_NEAR (e.control->getAlpha(), e.enabled ? 1.0f : 0.38f, 0.002f) << where << ": " << e.name;
        }
    }
}

// One song per row; after a frame each named control is on or dimmed as the row says.
TEST (StripRefresh, ControlsApplyOnlyWhereTheSongLetsThem)
{
    // One song with the selection it is seen under. The controls belong to a rig that is built
    // inside the loop, so the row holds functions taking the rig or its cards, not pointers.
    struct Case
    {
        const char* name;
        std::function<void (LanesRig&)> song;
        // Zero-based band index; -1 means that no band is selected.
        int selected;
        std::function<std::vector<Expect> (ModuleCardControls&)> expect;
    };
    // Brings a band into use with a basic shape. The type is the plain index behind the shape
    // menu, so 0 is the bell, 3 the low cut and 8 the flat tilt.
    const auto used = [] (LanesRig& r, int band, int type) {
        r.setBand (band, "used", 1.0f);
        r.setBand (band, "type", (float) type);
    };
    const Case cases[] = {
        { "no selection",
          [&] (LanesRig& r) {
              // Band 2 has its dynamics and automation on, so the dimming expected below can come
              // only from the missing selection. The two global settings prepare the cards that
              // have to stay lit.
              used (r, 2, 0); r.setBand (2, "dyn", 1.0f); r.setBand (2, "lfo", 1.0f); r.set ("res_on", 1.0f); r.set ("mask_auto", 0.0f);
          },
          -1,
          [] (ModuleCardControls& c) {
              return std::vector<Expect> {
                  { &c.dynamicSwitch, false, "Dynamic" }, { &c.dynRange, false, "RANGE" }, { &c.sideChainSource, false, "source" },
                  { &c.spectralSwitch, false, "Spectral" }, { &c.bandFreq, false, "FREQ" }, { &c.bandGain, false, "GAIN" },
                  { &c.automationSwitch, false, "Automation" }, { &c.lfoDepth, false, "DEPTH" },
                  // The global cards do not follow the band.
                  { &c.outGain, true, "OUT" }, { &c.resonanceAmount, true, "res AMOUNT" }, { &c.envelopeAttack, true, "env ATK" },
                  { &c.unmaskAttack, true, "unmask ATK" } };
          } },
        { "dynamic bell selected",
          [&] (LanesRig& r) { used (r, 2, 0); r.setBand (2, "dyn", 1.0f); r.setBand (2, "lfo", 1.0f); },
          2,
          [] (ModuleCardControls& c) {
              // LO stays dimmed although the dynamics are on, because sc_free is not set in this
              // song.
              return std::vector<Expect> {
                  { &c.dynamicSwitch, true, "Dynamic" }, { &c.dynRange, true, "RANGE" }, { &c.dynThreshold, true, "THR" },
                  { &c.bandQ, true, "Q" }, { &c.automationSwitch, true, "Automation" }, { &c.lfoDepth, true, "DEPTH" },
                  { &c.sideChainLow, false, "LO without CUSTOM" } };
          } },
        { "low cut",
          [&] (LanesRig& r) { used (r, 2, 3); r.setBand (2, "dyn", 1.0f); },
          2,
          [] (ModuleCardControls& c) {
              // The song turns dyn on, yet the dynamic controls have to be dimmed: the shape
              // overrules the switch. A cut has no gain to move either, which leaves FREQ and Q.
              return std::vector<Expect> {
                  { &c.dynamicSwitch, false, "Dynamic" }, { &c.dynRange, false, "RANGE" }, { &c.dynThreshold, false, "THR" },
                  { &c.autoThresholdSwitch, false, "Auto THR" }, { &c.sideChainSource, false, "source" },
                  { &c.sideChainFilter, false, "filter" }, { &c.spectralSwitch, false, "Spectral" },
                  { &c.bandGain, false, "GAIN" }, { &c.bandFreq, true, "FREQ" }, { &c.bandQ, true, "Q" } };
          } },
        { "flat tilt", [&] (LanesRig& r) { used (r, 2, 8); }, 2,
          [] (ModuleCardControls& c) { return std::vector<Expect> { { &c.bandQ, false, "Q" }, { &c.bandFreq, true, "FREQ" } }; } },
        { "spectral alone",
          [&] (LanesRig& r) { used (r, 2, 0); r.setBand (2, "spec", 1.0f); r.setBand (2, "sc_free", 1.0f); },
          2,
          [] (ModuleCardControls& c) {
              // sc_free is on here and the range controls are dimmed all the same, since spectral
              // processing by itself does not use the custom range. The next row adds dyn to the
              // same song and expects them lit.
              return std::vector<Expect> {
                  { &c.sideChainFilter, false, "AROUND BAND / CUSTOM" }, { &c.sideChainLow, false, "LO" },
                  { &c.sideChainHigh, false, "HI" }, { &c.spectralAmount, true, "AMOUNT" }, { &c.spectralDetail, true, "DETAIL" } };
          } },
        { "custom range with dynamics",
          [&] (LanesRig& r) { used (r, 2, 0); r.setBand (2, "dyn", 1.0f); r.setBand (2, "spec", 1.0f); r.setBand (2, "sc_free", 1.0f); },
          2,
          [] (ModuleCardControls& c) {
              // Compared with the row before, dyn is the one setting added, so it alone accounts
              // for the filter choice, LO and HI coming on.
              return std::vector<Expect> { { &c.sideChainFilter, true, "filter" }, { &c.sideChainLow, true, "LO" },
                                           { &c.sideChainHigh, true, "HI" } };
          } },
        { "auto threshold",
          [&] (LanesRig& r) { used (r, 2, 0); r.setBand (2, "dyn", 1.0f); r.setBand (2, "dyn_auto", 1.0f); },
          2,
          [] (ModuleCardControls& c) {
              // The automatic threshold takes over THR and nothing else: range, attack and the
              // switch that turns it off again stay usable.
              return std::vector<Expect> { { &c.dynThreshold, false, "THR" }, { &c.dynRange, true, "RANGE" },
                                           { &c.dynAttack, true, "ATK" }, { &c.autoThresholdSwitch, true, "Auto THR" } };
          } },
        { "widener per band, no band",
          [&] (LanesRig& r) { used (r, 2, 0); r.set ("wd_on", 1.0f); r.set ("wd_mode", 1.0f); },
          -1,
          [] (ModuleCardControls& c) {
              // With wd_mode at 1 the widener's values belong to a band, so without a selection
              // they dim as a group. The mode switch itself must stay live, or the card could not
              // be put back to global from here.
              return std::vector<Expect> {
                  { &c.widenerMode, true, "Global / Bands" }, { &c.widenerWidth, false, "WIDTH" }, { &c.widenerRotate, false, "ROTATE" },
                  { &c.widenerPan, false, "PAN" }, { &c.widenerLevel, false, "LEVEL" }, { &c.widenerFx, false, "FX" },
                  { &c.widenerMix, false, "MIX" }, { &c.widenerBass, false, "Bass" }, { &c.widenerBassFreq, false, "bass FREQ" } };
          } },
        { "widener global with FX",
          [&] (LanesRig& r) { r.set ("wd_on", 1.0f); r.set ("wd_fx", 1.0f); r.set ("wd_bass", 1.0f); },
          -1,
          [] (ModuleCardControls& c) {
              // wd_mode is not touched in this song, so the same missing selection has no effect
              // on the widener, and the FX and bass switches light their own controls.
              return std::vector<Expect> { { &c.widenerWidth, true, "WIDTH" }, { &c.widenerMix, true, "MIX" },
                                           { &c.widenerFxType, true, "FX type" }, { &c.widenerBassGain, true, "bass GAIN" } };
          } },
    };

    for (const auto& k : cases)
    {
        // A fresh rig for each row; otherwise switches set by an earlier song would still be on.
        LanesRig rig;
        k.song (rig);
        // Selects a band first even when the row wants none, so that -1 is reached by leaving band
        // 2 and the cards have to drop a selection they already followed. For the other rows the
        // second call repeats the selection.
        rig.select (k.selected >= 0 ? k.selected : 2);
        rig.select (k.selected);
        // No frame() is called in this loop, so the selection calls above must already have
        // brought the cards up to date.
        expectEnabled (k.expect (rig.cards()), k.name);
    }
}

// Controls that share a place are checked as a group: showing the right one is not enough, the
// others must be hidden too, or they would lie on top of each other.
TEST (StripRefresh, PairsShowTheControlThatApplies)
{
    // The five flags are the visibility expected of each control for one FX type.
    struct Case { int fxType; bool shift, delay, size, tight, warm; };
    // Type 0 shows shift with tight, type 1 shows delay alone, and type 2 shows size with warm.
    const Case cases[] = { { 0, true, false, false, true, false }, { 1, false, true, false, false, false },
                           { 2, false, false, true, false, true } };
    for (const auto& k : cases)
    {
        LanesRig rig;
        rig.set ("wd_fxtype", (float) k.fxType);
        rig.frame();
        auto& c = rig.cards();
        EXPECT_EQ (c.widenerShift.isVisible(), k.shift) << k.fxType;
        EXPECT_EQ (c.widenerDelay.isVisible(), k.delay) << k.fxType;
        EXPECT_EQ (c.widenerSize.isVisible(), k.size) << k.fxType;
        EXPECT_EQ (c.widenerTight.isVisible(), k.tight) << k.fxType;
        EXPECT_EQ (c.widenerWarm.isVisible(), k.warm) << k.fxType;
        // Looks at the holder's children and not just at the two named controls, so anything else
        // placed in the holder would be noticed as well.
        if (k.fxType == 1)
            for (auto* child : c.widenerHolderB.getChildren())
                EXPECT_FALSE (child->isVisible()) << "with Delay the second holder stays empty";
    }

    // The rate place shows the note length while synced, the speed otherwise.
    LanesRig rig;
    // The automation settings are stored per band, so a used band has to be selected before the
    // card has a sync setting to follow.
    rig.setBand (2, "used", 1.0f);
    rig.select (2);
    // Both directions run on one rig: the second pass checks that switching sync off brings the
    // speed back after the note length was shown.
    for (bool sync : { true, false })
    {
        rig.setBand (2, "lfo_sync", sync ? 1.0f : 0.0f);
        rig.frame();
        EXPECT_EQ (rig.cards().lfoSyncLength.isVisible(), sync);
        EXPECT_EQ (rig.cards().lfoRate.isVisible(), ! sync);
    }
}

// These builders take plain values and return the text, so no rig or frame is needed. The rows sit
// on both sides of the limits at which the wording changes.
TEST (StripRefresh, StatusTexts)
{
    // The text is built while the table is being filled; the loop only compares.
    struct Case { juce::String got, expected; };
    // The delay is samples over rate: 1024 / 48000 s = 21.3333 ms. Off wins over any reading. A
    // side chain silent for 3.0 still counts as present and 3.01 does not. Reductions use the
    // larger of the two values, shown to the nearest half dB: 3.26 becomes 3.5 and 2.74 becomes
    // 2.5.
    const Case cases[] = {
        { transientStatusText (true, 0.4f, 1024, 48000.0), "transient 40 %   |   21.3333 ms" },
        { transientStatusText (true, 0.0f, 0, 48000.0), "transient 0 %   |   no delay" },
        { transientStatusText (false, 0.4f, 1024, 48000.0), "off" },
        { unmaskStatusText (false, true, 0.0, 5.0f, 0.0f), "OFF" },
        { unmaskStatusText (true, false, 0.0, 5.0f, 0.0f), "NO SIDE CHAIN" },
        { unmaskStatusText (true, true, 3.0, 5.0f, 0.0f), "MAKING ROOM  -5.0 dB" },
        { unmaskStatusText (true, true, 3.01, 5.0f, 0.0f), "WAITING FOR SIDE CHAIN" },
        { unmaskStatusText (true, true, 0.0, 0.2f, 0.1f), "NOTHING TO UNMASK" },
        { unmaskStatusText (true, true, 0.0, 1.0f, 3.26f), "MAKING ROOM  -3.5 dB" },
        { resonanceStatusText (false, true, 4.0f, 0.0f), "OFF" },
        { resonanceStatusText (true, false, 4.0f, 0.0f), "WAITING FOR AUDIO" },
        { resonanceStatusText (true, true, 0.2f, 0.0f), "NOTHING HARSH" },
        { resonanceStatusText (true, true, 1.2f, 2.74f), "TAMING  -2.5 dB" },
    };
    for (const auto& k : cases)
        EXPECT_EQ (k.got, k.expected);
}

// The PROCESSING rows from the song and the read-outs, and the card labels as a frame
// writes them from the processor's read-outs.
TEST (StripRefresh, ProcessingRowsAndCardLabels)
{
    // One rig serves the whole table, because its rows change the read-outs and not the
    // parameters. The mode and band rows must therefore come out the same each time.
    LanesRig rig;
    // Plain values, not normalised ones: 2 is linear phase here, and lin_res at 2 supplies the
    // "High" in the text.
    rig.set ("phase_mode", 2.0f);
    rig.set ("lin_res", 2.0f);
    rig.set ("auto_gain", 1.0f);
    for (int b : { 0, 3, 7 })
        rig.setBand (b, "used", 1.0f);
    // Band 3 counts as dynamic through dyn and band 7 through spec. With band 9 left out for being
    // unused, that gives "3 in use / 2 dynamic".
    rig.setBand (3, "dyn", 1.0f);
    rig.setBand (7, "spec", 1.0f);
    rig.setBand (9, "dyn", 1.0f);   // not used: not counted

    struct Case { double rate; int latency; float gain; const char* latencyText; const char* rateText; const char* gainText; };
    // 1024 / 48000 is 21.3 ms and 10 / 96000 is 0.104, shown as 0.1 ms. A rate of zero falls back
    // to 44.1 kHz, so nothing is divided by zero. The gain always carries a sign, even where it
    // rounds to zero: -0.04 reads "-0.0 dB" and 0 reads "+0.0 dB".
    const Case cases[] = {
        { 48000.0, 1024, -0.04f, "1024 smp  /  21.3 ms", "48.0 kHz", "-0.0 dB" },
        { 0.0, 0, 0.0f, "0 smp  /  0.0 ms", "44.1 kHz", "+0.0 dB" },
        { 96000.0, 10, 2.26f, "10 smp  /  0.1 ms", "96.0 kHz", "+2.3 dB" },
    };
    for (const auto& k : cases)
    {
        // Handed straight to processingRows, so this part checks the texts without a frame or a
        // placed card.
        StripReadouts r;
        r.sampleRate = k.rate;
        r.reportedLatencySamples = k.latency;
        r.autoGainDb = k.gain;
        const auto rows = processingRows (rig.processor->parameters, r);
        // An ASSERT, because the lines below index the rows and would read past the end of a
        // shorter list.
        ASSERT_EQ (rows.size(), 5u);
        EXPECT_EQ (rows[0], std::make_pair (juce::String ("MODE"), juce::String ("Linear phase (High)  (bands can differ)")));
        EXPECT_EQ (rows[1].second, k.latencyText);
        EXPECT_EQ (rows[2], std::make_pair (juce::String ("SAMPLE RATE"), juce::String (k.rateText)));
        EXPECT_EQ (rows[3], std::make_pair (juce::String ("BANDS"), juce::String ("3 in use  /  2 dynamic")));
        EXPECT_EQ (rows[4], std::make_pair (juce::String ("AUTO GAIN"), juce::String (k.gainText)));
    }
    rig.set ("auto_gain", 0.0f);
    // lin_res is still 2, yet the text expected for mode 1 names no resolution: it belongs to the
    // linear mode.
    rig.set ("phase_mode", 1.0f);
    // Default read-outs are enough here, since the two rows checked come from the parameters. With
    // auto_gain off the row says so and shows no number.
    const auto off = processingRows (rig.processor->parameters, {});
    EXPECT_EQ (off[0].second, "Natural phase  (bands can differ)");
    EXPECT_EQ (off[4].second, "off");

    // A frame puts the rows on the card once PROCESSING is placed, and the labels.
    rig.place ({ 5, 9, 8 });
    rig.set ("mask_on", 1.0f);
    rig.set ("res_on", 1.0f);
    rig.readouts.sideChainConnected = true;
    // Index 0 is left as it was, so the label has to take the larger of the two values: 3.26,
    // shown as 3.5.
    rig.readouts.unmaskReductionDb[1] = 3.26f;
    rig.readouts.resonanceHasAudio[0] = true;
    // Audio is reported at index 0 alone, and that is enough to get past "WAITING FOR AUDIO". A
    // reduction of 0.1 dB is too small to count as taming.
    rig.readouts.resonanceReductionDb[0] = 0.1f;
    rig.frame();
    EXPECT_EQ (rig.strip->devicePanel.catalogue[5].rows.size(), 5u);
    // phase_mode is still 1 from the check above, so the card must show that text and not the one
    // from the table.
    EXPECT_EQ (rig.strip->devicePanel.catalogue[5].rows[0].second, "Natural phase  (bands can differ)");
    EXPECT_EQ (rig.cards().unmaskLabel.getText(), "MAKING ROOM  -3.5 dB");
    EXPECT_EQ (rig.cards().resonanceLabel.getText(), "NOTHING HARSH");
    // The reduction read-out keeps its 3.26, so the next frame also shows that a missing side
    // chain takes precedence over a reduction.
    rig.readouts.sideChainConnected = false;
    rig.frame();
    EXPECT_EQ (rig.cards().unmaskLabel.getText(), "NO SIDE CHAIN");
}

// A TARGET card placed on an unused band moves, in one gesture, to the selected used band,
// else the lowest used; with no band used it writes nothing. Its list always holds its band.
TEST (StripRefresh, TargetCardFindsAUsedBand)
{
    // Bands are zero-based in this struct, while the parameter tgt_band is one-based. The last
    // field counts the gestures that one frame may begin.
    struct Case { std::vector<int> used; int selected; int expectedTarget; int writes; };
    const Case cases[] = {
        { { 4, 9 }, 9, 9, 1 },    // the selected used band
        { { 4, 9 }, -1, 4, 1 },   // the lowest used
        { { 4, 9 }, 6, 4, 1 },    // selected but unused: the lowest used
        { {}, -1, 0, 0 },         // none used: left alone
    };
    for (const auto& k : cases)
    {
        // The song is written in the rig's constructor, before the recorder exists, so these
        // writes are not counted as gestures of the card.
        LanesRig rig ([&] (LanesRig& r) {
            for (int b : k.used)
                r.setBand (b, "used", 1.0f);
            r.set ("tgt_band", 1.0f);   // band index 0, unused in every case
        });
        GestureRecorder gestures (*rig.processor);
        // The selection is set and bound by hand, which leaves the single frame below to look at
        // it with the recorder already listening.
        rig.selected = k.selected;
        if (k.selected >= 0)
            rig.strip->bindModuleControls (k.selected);
        rig.frame();   // TARGET (12) is in the default order
        EXPECT_EQ ((int) rig.plain ("tgt_band") - 1, k.expectedTarget);
        // Counts gestures begun, so a target that is rewritten with an unchanged value would be
        // caught too.
        EXPECT_EQ (gestures.count (GestureRecorder::Kind::begin), k.writes);
        EXPECT_TRUE (gestures.balanced());
        // The expected list is the used bands plus the target when it is not among them. With no
        // band in use that gives { 0 }, so the box still has "Band 1" to show.
        auto list = k.used;
        if (std::find (list.begin(), list.end(), k.expectedTarget) == list.end())
            list.push_back (k.expectedTarget);
        std::sort (list.begin(), list.end());
        EXPECT_EQ (rig.strip->stripRefresh.targetBandList(), list);
        auto& combo = rig.cards().targetBand;
        ASSERT_EQ (combo.getNumItems(), (int) list.size());
        EXPECT_EQ (combo.getItemText (0), "Band " + juce::String (list[0] + 1));
        // Item ids are the band index plus one, because a JUCE combo box keeps id 0 for "nothing
        // selected".
        EXPECT_EQ (combo.getItemId (0), list[0] + 1);
        EXPECT_EQ (combo.getSelectedId(), k.expectedTarget + 1);
        EXPECT_EQ (rig.strip->cardBinder.targetBand, k.expectedTarget);
        // Once placed, a later frame leaves an unused target alone.
        gestures.clear();
        rig.frame (3);
        EXPECT_EQ (gestures.count (GestureRecorder::Kind::begin), 0);
    }
}

TEST (StripRefresh, GlidesLandExactlyOnTheirGoals)
{
    LanesRig rig;
    auto& c = rig.cards();
    rig.set ("res_on", 1.0f);
    rig.place ({ 8, 4 });
    // Changed without a notification, so no click handler runs and the switch can move only
    // because a frame notices its new state.
    c.resonanceSwitch.setToggleState (true, juce::dontSendNotification);
    // Three quarters of the range by value. If the slider is skewed its position is a different
    // number, which is why the goal below is computed with valueToProportionOfLength.
    c.outGain.setValue (c.outGain.getMinimum() + 0.75 * (c.outGain.getMaximum() - c.outGain.getMinimum()), juce::dontSendNotification);
    // Starts the hover glow halfway with no mouse over the control, so its goal is 0.
    c.outGain.getProperties().set ("hover", 0.5);

    int framesToLand = 0;
    // Runs until the three glides have landed in the same frame. The counter is the index of that
    // frame, so a jump on the first one would give 0, and 400 means they never landed.
    for (; framesToLand < 400; ++framesToLand)
    {
        rig.frame();
        const double sw = c.resonanceSwitch.getProperties()["swPos"];
        const double shown = c.outGain.getProperties()["shown"];
        const double hover = c.outGain.getProperties()["hover"];
        // Compared exactly on purpose: an easing that keeps closing a fraction of the distance
        // would pass a tolerance and still go on repainting.
        if (sw == 1.0 && hover == 0.0 && std::abs (shown - c.outGain.valueToProportionOfLength (c.outGain.getValue())) == 0.0)
            break;
    }
    EXPECT_LT (framesToLand, 400) << "every glide stops on its goal, not near it";
    EXPECT_GT (framesToLand, 3) << "and glides there rather than jumping";
}

// A glide still under way when the strip comes to rest lands on its goal in the resting
// frames; the strip then leaves the glides be until it wakes, and gliding starts again
// with the next change.
TEST (StripRefresh, AGlideUnderWayAtRestLandsAndTheNextChangeGlidesAgain)
{
    LanesRig rig;
    auto& c = rig.cards();
    rig.set ("res_on", 1.0f);
    rig.place ({ 8, 4 });
    // Starts from rest, so that the two changes below are the only glides under way.
    rig.frame (400);   // every glide landed
    auto& panel = rig.strip->devicePanel;
    c.outGain.getProperties().set ("hover", 0.5);
    // The switch was on and landed, so its goal is now 0, as is that of the hover glow set above.
    c.resonanceSwitch.setToggleState (false, juce::dontSendNotification);
    rig.frame();   // the change is seen awake, then the strip rests
    panel.setRestingDrift (true, rig.clock.ms);
    // Ample time for the resting frames. Without a landing the two values would stay frozen
    // somewhere between start and goal.
    rig.frame (400);
    EXPECT_EQ ((double) c.outGain.getProperties()["hover"], 0.0);
    EXPECT_EQ ((double) c.resonanceSwitch.getProperties()["swPos"], 0.0);

    // Woken before the next change, since a resting strip leaves its glides alone once they have
    // landed.
    panel.setRestingDrift (false, rig.clock.ms);
    c.resonanceSwitch.setToggleState (true, juce::dontSendNotification);
    // Few enough frames to catch the switch on its way: above 0 shows that it has started, below 1
    // that it did not jump.
    rig.frame (3);
    const double sw = c.resonanceSwitch.getProperties()["swPos"];
    EXPECT_GT (sw, 0.0);
    EXPECT_LT (sw, 1.0);
}

// What a dimmed control looks like: the whole control at 0.38 of its colour.
TEST (StripRefresh, DisabledFieldPaintsAtReducedAlpha)
{
    // Declared before the host and the slider, so it is destroyed after them.
    EqLookAndFeel look;
    // An opaque black ground makes the sum simple: a colour drawn over black at alpha 0.38 leaves
    // 0.38 of its value in the pixel.
    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } host;
    host.setLookAndFeel (&look);
    host.setBounds (0, 0, 150, 18);
    PreciseSlider button;   // a value field as the cards draw it
    button.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    button.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    button.setRange (0.0, 1.0);
    button.setValue (0.7, juce::dontSendNotification);
    button.getProperties().set ("valueField", true);
    button.getProperties().set ("fieldLabel", "AMOUNT");
    host.addAndMakeVisible (button);
    button.setBounds (host.getLocalBounds());

    // Renders the host and not the slider, so that the slider's own alpha is blended onto the
    // black behind it.
    const auto on = renderEntire (host);
    setControlEnabled (button, false);
    EXPECT_NEAR (button.getAlpha(), 0.38f, 0.002f);
    // Calls JUCE's setEnabled directly, because setControlEnabled would put the alpha back to
    // full. Any difference between the pictures is then due to alpha and not to a separate
    // disabled look.
    button.setEnabled (true);   // the same drawing, only its alpha differs
    const auto dimmed = renderEntire (host);
    // Brightest pixel of each: the dimmed one holds 0.38 of the full one's light.
    int brightOn = 0, brightDim = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 150; ++x)
        {
            brightOn = juce::jmax (brightOn, (int) on.getPixelAt (x, y).getRed());
            brightDim = juce::jmax (brightDim, (int) dimmed.getPixelAt (x, y).getRed());
        }
    // For example, a brightest value of 200 should fall to 76. The 3 levels allow for rounding in
    // the alpha and in the blend.
    EXPECT_NEAR ((double) brightDim, 0.38 * brightOn, 3.0);
    host.removeAllChildren();
    // Detached while both objects are alive; JUCE expects no component to be using a look-and-feel
    // when that is deleted.
    host.setLookAndFeel (nullptr);
}
