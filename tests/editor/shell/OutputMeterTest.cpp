// The output meter feed: falling and held peaks, the quarter-second RMS, smoothing, the
// Mid/Side switch and the peak read-out, all from atomics the test sets by hand.

#include "editor/shell/OutputMeter.h"
#include "editor/shell/OutputMeterFeed.h"
#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>

namespace
{
    /** The processor's output records, written by the test instead of the audio thread. */
    struct FakeOutput
    {
        std::atomic<float> peaks[4] {};
        std::atomic<double> sums[4] {};
        std::atomic<std::int64_t> count { 0 };

        MeterSource source()
        {
            MeterSource s;
            for (size_t i = 0; i < 4; ++i) { s.peaks[i] = &peaks[i]; s.sums[i] = &sums[i]; }
            s.count = &count;
            return s;
        }
        /** Adds n samples of a steady level (linear RMS) to every total. */
        void feed (double rms, std::int64_t n)
        {
            for (auto& s : sums) s.store (s.load() + rms * rms * (double) n);
            count.store (count.load() + n);
        }
        void peak (float magnitude) { for (auto& p : peaks) p.store (magnitude); }
    };

    float db (float magnitude) { return 20.0f * std::log10 (magnitude); }
    constexpr float dt = 0.01f;
}

TEST (OutputMeterFeed, FallingAndHeldPeaks)
{
    FakeOutput out;
    OutputMeterFeed f;
    double now = 1000.0;

    out.peak (1.0f);
    f.step (out.source(), 48000.0, false, dt, now);
    EXPECT_FLOAT_EQ (f.peakFallDb[0], 0.0f);
    EXPECT_FLOAT_EQ (f.peakHoldDb[0], 0.0f);
    EXPECT_FLOAT_EQ (f.peakHoldTimer[0], 2.5f);
    EXPECT_EQ (out.peaks[0].load(), 0.0f);   // taken

    // Silence: the falling peak drops 26.5 dB/s; the hold stays 2.5 s, then 14 dB/s.
    for (int i = 0; i < 100; ++i)
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    EXPECT_NEAR (f.peakFallDb[0], -26.5f, 0.01f);
    EXPECT_FLOAT_EQ (f.peakHoldDb[0], 0.0f);
    for (int i = 0; i < 150; ++i)
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    EXPECT_NEAR (f.peakHoldDb[0], 0.0f, 0.15f);      // 2.5 s have just passed
    for (int i = 0; i < 100; ++i)
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    EXPECT_NEAR (f.peakHoldDb[0], -14.0f, 0.15f);

    // The hold never falls below the current peak.
    for (int i = 0; i < 300; ++i)
    {
        out.peak (0.1f);
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    }
    EXPECT_NEAR (f.peakHoldDb[0], -20.0f, 1e-3f);
    EXPECT_NEAR (f.peakFallDb[0], -20.0f, 1e-3f);
}

TEST (OutputMeterFeed, RisingFromSilenceJumpsThenSmooths)
{
    float shown = -120.0f;
    meterfeed::smoothMeterLevel (shown, -10.0f, 0.0f, 0.06f, 0.16f);
    EXPECT_FLOAT_EQ (shown, -30.0f);                 // the jump, no time passed
    meterfeed::smoothMeterLevel (shown, -10.0f, 0.06f, 0.06f, 0.16f);
    EXPECT_NEAR (shown, -30.0f + 20.0f * (1.0f - std::exp (-1.0f)), 1e-4f);
    meterfeed::smoothMeterLevel (shown, -60.0f, 0.16f, 0.06f, 0.16f);
    EXPECT_NEAR (shown, -60.0f + (-30.0f + 20.0f * (1.0f - std::exp (-1.0f)) + 60.0f) * std::exp (-1.0f), 1e-3f);

    // From deep silence towards a quiet target the jump stops at -70.
    float deep = -120.0f;
    meterfeed::smoothMeterLevel (deep, -95.0f, 0.0f, 0.06f, 0.16f);
    EXPECT_FLOAT_EQ (deep, -70.0f);
    EXPECT_FLOAT_EQ (meterfeed::gainToDecibels (1.0e-6f), -120.0f);
}

TEST (OutputMeterFeed, QuarterSecondRms)
{
    struct Case { const char* name; int frames; double rms; float expectDb; };
    // 10 ms frames of 480 samples at 48 kHz: 25 frames fill the 12000-sample window.
    const Case cases[] {
        { "full window", 40, 0.5, db (0.5f) },
        { "burst of 5 frames reads over the whole window", 5, 0.5, db (0.5f) + 10.0f * std::log10 (0.2f) },
    };
    for (const auto& c : cases)
    {
        FakeOutput out;
        OutputMeterFeed f;
        double now = 1000.0;
        f.step (out.source(), 48000.0, false, dt, now);
        for (int i = 0; i < c.frames; ++i)
        {
            out.feed (c.rms, 480);
            f.step (out.source(), 48000.0, false, dt, now += 10.0);
        }
        EXPECT_NEAR (f.rmsDb[0], c.expectDb, 0.01f) << c.name;
    }

    // Frames without a new block hold no samples and do not break the window.
    FakeOutput out;
    OutputMeterFeed f;
    double now = 1000.0;
    for (int i = 0; i < 60; ++i)
    {
        if (i % 2 == 0) out.feed (0.5, 960);
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    }
    EXPECT_NEAR (f.rmsDb[0], db (0.5f), 0.01f);

    // A sample rate of 0 counts as 48 kHz.
    OutputMeterFeed g;
    FakeOutput o2;
    g.step (o2.source(), 0.0, false, dt, 0.0);
    o2.feed (0.5, 6000);
    g.step (o2.source(), 0.0, false, dt, 10.0);
    EXPECT_NEAR (g.rmsDb[0], db (0.5f) + 10.0f * std::log10 (0.5f), 0.01f);
}

TEST (OutputMeterFeed, RestartedTotalsGiveNoNegativeStep)
{
    FakeOutput out;
    OutputMeterFeed f;
    double now = 1000.0;
    for (int i = 0; i < 30; ++i)
    {
        out.feed (0.5, 480);
        f.step (out.source(), 48000.0, false, dt, now += 10.0);
    }
    // The processor starts its totals again, smaller than what was seen before.
    for (auto& s : out.sums) s.store (0.0);
    out.count.store (0);
    f.step (out.source(), 48000.0, false, dt, now += 10.0);
    for (const auto& r : f.rmsRing)
    {
        EXPECT_GE (r.count, 0);
        for (double s : r.sums) EXPECT_GE (s, 0.0);
    }
    out.feed (0.5, 480);
    f.step (out.source(), 48000.0, false, dt, now += 10.0);
    EXPECT_NEAR (f.rmsDb[0], db (0.5f), 0.01f);
}

TEST (OutputMeterFeed, MidSideSwitchResetsAndPicksChannels)
{
    FakeOutput out;
    OutputMeterFeed f;
    out.peaks[0].store (1.0f);
    out.peaks[2].store (0.1f);
    f.step (out.source(), 48000.0, false, dt, 10.0);
    EXPECT_FLOAT_EQ (f.peakFallDb[0], 0.0f);

    out.peaks[0].store (1.0f);
    out.peaks[2].store (0.1f);
    f.step (out.source(), 48000.0, true, 0.0f, 20.0);
    EXPECT_TRUE (f.midSideChanged);
    EXPECT_NEAR (f.peakFallDb[0], -20.0f, 1e-4f);    // channel A is mid now
    EXPECT_FLOAT_EQ (f.peakFallDb[1], -90.0f);
    EXPECT_FLOAT_EQ (f.peakHoldDb[1], -120.0f);
    EXPECT_FLOAT_EQ (f.meterShown[1], -120.0f);
}

// --- Through the editor -------------------------------------------------------------------

TEST (OutputMeter, PeakReadoutTextAndColour)
{
    editortest::EditorFixture fx (1);
    auto& e = *fx.editor;
    auto& a = fx.processor->analysis;
    struct Case { float magnitude; const char* text; std::uint32_t colour; };
    const Case cases[] {
        { 0.0f, "-INF", paletteText },
        { std::pow (10.0f, -0.10003f / 20.0f), "-0.1", paletteText },
        { 1.0f, "0.0", paletteAccent },
    };
    for (const auto& c : cases)
    {
        e.outputMeter.peakButton.onClick();   // reset
        a.peakLeft.store (c.magnitude);
        a.peakRight.store (c.magnitude * 0.5f);
        e.eqDisplay.frame().framesSinceRepaint = 0;
        e.outputMeter.updateOutputMeter (0.01f);
        EXPECT_EQ (e.outputMeter.peakButton.getButtonText(), juce::String (c.text)) << c.text;
        EXPECT_EQ (e.outputMeter.peakButton.findColour (juce::TextButton::textColourOffId).getARGB(), c.colour) << c.text;
    }

    // The read-out holds its highest peak; a quieter one does not lower it.
    a.peakLeft.store (0.5f);
    e.eqDisplay.frame().framesSinceRepaint = 0;
    e.outputMeter.updateOutputMeter (0.01f);
    EXPECT_EQ (e.outputMeter.peakButton.getButtonText(), "0.0");
}

TEST (OutputMeter, MidSideViewSwitchesTheMeterLetters)
{
    editortest::EditorFixture fx (1);
    auto& e = *fx.editor;
    auto& a = fx.processor->analysis;
    a.peakLeft.store (1.0f);
    e.eqDisplay.frame().framesSinceRepaint = 0;
    e.outputMeter.updateOutputMeter (0.01f);
    EXPECT_FALSE (e.outputMeter.levelMeter.midSide);
    const float readout = e.outputMeter.peakReadoutDb();

    e.eqDisplay.setView (1);
    e.eqDisplay.frame().framesSinceRepaint = 0;
    e.outputMeter.updateOutputMeter (0.01f);
    EXPECT_TRUE (e.outputMeter.levelMeter.midSide);
    EXPECT_FLOAT_EQ (e.outputMeter.feed().peakHoldDb[0], -120.0f);
    EXPECT_FLOAT_EQ (e.outputMeter.peakReadoutDb(), readout);   // the read-out keeps its value

    // Outside a repaint frame the level meter is left alone.
    a.peakMid.store (1.0f);
    const auto before = std::make_tuple (e.outputMeter.levelMeter.slowLevel, e.outputMeter.levelMeter.fastLevel, e.outputMeter.levelMeter.holdLevel);
    e.eqDisplay.frame().framesSinceRepaint = 3;
    e.outputMeter.updateOutputMeter (0.01f);
    EXPECT_EQ (std::make_tuple (e.outputMeter.levelMeter.slowLevel, e.outputMeter.levelMeter.fastLevel, e.outputMeter.levelMeter.holdLevel), before);
}

// --- The meter part on its own ------------------------------------------------------------

TEST (OutputMeterAlone, ReadsItsSourceAndShowsOnRepaintFramesOnly)
{
    FakeOutput out;
    bool midSide = false, repaintFrame = true;
    double now = 1000.0;
    OutputMeter meter ({ out.source(), [] { return 48000.0; }, [&midSide] { return midSide; },
                         [&repaintFrame] { return repaintFrame; }, [] { return 0xff9fd6ffu; }, [&now] { return now; } });
    meter.layout (980);
    EXPECT_EQ (meter.peakButton.getBounds(), juce::Rectangle<int> (909, 13, 54, 22));
    EXPECT_EQ (meter.levelMeter.getBounds(), juce::Rectangle<int> (904, 38, 76, 422));

    out.peaks[0].store (0.5f);
    meter.updateOutputMeter (dt);
    EXPECT_EQ (meter.peakButton.getButtonText(), "-6.0");
    EXPECT_EQ (meter.levelMeter.colour, 0xff9fd6ffu);
    EXPECT_EQ (out.peaks[0].load(), 0.0f);   // taken

    // Outside a repaint frame the read-out keeps its text but the held peak rises.
    repaintFrame = false;
    out.peaks[1].store (1.0f);
    now += 10.0;
    meter.updateOutputMeter (dt);
    EXPECT_EQ (meter.peakButton.getButtonText(), "-6.0");
    EXPECT_FLOAT_EQ (meter.peakReadoutDb(), 0.0f);
    repaintFrame = true;
    now += 10.0;
    meter.updateOutputMeter (dt);
    EXPECT_EQ (meter.peakButton.getButtonText(), "0.0");
    EXPECT_EQ (meter.peakButton.findColour (juce::TextButton::textColourOffId).getARGB(), paletteAccent);

    // The Mid / Side view switches the letters; a click on the read-out resets it.
    midSide = true;
    now += 10.0;
    meter.updateOutputMeter (dt);
    EXPECT_TRUE (meter.levelMeter.midSide);
    EXPECT_TRUE (meter.feed().midSide);
    meter.peakButton.onClick();
    EXPECT_EQ (meter.peakButton.getButtonText(), "-INF");
    EXPECT_FLOAT_EQ (meter.peakReadoutDb(), -1000.0f);
}
