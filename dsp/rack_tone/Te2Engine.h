#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Te2Network.h"

/** The gains of the program half, the mid half and the output stage by fitted rate
    (44.1, 48, 88.2, 96, 176.4, 192 kHz), applied around the colouration banks. */
constexpr double te2GainP[6] { 0.9636036, 0.8770884, 0.9464017, 0.9082917, 0.9597714, 0.9595989 };
constexpr double te2GainM[6] { 1.0109944, 1.0111664, 1.0196067, 1.0196247, 1.0211533, 1.0211265 };
constexpr double te2GainO[6] { 1.0085927, 1.0045794, 0.9897432, 0.9864020, 0.9810934, 0.9808968 };

/** 69 below 75 kHz (4x), 63 below 150 kHz (2x), else 0 (no resampling); a rate that is
    not positive is taken as 48 kHz. */
int te2LatencySamples (double sampleRate) noexcept;

/** The resampler FIRs of the TE-2 as they are run (the mirrored lines and FIR runner are
    the PQ-1A's): the half-band stage at twice the rate and the 27-tap stage at four times,
    folded and with the half-band's zeros skipped when linear-phase. */
struct Te2FirSet
{
    Pq1aFir up2Even, up2Odd, down2, up4Even, up4Odd, down4;
};

/** Built once per flavour in static storage; the minimum-phase set takes its kernels from
    the process-wide cache (the first request builds them). */
const Te2FirSet* te2FirSet (bool minimumPhase);

/** The TE-2 program + mid equaliser: the program network and the mid sections with their
    fixed colouration banks at 4x (2x from 75 kHz, 1x from 150 kHz) between half-band
    resamplers. A switch move designs the idle slot and crossfades to it over 25 ms; the
    in/out switches of the two halves fade over 20 ms. */
struct Te2Engine
{
    // Both channels in lockstep.
    Pq1aLine<64> up2;
    Pq1aLine<14> up4;
    Pq1aLine<27> down4;
    Pq1aLine<127> down2;
    double program[2][5][2] {};        // [slot][element][channel]
    double mid[2][2][3][2][2] {};      // [slot][set A, B][section][state][channel]
    double bank[3][4][2][2] {};        // [P, M, O][section][state][channel]
    double dry[2][70] {};
    int dryIndex = 0;

    Te2ProgramModel programModel[2];
    Te2Section midDesign[2][3];
    double midCoeffs[2][3][5] {};      // midDesign as rows of b0, b1, b2, a1, a2

    /** A colouration bank of the rate as it is run: its plain-gain sections folded into
        one gain, the others in order. */
    struct Bank
    {
        double gain = 1.0;
        int count = 0;
        int index[4] {};
        const double* coeffs[4] {};
    } banks[3];
    double programScale = 1.0, midScale = 1.0, outputScale = 1.0;   // per base sample
    int slotSwitches[2][6] { { -1, -1, -1, -1, -1, -1 }, { -1, -1, -1, -1, -1, -1 } };
    int active = 0;
    double crossfade = 1.0, crossfadeStep = 0.0;

    int rateIndex = 1;
    double sampleRate = 0.0, internalRate = 0.0;   // 0: never prepared
    int factor = 1, latency = 0;

    double smoothed[8] {};             // lowBoost, lowAtten, highBoost, highBandwidth, highAtten, lowPeak, midDip, highPeak
    double lastValues[8] { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    int lastSwitches[6] { -1, -1, -1, -1, -1, -1 };   // lowFreq, highFreq, highAttenFreq, lowPeakFreq, dipFreq, highPeakFreq
    double programRamp = 1.0, midRamp = 1.0, programGain = 1.0, midGain = 1.0;   // the gains glide in decibels
    bool firstBlock = true, zeroLatency = false;
    ToneMixGlide mixGlide;

    const double* minimum127 = nullptr;
    const double* minimum27 = nullptr;
    const Te2FirSet* linearSet = nullptr;
    const Te2FirSet* minimumSet = nullptr;
    const Te2FirSet* set = nullptr;

    /** Takes the factor of the rate (not positive: 48 kHz), fetches the kernels and clears
        everything. May build the minimum-phase kernels on first use (once per process). */
    void prepare (double rate);
    void reset() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Te2Params& params,
                  const float* inRamp, float mix) noexcept;

    /** One internal-rate sample of C channels in place. */
    template <int C>
    void tickOversampled (double* x) noexcept;

    void clearChannel (int c) noexcept;

private:
    template <int C>
    void processBlock (float* const* channels, int numSamples, const Te2Params& params, const float* inRamp, double mix) noexcept;
    template <int C>
    void runChain (double* x) noexcept;
    void designSlot (int slot, const int* switches) noexcept;
};
