#pragma once

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CascadeRuntime.h"
#include "dsp/eq/CreativeRuntime.h"
#include "dsp/eq/CreativeStatePool.h"
#include "dsp/eq/NotchStages.h"
#include "dsp/eq/ParamGlide.h"
#include "dsp/eq/PhaserCombDesign.h"
#include "dsp/eq/SaturationBand.h"
#include "dsp/eq/SoloFilter.h"
#include "dsp/eq/StereoDepthBank.h"
#include "processor/BandDynamics.h"
#include "processor/ModulationServices.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterCache.h"
#include "processor/Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

class TAVIAudioProcessor;
class CustomFilterStore;
struct AudioBlockState;
struct BandDisplayValues;
struct ModulationMatrix;
struct PhaseRotator;

/** What the band stage needs to know about the sub-block it runs in. */
struct SubBlockContext
{
    int start = 0;                            // offset of the sub-block in the chunk
    int length = 0;                           // m, 1..16
    int numChannels = 1;                      // 1 or 2
    const float* dry[2] {};                   // the band input before the equaliser
    const float* sideChain[2] {};             // at this position, or null without a side chain
    // The band input before the equaliser from this position to the chunk's end, as the
    // later sub-blocks' `dry` will give it (restLength samples; the side chain runs on
    // to the chunk's end as well), or null.
    const float* dryRest[2] {};
    int restLength = 0;
    const TransportFrame* transport = nullptr;
};

/** Everything the band stage keeps for one band between sub-blocks. */
/** How a move between the two passes of band filtering (Left, Right and Stereo bands, then
    Mid and Side bands) runs its two fades, the old filter's out where it was and the new
    one's in where it now is. Run together, the signal goes through both at part weight:
    a lift is heard twice over halfway (11 dB above both ends for a flat 21.6 dB), and a
    cut half undone. One after the other, the band is absent for a moment (old out first:
    a lift dips, a cut comes back whole) or heard twice (new in first: a cut deepens, a
    lift doubles). Each takes half the crossfade. */
enum class BandMoveOrder : std::uint8_t
{
    together,
    oldOutFirst,
    newInFirst
};

struct BandRecord
{
    static constexpr int maxSections = BiquadCascade::maxSections;
    static constexpr int subBlock = 16;

    bool bandStarted = false;

    // Filter designs: the one in use, the previous sub-block's (for coefficient
    // interpolation), the one a design crossfade fades out, and the unmodulated one.
    BiquadCascade bandCascade, bandPrevCascade, bandOldCascade, bandStaticCascade;
    bool bandInterpolate = false;
    // What a Bell's design keeps for any gain at the frequency and Q last designed, and
    // the sections it gave at the gains met since: a band whose gain alone moves (its
    // dynamics) redesigns every sub-block, mostly at gains it met before.
    BellGainMemo bellDesigns;
    int bandOldPlace = 2;
    // The placement the band's phase rotator runs on (-1 while it is at rest).
    int rotationPlace = -1;
    float bandXfadePos = 1.0f, bandXfadeStep = 0.0f;
    BandMoveOrder bandMoveOrder = BandMoveOrder::together;   // of a move between the passes
    SectionState cascadeStates[2][maxSections] {}, oldCascadeStates[2][maxSections] {};
    // A series of notches runs its cascade (the one in use, the one a crossfade fades out)
    // as these stages, a resonator on each slot of the cascade's states; kept inactive for
    // every other design.
    NotchStages notchStages, oldNotchStages;
    bool statesDirty = false;   // some state may be non-zero
    // Both creative states, from the stage's pool: held only while the band runs a
    // stateful creative model or fades one out, none otherwise.
    CreativeStatePair* creative = nullptr;

    // The band's drawn filter as the audio thread last read it cleanly from the store, and
    // the store's counter at that read: a read that meets the editor mid-publish keeps
    // this copy, so the band never drops to a flat filter for a sub-block.
    CustomFilterDef drawnFilter {};
    std::uint32_t drawnFilterSequence = 0;
    bool drawnFilterHeld = false;

    int designedShape = -1;
    float designedFreq = 0.0f, designedGain = 0.0f, designedQ = 0.0f;
    int designedSlopeKey = 0, designedPlace = 2;
    std::uint64_t designedSpecHash = 0;
    float staticFreq = 0.0f, staticGain = 0.0f, staticQ = 0.0f;

    // LFO.
    double lfoPhase = 0.0, lfoCycles = 0.0, lfoLastCycle = -1.0e18;
    float lfoRandomValue = 0.0f, lfoSmoothed = 0.0f, lfoDepthHeld = 0.0f;
    int lfoTargetHeld = 0;

    // Hand-over to the linear-phase kernel.
    bool bandLinearPending = false;
    int bandLinearHoldoff = 0;

    // Dynamics, side-chain detection and spectral parts.
    BandDynamicsState dynamics;

    // Saturation. Its drive, mix and output glide from where they stand to the settings
    // over satGlideSeconds whatever the host's block size (the decibels of drive and output
    // in equal steps; of the mix's dry and wet shares the falling one in equal decibel steps,
    // the rising one linearly): the time a 512-sample block at 48 kHz has always
    // given them. Glided over one block instead, a host's 16-sample blocks stepped a
    // saturation's output by its whole change in a third of a millisecond.
    static constexpr double satGlideSeconds = 512.0 / 48000.0;
    SaturationBand saturation;
    SaturationBandParams satPrevParams;   // where the glide stands; whether it runs: BandStageState::satActive
    SaturationBandParams satTarget;       // where it glides to
    int satGlideLeft = 0;                 // samples of the glide still to go

    // This sub-block's on/off fade.
    float onValues[subBlock] {};
    bool silent = true, fullyOn = false;

};

/** The band stage's state: 100 band records, their glides and fades, which bands take
    part in this block, the solo filter and the target module. */
struct BandStageState
{
    static constexpr int numBands = 100;

    std::array<BandRecord, numBands> records;
    // A band update's new design before it is taken (sections above its count identity,
    // so a design writes only the sections it uses).
    BiquadCascade designScratch;
    // The creative state pairs the bands take and put back. The timer keeps a few ready
    // beyond the bands that want one, so a band switched to a stateful model while audio
    // plays starts it in the same block.
    static constexpr int spareCreativeStates = 2;
    CreativeStatePool<numBands, spareCreativeStates> creativeStates;
    std::array<ParamGlide, numBands> freqGlides {}, gainGlides {}, qGlides {};
    // Per band: where its last design of a bounded creative series found its scale (a band
    // gliding such a series redesigns every sub-block, and the next design starts there),
    // cleared whenever the band is designed afresh. Kept beside the band records, whose
    // layout the running filters read.
    std::array<SeriesBoundMemory, numBands> seriesBounds {};
    std::array<juce::SmoothedValue<float>, numBands> bandOnRamps;
    std::array<int, numBands> activeBands {};
    int activeBandCount = 0;

    // Per band: its last control and update changed nothing and nothing of it moves, so
    // until the next chunk it needs no control work and its filter can run over whole
    // chunks. Kept apart from the records so that a look at all of them stays cheap.
    std::array<bool, numBands> controlIdle {};
    // The listed bands, in list order, that the last band control and update left not
    // idle: within a chunk no idle band starts to move again, so its later sub-blocks
    // look at these alone.
    std::array<int, numBands> movingBands {};
    int movingBandCount = 0;

    // What an idle band's last control and update read, so that the next chunk can
    // pass the band by when none of it changed (an unchanged idle band would work the
    // same design out again and find nothing to do). inputsHeld is cleared wherever a
    // band starts afresh; the bits hold every per-band setting of the band and its link
    // flags, the chunk's shared inputs the band reads live in sharedInputs.
    struct BandInputs
    {
        static constexpr int valueCount = 72;   // ParameterCache::Band's values
        std::uint32_t bits[valueCount + 4];     // + link flags, modulation, sub-block length
        bool operator== (const BandInputs& o) const noexcept { return std::memcmp (bits, o.bits, sizeof (bits)) == 0; }
    };
    struct SharedInputs
    {
        std::uint32_t bits[moduleSwitchCount / 4 + 11];
        bool operator== (const SharedInputs& o) const noexcept { return std::memcmp (bits, o.bits, sizeof (bits)) == 0; }
    };
    std::array<BandInputs, numBands> bandInputs {};
    std::array<bool, numBands> inputsHeld {};
    // The band's count of value changes (ParameterCache::bandChanges) when its held
    // values were read: while it stands, only the inputs beyond the values are read again.
    std::array<std::uint32_t, numBands> inputChanges {};

    // What the block's scan last read of each band's "used" and "on", and the band's
    // count of value changes then (the scan reads them again only once it moved).
    std::array<bool, numBands> scanOn {}, scanHeld {};
    std::array<std::uint32_t, numBands> scanChanges {};
    // The band is off, its fade at rest at 0, not started and holding no creative states:
    // the scan passes it by (its record is not looked at) until it is switched on.
    std::array<bool, numBands> scanStopped {};
    SharedInputs sharedInputs {};

    // Per band: this chunk's samples already ran through it ahead of the sub-blocks
    // (bandFilterIdleLead), so the sub-blocks' filtering passes it by.
    std::array<bool, numBands> filteredAhead {};
    bool anyFilteredAhead = false;

    // Every band's states were cleared (designResetAllBands) and only silence has reached
    // the bands since: no filter holds anything, so a design change has nothing to cross
    // over from and takes its place at once.
    bool statesAtRest = false;
    // The listed bands, in list order, that did not run ahead, as long as filteredAhead
    // stands (a count below 0 until they are listed again).
    std::array<int, numBands> notAheadBands {};
    int notAheadCount = -1;

    // The idle bands after the last that moves, in filtering order (the left, right and
    // stereo ones, then the mid and side ones), which run over the chunk after its
    // sub-blocks (bandFilterIdleTrail); marked in filteredAhead meanwhile.
    std::array<int, numBands> trailBands {};
    int trailLeftRight = 0, trailMidSide = 0;

    // Exchanged with the timer that builds the linear-phase kernel.
    std::array<std::atomic<bool>, numBands> bandInLinearPath {}, bandInLinearKernel {};

    std::array<DepthItem, numBands> depthItems {};
    std::array<float, numBands> depthAmounts {};       // stereo depth inside the band filter
    bool depthRequested = false;                       // some band filled its item or amount

    // Band phase rotation, decided once per block.
    std::array<double, numBands> rotationAngles {};
    bool rotationRuns = false;
    std::array<float, numBands> satMeters {};
    // Per band: its saturation runs (or fades out this block). Kept beside the other
    // bands' and not in the band's record: the driver looks at every band each block.
    std::array<bool, numBands> satActive {};
    // Per band: its on/off fade was still moving when the driver last ran. A saturation
    // that waits for its band's filter to arrive or leave goes on waiting for one more
    // block after the fade stops, as the fade may have stopped anywhere in the block.
    std::array<bool, numBands> satFadeMoved {};
    // After a phase-mode switch has made the equaliser silent, what the band saturations
    // still play (the swell of a DC block that held a hard-driven model's offset) fades
    // out over the switch's shortest silence before they are cleared: cleared at once,
    // it stopped in one sample, a step that a hot bay after them lifted far over both
    // settings. Samples of that fade left, and its length.
    int satTailFadeLeft = 0;
    int satTailFadeLength = 0;

    // Target module.
    int targetBand = -1;
    float targetOffsets[3] {};   // frequency, gain, Q in normalised parameter units

    // Band solo: what its filter was last designed for, and the filter.
    int soloWanted = -1;   // the band the chunk's first sub-block found soloed
    int soloBand = -1, soloType = -1, soloSlope = -1;
    float soloFreq = -1.0f, soloQ = -1.0f;
    // What the solo was last narrowed to while its band took a new shape.
    int soloNarrowBand = -1, soloNarrowType = -1, soloNarrowSlope = -1;
    SoloFilter solo;

    // The chain that runs consecutive plain bands as one.
    CascadeRuntime chain;
};

/** What the band stage reads and writes outside its own state, gathered from the
    processor where the processor calls the stage: a handful of references and the rate,
    cheap enough to build for every chunk of a block on the audio thread. */
struct BandStageView
{
    static constexpr int numBands = BandStageState::numBands;

    BandStageState& stage;
    const ParameterCache& params;
    const ModuleSwitches& modules;                               // the module strip's switches
    const std::array<std::uint8_t, numBands>& bandModulation;    // per band: its modulation applies
    const links::LinkSet& links;                                 // which bands links read or move
    ModulationMatrix& modulation;                                // link sums read, band sources written
    std::array<BandDisplayValues, numBands>& display;            // what the band displays show
    AudioBlockState& road;                                       // phase-mode state, response flags, split curves
    std::array<CreativeDelayBufferHolder, numBands>& creativeDelays;
    std::array<PhaseRotator, numBands>& phaseRotators;
    StereoDepthBank& depthBank;                                  // the boosted bands' stereo depth
    juce::Random& lfoRandom;                                     // the random LFO shape's draws
    const CustomFilterStore& customFilters;                      // the drawn filters
    double sampleRate;

    /** x moved by the band's link sum of `target` (see modulatedParamValue). */
    float modulated (int band, int target, float x) const noexcept
    {
        return modulatedParamValue (params, modulation, band, target, x);
    }
};

/** The view of the band stage onto the processor at its current rate. */
BandStageView bandStageView (TAVIAudioProcessor&) noexcept;

/** Brings every band record to the prepared rate: glides at their parameter values, fades
    set, every filter, detector, spectral part and the solo filter designed anew. */
void prepareBandStage (const BandStageView&);

/** Both creative states of every band cleared, with their halves of the band's delay
    lines (prepareToPlay, while the audio thread is stopped). */
void resetBandCreativeStates (const BandStageView&) noexcept;

/** Audio thread: the band's creative filter settings as its redesign uses them, the drawn filter from the
    band's last good copy (refreshed here when the store has a newer one). */
void fillBandCreativeSpec (const BandStageView&, int band, CreativeFilterSpec& out) noexcept;

/** Audio thread: the band's published delay lines when they were built for the rate the
    processor runs at, else none (the comb models then pass their input unchanged). */
CreativeDelayBuffer* bandCreativeDelayBuffer (const BandStageView&, int band) noexcept;

/** Once per block: which bands take part, their glide targets and their fade targets. */
void bandScan (const BandStageView&) noexcept;

/** Per sub-block, for every listed band: detectors, dynamics and spectral parts, then
    glides, LFO, target module and the filter redesign. With skipIdle (every sub-block of
    a chunk but its first, after a call without it) a band whose last control found it
    idle is left alone: only the bands the last call left moving come round. */
void bandControlAndUpdate (const BandStageView&, const SubBlockContext&, bool skipIdle = false) noexcept;

/** Whether every listed band's last control found it idle (see BandStageState::controlIdle). */
bool allBandsIdle (const BandStageState&) noexcept;

/** Per sub-block: runs the listed bands over the channels, with their design crossfades
    and on/off fades. */
void bandFilter (const BandStageView&, float* const* channels, const SubBlockContext&) noexcept;

/** The same for a whole chunk of idle bands (allBandsIdle): context.length may exceed a
    sub-block; the bands run in sub-block pieces with the same per-piece checks. */
void bandFilterIdleChunk (const BandStageView&, float* const* channels, const SubBlockContext&) noexcept;

/** While some band moves: the idle bands ahead of the first that does (in filtering
    order, on the left, right and stereo pass) run over the whole chunk at once, as the
    idle chunk does, and the sub-blocks pass them by. Returns whether any band ran. Call
    it after the chunk's first control, with the whole chunk. */
bool bandFilterIdleLead (const BandStageView&, float* const* channels, const SubBlockContext&) noexcept;

/** Whether bandFilterIdleLead would run a band. */
bool bandHasIdleLead (const BandStageView&, int numChannels) noexcept;

/** While some band moves: marks the idle bands after the last that does (in filtering
    order) to run over the chunk after its sub-blocks, which then pass them by. Returns
    how many were marked. Call it after the chunk's first control, and only while what
    follows the band filters in a sub-block is at most a constant gain. */
int bandMarkIdleTrail (const BandStageView&, int numChannels) noexcept;

/** Runs the marked idle trail over the chunk's first `numSamples` samples and forgets
    it: at the chunk's end, or earlier, over the sub-blocks so far, once something that
    follows the band filters starts to move. */
void bandFilterIdleTrail (const BandStageView&, float* const* channels, int numSamples) noexcept;

/** Forgets which bands ran ahead: at every chunk's start. */
void bandClearFilteredAhead (BandStageState&) noexcept;

/** Per sub-block while the equaliser is switched off: every band state cleared. */
void bandStageSilence (const BandStageView&) noexcept;

/** Per sub-block after filtering: the band solo filter, then band phase rotation. */
void bandSoloAndRotation (const BandStageView&, float* const* channels, const SubBlockContext&) noexcept;

/** Every band's filter state cleared and its design forced (phase-mode reconfiguration).
    With `fadeSaturationTails` the band saturations are not cleared at once: what they
    still play fades out over `switchSilenceSeconds` first (the driver clears them then). */
void designResetAllBands (const BandStageView&, bool fadeSaturationTails = false) noexcept;

/** The shortest silence of a phase-mode switch; the band saturations' tails fade out
    over it. */
inline constexpr double switchSilenceSeconds = 0.008;

/** At a phase-mode switch: which bands the linear-phase kernel now carries. */
void bandsFollowPhaseSwitch (const BandStageView&) noexcept;

/** Once per block after unmask: the bands' saturation, with harmonic capture or none. */
void saturationDriver (const BandStageView&, float* const* channels, int numChannels, int numSamples,
                       float* const* harmonicOut) noexcept;

/** Once per block before the tonal/transient split: its two gain curves. */
void updateSplitGainCurves (const BandStageView&) noexcept;

/** The band's phase rotation in degrees, 0 when off. */
double phaseRotationOf (const ParameterCache&, const ModuleSwitches&, int band) noexcept;

/** The band solo's filter: band-limits the signal to what the band acts on. Writes up to
    8 sections and returns their count. */
int soloFilterDesign (int type, double sampleRate, double frequency, double q, int slopeIndex,
                      BiquadCoeffs* sections) noexcept;

/** The band's current glide values, which the per-band wideners and saturation follow. */
double bandCurrentFrequency (const BandStageState&, int band) noexcept;
double bandCurrentQ (const BandStageState&, int band) noexcept;

/** This sub-block's requests of the bands to the stereo depth bank (100 items). */
const DepthItem* bandDepthItems (const BandStageState&) noexcept;

/** Whether the band's on/off fade aims at on. */
bool bandFadeTargetOn (const BandStageState&, int band) noexcept;

/** Samples the magnitude in dB of the band's unmodulated filter at the road's loudness points. */
void sampleStaticResponseDb (const BandStageState&, const AudioBlockState& road, int band, float* out256) noexcept;
