#include "editor/modules/ModuleRemoval.h"

#include "parameters/ParameterLayout.h"

void ModuleRemoval::switchOff (const juce::String& id) const
{
    if (auto* p = parameters.getParameter (id); p != nullptr && p->getValue() > 0.5f)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (0.0f);
        p->endChangeGesture();
    }
}

void ModuleRemoval::moduleRemoved (int moduleId) const
{
    auto everyBand = [this] (const char* suffix) {
        for (int band = 0; band < 100; ++band)
            switchOff (bandParamId (band, suffix));
    };

    switch (moduleId)
    {
        case 2:   // PHASE
            if (phaseViewOn && phaseViewOn() && turnPhaseViewOff)
                turnPhaseViewOff();
            switchOff ("phase_inv");
            switchOff ("ph_mode");
            break;
        case 6: everyBand ("lfo"); break;          // AUTOMATION
        case 7: switchOff ("harm_on"); break;      // HARMONICS
        case 8: switchOff ("res_on"); break;       // RESONANCE CONTROL
        case 9: switchOff ("mask_on"); break;      // UNMASK
        case 10:                                   // TONAL / TRANSIENT
            switchOff ("tt_on");
            switchOff ("tt_solo_t");
            switchOff ("tt_solo_n");
            break;
        case 13: everyBand ("sat_on"); break;      // SATURATION
        case 14: switchOff ("wd_on"); break;       // STEREO WIDENER
        default: break;                            // BAND, OUTPUT, PROCESSING: nothing of their own
    }
}
