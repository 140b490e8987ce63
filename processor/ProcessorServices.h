#pragma once

#include "processor/ParameterCache.h"

#include <array>
#include <atomic>
#include <cstdint>

class TAVIAudioProcessor;
struct ModulationMatrix;
namespace links { class LinkSet; }

/** Small decisions and accessors that the audio path, the timer and the displays share.
    They read the processor's cached parameter values; a missing parameter behaves as
    stated per function. None of them allocates, except the two state-tree setters.
    Those the band stage uses also come in a form that reads only the pieces it needs,
    for callers that hold those pieces rather than the processor. */

/** The processor's module switches (band module strip and global modules), 0 or 1 each. */
inline constexpr int moduleSwitchCount = 48;
using ModuleSwitches = std::array<std::uint8_t, moduleSwitchCount>;

/** The current value of a cached parameter, or `fallback` when the layout lacks it. */
inline float paramValue (ParameterCache::Value v, float fallback = 0.0f) noexcept
{
    return v != nullptr ? v->load (std::memory_order_relaxed) : fallback;
}

/** A float parameter used as a switch: on above 0.5. */
inline bool paramOn (ParameterCache::Value v, bool fallback = false) noexcept
{
    return v != nullptr ? v->load (std::memory_order_relaxed) > 0.5f : fallback;
}

/** A float parameter used as a choice: truncated toward zero and clamped to lo..hi; a float
    outside the int range counts as the lowest int and so lands on lo. */
int paramChoice (ParameterCache::Value v, int lo, int hi, int fallback = 0) noexcept;

/** Truncates toward zero; non-finite or out-of-range values give the lowest int. */
int truncateToInt (double x) noexcept;

// --- Editor-facing (message thread) ----------------------------------------------------
void setRackBays (TAVIAudioProcessor&, int count);
void setSpecColA (TAVIAudioProcessor&, std::uint32_t argb);
int getBayKind (const TAVIAudioProcessor&, int bay) noexcept;
float lfoShapeValue (int shape, float x) noexcept;
int phaseModeLatency (const TAVIAudioProcessor&) noexcept;

// --- Audio path and timer (read-only) ---------------------------------------------------
int rateFactor (double sampleRate) noexcept;
int linearPhaseLength (int resolutionIndex, double sampleRate) noexcept;
int linearPhaseResolution (const TAVIAudioProcessor&) noexcept;
int linearPhaseDelay (const TAVIAudioProcessor&, int length, int blocks) noexcept;
bool isZeroLatencyMode (const TAVIAudioProcessor&) noexcept;
float resonanceReduction (const TAVIAudioProcessor&) noexcept;
float unmaskReduction (const TAVIAudioProcessor&) noexcept;
bool isModuleActive (const TAVIAudioProcessor&, int moduleId) noexcept;
bool isModuleActive (const ModuleSwitches&, int moduleId) noexcept;
bool isLinkTargetBand (const TAVIAudioProcessor&, int band) noexcept;
bool isLinkTargetBand (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** x moved by the link sum of `target` for `band` (-1: the global row). A zero sum or a
    target without a parameter returns x unchanged, even outside the parameter's range. */
float modulatedParamValue (const TAVIAudioProcessor&, int band, int target, float x) noexcept;
float modulatedParamValue (const ParameterCache&, const ModulationMatrix&, int band, int target, float x) noexcept;

/** Whether the band's shape takes a gain, by its shape code. */
bool bandShapeTakesGain (int shapeCode) noexcept;

bool isBandLfoActive (const TAVIAudioProcessor&, int band) noexcept;
bool isBandLfoActive (const ParameterCache&, const links::LinkSet&, int band) noexcept;
bool isBandLfoRunning (const TAVIAudioProcessor&, int band) noexcept;
const char* creativeParamSuffix (int j) noexcept;
int creativeModelIndex (const TAVIAudioProcessor&, int band) noexcept;
int creativeModelIndex (const ParameterCache::Band&) noexcept;
int bandFilterCode (const TAVIAudioProcessor&, int band) noexcept;
int bandFilterCode (const ParameterCache::Band&) noexcept;
bool isBandTimeVarying (const TAVIAudioProcessor&, int band) noexcept;
bool isBandTimeVarying (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** The band's phase mode: its own choice, or the global one when it follows it. */
int effectiveBandPhaseMode (const TAVIAudioProcessor&, int band) noexcept;
int effectiveBandPhaseMode (const ParameterCache&, int band) noexcept;
bool isBandLinearPhaseEligible (const TAVIAudioProcessor&, int band) noexcept;
bool isBandLinearPhaseEligible (const ParameterCache&, const links::LinkSet&, int band) noexcept;
bool isPlacementMuted (const TAVIAudioProcessor&, int placement) noexcept;
bool isPlacementMuted (const ParameterCache&, int placement) noexcept;

/** Whether any used band needs the linear-phase or the natural-phase engine. */
struct PhaseModesInUse { bool linear = false, natural = false; };
PhaseModesInUse phaseModesInUse (const TAVIAudioProcessor&) noexcept;

/** Channel sets of a phase mode's kernel: 2 when its bands mix Left/Right and Mid/Side
    placements on a stereo bus, else 1. */
int phaseModeSets (const TAVIAudioProcessor&, bool linearMode) noexcept;

/** The processor's whole latency in samples: phase modes, tonal/transient split and rack. */
int totalLatency (const TAVIAudioProcessor&) noexcept;

/** The latency the rack bays add, as part of `totalLatency`. */
int rackStageLatency (const TAVIAudioProcessor&) noexcept;

struct CreativeFilterSpec;

void initCreativeFilterSpec (CreativeFilterSpec&) noexcept;
struct CustomFilterDef;

/** The creative filter spec of a band's model from its creative parameters. For the drawn
    filter (model 60) the band's definition is read from the custom filter store, where
    a read that meets a write in progress keeps the empty definition. */
void fillCreativeSpec (const TAVIAudioProcessor&, int band, CreativeFilterSpec& out) noexcept;

/** The same with the drawn filter taken from `drawn`: the audio thread passes its own
    last good copy, so a write in progress never flattens the band. */
void fillCreativeSpec (const TAVIAudioProcessor&, int band, CreativeFilterSpec& out,
                       const CustomFilterDef& drawn) noexcept;
void fillCreativeSpec (const ParameterCache::Band&, CreativeFilterSpec& out, const CustomFilterDef& drawn) noexcept;

/** A 32-bit change key of a creative filter spec's structure (model, repeats, mode, drive type). */
std::uint32_t creativeSpecKey (const CreativeFilterSpec&) noexcept;

/** A 64-bit hash of every creative field, used as a cache key. */
std::uint64_t creativeSpecHash (const CreativeFilterSpec&) noexcept;
