#include "editor/modules/LinkTargets.h"

#include "editor/modules/ModuleCardControls.h"
#include "processor/LinkSlots.h"

#include <iterator>

juce::Component* linkTargetControl (ModuleCardControls& c, int kind)
{
    juce::Component* const knobs[] {
        &c.dynRange, &c.dynThreshold, &c.dynAttack, &c.dynRelease,                      // 0..3
        &c.lfoRate, &c.lfoDepth,                                                         // 4, 5
        &c.resonanceAmount, &c.unmaskAmount,                                             // 6, 7
        &c.sideChainLow, &c.sideChainHigh, &c.spectralDetail,                            // 8..10
        nullptr,                                                                         // 11 PHASE INVERT
        &c.resonanceAttack, &c.resonanceRelease, &c.resonanceRange, &c.resonanceRange,   // 12..15
        &c.unmaskAttack, &c.unmaskRelease, &c.unmaskRange, &c.unmaskRange,               // 16..19
        &c.separation, &c.decay, &c.transientOut, &c.tonalOut,                           // 20..23
        &c.targetFreq, &c.targetGain, &c.targetQ,                                        // 24..26
        nullptr,                                                                         // 27 LINK DRIVE
        &c.saturationDrive, &c.saturationMix, &c.saturationOutput,                       // 28..30
        &c.widenerWidth, &c.widenerRotate, &c.widenerPan, &c.widenerLevel, &c.widenerMix,   // 31..35
        &c.spectralAmount, &c.spectralSensitivity, &c.spectralSpeed,                     // 36..38
    };
    static_assert (std::size (knobs) == links::numTargetKinds);
    return kind >= 0 && kind < links::numTargetKinds ? knobs[kind] : nullptr;
}
