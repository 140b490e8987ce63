/*
 * Derives the processor's latency and kernel sizes from the cached parameters and the sample rate,
 * keeping no state of its own. A band's own mode or the global one decides which engines are in
 * use; eligibility and placement then decide whether an engine needs one or two channel sets,
 * which multiplies its delay. totalLatency joins these with the split and the rack.
 */
#include "processor/PhaseModeServices.h"

#include "processor/BandServices.h"
#include "processor/ModulationServices.h"
#include "processor/ParameterReads.h"
#include "processor/RackServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"

int phaseModeLatency (const TAVIAudioProcessor& p) noexcept
{
    // Tested apart so that a missing parameter gives 0 whatever number zeroLatency has.
    if (p.params.globals.phaseMode == nullptr)
        return 0;
    return truncateToInt (paramValue (p.params.globals.phaseMode)) != PhaseMode::zeroLatency ? 1024 : 0;
}

int rateFactor (double sampleRate) noexcept
{
    if (sampleRate < 60000.0)  return 1;
    if (sampleRate < 120000.0) return 2;
    if (sampleRate < 240000.0) return 4;
    return 8;
}

int linearPhaseLength (int resolutionIndex, double sampleRate) noexcept
{
    // The clamp keeps any index inside the table. Index 2 at 96 kHz gives 16384 * 2 = 32768.
    static constexpr int lengths[] { 4096, 8192, 16384, 32768, 131072 };
    return lengths[juce::jlimit (0, 4, resolutionIndex)] * rateFactor (sampleRate);
}

int linearPhaseResolution (const TAVIAudioProcessor& p) noexcept
{
    return paramChoice (p.params.globals.linearResolution, 0, 4, 0);
}

int linearKernelSamples (const TAVIAudioProcessor& p) noexcept
{
    return (rateFactor (p.sampleRate) * 1024 + linearPhaseLength (linearPhaseResolution (p), p.sampleRate)) * phaseModeSets (p, true);
}

int linearPhaseDelay (const TAVIAudioProcessor& p, int length, int blocks) noexcept
{
    // The length passed in already includes the rate factor. At 48 kHz a length of 4096 gives 1024
    // + 2048 = 3072, and 6144 with two sets.
    return blocks * (rateFactor (p.sampleRate) * 1024 + length / 2);
}

bool isZeroLatencyMode (const TAVIAudioProcessor& p) noexcept
{
    return p.params.globals.phaseMode == nullptr || truncateToInt (paramValue (p.params.globals.phaseMode)) == PhaseMode::zeroLatency;
}

int effectiveBandPhaseMode (const TAVIAudioProcessor& p, int band) noexcept
{
    return effectiveBandPhaseMode (p.params, band);
}

int effectiveBandPhaseMode (const ParameterCache& params, int band) noexcept
{
    // 0 or a missing parameter follows the global mode; own choices are stored one higher, so 1
    // means mode 0, and larger values are capped at linear.
    const int own = truncateToInt (paramValue (params.bands[(size_t) band].phaseMode));
    if (own >= 1)
        return juce::jmin (own - 1, (int) PhaseMode::linear);
    return paramChoice (params.globals.phaseMode, PhaseMode::zeroLatency, PhaseMode::linear, PhaseMode::zeroLatency);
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
    if (effectiveBandPhaseMode (params, band) != PhaseMode::linear)
        return false;
    if (isBandTimeVarying (params, links, band))
        return false;
    // A stateful creative model sounds through its runtime, which no kernel can hold.
    if (! paramOn (b.custom) && isStatefulCreativeModel (paramChoice (b.creative[0], 0, lastCreativeModel, 0)))
        return false;
    // Written as a negation, so a NaN depth counts as none.
    return ! (paramValue (b.depth) > 0.0f);
}

PhaseModesInUse phaseModesInUse (const TAVIAudioProcessor& p) noexcept
{
    PhaseModesInUse result;
    bool anyUsed = false;
    // Only used is tested, not on: a band that is switched off still keeps its mode's engine in
    // the latency.
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        if (! paramOn (p.params.bands[(size_t) b].used))
            continue;
        anyUsed = true;
        const int mode = effectiveBandPhaseMode (p, b);
        result.linear |= mode == PhaseMode::linear;
        result.natural |= mode == PhaseMode::natural;
    }
    if (! anyUsed)
    {
        const int mode = paramChoice (p.params.globals.phaseMode, PhaseMode::zeroLatency, PhaseMode::linear, PhaseMode::zeroLatency);
        result.linear = mode == PhaseMode::linear;
        result.natural = mode == PhaseMode::natural;
    }
    return result;
}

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
        // Linear mode applies the full eligibility test; natural mode only asks for the mode and a
        // band that does not vary in time.
        if (linearMode ? ! isBandLinearPhaseEligible (p, b)
                       : (effectiveBandPhaseMode (p, b) != PhaseMode::natural || isBandTimeVarying (p, b)))
            continue;
        const int place = paramChoice (band.place, BandPlace::left, BandPlace::side, BandPlace::stereo);
        if (isPlacementMuted (p, place))
            continue;
        // Two sets are needed only when both flags end up true; left and right bands share the
        // first flag.
        leftRight |= place == BandPlace::left || place == BandPlace::right;
        midSide |= isMidSidePlace (place);
    }
    return leftRight && midSide ? 2 : 1;
}

int totalLatency (const TAVIAudioProcessor& p) noexcept
{
    const auto modes = phaseModesInUse (p);
    const int linear = modes.linear
        ? linearPhaseDelay (p, linearPhaseLength (linearPhaseResolution (p), p.sampleRate), phaseModeSets (p, true))
        : 0;
    const int natural = modes.natural ? 320 * phaseModeSets (p, false) : 0;
    // Looks at the global mode only, so a band's own linear choice does not bring the split's
    // delay in.
    const int split = paramOn (p.params.spectral.ttOn) && ! isZeroLatencyMode (p) ? 1024 : 0;
    return split + rackStageLatency (p) + natural + linear;
}
