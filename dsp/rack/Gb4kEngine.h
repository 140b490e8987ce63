#pragma once

#include "dsp/rack/Gb4kTapers.h"

struct Gb4kParams;

/** One channel of the GB-4K: the input history (a ring addressed modulo 256), the two DC
    blockers after the band-limiting kernel and the two side-chain high-pass stages. */
struct Gb4kChannel
{
    float ring[256] {};
    double firPrev = 0.0, dc1Out = 0.0, dc1Prev = 0.0, dc2Out = 0.0;
    double scIn1 = 0.0, scOut1 = 0.0, scIn2 = 0.0, scOut2 = 0.0;
};

/** The GB-4K bus compressor (kind 22): stepped attack, release (with Auto) and ratio, a
    stepped side-chain high-pass, a Headroom switch, a threshold and a makeup gain. The
    audio path is band-limited by a 129-tap linear-phase kernel and two DC blockers, which
    gives the kind its latency (86 samples below 60 kHz, 118 from 60 kHz up); with "Rack
    Zero Delay" on it uses the minimum-phase version of the same kernel and has none.

    One record per bay inside RackSlotState. resolveKernels looks both minimum-phase
    kernels up on the message thread (the processor's prepare); the audio thread only ever
    reads them. process prepares itself when the rate changes, without allocating. */
struct Gb4kEngine
{
    Gb4kChannel channel[2];
    double sampleRate = 0.0;              // 0 when unprepared
    double dcCoeff1 = 0.0, dcCoeff2 = 0.0;
    double scCoeff = 0.0, scFrequency = -1.0;   // -1 forces a redesign
    const double* linearKernel = nullptr;
    int latency = 86;
    int ringWrite = 0;
    double envelope = 0.0, reductionDb = 0.0, autoState = 0.0, makeupGain = 1.0;
    /** The mix as it glides with the makeup: taken at once, a mix raised from 1 % to 92 %
        weighed the wet at a reduction still on its way to a threshold lowered with it. */
    double mixNow = 1.0;
    /** Samples left in which the reduction takes its rises at once: for 5 ms after a
        change that reads the detector hotter (a lower threshold, more headroom) or a
        harder ratio, which at a slow attack met the program nearly unreduced. The last
        block's offset and ratio decide it. */
    int catchLeft = 0;
    /** Set when a kind change starts the unit inside playing program: its first block
        takes the reduction's rises at once as well. From rest, the program's first
        milliseconds met the reduction at the attack and passed at full makeup. */
    bool settleOnStart = false;
    double lastOffsetDb = 0.0;
    int lastRatio = 0;
    bool firstBlock = true;
    bool zeroLatency = false;             // the bay's "Rack Zero Delay"
    const double* minPhaseKernel = nullptr;

    /** The minimum-phase kernels of A and B, held by the kernel store for the life of the
        process; null until resolveKernels has run. */
    const double* minPhaseKernels[2] { nullptr, nullptr };

    /** Looks up (and on first use builds) both minimum-phase kernels. Message thread:
        takes the kernel store's lock and may allocate. */
    void resolveKernels();

    /** Chooses the kernel and latency for a rate and clears every signal memory. Never
        allocates or locks. */
    void prepare (double sampleRate) noexcept;

    /** One block in place on min (max (numChannels, 1), 2) channels; the three meter
        values are raised to the block's input peak, output peak and largest reduction in
        dB. mix is 0..1. */
    void process (float* const* channels, int numChannels, int numSamples, const Gb4kParams& params,
                  const float* ramp, double sampleRate, float* inputPeak, float* outputPeak,
                  float* gainReduction, float mix) noexcept;
};

/** Gain reduction in dB (0 or positive) of the curve for a ratio index (<= 0 "2:1", 1
    "4:1", >= 2 "10:1") at a detector level in dB; beyond +35 dB the last segment goes on. */
double gb4kGainReductionCurve (int ratioIndex, double levelDb) noexcept;

/** What the settings add to the detector level before the curve is read, in dB:
    4 dB per Headroom step, less 1.3245 dB per dB of threshold. At the defaults (threshold
    +15, "16 dB") a full-scale signal reads about -19.6 dB. */
double gb4kLevelOffsetDb (const Gb4kParams& params) noexcept;

/** The makeup in dB: the Make Up knob plus the release setting's offset. */
double gb4kMakeupDb (const Gb4kParams& params) noexcept;

/** The generated tables: the three curves (0 or negative dB at -75 .. +35 dB in 1 dB
    steps) and the two band-limiting kernels (A below 60 kHz, B from 60 kHz up). */
extern const double gb4kCurves[3][111];
extern const double gb4kKernelA[129];
extern const double gb4kKernelB[129];

/** Release makeup offsets in dB by release index ("0.1 s" .. "Auto"). */
extern const double gb4kMakeupOffsetDb[5];
