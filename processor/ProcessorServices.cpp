/*
 * Turns the cached parameter values into the answers the processor's callers need: clamped
 * choices, filter codes, phase modes, latencies in samples and creative filter specs with two
 * digests. Several questions come as a pair, where the overload taking the processor forwards to
 * one taking just the parameter cache and link set, so the rule lives in the narrower one. Latency
 * builds up in steps: each band's phase mode and eligibility feed phaseModesInUse and
 * phaseModeSets, and totalLatency adds up what they report. Band indices are mostly used
 * unchecked, so callers must pass a valid band.
 */
#include "processor/ProcessorServices.h"

#include "processor/TAVIAudioProcessor.h"
#include "platform/Edition.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

#include <cstring>

#include <cmath>
#include <limits>

// Truncates towards zero, 7.9 to 7 and -0.5 to 0. Converting a double outside int's range is
// undefined, so the range is tested first.
int truncateToInt (double x) noexcept
{
    // The test is negated so that NaN, which fails both comparisons, also lands here. Too large a
    // value gives the minimum as well, so a clamp after it picks the low end, not the high one.
    if (! (x > (double) std::numeric_limits<int>::min() && x < (double) std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::min();
    return (int) x;
}

// The fallback is returned as given, without clamping, so it should itself lie in lo..hi. A stored
// 9.7 with the range 0..4 gives 4.
int paramChoice (ParameterCache::Value v, int lo, int hi, int fallback) noexcept
{
    if (v == nullptr)
        return fallback;
    return juce::jlimit (lo, hi, truncateToInt (v->load (std::memory_order_relaxed)));
}

//==============================================================================
void setRackBays (TAVIAudioProcessor& p, int count)
{
    p.parameters.state.setProperty ("rackBays", juce::jlimit (1, 8, count), nullptr);
}

void setSpecColA (TAVIAudioProcessor& p, std::uint32_t argb)
{
    // The live value and the saved property are set together, so the colour in use and the stored
    // state agree.
    p.specColA.exchange (argb);
    // Stored as a signed int, so an opaque colour is saved as a negative number: 0xff000000
    // becomes -16777216. A reader casts it back to unsigned.
    p.parameters.state.setProperty ("specColA", (int) argb, nullptr);
}

int getBayKind (const TAVIAudioProcessor& p, int bay) noexcept
{
    // Tested before the cast to size_t, which would turn a negative bay into a huge index.
    if (bay < 0 || bay >= TAVIAudioProcessor::numBays)
        return 0;
    const int kind = truncateToInt (paramValue (p.params.bays[(size_t) bay].type));
    return kind < 0 ? 0 : juce::jmin (kind, (int) lastModuleKind);
}

float lfoShapeValue (int shape, float x) noexcept
{
    switch (shape)
    {
        case 0: return std::sin (juce::MathConstants<float>::twoPi * x);
        // A triangle in step with the sine: 0 at 0, 1 at 0.25, 0 at 0.5 and -1 at 0.75.
        // Neighbouring pieces agree where they meet, so there is no jump.
        case 1: return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
        case 2: return 2.0f * x - 1.0f;
        case 3: return 1.0f - 2.0f * x;
        case 4: return x < 0.5f ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

// Looks at the global mode alone; modes set on single bands count in totalLatency, not here.
int phaseModeLatency (const TAVIAudioProcessor& p) noexcept
{
    if (p.params.globals.phaseMode == nullptr)
        return 0;
    return truncateToInt (paramValue (p.params.globals.phaseMode)) != 0 ? 1024 : 0;
}

//==============================================================================
int rateFactor (double sampleRate) noexcept
{
    // The limits lie between the usual rates, so 44.1 and 48 kHz give 1, 88.2 and 96 kHz give 2,
    // 176.4 and 192 kHz give 4.
    if (sampleRate < 60000.0)  return 1;
    if (sampleRate < 120000.0) return 2;
    if (sampleRate < 240000.0) return 4;
    return 8;
}

// The length grows with the rate so that a resolution keeps about the same time span: index 0 is
// 4096 samples at 48 kHz and 8192 at 96 kHz, both about 85 ms.
int linearPhaseLength (int resolutionIndex, double sampleRate) noexcept
{
    static constexpr int lengths[] { 4096, 8192, 16384, 32768, 131072 };
    return lengths[juce::jlimit (0, 4, resolutionIndex)] * rateFactor (sampleRate);
}

int linearPhaseResolution (const TAVIAudioProcessor& p) noexcept
{
    return paramChoice (p.params.globals.linearResolution, 0, 4, 0);
}

int linearPhaseDelay (const TAVIAudioProcessor& p, int length, int blocks) noexcept
{
    // The length must already be scaled for p.sampleRate, as linearPhaseLength does, because only
    // the 1024 is scaled here. At 48 kHz with length 4096, one block gives 1024 + 2048 = 3072
    // samples and two give 6144.
    return blocks * (rateFactor (p.sampleRate) * 1024 + length / 2);
}

bool isZeroLatencyMode (const TAVIAudioProcessor& p) noexcept
{
    // A parameter not yet bound counts as zero latency, in line with phaseModeLatency returning 0
    // for it.
    return p.params.globals.phaseMode == nullptr || truncateToInt (paramValue (p.params.globals.phaseMode)) == 0;
}

float resonanceReduction (const TAVIAudioProcessor& p) noexcept
{
    return juce::jmax (p.resonance[0].deepestCutDb(), p.resonance[1].deepestCutDb());
}

float unmaskReduction (const TAVIAudioProcessor& p) noexcept
{
    return juce::jmax (p.unmask[0].deepestDipDb(), p.unmask[1].deepestDipDb());
}

bool isModuleActive (const TAVIAudioProcessor& p, int moduleId) noexcept
{
    return isModuleActive (p.moduleActive, moduleId);
}

bool isModuleActive (const ModuleSwitches& switches, int moduleId) noexcept
{
    if (moduleId < 0 || moduleId >= moduleSwitchCount)
        return false;
    return switches[(size_t) moduleId] != 0;
}

bool isLinkTargetBand (const TAVIAudioProcessor& p, int band) noexcept
{
    return isLinkTargetBand (p.params, p.linkSet, band);
}

bool isLinkTargetBand (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    if (! links.targetKnobLinked.load (std::memory_order_relaxed))
        return false;
    // The parameter counts bands from 1 and the code from 0, so a value of 5 means band 4. An
    // unbound parameter reads as 1, the first band.
    const int target = juce::jlimit (0, 99, truncateToInt (paramValue (params.envelope.targetBand, 1.0f)) - 1);
    return band == target;
}

float modulatedParamValue (const TAVIAudioProcessor& p, int band, int target, float x) noexcept
{
    return modulatedParamValue (p.params, p.modulation.matrix, band, target, x);
}

// The link offset is added on the parameter's normalised 0..1 scale, so it follows the range's
// skew. On a linear range of 0..100, x = 50 with an offset of 0.25 gives 75, and with 0.7 it stops
// at 100.
float modulatedParamValue (const ParameterCache& params, const ModulationMatrix& matrix, int band, int target,
                           float x) noexcept
{
    if (target < 0 || target >= modtarget::count)
        return x;
    // A band outside the valid ones reads the global row, so the same call serves parameters that
    // belong to no band.
    const int row = band < 0 || band >= TAVIAudioProcessor::numBands ? ModulationMatrix::globalRow : band;
    const float offset = matrix.linkSums[row][target];
    // With no offset x comes back untouched: neither clamped to the range nor rounded by the trip
    // through 0..1.
    if (offset == 0.0f)
        return x;

    auto* param = params.modTargetParam (band, target);
    if (param == nullptr)
        return x;

    const auto& range = param->getNormalisableRange();
    // Clamped before the mapping, so that the conversion gets a value from its own range; the sum
    // is clamped again, so modulation cannot push the parameter past its ends.
    const float clamped = juce::jlimit (range.start, range.end, x);
    const float normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (clamped) + offset);
    return range.convertFrom0to1 (normalised);
}

bool bandShapeTakesGain (int shapeCode) noexcept
{
    return ! bandTypeIgnoresGain (shapeCode);
}

bool isBandLfoActive (const TAVIAudioProcessor& p, int band) noexcept
{
    return isBandLfoActive (p.params, p.linkSet, band);
}

// Tells whether the LFO can move the band's sound, not merely whether it is switched on;
// isBandTimeVarying relies on this.
bool isBandLfoActive (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    const auto& b = params.bands[(size_t) band];
    if (paramValue (b.lfo) < 0.5f)
        return false;
    // A depth of zero still counts when a link drives the depth, since the link can raise it at
    // any moment.
    if (paramValue (b.lfoDepth, 50.0f) <= 0.0f && ! links.lfoDepthLinkTarget[(size_t) band].load (std::memory_order_relaxed))
        return false;
    // Target 1 counts only for shapes that take a gain; the other targets count for every shape.
    if (truncateToInt (paramValue (b.lfoTarget)) != 1)
        return true;
    return bandShapeTakesGain (bandFilterCode (b));
}

bool isBandLfoRunning (const TAVIAudioProcessor& p, int band) noexcept
{
    if (isBandLfoActive (p, band))
        return true;
    // An LFO that moves nothing in its own band must still run when it is the source of a link.
    // The switch has to be on in both cases.
    return paramOn (p.params.bands[(size_t) band].lfo)
        && p.linkSet.lfoLinkSource[(size_t) band].load (std::memory_order_relaxed);
}

const char* creativeParamSuffix (int j) noexcept
{
    return creativeParamSuffixes[juce::jlimit (0, 14, j)];
}

int creativeModelIndex (const TAVIAudioProcessor& p, int band) noexcept
{
    return creativeModelIndex (p.params.bands[(size_t) band]);
}

// A drawn filter wins over the chosen model and is reported as 60, outside the 0..35 a parameter
// can give. The spec functions below test for 60 to decide whether the drawn data matters.
int creativeModelIndex (const ParameterCache::Band& b) noexcept
{
    if (paramOn (b.custom))
        return 60;
    return paramChoice (b.creative[0], 0, 35, 0);
}

int bandFilterCode (const TAVIAudioProcessor& p, int band) noexcept
{
    return bandFilterCode (p.params.bands[(size_t) band]);
}

// Puts three sources into one code: the drawn filter first, then a creative model, then the plain
// type.
int bandFilterCode (const ParameterCache::Band& b) noexcept
{
    if (paramOn (b.custom))
        return BandShape::customFilter;
    const int m = truncateToInt (paramValue (b.creative[0]));
    // Model 0 means no creative model, so the band's ordinary type applies, passed on without
    // clamping.
    if (m <= 0)
        return truncateToInt (paramValue (b.type));
    return BandShape::creativeBase + juce::jmin (m, 35);
}

bool isBandTimeVarying (const TAVIAudioProcessor& p, int band) noexcept
{
    return isBandTimeVarying (p.params, p.linkSet, band);
}

// A band varies in time if its gain follows dynamics on a shape that takes gain, if its LFO is
// active, or if the target knob's link drives it. Such bands are refused linear phase.
bool isBandTimeVarying (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    const auto& b = params.bands[(size_t) band];
    if ((paramOn (b.dyn) || paramOn (b.spec)) && bandShapeTakesGain (bandFilterCode (b)))
        return true;
    if (isBandLfoActive (params, links, band))
        return true;
    return isLinkTargetBand (params, links, band);
}

int effectiveBandPhaseMode (const TAVIAudioProcessor& p, int band) noexcept
{
    return effectiveBandPhaseMode (p.params, band);
}

int effectiveBandPhaseMode (const ParameterCache& params, int band) noexcept
{
    const int own = truncateToInt (paramValue (params.bands[(size_t) band].phaseMode));
    // Own values are shifted by one because 0 means follow the global mode: 1, 2 and 3 become
    // modes 0, 1 and 2, and anything higher stays at 2.
    if (own >= 1)
        return juce::jmin (own - 1, 2);
    return paramChoice (params.globals.phaseMode, 0, 2, 0);
}

bool isBandLinearPhaseEligible (const TAVIAudioProcessor& p, int band) noexcept
{
    return isBandLinearPhaseEligible (p.params, p.linkSet, band);
}

bool isBandLinearPhaseEligible (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    const auto& b = params.bands[(size_t) band];
    if (! paramOn (b.used))
        return false;
    if (effectiveBandPhaseMode (params, band) != 2)
        return false;
    if (isBandTimeVarying (params, links, band))
        return false;
    // The model list is skipped for a drawn filter, because the model parameter may still hold an
    // earlier choice that is not in use.
    if (! paramOn (b.custom))
    {
        switch (paramChoice (b.creative[0], 0, 35, 0))
        {
            case 3: case 4: case 7: case 20: case 21: case 26: case 27: case 28: case 29:
            case 30: case 31: case 32: case 34:
                return false;
            default: break;
        }
    }
    return ! (paramValue (b.depth) > 0.0f);
}

bool isPlacementMuted (const TAVIAudioProcessor& p, int placement) noexcept
{
    return isPlacementMuted (p.params, placement);
}

bool isPlacementMuted (const ParameterCache& params, int placement) noexcept
{
    const auto& g = params.globals;
    // Placement 2 has no switch of its own and falls to the default, so it is never muted here.
    switch (placement)
    {
        case 0: return paramOn (g.leftOff);
        case 1: return paramOn (g.rightOff);
        case 3: return paramOn (g.midOff);
        case 4: return paramOn (g.sideOff);
        default: return false;
    }
}

// Both flags can be set at once, since bands may choose different modes. The band's on switch is
// not read, so turning a used band off does not change the modes reported.
PhaseModesInUse phaseModesInUse (const TAVIAudioProcessor& p) noexcept
{
    PhaseModesInUse result;
    bool anyUsed = false;
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        if (! paramOn (p.params.bands[(size_t) b].used))
            continue;
        anyUsed = true;
        const int mode = effectiveBandPhaseMode (p, b);
        result.linear |= mode == 2;
        result.natural |= mode == 1;
    }
    // With no band in use, the global mode alone decides, so the latency already reflects the
    // chosen mode before the first band is added.
    if (! anyUsed)
    {
        const int mode = paramChoice (p.params.globals.phaseMode, 0, 2, 0);
        result.linear = mode == 2;
        result.natural = mode == 1;
    }
    return result;
}

// Counts the passes a mode needs: 2 when audible bands work on left or right and others on mid or
// side, otherwise 1. A left and a mid band give 2, two left bands give 1.
int phaseModeSets (const TAVIAudioProcessor& p, bool linearMode) noexcept
{
    if (p.getBusCount (true) < 1 || p.getChannelCountOfBus (true, 0) < 2)
        return 1;

    bool leftRight = false, midSide = false;
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        const auto& band = p.params.bands[(size_t) b];
        if (paramValue (band.used) < 0.5f || paramValue (band.on, 1.0f) < 0.5f)
            continue;
        // Linear mode counts the eligible bands; the other counts bands in mode 1 that do not vary
        // in time.
        if (linearMode ? ! isBandLinearPhaseEligible (p, b)
                       : (effectiveBandPhaseMode (p, b) != 1 || isBandTimeVarying (p, b)))
            continue;
        const int place = paramChoice (band.place, 0, 4, 2);
        if (isPlacementMuted (p, place))
            continue;
        // Placements 0 and 1 are left/right, 3 and 4 mid/side. Placement 2 sets neither flag, so
        // it never calls for a second set.
        leftRight |= place < 2;
        midSide |= place > 2;
    }
    return leftRight && midSide ? 2 : 1;
}

int totalLatency (const TAVIAudioProcessor& p) noexcept
{
    const auto modes = phaseModesInUse (p);
    // Since phaseModeSets gives at least 1, a linear band that is not eligible still leaves one
    // set's delay in the total.
    const int linear = modes.linear
        ? linearPhaseDelay (p, linearPhaseLength (linearPhaseResolution (p), p.sampleRate), phaseModeSets (p, true))
        : 0;
    const int natural = modes.natural ? 320 * phaseModeSets (p, false) : 0;
    // Depends on the global mode, not on the modes of single bands.
    const int split = paramOn (p.params.spectral.ttOn) && ! isZeroLatencyMode (p) ? 1024 : 0;
    // The stages' delays add up. Natural bands in two sets with the split on give 640 + 1024 =
    // 1664 samples, plus the rack's.
    return split + rackStageLatency (p) + natural + linear;
}

int rackStageLatency (const TAVIAudioProcessor& p) noexcept
{
    return p.rack.latencySamples();
}

//==============================================================================
void initCreativeFilterSpec (CreativeFilterSpec& spec) noexcept
{
    // Clears the drawn filter and any field not named below. The values that follow match the
    // fallbacks in fillCreativeControls, so a change to one needs the same change in the other.
    spec = CreativeFilterSpec {};
    spec.model = 0;
    spec.slope = 24.0;
    spec.width = 50.0;
    spec.qUp = 0.0;
    spec.qDown = 0.0;
    spec.space = 1.0;
    spec.repeats = 4;
    spec.feedback = 0.0;
    spec.mix = 100.0;
    spec.drive = 0.0;
    spec.driveType = 0;
    spec.symmetry = 0.0;
    spec.output = 0.0;
    spec.mode = 0;
    spec.thickness = 0.0;
}

namespace
{
    /** The band's creative control values; the drawn filter is the caller's business. */
    void fillCreativeControls (const ParameterCache::Band& b, CreativeFilterSpec& spec) noexcept
    {
        initCreativeFilterSpec (spec);
        // Taken through creativeModelIndex rather than from c[0], so that a drawn filter shows up
        // as 60.
        spec.model = creativeModelIndex (b);
        const auto& c = b.creative;
        spec.slope = paramValue (c[1], 24.0f);
        spec.width = paramValue (c[2], 50.0f);
        spec.qUp = paramValue (c[3]);
        spec.qDown = paramValue (c[4]);
        spec.space = paramValue (c[5], 1.0f);
        // The whole-number controls are truncated, not clamped, so the spec carries whatever range
        // the parameter allows.
        spec.repeats = truncateToInt (paramValue (c[6], 4.0f));
        spec.feedback = paramValue (c[7]);
        spec.mix = paramValue (c[8], 100.0f);
        spec.drive = paramValue (c[9]);
        spec.driveType = truncateToInt (paramValue (c[10]));
        spec.symmetry = paramValue (c[11]);
        spec.output = paramValue (c[12]);
        spec.mode = truncateToInt (paramValue (c[13]));
        spec.thickness = paramValue (c[14]);
    }
}

void fillCreativeSpec (const TAVIAudioProcessor& p, int band, CreativeFilterSpec& spec) noexcept
{
    fillCreativeControls (p.params.bands[(size_t) band], spec);
    // A read that meets the editor mid-publish keeps the empty drawn filter; the audio
    // thread uses the overload below with its own last good copy instead.
    if (spec.model == 60)
        p.customFilters.read (band, spec.customFilter);
}

void fillCreativeSpec (const TAVIAudioProcessor& p, int band, CreativeFilterSpec& spec,
                       const CustomFilterDef& drawn) noexcept
{
    fillCreativeSpec (p.params.bands[(size_t) band], spec, drawn);
}

// Takes the drawn filter from the caller instead of reading the shared store. For any other model
// it stays empty, so leftover drawing data cannot affect the spec.
void fillCreativeSpec (const ParameterCache::Band& b, CreativeFilterSpec& spec, const CustomFilterDef& drawn) noexcept
{
    fillCreativeControls (b, spec);
    if (spec.model == 60)
        spec.customFilter = drawn;
}

// Identifies the filter's structure only. Width, Q, drive and the other continuous controls are
// left out, so moving them keeps the key.
std::uint32_t creativeSpecKey (const CreativeFilterSpec& spec) noexcept
{
    // Slope counts in tenths: 24.0 and 24.04 both give 240, 24.1 gives 241. With model 3 the start
    // is 240 + 393 = 633. Unsigned arithmetic lets the later steps wrap harmlessly.
    std::uint32_t h = (std::uint32_t) (std::int32_t) std::lround (10.0 * spec.slope) + 131u * (std::uint32_t) spec.model;
    h = 131u * h + (std::uint32_t) spec.repeats;
    h = 131u * h + (std::uint32_t) spec.mode;
    h = 131u * h + (std::uint32_t) spec.driveType;
    if (spec.model == 60)
    {
        // The drawn filter's structure: a layer or section more or of another kind is a
        // new filter, which the band crossfades to.
        const auto& def = spec.customFilter;
        h = 131u * h + (std::uint32_t) def.layerCount;
        // The count is limited to the array's size before the loop, so a bad count cannot read
        // past the layers.
        const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
        for (int i = 0; i < layers; ++i)
            h = 131u * (131u * h + (std::uint32_t) def.layers[(size_t) i].shape) + (std::uint32_t) def.layers[(size_t) i].slope;
        h = 131u * h + (std::uint32_t) def.bankCount;
        const int sections = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
        for (int i = 0; i < sections; ++i)
            h = 131u * h + (std::uint32_t) def.bank[(size_t) i].type;
    }
    return h;
}

// Covers the continuous values too, unlike creativeSpecKey, so a small turn of a control shows.
// The order of the mixes is part of the result, and a new field that affects the design must be
// added here.
std::uint64_t creativeSpecHash (const CreativeFilterSpec& spec) noexcept
{
    std::uint64_t h = 0x14650fb0739d0383ull;
    auto mix = [&h] (std::uint64_t word) { h = (h ^ word) * 0x100000001b3ull; };
    auto mixDouble = [&mix] (double v)
    {
        std::uint64_t bits;
        // Hashes the exact bits, with no rounding; 0.0 and -0.0 therefore count as different.
        std::memcpy (&bits, &v, sizeof bits);
        mix (bits);
    };
    mix ((std::uint64_t) (std::int64_t) spec.model);
    mixDouble (spec.slope);      mixDouble (spec.width);    mixDouble (spec.qUp);     mixDouble (spec.qDown);
    mixDouble (spec.space);      mix ((std::uint64_t) (std::int64_t) spec.repeats);
    mixDouble (spec.feedback);   mixDouble (spec.mix);      mixDouble (spec.drive);
    mix ((std::uint64_t) (std::int64_t) spec.driveType);
    mixDouble (spec.symmetry);   mixDouble (spec.output);
    mix ((std::uint64_t) (std::int64_t) spec.mode);
    mixDouble (spec.thickness);
    if (spec.model == 60)
    {
        // Every drawn value the design reads, so that a redrawn filter is designed anew.
        const auto& def = spec.customFilter;
        auto mixFloat = [&mix] (float v)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            mix (bits);
        };
        mix ((std::uint64_t) (std::int64_t) def.layerCount);
        const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
        for (int i = 0; i < layers; ++i)
        {
            const auto& L = def.layers[(size_t) i];
            mix ((std::uint64_t) (std::int64_t) L.shape);
            mixFloat (L.position);
            mixFloat (L.gainShare);
            mixFloat (L.fixedGain);
            mixFloat (L.q);
            mix ((std::uint64_t) (std::int64_t) L.slope);
        }
        // Mixed here but absent from creativeSpecKey, so toggling it changes the hash while the
        // key stays the same.
        mix (def.followBandGain ? 1u : 0u);
        mix ((std::uint64_t) (std::int64_t) def.bankCount);
        const int sections = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
        for (int i = 0; i < sections; ++i)
        {
            const auto& S = def.bank[(size_t) i];
            mix ((std::uint64_t) (std::int64_t) S.type);
            mixFloat (S.position);
            mixFloat (S.gain);
            mixFloat (S.q);
        }
    }
    return h;
}
