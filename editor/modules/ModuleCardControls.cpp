#include "editor/modules/ModuleCardControls.h"

ModuleCardControls::ModuleCardControls() = default;

std::vector<ModuleSpec> ModuleCardControls::buildCatalogue (juce::Component& phaseShift)
{
    struct Card
    {
        const char* title;
        int width;
        bool offered, removable, repeatable;
        const char* description;
        std::vector<ModuleSpec::Control> controls;
    };

    const Card cards[] = {
        { "DYNAMICS", 170, true, false, false, "",
          { { &dynamicSwitch, 10, 26, 73, 18 }, { &autoThresholdSwitch, 87, 26, 73, 18 }, { &dynRange, 10, 48, 150, 18 },
            { &dynThreshold, 10, 70, 150, 18 }, { &dynAttack, 10, 92, 150, 18 }, { &dynRelease, 10, 114, 150, 18 } } },
        { "SIDE CHAIN", 180, true, false, false, "",
          { { &sideChainSource, 10, 26, 160, 18 }, { &sideChainFilter, 10, 48, 160, 18 }, { &sideChainLow, 10, 70, 78, 18 },
            { &sideChainHigh, 92, 70, 78, 18 }, { &sideChainView, 10, 92, 160, 40 } } },
        { "PHASE", 170, true, true, false, "", { { &phaseShift, 10, 26, 150, 18 } } },
        { "BAND", 150, false, true, false, "",
          { { &bandFreq, 10, 26, 130, 18 }, { &bandGain, 10, 48, 130, 18 }, { &bandQ, 10, 70, 130, 18 } } },
        { "OUTPUT", 150, false, true, false, "",
          { { &outGain, 10, 26, 130, 18 }, { &autoGainSwitch, 10, 48, 130, 18 }, { &bypassSwitch, 10, 70, 130, 18 } } },
        { "PROCESSING", 230, false, true, false, "", {} },
        { "AUTOMATION", 250, true, true, true, "",
          { { &automationSwitch, 10, 26, 113, 18 }, { &syncSwitch, 127, 26, 113, 18 }, { &lfoTarget, 10, 48, 113, 18 },
            { &lfoShape, 127, 48, 113, 18 }, { &lfoRateHolder, 10, 70, 113, 18 }, { &lfoDepth, 127, 70, 113, 18 },
            { &lfoPreview, 10, 92, 230, 40 } } },
        { "HARMONICS", 170, true, true, false,
          "Lights up the fundamentals and harmonics on the analyzer. Press one and pull down to cut exactly that harmonic.",
          { { &harmonicsSwitch, 10, 26, 150, 18 } } },
        { "RESONANCE CONTROL", 290, true, true, false, "",
          { { &resonanceSwitch, 10, 26, 133, 18 }, { &resonanceAuto, 147, 26, 133, 18 }, { &resonanceAmount, 10, 48, 270, 18 },
            { &resonanceAttack, 10, 70, 133, 18 }, { &resonanceRelease, 147, 70, 133, 18 }, { &resonanceRange, 10, 92, 270, 18 },
            { &resonanceMode, 10, 114, 160, 18 }, { &resonanceLabel, 174, 114, 106, 18 } } },
        { "UNMASK", 290, true, true, false, "",
          { { &unmaskSwitch, 10, 26, 133, 18 }, { &unmaskAuto, 147, 26, 133, 18 }, { &unmaskAmount, 10, 48, 270, 18 },
            { &unmaskAttack, 10, 70, 133, 18 }, { &unmaskRelease, 147, 70, 133, 18 }, { &unmaskRange, 10, 92, 270, 18 },
            { &unmaskMode, 10, 114, 160, 18 }, { &unmaskLabel, 174, 114, 106, 18 } } },
        { "TONAL  /  TRANSIENT", 530, true, true, false, "",
          { { &splitSwitch, 10, 26, 200, 18 }, { &separation, 10, 48, 200, 18 }, { &decay, 10, 70, 200, 18 },
            { &splitLabel, 10, 92, 200, 18 }, { &soloTransient, 222, 26, 147, 18 }, { &soloTonal, 373, 26, 147, 18 },
            { &transientOut, 222, 48, 147, 18 }, { &tonalOut, 373, 48, 147, 18 }, { &splitListen, 222, 70, 298, 18 },
            { &transientLevel, 222, 92, 147, 18 }, { &tonalLevel, 373, 92, 147, 18 } } },
        { "ENVELOPE FOLLOWER", 250, true, false, false, "",
          { { &envelopeRange, 10, 26, 230, 18 }, { &envelopeAttack, 10, 48, 113, 18 }, { &envelopeRelease, 127, 48, 113, 18 },
            { &envelopeSensitivity, 10, 70, 230, 18 }, { &envelopeMeter, 10, 92, 230, 18 } } },
        { "TARGET", 170, true, false, false, "",
          { { &targetBand, 10, 26, 150, 18 }, { &targetFreq, 10, 48, 150, 18 }, { &targetGain, 10, 70, 150, 18 },
            { &targetQ, 10, 92, 150, 18 } } },
        { "SATURATION", 210, true, true, false, "",
          { { &saturationSwitch, 10, 26, 93, 18 }, { &saturationModel, 107, 26, 93, 18 }, { &saturationDrive, 10, 48, 190, 18 },
            { &saturationMix, 10, 70, 190, 18 }, { &saturationOutput, 10, 92, 190, 18 } } },
        { "STEREO WIDENER", 600, true, true, false, "",
          { { &widenerSwitch, 10, 26, 88, 18 }, { &widenerMode, 102, 26, 88, 18 }, { &widenerWidth, 10, 48, 180, 18 },
            { &widenerRotate, 10, 70, 180, 18 }, { &widenerPan, 10, 92, 180, 18 }, { &widenerLevel, 10, 114, 180, 18 },
            { &widenerFx, 196, 26, 113, 18 }, { &widenerFxType, 313, 26, 113, 18 }, { &widenerHolderA, 196, 48, 230, 18 },
            { &widenerHolderB, 196, 70, 230, 18 }, { &widenerMix, 196, 92, 230, 18 }, { &widenerBass, 196, 114, 74, 18 },
            { &widenerBassFreq, 274, 114, 74, 18 }, { &widenerBassGain, 352, 114, 74, 18 }, { &widenerScope, 432, 26, 158, 106 } } },
        { "SPECTRAL", 150, true, false, false, "",
          { { &spectralSwitch, 10, 26, 130, 18 }, { &spectralAmount, 10, 48, 130, 18 }, { &spectralSensitivity, 10, 70, 130, 18 },
            { &spectralSpeed, 10, 92, 130, 18 }, { &spectralDetail, 10, 114, 130, 18 } } },
    };

    std::vector<ModuleSpec> catalogue;
    for (const auto& card : cards)
    {
        ModuleSpec spec;
        spec.title = card.title;
        spec.width = card.width;
        spec.offered = card.offered;
        spec.removable = card.removable;
        spec.repeatable = card.repeatable;
        spec.description = card.description;
        spec.controls = card.controls;
        catalogue.push_back (std::move (spec));
    }
    return catalogue;
}
