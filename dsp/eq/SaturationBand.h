#pragma once

#include "dsp/eq/Biquad.h"

/** One block's settings of a band's saturation; the caller keeps the previous block's
    record so that drive, output and mix glide from one block to the next. */
struct SaturationBandParams
{
    int model = 2;
    float driveDb = 10.0f;
    float mix = 1.0f;        // 0 .. 1
    float outputDb = 0.0f;
    /** While the mix glides, the region signal's dry share and the wet signal's share stand
        apart from it: the share that falls goes ahead in decibels and the one that rises
        follows linearly, so that saturations in series whose changes meet (one giving way
        while the next takes over) pass no more of either than both ends do. Below 0 they
        follow the mix (wet = mix, dry = 1 - mix). */
    float wetShare = -1.0f, dryShare = -1.0f;
};

/** The wet signal's and the region signal's shares of a saturation's output. */
inline double saturationWetShare (const SaturationBandParams& p) noexcept
{
    return p.wetShare >= 0.0f ? p.wetShare : p.mix;
}
inline double saturationDryShare (const SaturationBandParams& p) noexcept
{
    return p.dryShare >= 0.0f ? p.dryShare : 1.0 - (double) p.mix;
}

/** A share a fraction t (0 .. 1) along its glide from `from` to `to`: linearly while it
    rises, in equal decibel steps while it falls (down to -60 dB of where it started, then
    at the end straight to `to`). */
double saturationShareAlong (double from, double to, double t) noexcept;

/** One row of the saturation model table. */
struct SaturationModel
{
    const char* name;
    double driveOffsetDb, emphasisGainDb, emphasisHz, clipOrder, bias;
    double makeupPerDriveDb, makeupOffsetDb, lowPassHz, evenAmount;
    int colourEq;
    double colourHighPassHz, colourHighPassQ, colourPeakHz, colourPeakDb, colourPeakQ, colourShelfHz, colourShelfDb;
};

constexpr int numSaturationModels = 10;

/** The ten models, indexed by the band's model choice. */
const SaturationModel& saturationModel (int model) noexcept;

/** Output low-pass frequencies at and above this count as no low-pass. */
constexpr double saturationNoLowPassHz = 94080.0;

/** The model's clipper x / (1 + |x|^c)^(1/c): 16,385 values for x = j/128 - 64 followed by
    16,385 slopes. Built once for the process, read-only afterwards. */
const double* softClipCurve (int model) noexcept;
constexpr int softClipCurveCount = 16385;

/** tanh (x) for x = j/64 - 20: 2,561 values followed by 2,561 slopes 1 - tanh^2. */
const double* tanhCurve() noexcept;
constexpr int tanhCurveCount = 2561;

/** Cubic Hermite interpolation of a table of values and slopes at x; the table's first
    point sits at -offset, points step apart. Callers keep (x + offset) at or above 0. */
inline double hermiteLookup (const double* values, const double* slopes, double x, double offset, double step,
                             int count) noexcept
{
    const double p = (x + offset) / step;
    int i = (int) p;
    if (i >= count - 1)
        i = count - 2;
    const double t = p - (double) i;
    const double t2 = t * t, t3 = t2 * t;
    return (2.0 * t3 - 3.0 * t2 + 1.0) * values[i] + (t3 - 2.0 * t2 + t) * step * slopes[i]
         + (3.0 * t2 - 2.0 * t3) * values[i + 1] + (t3 - t2) * step * slopes[i + 1];
}

/** The model's clipper as the band evaluates it: from the table by Hermite interpolation
    where it serves, computed directly for tiny and huge inputs. */
double saturationClip (int model, double v) noexcept;

/** The saturation module of one band: the band's region of the spectrum is replaced, in
    proportion to the mix, by its saturated version; the rest of the spectrum passes
    untouched. The clipper runs at four times the sample rate on a pre-emphasised copy and
    only its distortion residual is added back, so at low drive the band stays clean.

    The oversampled path delays and shapes what it carries (anti-aliasing pairs, DC block),
    while the region signal the residual is added to is undelayed. So the residual keeps
    only the distortion: the path's output less the path's own linear response scaled by
    the clipper's linear gain; the linear part goes back undelayed, as the region signal
    (or, for the colour models, the colour equaliser) times that gain. At low drive the
    gain is one and this is the plain residual; when the clipper compresses, the band's
    linear gain is the clipper's at every frequency, instead of rising where the path's
    delay turns a compressed, delayed copy against the undelayed signal. */
struct SaturationBand
{
    /** The sections of one channel, in the order the signal meets them. */
    struct Channel
    {
        Biquad regionFilter, emphasis, deEmphasis, outputLowPass, harmonicLowPass;
        Biquad residualDcBlock, evenDcBlock;
        Biquad shapedUp[2], shapedDown[2], linearDown[2], plainUp[2], evenDown[2];
        Biquad colourHighPass, colourPeak, colourShelf;
        /** The oversampled path's own linear response to the region signal: the plain
            upsampled region signal decimated by a fourth anti-aliasing pair. */
        Biquad plainDown[2];
        /** The colour equaliser again (high-pass, peak, shelf), run on the part of the
            region signal that the clipper's compression takes off (colour models). */
        Biquad compressedColour[3];
        /** The clipper's output times its input and its input squared, over the four
            phases of each sample, followed by one pole at linearGainHz: their ratio is
            the clipper's linear gain, the least-squares fit of its output to its input. */
        double linearCross = 0.0, linearPower = 0.0;

        void clearStates() noexcept;
    };

    Channel channels[2];
    /** Corner at which the clipper's linear gain is followed: slow beside the signal, so
        the gain makes no products of its own, quick beside the music's dynamics. */
    static constexpr double linearGainHz = 20.0;
    int model = -1;
    int region = -1;
    double sampleRate = 0.0;
    double bandFrequency = -1.0;
    double bandQ = -1.0;

    /** The region signal of each channel's last samples, a ring written at historyWrite:
        a model change starts the new model's sections from it rather than from rest. */
    static constexpr int historyLength = 1024;
    float history[2][historyLength] {};
    int historyWrite = 0;
    int historyFill = 0;
    int historyChannels = 0;
    bool settlePending = false;
    /** Set during the first of the two replays of a model change (see settleOnHistory). */
    bool quickGain = false;

    /** The wet signal (compensated saturated band) of each channel's last sample. */
    double lastWet[2] {};
    /** After a model change the step between the two models' output at the boundary,
        faded out over declickSeconds; declickDone counts the samples done. */
    static constexpr double declickSeconds = 0.005;
    double declickOffset[2] {};
    int declickDone = 1 << 30;

    /** Called before every process call; redesigns only what changed. A rate change clears
        the memories; a model change keeps the region filter and has the next process call
        first run the new model over the remembered region signal, so that its sections hold
        what they would had it been running all along; a region, frequency or Q move beyond
        0.1 % keeps the memories. */
    void prepare (int newModel, double newSampleRate, int newRegion, double frequency, double q) noexcept;

    /** Clears the memories of every section of both channels and the remembered signal. */
    void reset() noexcept;

    /** In place on at most two channels. harmonicOut (or any of its two pointers) may be
        null; otherwise each channel's distortion, scaled by mix and output compensation, is
        added into it. energy, when given, accumulates mix^2 D^2 and the region signal
        squared for the distortion meter. */
    void process (float* const* channels, int numChannels, int numSamples, const SaturationBandParams& previous,
                  const SaturationBandParams& current, float* const* harmonicOut, double* energy) noexcept;

private:
    int declickLength() const noexcept;
    static double declickWeight (int done, int length) noexcept;
    void designModel() noexcept;
    void designRegion() noexcept;
    /** Starts every section after the region filter from the remembered region signal as
        the current model at the given drive would have left it. */
    void settleOnHistory (const SaturationBandParams& at) noexcept;
    /** The process loop. A replay runs the remembered region signal (no region filter, no
        history written). */
    void run (float* const* channels, int numChannels, int numSamples, const SaturationBandParams& previous,
              const SaturationBandParams& current, float* const* harmonicOut, double* energy, bool replay) noexcept;
};
