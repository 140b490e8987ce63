#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Dl88Convolver.h"
#include "dsp/rack_tone/EmbeddedData.h"

/** One tilt shelf of the colour unit: single-precision coefficients (normalised) and a
    transposed direct form II state per channel. */
struct Dl88Shelf
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] {}, z2[2] {};

    float run (int channel, float v) noexcept
    {
        const float y = b0 * v + z1[channel];
        z1[channel] = b1 * v - a1 * y + z2[channel];
        z2[channel] = b2 * v - a2 * y;
        return y;
    }
    void clear() noexcept
    {
        z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
    }
    /** Scales the state, as if the past input had come in at factor times its level. */
    void scale (float factor) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            z1[c] *= factor;
            z2[c] *= factor;
        }
    }
};

/** Designs a low or high shelf of gainDb at frequency (not below 2 Hz) for the rate, in
    double precision, stored as float; the state is left alone. */
void dl88DesignShelf (Dl88Shelf& filter, bool low, double frequency, double gainDb, double fs) noexcept;

/** The pole of the degrade smoothers at a rate: log-log interpolation between the fitted
    rates around it, clamped to 0 .. 0.95. */
double dl88DegradeCoefficient (double fs) noexcept;

/** The level constant of the library rate nearest to fs (the earlier on a tie). */
double dl88IrGain (double fs) noexcept;

/** The degrade stage's bend of one sample before its smoothers: truncated to 14 bits,
    then halved and bent by the harmonics setting h (0 .. 1), within +-0.5011872. */
double dl88DegradeShape (double v, double h) noexcept;

/** The vintage colour unit: drive, saturation, a degrade stage that quantises and bends,
    two tilt shelves, a library response blended with the unconvolved signal, hum and hiss
    loops and a fast 32:1 limiter. No latency. The processor prepares it for the bay's rate;
    process works at that rate and never allocates. */
struct Dl88Engine
{
    double rate = 0.0;                      // 0: not prepared
    double degradeCoefficient = 0.0;
    double degradeState[2][8] {};
    double limiterEnvelope[2] {};
    double limiterRelease = 0.0, limiterAttack = 0.0, limiterThreshold = 0.0;
    double irGain = 1.0;
    Dl88Shelf lfShelf, hfShelf;
    /** The tilts the shelves are designed for now: a new tilt glides there in decibels
        (rising in 10 ms, falling in 2 ms, as the gains do) and the shelf is designed anew
        each sample on the way. Taken at once, an HF tilt raised 11.5 dB played the top
        octave at the old, 15.7 dB hotter output while that fell (6.5 dB above both
        settings). The first block after prepare or reset takes them at once. */
    float lastLf = 1.0e9f, lastHf = 1.0e9f;
    Dl88Convolver convolver;
    int loadedIr = -1;
    double noisePosition = 0.0;
    float gainReductionDb = 0.0f;
    bool firstBlock = true;
    float inGain = 1.0f, outGain = 1.0f, blend = 0.0f;
    /** The input gain the shelves' and the response's history came in at: a lowered input
        scales that history down with it (in steps of a decibel at most). Left at the old,
        hot level, the response played out an input lowered 31 dB for tens of milliseconds
        under an output raised 25 dB (6 dB above both settings). A raised input leaves it. */
    float historyGain = 1.0f;
    double mixNow = -1.0;        // the glided mix, -1 until the first block
    double limiterShare = 0.0;   // how much of its reduction the limiter applies, 0..1
    int limiterHold = 0;         // samples the limiter switched off still holds on, in full
    /** The switched stages of the last block (saturate, dirt, degrade, mono), as bits:
        a switch changes the wet path's level at once, so lowered gains and a lowered mix
        come with it at once (gliding, a lowered output still stood tens of dB hot for
        milliseconds over the louder path a switch had let in, and a mix falling from 96 %
        to 2 % on its 10 ms weighed the unbounded path that saturate and degrade switched
        off let in). -1 until the first block. */
    int lastSwitches = -1;

    /** The response library and the noise loops played; prepare points them at the
        embedded ones. */
    const DlirIndex* library = nullptr;
    const DlnzHeader* noise = nullptr;

    /** Sets up for the rate (not positive: 48 kHz), sizes the convolver for the longest
        library response and resets. Allocates: prepareToPlay only. */
    void prepare (double sampleRate);
    /** The same with another library and noise loops (which must outlive the engine). */
    void prepare (double sampleRate, const DlirIndex& responses, const DlnzHeader& loops);

    /** Clears every signal state; the loaded response stays. */
    void reset() noexcept;

    /** Loads library response n into the convolver, with a 20 ms crossfade or at once. */
    void loadIr (int n, bool crossfade) noexcept;

    /** One block in place; numChannels 1 or 2. Raises inPeak to the input peak and outPeak
        to the wet peak after the limiter. sampleRate is not used: the engine runs at the
        rate it was prepared for. */
    void process (float* const* channels, int numChannels, int numSamples, const Dl88Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;

private:
    void clearSignalState() noexcept;
};
