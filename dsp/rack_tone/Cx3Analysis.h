#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Cx3Fft.h"

#include <array>
#include <complex>
#include <vector>

/** The level factors of the CX-3's three components (0 for a setting of 0.0005 or less). */
struct Cx3Levels
{
    float ambience = 1.0f, voice = 1.0f, reverb = 1.0f;
    float wet = 1.0f;   // on the whole resynthesis: the output gain times the mix
};

/** One channel's short-time analysis of the CX-3 voice separator: frames of N samples
    every H = N / 4, square-root Hann windows for analysis and synthesis. Each frame
    estimates, per bin, the shares of voice V, voice reverberation R and ambience Am
    (summing to 1), applies the component gains and adds its resynthesis to the output by
    overlap-add, so a sample leaves exactly N samples after it entered.

    cx3PrepareAnalyser allocates; everything else allocates nothing. */
struct Cx3Analyser
{
    int frameSize = 0, hop = 0, bins = 0;
    double sampleRate = 0.0;
    const Cx3Fft* fft = nullptr;

    std::vector<double> window, inputFrame, outputAccumulator, outputHop;
    int framePosition = 0;
    std::vector<std::complex<double>> spectrum, lagBuffer;

    // Per-bin statistics: power, smoothed power, noise floor, running and history minima,
    // log power.
    std::vector<double> power, smoothed, noiseFloor, runningMinimum, historyMinimum, logPower;
    std::array<std::vector<double>, 8> minimumHistory;
    std::vector<std::vector<double>> powerHistory;   // historySlots vectors
    int minimumSlot = 0, frameCounter = 0, framesPerSlot = 1;
    int powerHistorySlot = 0, historySlots = 1;
    std::vector<double> levelRing, noiseRing;
    int ringPosition = 0, ringLength = 1;

    // One-pole coefficients per frame for the time constants of their names.
    double a30 = 0.0, a10 = 0.0, aFast = 0.0, a20 = 0.0, aSlow = 0.0, a8 = 0.0, a5 = 0.0, a2s = 0.0, aMid = 0.0;

    // Frame statistics: voice hold, voice afterglow, decay statistic (dB), short level (dB),
    // level peak (dB), presence.
    double voiceHold = 0.0, voiceAfterglow = 0.0, decayStatistic = 20.0, shortLevel = -200.0, levelPeak = 0.0, presence = 0.0;
    bool firstFrame = true;

    int k80 = 0, k4000 = 0, k250 = 0, lag0 = 0, lag1 = 0;

    std::vector<double> voice, ambience, reverb;   // estimates per bin
    bool frameReady = false;
};

/** The engine fields the FIR path uses: a scratch vector of N complex doubles, the kernel
    length K = min (N / 2, 1024), two float kernels of K taps per channel (first tap 1 after
    preparation), the kernel in use and a crossfade counter per channel. */
struct Cx3KernelBank
{
    std::vector<std::complex<double>> scratch;
    int kernelLength = 0;
    std::array<std::array<std::vector<float>, 2>, 2> kernels;   // [channel][0 or 1]
    std::array<int, 2> kernelInUse {};
    std::array<int, 2> crossfade {};
};

/** Frame size for a rate: 1024 below 75 kHz, 2048 below 150 kHz, else 4096. */
int cx3FrameSize (double sampleRate) noexcept;

/** Sizes and fills one analyser for a rate (its tables, coefficients and limits), then
    resets it. The FFT must be prepared for cx3FrameSize (rate) and outlive the analyser. */
void cx3PrepareAnalyser (Cx3Analyser& analyser, const Cx3Fft& fft, double sampleRate);

/** Clears the analyser's signal memories and statistics (no allocation). */
void cx3ResetAnalyser (Cx3Analyser& analyser) noexcept;

/** Moves the analyser's level statistics (powers, minima, power history, log and dB
    levels) to a signal whose power is powerRatio times the one they were gathered on, so
    that a change of what is analysed (the mid for the sides, or back) reads as no change
    of level. Its signal memories and shares are left as they are. No allocation. */
void cx3ScaleLevelStatistics (Cx3Analyser& analyser, double powerRatio) noexcept;

/** The analysis of the mid goes on from two channels' analyses run side by side:
    `into`'s input frame becomes the mean of both, its level statistics the mean power of
    both times powerRatio (the mid's power over the mean of the two), and its frame
    statistics and shares the mean of both. Its output sums (the frames under way) stay
    its own. No allocation. */
void cx3ContinueFromBoth (Cx3Analyser& into, const Cx3Analyser& other, double powerRatio) noexcept;

/** Sizes the kernel bank for frame size N: two kernels per channel with first tap 1. */
void cx3PrepareKernels (Cx3KernelBank& bank, int frameSize);

/** The gain of one bin from its estimates and the component modes: any Diff gives
    1 minus the diffed components; else any Solo gives the soloed components only; else
    every component that is not muted, each scaled by its level. */
double cx3ComponentGain (const Cx3Params& modes, const Cx3Levels& levels, double ambience, double voice,
                         double reverb) noexcept;

/** One sample in, one sample out; analyses a frame every H samples and then sets
    frameReady. */
double cx3FramePush (Cx3Analyser& analyser, double x, const Cx3Params& modes, const Cx3Levels& levels) noexcept;

/** Analyses the full input frame, updates the estimates and adds the frame's masked
    resynthesis to the output accumulator. */
void cx3AnalyseFrame (Cx3Analyser& analyser, const Cx3Params& modes, const Cx3Levels& levels) noexcept;

/** Builds the channel's next minimum-phase FIR kernel from the analyser's estimates
    (gains floored at 0.0001) into the kernel not in use, switches to it and starts a
    64-sample crossfade. Does nothing when the bank is not sized for the analyser. */
void cx3ApplyComponentGains (Cx3KernelBank& bank, int channel, Cx3Analyser& analyser, const Cx3Params& modes,
                             const Cx3Levels& levels) noexcept;
