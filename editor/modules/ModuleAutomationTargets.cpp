#include "editor/modules/ModuleAutomationTargets.h"

#include "editor/modules/AutomationCopies.h"
#include "editor/modules/ModuleCardControls.h"
#include "processor/TAVIAudioProcessor.h"

std::vector<ModAutoPanel::Target> moduleAutomationTargets (int id, ModuleCardControls& c, TAVIAudioProcessor& p,
                                                           const AutomationCopies* copies)
{
    std::vector<ModAutoPanel::Target> out;
    const auto add = [&out] (const char* name, juce::AudioProcessorParameter* param) {
        if (param != nullptr && param->isAutomatable())
            out.push_back ({ name, param });
    };
    const auto knob = [&add] (const char* name, PreciseSlider& s) { add (name, s.param); };
    const auto global = [&add, &p] (const char* name, const char* paramId) { add (name, p.parameters.getParameter (paramId)); };

    switch (id)
    {
        case 0: knob ("Range", c.dynRange); knob ("Threshold", c.dynThreshold); knob ("Attack", c.dynAttack); knob ("Release", c.dynRelease); break;
        case 1: knob ("Side chain low", c.sideChainLow); knob ("Side chain high", c.sideChainHigh); break;
        case 3: knob ("Frequency", c.bandFreq); knob ("Gain", c.bandGain); knob ("Q", c.bandQ); break;
        case 4: knob ("Output", c.outGain); break;
        case 5: global ("Bypass", "bypass"); break;
        case 6: knob ("Rate", c.lfoRate); knob ("Depth", c.lfoDepth); break;
        case 8:
            knob ("Amount", c.resonanceAmount); knob ("Attack", c.resonanceAttack); knob ("Release", c.resonanceRelease);
            global ("Low", "res_lo"); global ("High", "res_hi"); global ("On", "res_on");
            break;
        case 9:
            knob ("Amount", c.unmaskAmount); knob ("Attack", c.unmaskAttack); knob ("Release", c.unmaskRelease);
            global ("Low", "mask_lo"); global ("High", "mask_hi"); global ("On", "mask_on");
            break;
        case 10:
            knob ("Separation", c.separation); knob ("Decay", c.decay); knob ("Transient out", c.transientOut);
            knob ("Tonal out", c.tonalOut); knob ("Band transient", c.transientLevel); knob ("Band tonal", c.tonalLevel);
            break;
        case 11:
            global ("Low", "env_lo"); global ("High", "env_hi");
            knob ("Attack", c.envelopeAttack); knob ("Release", c.envelopeRelease); knob ("Sensitivity", c.envelopeSensitivity);
            break;
        case 12: knob ("Frequency", c.targetFreq); knob ("Gain", c.targetGain); knob ("Q", c.targetQ); break;
        case 13: knob ("Drive", c.saturationDrive); knob ("Mix", c.saturationMix); knob ("Output", c.saturationOutput); break;
        case 14:
            knob ("Width", c.widenerWidth); knob ("Rotate", c.widenerRotate); knob ("Pan", c.widenerPan); knob ("Level", c.widenerLevel);
            knob ("FX mix", c.widenerMix); knob ("Shift", c.widenerShift); knob ("Tight", c.widenerTight); knob ("Delay", c.widenerDelay);
            knob ("Size", c.widenerSize); knob ("Bass freq", c.widenerBassFreq); knob ("Bass gain", c.widenerBassGain);
            break;
        case 15:
            knob ("Amount", c.spectralAmount); knob ("Sensitivity", c.spectralSensitivity); knob ("Speed", c.spectralSpeed);
            knob ("Detail", c.spectralDetail);
            break;
        case 2: case 7: break;
        default:
            if (copies != nullptr)
                if (auto* copy = copies->findById (id))
                {
                    knob ("Rate", copy->rate);
                    knob ("Depth", copy->depth);
                }
            break;
    }
    return out;
}
