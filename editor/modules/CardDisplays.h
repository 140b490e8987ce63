#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/AnalysisData.h"

#include <array>
#include <functional>

#include "processor/EditorServices.h"

/** The SIDE CHAIN card's view: the range the band's dynamics and spectral parts listen to
    and how far they move the band now, or a message saying why there is nothing to show.
    Takes no clicks. Message thread. */
class SideChainView : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    SideChainView() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;

    /** What the view shows now: the two message lines, empty when it draws the range. */
    struct Message { juce::String title, hint; };
    Message message() const;

    /** The band's own range and the range listened to, in Hz, and the view around both. */
    struct Ranges { float lo, hi, listenLo, listenHi, viewLo, viewHi; int parts; };
    Ranges ranges() const;

    int band = 0;
    std::function<int (int band)> shapeHook;
    const EditorServices* processor = nullptr;

private:
    float value (const char* suffix) const;
    int shapeCode() const;
};

/** The widener card's scope: the output's stereo picture as a half-plane of points and
    its correlation. Repaints itself 30 times a second while it shows. */
class WideScope : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    WideScope() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
    void visibilityChanged() override { followShowing(); }
    void parentHierarchyChanged() override { followShowing(); }

    /** The newest 1024 frames of the output history, left then right; the analysis the
        paint does (zoom and correlation) from them. */
    void readHistory (std::array<float, 2048>& frames) const;
    void analyse (const std::array<float, 2048>& frames);

    const EditorServices* processor = nullptr;
    float zoom = 1.0f, correlation = 1.0f;
    bool silent = true;

private:
    void timerCallback() override;
    void followShowing();
    std::array<float, 2048> frames {};
    ReaderHold scopeReading;   // held while the scope shows
};

/** The ENVELOPE FOLLOWER's output bar with its readout ("42 %   -12 dB"). */
class EnvMeter : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    EnvMeter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;

    /** A frame's output (0..1) and level in dB at time nowMs: the bar follows in 60 ms up
        and 90 ms down, the dB and percent readouts in 250 ms (the dB jumps up out of
        silence); repaints when the bar moves more than 0.25 px or the readout changes. */
    void setLevel (float level, float db, double nowMs);
    static juce::String readoutText (float percent, float db);

    float level = 0.0f, levelDb = -120.0f, percent = 0.0f, lastBarWidth = -1.0f;
    double lastUpdateMs = -1.0;
    juce::String readout;
};

/** One cycle of the AUTOMATION card's LFO with its depth, target and the moving dot. */
class LfoPreview : public juce::Component
{
public:
    LfoPreview() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;

    /** The readout's second line: "±6.0 dB", "±1.00 oct" or "off". */
    juce::String readout() const;
    /** The curve's value (-1..1) at phase x for a shape. */
    static float shapeValue (int shape, float x);
    /** The curve's half height in pixels. */
    float amplitude() const;

    int band = 0;
    const EditorServices* processor = nullptr;

    /** Whether what the preview draws differs from what it drew when last asked (the band,
        its LFO values and, while it runs, the moving point); notes the look it answers for.
        A preview whose look stayed needs no repaint. */
    bool lookMoved();

private:
    float value (const char* suffix) const;
    bool active() const;

    std::array<float, 8> drawnLook {};
    bool lookNoted = false;
};
