#pragma once

#include "dsp/eq/ZeroedBuffer.h"
#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/eq/DecibelGlide.h"
#include "dsp/eq/Df1Section.h"
#include "dsp/eq/TransientSplit.h"
#include "dsp/eq/WidenerPaths.h"

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

/** A biquad section in single-sample direct form I, used by the loudness weighting. */
struct KWeightSection
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/** The states of the reconfiguration fade that switches the phase-mode and tonal/transient
    engines without a click: the output fades out, holds silent while the engines change,
    and fades back in. */
namespace ReconfigState
{
    enum : int { idle = 0, fadingOut = 1, fadingIn = 2, silentHold = 3 };
}

/** The parts of the automatic gain's measurement split by channel: the left channel's
    energy and the two channels' cross energy (left times right), of the dry copy and of the
    processed channels. With the totals they give every side's energy, in the totals' units:
    right = total - left, mid = total / 2 + cross, side = total / 2 - cross. */
namespace AutoGainSplit
{
    enum : int
    {
        inLeft = 0,
        inCross = 1,
        outLeft = 2,
        outCross = 3,
        count = 4
    };
}

/** The state of processBlock's own stages between calls: the global ramps, the
    reconfiguration fade of the phase-mode engines, the dry path, the automatic gain and
    the work vectors. Everything is sized by prepareToPlay; the audio thread only reads
    and writes it. */
struct AudioBlockState
{
    static constexpr int numBands = 100;
    static constexpr int subBlock = 16;
    static constexpr int numLoudnessPoints = 256;
    static constexpr int numSplitBins = 513;

    using Linear = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Multiplicative = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    // The largest block prepareToPlay sized everything for; longer host blocks are cut
    // into chunks of this length.
    int preparedBlockSize = 0;

    // Global ramps.
    Linear processFade, processGainFade, phaseInvRamp;
    // The input and output gains glide in decibels, as the automatic gain does: stages
    // whose gains change at the same moment then add their decibels along the way.
    Multiplicative outGainRamp, inGainRamp, autoGainRamp;
    static constexpr float minimumGlideGain = (float) DecibelGlide::floorGain;   // a glide in decibels never reaches 0
    Linear listenLeftRamp, listenRightRamp, listenMidRamp, listenSideRamp;

    // Reconfiguration fade of the phase-mode engines and the tonal/transient engine.
    int reconfigState = 0;      // ReconfigState: idle, fading out, silent hold, fading in
    int reconfigHold = 0;
    float reconfigLevel = 1.0f;
    bool envelopeResting = false;   // the envelope follower was reset and has not run since
    bool linearActive = false, naturalActive = false;
    int linearFftSize = 0, linearSets = 1, naturalSets = 1;
    bool ttActive = false, ttZeroLatency = false;
    // From the start of the chunk, the samples until the engines a switch started again in
    // its silence deliver the program at its level (their latency and input fade-in, and
    // the split's refill after them): the road stays silent for most of that after the
    // switch's fade-in, and the rack's detectors let none of their reduction go in it.
    int switchRefillLeft = 0;

    // Dry path: the input delayed by the phase-mode engines' latency.
    int dryDelaySamples = 0;
    ZeroedBuffer<float> dryDelayLines[2];   // committed only as a phase mode's dry path writes them
    int dryWritePos = 0, dryMask = 0;
    juce::AudioBuffer<float> dryBuffer;
    // While the dry path delays, the split runs on the delayed signals, the processed one
    // on the processor's engines and the dry one on these, with one record and one pair of
    // curves: the split and the bands then hear the settings of one moment.
    TransientSplitFft drySplitFft;
    TransientSplitBank drySplitBank;

    // Automatic gain.
    bool autoGainWasOn = false;
    float autoGainStaticDb = 0.0f, autoGainTrimDb = 0.0f;
    int autoGainHold = 0;
    double autoGainInEnergy = 0.0, autoGainOutEnergy = 0.0;
    int autoGainSamples = 0;
    double autoGainInMean = 0.0, autoGainOutMean = 0.0, autoGainTime = 0.0;
    double autoGainFastIn = 0.0, autoGainFastOut = 0.0;   // short-term means: the ceiling on the trim
    bool autoGainCeilingHit = false;                      // the ceiling held the gain down in this evaluation
    float autoGainCeilingDb = 36.0f;                      // the most the gain may be, from the short-term means
    // A cut that leaves while the ceiling holds the gain: the most the gain may be until
    // the short-term means have heard the program it uncovers, and the samples left of that.
    float autoGainLeaveCeilingDb = 36.0f;
    int autoGainLeaveLeft = 0;
    double autoGainQuickOut = 0.0;                        // meanwhile, the processed loudness over the last few ms
    bool autoGainRampShort = false;                       // autoGainRamp runs its short length
    // While a band fades on or off, or crossfades to a new design, the gain follows that
    // band's fade: the band whose fade it follows (-1 when none), the reciprocal of the
    // gain at the fade's other end and the gain it reaches with the fade.
    int autoGainFadeBand = -1;
    bool autoGainFadeIsDesign = false;   // the fade followed is the band's design crossfade
    float autoGainFadeFrom = 0.0f;       // the band's fade value the following started from
    float autoGainFadeOtherEnd = 1.0f, autoGainFadeGain = 1.0f;
    bool autoGainRampSteps = false;   // autoGainRamp runs one sub-block's step of such a fade
    // While a band is heard alone the measurement also follows the whole curve, the bands'
    // output before the solo filter: its energy, means and trim, which the gain takes over
    // (falling in 2 ms) when the solo ends or moves. Equal to the others without a solo.
    bool autoGainSoloSeen = false;
    int autoGainSoloBand = -1, autoGainSoloType = -1, autoGainSoloSlope = -1;   // the solo heard then
    double autoGainCurveEnergy = 0.0, autoGainCurveOutMean = 0.0, autoGainCurveFastOut = 0.0;
    float autoGainCurveTrimDb = 0.0f;
    int autoGainSoloEndLeft = 0;        // samples left of the quick fall after a solo's end
    bool autoGainRampSoloEnd = false;   // autoGainRamp runs that fall's length
    // The measurement split by channel (AutoGainSplit): the sub-block's sums, the slow and
    // the short-term means, alongside the totals; valid while two channels are measured.
    std::array<double, AutoGainSplit::count> autoGainSplitEnergy {}, autoGainSplitMean {}, autoGainSplitFast {};
    bool autoGainSplitStereo = false;
    KWeightSection kWeightShelf, kWeightHighPass;
    Df1State<double> kWeightStates[2][2][2] {};   // [channel][dry, processed][stage]
    Df1State<double> kWeightCurveStates[2][2] {};   // [channel][stage] of the whole curve under a solo
    std::array<float, numLoudnessPoints> loudnessWeights {};
    std::array<std::complex<double>, numLoudnessPoints> loudnessZ {}, loudnessZ2 {};   // e^-jw and its square
    std::array<int, numBands> bandPlacesSeen {};
    std::array<bool, numBands> bandOnSeen {};
    std::array<std::array<float, numLoudnessPoints>, numBands> bandResponseDb {};
    std::array<bool, numBands> bandResponseDirty {};
    /** The settings of the rest design a band's response was sampled from. */
    struct SampledDesign
    {
        int shape = -1, slopeKey = 0;
        std::uint64_t specHash = 0;
        float freq = 0.0f, gain = 0.0f, q = 0.0f;

        bool operator== (const SampledDesign& o) const noexcept
        {
            return shape == o.shape && slopeKey == o.slopeKey && specHash == o.specHash && freq == o.freq && gain == o.gain
                   && q == o.q;
        }
    };
    std::array<SampledDesign, numBands> bandResponseDesigns {};

    WidenerPaths widenerPaths;       // the chain of band wideners' fade, and the hand-over to the global one
    bool globalWidenerActive = false;
    bool bandWidenersIdle = false;   // no band's widener ran in the last block that looked at them
    // The phase-mode switch's fade of each sample of the block, as the equaliser applied it
    // (switchFaded: some sample of the block stands below unity). The wideners' lines play
    // on after the point where the switch fades the road, so the widener stage applies the
    // fade to its output as well; and they start again from silence once the switch has
    // changed the engines (wideners-restart set then), as the bands do.
    std::vector<float> switchGains;
    bool switchFaded = false;
    bool widenersRestart = false;
    // The widener stage's settings ask for the band-widener chain, and it is not yet heard
    // at full (its lines still to come from the message thread, or its fade still rising):
    // a phase-mode switch holds its silence until it is, so that the program comes back
    // through the chain rather than unwidened.
    bool bandChainAwaited = false;
    // What the widener stage played in its last block, which it keeps while a phase-mode
    // switch fades out (WidenerStage.cpp). The bands' entries hold only while bandsRead.
    struct HeldWidener
    {
        bool valid = false;   // a block has played since preparation
        bool globalWanted = false, chainWanted = false;
        bool bandsRead = false;   // the chain ran: every band's entry was read
        WidenerParams global;
        std::array<WidenerParams, numBands> bands {};
        std::array<bool, numBands> bandWanted {};
        std::array<int, numBands> bandRegion {};   // BandRegion of the band's shape
    } heldWidener;

    // Modes of the two-instance global blocks.
    int unmaskMode = 0, resonanceMode = 0;

    // Work vectors.
    std::vector<float> bandScratch;                       // per-band wideners, 4 x block
    std::vector<float> sideBuffers[2];                    // unmask and resonance channel pairs
    std::vector<float> splitInput;

    // Tonal/transient split gain curves over the split engine's bins.
    std::array<float, numSplitBins> transientCurve {}, tonalCurve {};
    std::uint64_t splitCurveHash = 0;
    std::array<std::complex<double>, numSplitBins> splitBinZ {};

    // The dry copy of one sub-block.
    float dryScratch[2][subBlock] {};
};
