#pragma once

#include "dsp/eq/Biquad.h"

#include <cmath>
#include <vector>

/** The widener's effect types, in the order of the "wd_fxtype" and "wfxtype" choices. */
namespace WidenerFx
{
    enum : int
    {
        shift = 0,
        delay = 1,
        expander = 2
    };
}

/** One block's settings of a stereo widener. The defaults leave the image unchanged. */
struct WidenerParams
{
    float width = 1.0f;          // 0 .. 3
    bool fxOn = false;
    int fxType = WidenerFx::shift;
    float fxMix = 1.0f;          // 0 .. 1
    float delayMs = 25.95f;      // positive delays the right channel, negative the left
    float sizeMs = 10.0f;
    bool warm = true;
    float shiftCents = 10.27f;
    float tightMs = 1000.0f;
    float rotation = 0.0f;       // -1 .. 1
    float pan = 0.0f;            // -1 .. 1
    bool bassBypass = false;
    float bassHz = 150.0f;
    float bassGain = 1.0f;       // linear
    float level = 1.0f;          // linear

    WidenerParams() noexcept = default;
};

/** How long a widener's effect takes after a reset until its lines hold the signal it
    reads back: the inter-channel delay, the longest expander tap, or the pitch shifter's
    first read position; 0 without an effect. Until then its output lacks what the lines
    will add. */
double widenerFillSeconds (const WidenerParams& params) noexcept;

/** Widens, rotates and pans the stereo image, with one of three decorrelation effects
    (opposite pitch shifts, an inter-channel delay, a five-tap early-reflection pattern)
    and an optional bypass that keeps the lows in their own image. Everything runs in
    double precision inside; the buffers are float. */
struct Widener
{
    struct WarmFilter
    {
        double c0 = 1.0, c1 = 0.0;
        double inPrev = 0.0, stage1 = 0.0, stage1Prev = 0.0, stage2 = 0.0;
    };

    struct Shifter
    {
        double readDelay = 0.0, oldDelay = 0.0;   // samples
        int fadeLeft = 0, fadeLength = 0;
    };

    double sampleRate = 48000.0;
    int size = 0, mask = 0, writeIndex = 0;
    std::vector<float> delayL, delayR;
    /** Beside the lines, the level each sample was written under: the effect plays what it
        reads back at the lower of that level and the level now. The lines hold the input as
        it came, which the level multiplies only on the way out; at the level now alone, a
        raised level lifted what the lines recorded before, under settings that no longer
        hold. In series that is the program an earlier band boosted and this band cut,
        played on at full once both are released: a band's lines then replayed the chain's
        earlier, louder program, and the next band stored that. */
    std::vector<float> writtenLevel;
    Biquad bassSplit[8];   // low-pass stage 1 L, R, stage 2 L, R; then the high-passes alike
    Biquad bassSplitOld[8];   // the split a jump of its frequency crossfades from
    int bassFadeLeft = 0, bassFadeLength = 0;
    bool bassRan = false;   // the split ran in the last block: its memories fit its coefficients
    WarmFilter warmFilter[2];
    bool initialised = false;
    float designedBassHz = -1.0f;
    int designedWarm = -1;
    double fade = 0.0;
    double width = 1.0, rotation = 0.0, pan = 0.0, fxMix = 0.0, level = 1.0, bassGain = 1.0;
    double delaySamples = 0.0, sizeMs = 10.0;
    Shifter shifter[2];
    double grainCounter = 0.0;

    /** How the on/off fade moves the level. Off (as the global widener runs), the fade
        crossfades the whole output, level and all, with the input: matched against
        another path's fade the input then cancels. On (as the bands' wideners run, in
        series), switching off glides the level home to unity and switching on glides it
        from there, on the level's own glide in decibels, and the fade crossfades the
        processing alone: a band leaving with a cut by the fade's straight line while the
        next one's boost glides down in decibels played the cut gone with the boost still
        there, far above what the chain holds before and after. */
    bool levelGlidesWithFade = false;

    /** Sizes the delay lines for the rate (message thread, audio stopped), then resets. */
    void prepare (double newSampleRate);

    /** Gives the delay lines back; process then passes its input until the next prepare.
        Message thread, while the audio thread runs no block of this widener. */
    void releaseLines();

    /** Clears lines and memories; the fade keeps its value. */
    void reset() noexcept;

    /** In place; fadeTarget 1 while the widener should be heard, 0 while it should not. */
    void process (float* left, float* right, int numSamples, const WidenerParams& params, float fadeTarget) noexcept;

    /** The current on/off fade, 0 .. 1. */
    double fadeLevel() const noexcept { return fade; }

    /** Samples the widener still has to run: 0 exactly when its fade has reached 0 with
        the target at 0, so the caller may stop calling it. */
    int tailLength() const noexcept;

private:
    double lastFadeTarget = 0.0;
    /** The level's natural log, the one it glides in; at silentLogLevel the level is 0. */
    static constexpr double silentLogLevel = -13.815510557964274;   // ln (1e-6), -120 dB
    // The level's log as heard; where it glides with the fade, 0 (unity) while faded out.
    double logLevel = 0.0;
    /** The time constant of the level's glide, and of the image controls' glides. */
    static constexpr double levelGlideSeconds = 0.015;
    /** How close (in natural log) a glide comes to its target before it lands on it. */
    static constexpr double levelArrival = 1.0e-9;
    static double logLevelOf (double linear) noexcept { return linear > 1.0e-6 ? std::log (linear) : silentLogLevel; }
    /** A gain that glides in decibels (as the level does), down to silence at silentLogLevel. */
    struct LogGlide
    {
        double log = 0.0, gain = 1.0;
        void jump (double target) noexcept
        {
            gain = target;
            log = logLevelOf (target);
        }
        void step (double target, double share) noexcept;
    };
    // The mid and side weights of the width and the two gains of the pan. In series the
    // bands' wideners multiply them: glided linearly, a width or pan moving one way in one
    // band and the other way in the next rose far above what either end gives.
    LogGlide midWeight, sideWeight, panLeft, panRight;
    double shiftRate = 0.0, window = 1.0;
    std::vector<float> searchScratch;   // the current signal the realignment compares against

    double readLinear (const std::vector<float>& line, double delay) const noexcept;
    /** A read of the effect: the line at the delay, at no more than the level it was written under. */
    double readReplay (const std::vector<float>& line, double delay) const noexcept;
    double replayShare (int back) const noexcept;
    float levelAsWritten = 0.0f;   // the level now, as the lines store it
    int levelSteadyFor = 0;        // the newest samples of the lines, written at levelAsWritten
    double shiftRead (int channel) noexcept;
    void realignShift (int channel) noexcept;
    void designBass (float bassHz) noexcept;
    void designWarm (bool warm) noexcept;
};

/** A band's own widener: a split filter isolates the band's region, a widener works on
    that part with the band's settings and only its change is added back. */
struct WidenerBand
{
    double sampleRate = 48000.0;
    double frequency = -1.0;
    double Q = -1.0;
    int region = -1;   // -1 forces a redesign
    Biquad splitLeft, splitRight;
    Widener widener;
    bool active = false;   // kept by the processor: whether the band's widener runs

    WidenerBand() noexcept { widener.levelGlidesWithFade = true; }

    /** Rate for the split and the widener, a forced redesign, inactive. Without lines the
        widener keeps no delay lines (releaseLines) until a prepare with them. */
    void prepare (double newSampleRate, bool withLines = true);

    /** Region 0 the whole signal, 1 the band (band-pass), 2 below it, 3 above it. */
    void setFilter (int newRegion, double newFrequency, double q) noexcept;

    /** scratch holds at least 4 x numSamples floats. */
    void process (float* left, float* right, int numSamples, const WidenerParams& params, float fadeTarget,
                  float* scratch) noexcept;

    /** Clears the split sections and resets the widener, for a band that starts again. */
    void reset() noexcept;

    /** Resets, then starts from silence (its own fade rises from 0) or at full, for a
        band whose fade something outside covers. */
    void start (bool atFull) noexcept;
};
