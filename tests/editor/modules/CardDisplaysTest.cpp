// The range bar and the four card displays over a real processor: what they read, the
// ranges and texts they compute, the gestures the range bar writes, and screenshots.

#include "dsp/eq/BandTypes.h"
#include "editor/look/Widgets.h"
#include "editor/modules/CardDisplays.h"
#include "editor/modules/RangeBar.h"
#include "editor/modules/StripPanels.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace editortest;

namespace
{
    // Each test builds its own Proc, so the parameters start from their defaults and nothing
    // carries over from another test. Objects that listen to the processor are declared after it
    // where they bind to it, and so are destroyed while its parameters still exist.
    struct Proc
    {
        std::unique_ptr<TAVIAudioProcessor> p = std::make_unique<TAVIAudioProcessor>();

        // The ASSERT below leaves only this helper, not the calling test: an unknown id is
        // reported with its name and the test then runs on with that parameter unset.
        void set (const juce::String& id, float plain)
        {
            auto* param = p->parameters.getParameter (id);
            ASSERT_NE (param, nullptr) << id;
            // A host-notifying write takes a 0 to 1 value, so the plain value is converted first,
            // which also snaps it to the parameter's legal range. Going this way also tells the
            // attached controls, which a direct store would not.
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
        }
        void band (int b, const char* suffix, float plain) { set (bandParamId (b, suffix), plain); }
        // Reads the value in plain units, not 0 to 1. The id has to exist, since the pointer is
        // used unchecked.
        float plain (const juce::String& id) { return p->parameters.getRawParameterValue (id)->load(); }
    };
}

// --- Range bar ---------------------------------------------------------------------------

TEST (RangeBar, AxisAndTexts)
{
    RangeBar bar;
    bar.setBounds (0, 0, 270, 18);
    // The axis keeps 9 px free at both ends, so a 270 px bar runs from x = 9 to x = 261. Below, 5
    // Hz lies under the axis and is held at its left end instead of landing outside it.
    EXPECT_FLOAT_EQ (bar.xOf (20.0f), 9.0f);
    EXPECT_FLOAT_EQ (bar.xOf (20000.0f), 261.0f);
    EXPECT_FLOAT_EQ (bar.xOf (5.0f), 9.0f);
    // xOf and hzAt have to undo each other, or a handle would shift when it is grabbed without
    // being moved.
    EXPECT_NEAR (bar.hzAt (bar.xOf (1234.0f)), 1234.0f, 0.5f);

    struct Case { float hz; const char* text; };
    // The format is chosen after rounding: 999.6 rounds to 1000 and so reads "1.00k", not "1000",
    // and 9996 would be "10.00k" with two decimals, so it moves on to one decimal as "10.0k".
    const Case cases[] = { { 999.0f, "999" }, { 999.4f, "999" }, { 999.6f, "1.00k" }, { 1000.0f, "1.00k" }, { 2500.0f, "2.50k" },
                           { 9994.0f, "9.99k" }, { 9996.0f, "10.0k" }, { 10000.0f, "10.0k" }, { 12000.0f, "12.0k" }, { 20.0f, "20" } };
    for (const auto& k : cases)
        EXPECT_EQ (RangeBar::frequencyText (k.hz), juce::String (k.text)) << k.hz;
}

TEST (RangeBar, HandlesDragAndResetInOneGestureEach)
{
    Proc proc;
    GestureRecorder recorder (*proc.p);
    RangeBar bar;
    bar.setBounds (0, 0, 270, 18);
    auto& p = *proc.p;
    // Bound before the values are set, so the check on bar.low proves that a later parameter
    // change reaches the bar, and does so within the call, as no message loop runs here.
    bar.bindParameters (p.parameters.getParameter ("res_lo"), p.parameters.getParameter ("res_hi"));
    proc.set ("res_lo", 1000.0f);
    proc.set ("res_hi", 1000.0f);
    EXPECT_FLOAT_EQ (bar.low, 1000.0f) << "the attachment shows the parameter";

    // Both handles on one spot: left of it takes the low one, at or right of it the high one.
    const float x = bar.xOf (1000.0f);
    EXPECT_EQ (bar.handleAt (x - 3.0f), 0);
    EXPECT_EQ (bar.handleAt (x), 1);
    EXPECT_EQ (bar.handleAt (x + 3.0f), 1);

    proc.set ("res_lo", 100.0f);
    proc.set ("res_hi", 2000.0f);
    // Drops the writes made by the two set calls above, so the counts below belong to the drag
    // alone.
    recorder.clear();
    // The drag aims at 15000 Hz, far past the high handle at 2000 Hz. The low one has to stop at
    // 2000 / 1.26 = 1587 Hz, 1.26 being about the cube root of 2, a third of an octave.
    drag (bar, { bar.xOf (100.0f), 9.0f }, { bar.xOf (15000.0f), 9.0f });
    EXPECT_NEAR (proc.plain ("res_lo"), 2000.0f / 1.26f, 2.0f) << "the low handle stops a third of an octave below the high one";
    // Only the dragged end may be written: the high handle is neither pushed along nor written
    // again with its old value.
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("res_lo"));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (recorder.balanced() && recorder.valuesInsideGestures());

    recorder.clear();
    const auto near = juce::Point<float> (bar.xOf (2000.0f) + 2.0f, 9.0f);
    // The events follow JUCE's own order for the second click: press, release, then the double
    // click. The press lands 2 px beside the handle and must neither move it nor open a gesture of
    // its own, which is why exactly one begin is expected below.
    bar.mouseDown (mouseEvent (bar, near, { juce::ModifierKeys::leftButtonModifier, 2 }));
    bar.mouseUp (mouseEvent (bar, near, { {}, 2 }));
    bar.mouseDoubleClick (mouseEvent (bar, near, { juce::ModifierKeys::leftButtonModifier, 2 }));
    EXPECT_FLOAT_EQ (proc.plain ("res_hi"), 20000.0f);
    // The low end keeps the value the drag left it with; the reset touches one handle.
    EXPECT_NEAR (proc.plain ("res_lo"), 2000.0f / 1.26f, 2.0f);
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("res_hi"));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
}

// The segmented controls: a value between choices rounds, outside them clamps; a click on
// the half that is already on writes nothing.
TEST (SegmentedControls, RoundClampAndActiveHalf)
{
    Proc proc;
    SegChoice choice ({ "A", "B", "C", "D", "E" });
    choice.setBounds (0, 0, 160, 18);
    // A range wider than the five choices lets the parameter itself hold -1 and 9, so it is the
    // control that has to clamp them to segments 0 and 4.
    juce::AudioParameterFloat loose ("loose", "Loose", { -5.0f, 10.0f }, 0.0f);
    choice.bindParameter (&loose);
    struct Case { float v; int selected; };
    // In this range 2.5 lies exactly halfway, (2.5 + 5) / 15 = 0.5, so it survives the trip
    // through 0 to 1 unharmed and tests the tie, which goes to 2.
    for (const auto& k : { Case { 2.6f, 3 }, Case { 2.5f, 2 }, Case { 2.4f, 2 }, Case { -1.0f, 0 }, Case { 9.0f, 4 } })
    {
        loose.setValueNotifyingHost (loose.convertTo0to1 (k.v));
        EXPECT_EQ (choice.selectedIndex, k.selected) << k.v;
    }
    // Halves go to the even segment (a range of 8 carries them exactly).
    juce::AudioParameterFloat halves ("halves", "Halves", { 0.0f, 8.0f }, 0.0f);
    // Binding again replaces the first parameter: from here on the selection has to follow this
    // one.
    choice.bindParameter (&halves);
    // Both directions of a tie are needed: rounding halves up would turn 2.5 into 3, and rounding
    // them down would turn 3.5 into 3.
    for (const auto& k : { Case { 3.5f, 4 }, Case { 1.5f, 2 }, Case { 0.5f, 0 }, Case { 2.5f, 2 } })
    {
        halves.setValueNotifyingHost (halves.convertTo0to1 (k.v));
        EXPECT_EQ (choice.selectedIndex, k.selected) << k.v;
    }

    SegSwitch sw ("OFF", "ON");
    sw.setBounds (0, 0, 160, 18);
    sw.bindParameter (proc.p->parameters.getParameter (bandParamId (0, "sc_ext")));
    GestureRecorder recorder (*proc.p);
    // The switch is 160 wide, so x = 20 falls in the OFF half, which is already on because sc_ext
    // starts off. No event at all may appear, not even an empty gesture; x = 140 then hits the ON
    // half.
    click (sw, { 20.0f, 9.0f });
    EXPECT_TRUE (recorder.events().empty());
    click (sw, { 140.0f, 9.0f });
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_GT (proc.plain (bandParamId (0, "sc_ext")), 0.5f);
}

// --- Side-chain view ---------------------------------------------------------------------

TEST (SideChainView, SaysWhyThereIsNothingToShow)
{
    Proc proc;
    SideChainView view;
    view.processor = proc.p.get();
    view.band = 4;
    // The hook tells the view which shape a band has, so the test picks shapes without writing a
    // type parameter.
    view.shapeHook = [] (int) { return 0; };
    view.setBounds (0, 0, 160, 40);

    EXPECT_EQ (view.message().title, "NO BAND SELECTED");
    proc.band (4, "used", 1.0f);
    // Neither Dynamic nor Spectral is on yet, so this also checks precedence: a shape without
    // dynamics is named before the advice to turn them on, which would not help there. The check
    // runs only if the type table says shape 3 ignores gain.
    view.shapeHook = [] (int) { return 3; };   // a shape that ignores gain
    if (bandTypeIgnoresGain (3))
        EXPECT_EQ (view.message().title, "NO DYNAMICS HERE");
    view.shapeHook = [] (int) { return 0; };
    EXPECT_EQ (view.message().title, "NOTHING IS LISTENING");
    EXPECT_EQ (view.message().hint, "turn on Dynamic or Spectral");
    proc.band (4, "dyn", 1.0f);
    EXPECT_TRUE (view.message().title.isEmpty());
    // The band now listens to the external side chain, and the message stays until the analysis
    // reports a signal there, as the store below does.
    proc.band (4, "sc_ext", 1.0f);
    EXPECT_EQ (view.message().title, "NOTHING ROUTED");
    proc.p->analysis.sideChainPresent.store (true);
    EXPECT_TRUE (view.message().title.isEmpty());
}

TEST (SideChainView, RangesFollowTheBandShape)
{
    Proc proc;
    SideChainView view;
    view.processor = proc.p.get();
    view.band = 0;
    int shape = 1;
    // Captured by reference, so assigning shape below changes what the view sees on its next call
    // to ranges().
    view.shapeHook = [&shape] (int) { return shape; };
    proc.band (0, "used", 1.0f);
    proc.band (0, "dyn", 1.0f);
    proc.band (0, "freq", 1000.0f);

    shape = 1;
    auto r = view.ranges();
    // Shape 1 at 1000 Hz listens from three octaves below, 1000 / 8 = 125, to a little above, 1000
    // x 1.2 = 1200. Shape 2 is the mirror image, 1000 / 1.2 = 833 to 8000, and shape 7 takes the
    // whole axis.
    EXPECT_NEAR (r.lo, 125.0f, 0.1f);
    EXPECT_NEAR (r.hi, 1200.0f, 0.5f);
    shape = 2;
    r = view.ranges();
    EXPECT_NEAR (r.lo, 1000.0f / 1.2f, 0.5f);
    EXPECT_NEAR (r.hi, 8000.0f, 1.0f);
    shape = 7;
    r = view.ranges();
    EXPECT_FLOAT_EQ (r.lo, 20.0f);
    EXPECT_FLOAT_EQ (r.hi, 20000.0f);

    shape = 0;
    // By the usual formula a bell of Q 40 is about 1.44 / 40 = 0.036 octave wide, so the lower
    // limit of 0.3 octave decides the range here.
    proc.band (0, "q", 40.0f);
    r = view.ranges();
    EXPECT_NEAR (std::log2 (r.hi / r.lo), 0.3f, 1e-3f) << "a very narrow bell still listens to 0.3 octave";
    // The picture is wider than what is listened to: at least three octaves, a ratio of 8, so that
    // a narrow range still has surroundings, while staying within 20 to 20000 Hz.
    EXPECT_GE (std::log2 (r.viewHi / r.viewLo), 3.0f - 1e-3f);
    EXPECT_GE (r.viewLo, 20.0f);
    EXPECT_LE (r.viewHi, 20000.0f);

    // With a free range the two ends may be set in either order: low at 5000 and high at 300 still
    // have to come out as 300 to 5000.
    proc.band (0, "sc_free", 1.0f);
    proc.band (0, "sc_lo", 5000.0f);
    proc.band (0, "sc_hi", 300.0f);
    r = view.ranges();
    EXPECT_NEAR (r.listenLo, 300.0f, 1.0f);
    EXPECT_NEAR (r.listenHi, 5000.0f, 5.0f);

    proc.band (0, "spec", 1.0f);
    proc.band (0, "spec_den", 0.0f);
    // Spectral density sets the number of parts, from 2 at 0 to 8 at 100.
    EXPECT_EQ (view.ranges().parts, 2);
    proc.band (0, "spec_den", 100.0f);
    EXPECT_EQ (view.ranges().parts, 8);
}

TEST (SideChainView, Screenshot)
{
    Proc proc;
    juce::Image sheet (juce::Image::ARGB, 180 * 5, 60, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101010u));
    // The states are: unused, used but not listening, dynamic, dynamic with spectral, and dynamic
    // on an external side chain with nothing routed. Each view is 160 wide at a pitch of 180,
    // which leaves a 20 px gap.
    for (int state = 0; state < 5; ++state)
    {
        // Each state has a band of its own, so the settings of one do not leak into the next on
        // the shared processor.
        const int b = state;
        if (state > 0) proc.band (b, "used", 1.0f);
        if (state >= 2) proc.band (b, "dyn", 1.0f);
        if (state == 3) { proc.band (b, "spec", 1.0f); proc.band (b, "spec_amt", 6.0f); }
        if (state == 4) proc.band (b, "sc_ext", 1.0f);
        proc.band (b, "freq", 800.0f);
        proc.p->analysis.bands[(size_t) b].dynGainDb.store (-4.0f);
        SideChainView view;
        view.processor = proc.p.get();
        view.band = b;
        view.shapeHook = [] (int) { return 0; };
        view.setBounds (0, 0, 160, 40);
        auto img = renderEntire (view, 1.0f);
        g.drawImageAt (img, 10 + 180 * state, 10);
    }
    saveScreenshot (sheet, "cards-sidechain-states.png");
}

// --- Stereo scope ------------------------------------------------------------------------

TEST (WideScope, CorrelationZoomAndSilence)
{
    WideScope scope;
    // 1024 stereo frames, interleaved left then right. Both channels get the same sine here, which
    // makes the correlation 1.
    std::array<float, 2048> frames {};
    for (int j = 0; j < 1024; ++j)
        frames[(size_t) (2 * j)] = frames[(size_t) (2 * j + 1)] = 0.5f * std::sin (0.05f * (float) j);
    scope.correlation = 0.0f;
    // The readings are smoothed from call to call, so many passes over the same frames are needed
    // to see where they settle. The zoom ends at 2, the factor that brings the 0.5 peak up to 1.
    for (int i = 0; i < 200; ++i)
        scope.analyse (frames);
    EXPECT_NEAR (scope.correlation, 1.0f, 1e-3f);
    EXPECT_NEAR (scope.zoom, 2.0f, 0.01f);

    // Set to a value that is neither 1 nor 0, so that holding it can be told from drifting to
    // either. Silence has no correlation to measure, so the last one has to stay exactly as it
    // was.
    const float held = scope.correlation = 0.3f;
    frames.fill (0.0f);
    for (int i = 0; i < 200; ++i)
        scope.analyse (frames);
    EXPECT_TRUE (scope.silent);
    EXPECT_FLOAT_EQ (scope.correlation, held);
    EXPECT_LE (scope.zoom, 50.0f);
    // With no peak to scale by, the zoom climbs to its limit of 50 and stops there.
    EXPECT_NEAR (scope.zoom, 50.0f, 0.1f);
}

TEST (WideScope, ReadsTheNewestFramesAndScreenshot)
{
    Proc proc;
    auto& p = *proc.p;
    for (int i = 0; i < 2048; ++i)
    {
        p.widthScopeRing[(size_t) (2 * i)] = 0.6f * std::sin (0.07f * (float) i);
        p.widthScopeRing[(size_t) (2 * i + 1)] = 0.3f * std::sin (0.07f * (float) i + 0.9f);
    }
    // The position counts frames, not floats. The 1024 frames before 1500 are 476 to 1499, hence
    // the factor 2 in the ring indices below.
    p.widthScopeWritePos.store (1500);
    WideScope scope;
    scope.processor = &p;
    std::array<float, 2048> frames {};
    scope.readHistory (frames);
    EXPECT_FLOAT_EQ (frames[2046], p.widthScopeRing[2 * 1499]) << "the last frame read is the one before the write position";
    EXPECT_FLOAT_EQ (frames[0], p.widthScopeRing[2 * 476]);

    scope.setBounds (0, 0, 158, 106);
    for (int i = 0; i < 20; ++i)
        scope.analyse (frames);
    juce::Image img (juce::Image::ARGB, 178, 126, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff101010u));
    g.drawImageAt (renderEntire (scope), 10, 10);
    saveScreenshot (img, "widescope.png");
    EXPECT_TRUE (std::isfinite (scope.correlation));
}

// --- LFO preview -------------------------------------------------------------------------

TEST (LfoPreview, ReadoutsAndRandomAtZeroDepth)
{
    Proc proc;
    LfoPreview preview;
    preview.processor = proc.p.get();
    preview.band = 1;
    preview.setBounds (0, 0, 230, 40);
    // An unused band reads "off" as well, before any LFO setting is looked at.
    EXPECT_EQ (preview.readout(), "off");
    proc.band (1, "used", 1.0f);
    proc.band (1, "lfo", 1.0f);
    proc.band (1, "lfo_depth", 50.0f);
    proc.band (1, "lfo_target", 1.0f);
    // Half depth gives 6 dB on target 1 and 1 octave on target 0. The two bytes are the UTF-8
    // plus-minus sign, and the literal is split after them because the digit that follows would
    // otherwise be taken into the hex escape.
    EXPECT_EQ (preview.readout(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "6.0 dB")));
    proc.band (1, "lfo_target", 0.0f);
    EXPECT_EQ (preview.readout(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "1.00 oct")));

    proc.band (1, "lfo_depth", 0.0f);
    proc.band (1, "lfo_shape", 5.0f);
    // At zero depth the random shape still keeps a small height, 27 / 2 x 0.04 = 0.54, instead of
    // collapsing to a flat line.
    EXPECT_NEAR (preview.amplitude(), (39.0f - 12.0f) / 2.0f * 0.04f, 1e-4f);
    // The random shape is previewed with set values, so the same phase gives the same level on
    // each call and the picture does not flicker.
    EXPECT_FLOAT_EQ (LfoPreview::shapeValue (5, 0.0f), 0.6f);
    EXPECT_FLOAT_EQ (LfoPreview::shapeValue (5, 0.99f), -0.1f);

    // One preview per shape, active, at 60 % depth.
    juce::Image sheet (juce::Image::ARGB, 250, 6 * 48 + 8, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101010u));
    proc.band (1, "lfo_depth", 60.0f);
    for (int shape = 0; shape < 6; ++shape)
    {
        proc.band (1, "lfo_shape", (float) shape);
        proc.p->analysis.bands[1].lfoPhase.store (0.3f);
        // The value is taken from the same phase as the one stored above, so the point lies on the
        // drawn curve.
        proc.p->analysis.bands[1].lfoValue.store (LfoPreview::shapeValue (shape, 0.3f));
        g.drawImageAt (renderEntire (preview), 10, 8 + 48 * shape);
    }
    saveScreenshot (sheet, "lfo-preview-shapes.png");
}

TEST (LfoPreview, AsksForARepaintOnlyWhenWhatItDrawsMoved)
{
    // Frame after frame the strip asks the preview whether its look moved; a still preview
    // is not repainted. Each row changes one thing (or nothing): the answer, and that a
    // "still" answer means the very same pixels as the last picture.
    Proc proc;
    LfoPreview preview;
    preview.processor = proc.p.get();
    preview.band = 1;
    preview.setBounds (0, 0, 230, 40);
    auto& shown = proc.p->analysis.bands[1];
    struct Row
    {
        const char* what;
        std::function<void()> change;
        bool moved;
    };
    // The rows run in order on one preview and build on each other: "nothing, on" is still only
    // because the row before it switched the LFO on. Moving or removing a row can change the
    // answers expected after it.
    const Row rows[] = {
        { "the first look", [] {}, true },
        { "nothing", [] {}, false },
        { "the LFO on",
          [&]
          {
              proc.band (1, "used", 1.0f);
              proc.band (1, "lfo", 1.0f);
          },
          true },
        { "nothing, on", [] {}, false },
        { "its point moves",
          [&]
          {
              shown.lfoPhase.store (0.4f);
              shown.lfoValue.store (0.5f);
          },
          true },
        { "its point stays", [] {}, false },
        { "depth", [&] { proc.band (1, "lfo_depth", 70.0f); }, true },
        { "shape", [&] { proc.band (1, "lfo_shape", 2.0f); }, true },
        { "target", [&] { proc.band (1, "lfo_target", 1.0f); }, true },
        { "another band", [&] { preview.band = 2; }, true },
        { "the first band's point, while another shows", [&] { shown.lfoPhase.store (0.6f); }, false },
        { "back to the band, its point moved", [&] { preview.band = 1; }, true },
        { "the LFO off", [&] { proc.band (1, "lfo", 0.0f); }, true },
        { "its point moves while off",
          [&]
          {
              shown.lfoPhase.store (0.9f);
              shown.lfoValue.store (-0.2f);
          },
          false },
        { "taller", [&] { preview.setSize (230, 48); }, true },
    };
    juce::Image last;
    for (const auto& row : rows)
    {
        row.change();
        // Asking also remembers the look, which is why the second row already answers false. It
        // has to be called once per row, after the change and before the picture is taken.
        const bool moved = preview.lookMoved();
        EXPECT_EQ (moved, row.moved) << row.what;
        const auto picture = renderEntire (preview);
        // Pixels are compared only after a "still" answer, and only against a picture of the same
        // size. A "moved" answer is not checked for an actual difference.
        if (! moved && last.isValid() && last.getBounds() == picture.getBounds())
        {
            const juce::Image::BitmapData a (last, juce::Image::BitmapData::readOnly),
                b (picture, juce::Image::BitmapData::readOnly);
            int apart = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    apart += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
            EXPECT_EQ (apart, 0) << row.what << ": a still look drew other pixels";
        }
        last = picture;
    }
}

// --- Envelope meter ----------------------------------------------------------------------

TEST (EnvMeter, SmoothingAndReadout)
{
    EnvMeter meter;
    meter.setBounds (0, 0, 230, 18);
    meter.setLevel (0.5f, -20.0f, 1000.0);
    EXPECT_FLOAT_EQ (meter.levelDb, -20.0f) << "out of silence the level jumps";

    // A second meter, because the smoothing has to start from a known level: this one jumps to -30
    // dB out of silence and then glides towards -20 dB.
    EnvMeter slow;
    slow.setBounds (0, 0, 230, 18);
    slow.setLevel (0.5f, -30.0f, 1000.0);
    EXPECT_FLOAT_EQ (slow.levelDb, -30.0f);
    double t = 1000.0;
    // 15 frames of 16.6667 ms make 250 ms, one time constant, which leaves 10 x e^-1 = 3.68 dB to
    // go: about -23.7 dB.
    for (int i = 0; i < 15; ++i)
        slow.setLevel (0.5f, -20.0f, t += 16.6667);
    EXPECT_NEAR (slow.levelDb, -20.0f - 10.0f * std::exp (-1.0f), 0.05f) << "250 ms to come 63 % of the way";

    EXPECT_EQ (EnvMeter::readoutText (42.0f, -12.4f), "42 %   -12 dB");
    // The lower limit is tested before rounding: -99.0 reads as -inf, while -98.6 still counts as
    // a level and merely rounds to -99.
    EXPECT_EQ (EnvMeter::readoutText (0.0f, -99.0f), "0 %   -inf dB");
    EXPECT_EQ (EnvMeter::readoutText (0.0f, -98.6f), "0 %   -99 dB");

    // A move of less than a quarter pixel repaints nothing: settle, then nudge by 0.2 px.
    double now = 2000.0;
    // 200 calls 16 ms apart are 3.2 s, nearly 13 time constants of 250 ms, so the level has
    // settled before the bar width is noted.
    for (int i = 0; i < 200; ++i)
        meter.setLevel (0.5f, -20.0f, now += 16.0);
    const float bar = meter.lastBarWidth;
    const auto text = meter.readout;
    for (int i = 0; i < 200; ++i)
        meter.setLevel (0.5f + 0.2f / 230.0f, -20.0f, now += 16.0);
    EXPECT_EQ (meter.readout, text);
    EXPECT_FLOAT_EQ (meter.lastBarWidth, bar);
    // The level itself did follow, to 115.2 px against a drawn 115. Since the bar keeps the width
    // last drawn, small moves add up until they are worth a repaint and are not lost.
    EXPECT_NEAR (meter.level * 230.0f - bar, 0.2f, 0.01f);
}

// --- Side tab and ADVANCED overlay -------------------------------------------------------

TEST (StripPanels, LinkTabClicksButDoesNotDrag)
{
    LinkTab tab;
    tab.setBounds (0, 0, 22, 158);
    EXPECT_EQ (tab.text, "LINK");
    int clicks = 0;
    tab.onClick = [&] { ++clicks; };
    click (tab, { 10.0f, 60.0f });
    EXPECT_EQ (clicks, 1);
    drag (tab, { 10.0f, 60.0f }, { 10.0f, 110.0f });
    EXPECT_EQ (clicks, 1) << "a drag is not a click";
}

TEST (StripPanels, AdvancedPanelClosesOnAPressOutsideItsBox)
{
    AdvancedPanel panel;
    panel.setBounds (0, 0, 400, 300);
    int closed = 0;
    panel.onClose = [&] { ++closed; };
    struct Case { float x, y; bool closes; };
    // The box of a 400 x 300 panel covers x from 30 up to but not including 370, and y from 58 up
    // to but not including 270. The cases take the last pixel inside and the first outside on its
    // edges.
    for (const auto& k : { Case { 29.0f, 100.0f, true }, Case { 30.0f, 58.0f, false }, Case { 369.0f, 100.0f, false },
                           Case { 370.0f, 100.0f, true }, Case { 200.0f, 57.0f, true }, Case { 200.0f, 270.0f, true },
                           Case { 200.0f, 269.0f, false } })
    {
        const int before = closed;
        click (panel, { k.x, k.y });
        EXPECT_EQ (closed - before, k.closes ? 1 : 0) << k.x << ", " << k.y;
    }
    // With 30 px taken off each side, a width of 60 leaves nothing for the box, so a press in the
    // very middle counts as outside.
    panel.setBounds (0, 0, 60, 300);
    const int before = closed;
    click (panel, { 30.0f, 100.0f });
    EXPECT_EQ (closed - before, 1) << "no box when the panel is 60 wide";
}

TEST (StripPanels, AdvancedPanelsCloseButtonClosesItAndDoesNothingUnset)
{
    AdvancedPanel panel;
    panel.setBounds (0, 0, 400, 300);
    // JUCE finds no component at a point of an invisible parent, so the getComponentAt checks
    // below need the panel shown.
    panel.setVisible (true);
    EXPECT_EQ (panel.title.getText(), "ADVANCED");
    EXPECT_TRUE (panel.text.getText().isNotEmpty());
    EXPECT_EQ (panel.closeButton.getProperties()["glyph"].toString(), "close");
    EXPECT_EQ (panel.closeButton.getTooltip(), "Close (Esc)");

    // The button sits in the inner box, where the pointer finds it rather than the panel.
    const auto at = panel.closeButton.getBounds().getCentre();
    EXPECT_TRUE (panel.insideBox (at.toFloat()));
    // The button has to win over the panel under it, or a press on it would reach the panel, count
    // as inside the box and close nothing.
    EXPECT_EQ (panel.getComponentAt (at), &panel.closeButton);
    // Title and text let presses through to the panel.
    EXPECT_EQ (panel.getComponentAt (panel.title.getBounds().getCentre()), &panel);
    EXPECT_EQ (panel.getComponentAt (panel.text.getBounds().getCentre()), &panel);

    pressButton (panel.closeButton);   // no owner has set onClose: nothing happens
    int closed = 0;
    panel.onClose = [&] { ++closed; };
    pressButton (panel.closeButton);
    EXPECT_EQ (closed, 1);
}

// The audio thread writes the scope's pairs while the editor's scope reads them: under
// ThreadSanitizer (scripts/test.sh) this runs clean, and the pairs read are always ones
// the writer wrote (finite, in their channel's range).
TEST (WideScopeConcurrency, ReadsWhileTheAudioThreadWrites)
{
    Proc proc;
    auto& p = *proc.p;
    WideScope scope;
    scope.processor = &p;

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        float left[256], right[256];
        for (int block = 0; ! stop.load(); ++block)
        {
            // The channels can be told apart by value: the left stays within 0.5 and the right is
            // a constant -0.25, so a pair read with its channels swapped shows up in the checks
            // below.
            for (int i = 0; i < 256; ++i)
            {
                left[i] = 0.5f * std::sin (0.01f * (float) (block * 256 + i));
                right[i] = -0.25f;
            }
            writeWidthScope (p.widthScopeRing, p.widthScopeWritePos, left, right, 256);
        }
    });

    std::array<float, 2048> frames {};
    for (int pass = 0; pass < 2000; ++pass)
    {
        scope.readHistory (frames);
        for (int j = 0; j < 1024; ++j)
        {
            ASSERT_LE (std::abs (frames[(size_t) (2 * j)]), 0.5f);
            // Zero is allowed because parts of the ring that the writer has not reached yet still
            // hold their initial value.
            ASSERT_TRUE (frames[(size_t) (2 * j + 1)] == 0.0f || frames[(size_t) (2 * j + 1)] == -0.25f);
        }
    }
    // The flag has to be set before the join: the writer loops until it sees it, so joining first
    // would wait forever.
    stop.store (true);
    audio.join();
    // Shows that the writer really ran; without it the loop above could pass on an untouched ring
    // of zeros.
    EXPECT_GT (p.widthScopeWritePos.load(), 0);
}
