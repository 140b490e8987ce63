#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/PhaserCombDesign.h"
#include "dsp/eq/StateVariableSection.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The comb delay lines of one band: 28 lines of `size` floats, 7 per channel (2) and
    state slot (2). Line (slot x 14 + channel x 7 + line) starts at
    samples[number x size]. Built once on the message thread at a known sample rate and
    never resized; the runtime uses it only at the rate it was built for. */
struct CreativeDelayBuffer
{
    static constexpr int linesPerChannel = 7;
    static constexpr int linesPerSlot = 2 * linesPerChannel;
    static constexpr int lineCount = 2 * linesPerSlot;

    int size = 0;               // samples per line, a power of two
    int mask = 0;               // size - 1
    double sampleRate = 0.0;    // the rate the lines were sized for
    std::vector<float> samples; // lineCount x size, zero when built
    // Per slot and channel, the comb delay that was in effect when each position of the
    // lines was written (0: not written since the lines were cleared). The second unit
    // delay of a prototype section reads through it, see processCreativeModel.
    std::vector<float> delays;  // 4 x size, zero when built

    float* line (int slot, int channel, int lineIndex) noexcept
    {
        const int number = (slot == 1 ? 1 : 0) * linesPerSlot + (channel == 1 ? 1 : 0) * linesPerChannel + lineIndex;
        return samples.data() + (size_t) number * (size_t) size;
    }

    float* delayHistory (int slot, int channel) noexcept
    {
        const int number = (slot == 1 ? 1 : 0) * 2 + (channel == 1 ? 1 : 0);
        return delays.data() + (size_t) number * (size_t) size;
    }
};

/** Longest line a buffer is given. The longest comb the runtime asks for is a 20 Hz
    comb (rate / 20 samples), read at one and at two periods, so lines of this length
    hold every comb exactly at rates up to about 327 kHz; above that the runtime
    shortens the delay. It bounds one band's lines at 28 x 32768 floats (3.7 MB). */
inline constexpr int maxCreativeDelayLineSize = 32768;

/** Samples per line at a sample rate: the smallest power of two not below
    ceil (rate / 5) + 16, at most maxCreativeDelayLineSize. */
int creativeDelayLineSize (double sampleRate) noexcept;

/** Message thread: a zeroed buffer for a band running `model` at `sampleRate`, or none
    when the model has no delay lines (only 26 to 32 do), the rate is not above 0 or the
    memory cannot be had. */
std::unique_ptr<CreativeDelayBuffer> makeCreativeDelayBuffer (int model, double sampleRate);

/** One band's delay buffer as the processor holds it: owned here, handed to the audio
    thread through an atomic pointer that is stored only once the buffer is complete. */
class CreativeDelayBufferHolder
{
public:
    /** Audio thread: the published buffer, or none. */
    CreativeDelayBuffer* get() const noexcept { return published.load (std::memory_order_acquire); }

    /** Message thread: publishes a complete buffer. Refused (and the buffer dropped)
        while another is published, since the audio thread may be reading that one; a
        buffer owned from before and since unpublished is freed here. */
    bool publish (std::unique_ptr<CreativeDelayBuffer> buffer) noexcept
    {
        if (buffer == nullptr || get() != nullptr)
            return false;
        owned = std::move (buffer);
        published.store (owned.get(), std::memory_order_release);
        return true;
    }

    /** Only while the audio thread is stopped (a rate change in prepareToPlay): the band
        runs without lines until a buffer for the new rate is published. The old buffer
        is kept until then. */
    void unpublish() noexcept { published.store (nullptr, std::memory_order_release); }

    bool isPublished() const noexcept { return get() != nullptr; }

private:
    std::unique_ptr<CreativeDelayBuffer> owned;
    std::atomic<CreativeDelayBuffer*> published { nullptr };
};

/** One band's runtime state of a stateful creative model. The processor holds two per
    band; each uses its own half (slot) of the band's delay lines, so the outgoing state
    of a crossfade never reads or clears the incoming one's lines. A plain value that
    owns nothing: a swap exchanges its contents, slot included. */
struct CreativeFilterState
{
    std::int32_t model = 0;     // model last updated for; 0 when not running a stateful model
    std::int32_t slot = 0;      // which half of the band's delay lines (0 or 1)
    bool active = false;        // processed since its last reset
    bool resetPending = false;  // the owner asks for a clear at the next reset
    double sampleRate = 0.0;    // rate of the last update; a buffer of another rate is not used

    // Combs.
    BiquadCascade combPrototype;
    double combDelay = 2.0;
    double combFeedback = 0.0, combMix = 0.0, combDamping = 0.0;
    std::int32_t combWrite[2] {};

    // Ladder.
    double ladderG = 0.0, resonance = 0.0, outputGain = 1.0;
    double drive = 1.0, inverseDrive = 1.0;

    // Sallen Key.
    double bias = 0.0, outputLevel = 1.0, outputSaturation = 0.0;

    std::array<float, 5> modeWeights { 0, 0, 0, 0, 1 };
    std::int32_t clipShape = 0;
    double stageState[2][4] {};
    double svfDamping = 0.5, svfG = 0.0;
    double thickness = 0.0;
    BiquadCoeffs preEmphasis, deEmphasis;
    double preState[2][2] {}, postState[2][2] {};
    double combDampState[2] {};

    // Parallel band-pass branches.
    PhaserBranches branches {};
    std::int32_t branchCount = 0;
    // The branches' sections in the form they run in, made with each design.
    StateVariableSection branchForms[maxPhaserBranches][maxBranchSections] {};
    double branchState[maxPhaserBranches][2][maxBranchSections][2] {};   // each section's two integrators
};

/** Recomputes the state's coefficients for spec.model from the band's frequency, gain
    (0 when the model takes none) and Q. Clears no signal state, except the branch
    states of models 20 and 21 when their number of branches changes. Settings that are
    not finite leave the state at model 0 (the band then runs its flat cascade). */
void updateCreativeState (CreativeFilterState& state, const CreativeFilterSpec& spec, double sampleRate,
                          double frequencyHz, double gainDb, double q) noexcept;

/** Whether updateCreativeState to these settings may keep the state's signal memory:
    true for the models whose memory is integrator and line values that any coefficients
    carry on from (ladders, Sallen-Key, Comb Classic), for a state that has not run since
    its reset, and for a model change (the caller crossfades those anyway); for the branch
    banks and the comb prototypes, only when every new section continues the section it
    replaces (sectionsFollowOn: the same counts, poles that move by little). A width,
    slope or spacing jump regroups or moves their resonant sections, and their old
    memories fed to the new poles ring many orders of magnitude above the signal: such a
    move needs a crossfade from the old state instead. */
bool creativeMoveFollowsOn (const CreativeFilterState& state, const CreativeFilterSpec& spec, double sampleRate,
                            double frequencyHz, double gainDb, double q) noexcept;

/** How long the slowest resonance of the state's own sections (its branches, its comb
    prototype) takes to ring down by a factor e, in seconds; 0 for the models without
    such sections. A state started afresh on a signal rings that long at the level of the
    whole signal, whatever of it the model passes. */
double creativeRingSeconds (const CreativeFilterState& state) noexcept;

/** Clears the signal state of a state that ran since its last reset (or whose owner
    set resetPending), and its own half of the delay lines when a buffer is given.
    Coefficients stay as they are. */
void resetCreativeState (CreativeFilterState& state, CreativeDelayBuffer* buffer) noexcept;

/** Filters count samples of one channel (0 or 1) in place. A comb model without a
    buffer of its rate passes the samples unchanged; so does a model without runtime.
    Non-finite input reads as 0; a state that went non-finite is cleared. */
void processCreativeModel (CreativeFilterState& state, int channel, float* samples, int count,
                           CreativeDelayBuffer* buffer) noexcept;

/** Exchanges the complete contents of two states (their slots travel with them). */
void swapCreativeStates (CreativeFilterState& a, CreativeFilterState& b) noexcept;
