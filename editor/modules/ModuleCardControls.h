#pragma once

#include "editor/look/Widgets.h"
#include "editor/modules/CardDisplays.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/RangeBar.h"
#include "editor/modules/StripCardRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A place on a card for two or three controls of which one shows at a time; each fills it. */
struct CardSlot : juce::Component
{
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
};

/** Every control on the module strip's cards, one member per control, and the built-in
    cards as rows keyed by `ModuleId` (`stripCardFacts` and `rows`): title, width, flags,
    description, where each control sits, its binding, the card's automation lanes, link
    targets, removal and place in a new strip. The members are made here plain;
    `ModuleControlBinder` gives them their labels, help texts, parameters and callbacks
    from the rows. Message thread. */
struct ModuleCardControls
{
    ModuleCardControls();

    // DYNAMICS
    juce::TextButton dynamicSwitch, autoThresholdSwitch;
    PreciseSlider dynRange, dynThreshold, dynAttack, dynRelease;
    // SIDE CHAIN
    SegSwitch sideChainSource { "THIS TRACK", "SIDE CHAIN" }, sideChainFilter { "AROUND BAND", "CUSTOM" };
    PreciseSlider sideChainLow, sideChainHigh;
    SideChainView sideChainView;
    // SPECTRAL
    juce::TextButton spectralSwitch;
    PreciseSlider spectralAmount, spectralSensitivity, spectralSpeed, spectralDetail;
    // BAND
    PreciseSlider bandFreq, bandGain, bandQ;
    // OUTPUT
    PreciseSlider outGain;
    juce::TextButton autoGainSwitch, bypassSwitch;
    // AUTOMATION
    juce::TextButton automationSwitch, syncSwitch;
    SoftCombo lfoTarget, lfoShape, lfoSyncLength;
    CardSlot lfoRateHolder;
    LfoPreview lfoPreview;
    PreciseSlider lfoRate, lfoDepth;
    // HARMONICS
    juce::TextButton harmonicsSwitch;
    // RESONANCE CONTROL
    juce::TextButton resonanceSwitch, resonanceAuto;
    PreciseSlider resonanceAmount, resonanceAttack, resonanceRelease;
    RangeBar resonanceRange;
    SegChoice resonanceMode { { "STEREO", "MID / SIDE", "L / R" } };
    juce::Label resonanceLabel;
    // UNMASK
    juce::TextButton unmaskSwitch, unmaskAuto;
    PreciseSlider unmaskAmount, unmaskAttack, unmaskRelease;
    RangeBar unmaskRange;
    SegChoice unmaskMode { { "STEREO", "MID / SIDE", "L / R" } };
    juce::Label unmaskLabel;
    // TONAL / TRANSIENT
    juce::TextButton splitSwitch, soloTransient, soloTonal;
    PreciseSlider separation, decay, transientOut, tonalOut, transientLevel, tonalLevel;
    juce::Label splitLabel;
    SegChoice splitListen { { "ALL", "TRANSIENT", "TONAL" } };
    // ENVELOPE FOLLOWER
    RangeBar envelopeRange;
    EnvMeter envelopeMeter;
    PreciseSlider envelopeAttack, envelopeRelease, envelopeSensitivity;
    // TARGET
    SoftCombo targetBand;
    PreciseSlider targetFreq, targetGain, targetQ;
    // SATURATION
    juce::TextButton saturationSwitch;
    SoftCombo saturationModel;
    PreciseSlider saturationDrive, saturationMix, saturationOutput;
    // STEREO WIDENER
    juce::TextButton widenerSwitch, widenerFx, widenerBass, widenerWarm;
    SoftCombo widenerMode, widenerFxType;
    PreciseSlider widenerWidth, widenerRotate, widenerPan, widenerLevel, widenerMix, widenerBassFreq, widenerBassGain;
    PreciseSlider widenerShift, widenerDelay, widenerSize, widenerTight;   // in holders A (the first three) and B
    CardSlot widenerHolderA, widenerHolderB;
    WideScope widenerScope;

    /** The built-in cards in module id order, each with its controls' places. The PHASE
        card carries the strip's "Phase shift" switch, which its owner keeps. */
    std::vector<ModuleSpec> buildCatalogue (juce::Component& phaseShiftSwitch);

    /** The cards that are always there, in the order a new strip shows them. */
    static std::vector<int> defaultOrder();

    /** One row per built-in card, in module id order. */
    const std::vector<StripCardRow> rows;

private:
    std::vector<StripCardRow> buildRows();

    JUCE_DECLARE_NON_COPYABLE (ModuleCardControls)
};
