#pragma once

#include "editor/look/Widgets.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

/** The selected band's controls that live on the band card: the creative filter rows
    (the only ones the card shows) and the band's module controls, created and bound
    with the others but kept hidden (the module strip carries them). */
struct BandCardControls
{
    BandCardControls();

    /** The twelve creative knobs in card order: SLOPE, WIDTH, Q-UP, Q-DOWN, SPACING,
        REPEATS, FEEDBACK, MIX, DRIVE, SYMMETRY, OUTPUT, THICK. */
    std::array<PreciseSlider, 12> creativeKnobs;
    SoftCombo driveTypeBox, modeBox;

    juce::TextButton dynamicButton { "Dynamic" };
    PreciseSlider rangeKnob, thresholdKnob, attackKnob, releaseKnob;
    juce::TextButton soloButton { "Solo" }, autoThrButton { "AUTO" }, extButton { "EXT" }, freeButton { "FREE" },
                     spectralButton { "SPEC" }, tiltButton { "TILT" };
    PreciseSlider loKnob, hiKnob, detailKnob;
    SegSwitch sideChainSwitch { "THIS TRACK", "SIDE CHAIN" }, freeSwitch { "AROUND BAND", "CUSTOM" };
    juce::TextButton automationButton { "Automation" }, syncButton { "Sync" };
    SoftCombo lfoTargetBox, lfoShapeBox, lfoLengthBox, phaseBox;
    PreciseSlider rateKnob, depthKnob;
    PreciseSlider depth3DKnob;

    /** The rows of the card in their order (creative rows in table order); the layout
        gives places only to the visible ones. */
    std::vector<juce::Component*> creativeRows();

    // Bindings of the selected band, replaced by every selection.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::unique_ptr<juce::ParameterAttachment> typeAttachment, advAttachment, slopeAttachment;

    void clearBindings();
};

/** Slope choices: the menu lists them sorted by steepness, the "slope" parameter keeps
    its historical index order. */
namespace slopetable
{
    inline constexpr int count = 18;
    inline constexpr const char* menuText[count] { "3 dB/oct", "6 dB/oct", "9 dB/oct", "12 dB/oct", "15 dB/oct", "18 dB/oct",
                                                   "21 dB/oct", "24 dB/oct", "27 dB/oct", "30 dB/oct", "36 dB/oct", "42 dB/oct",
                                                   "48 dB/oct", "60 dB/oct", "72 dB/oct", "84 dB/oct", "96 dB/oct", "Brickwall" };
    inline constexpr int menuToParam[count] { 12, 0, 13, 1, 14, 2, 15, 3, 16, 8, 4, 9, 5, 10, 6, 11, 7, 17 };
    inline constexpr int paramToMenu[count] { 1, 3, 5, 7, 10, 12, 14, 16, 9, 11, 13, 15, 0, 2, 4, 6, 8, 17 };

    /** The slope box's item id for a "slope" value: the nearest index (halves away from
        zero), held to 0..17, in steepness order, from 1. */
    inline int menuIdForValue (float value)
    {
        const float rounded = std::isfinite (value) ? std::round (value) : 0.0f;
        return paramToMenu[(int) juce::jlimit (0.0f, (float) (count - 1), rounded)] + 1;
    }
}


/** A knob of the band card's rows: a rotary slider drawn as a horizontal field with its
    caption (bipolar ones fill from the middle), with the editor's knob drag. */
void makeCardKnob (juce::Slider&, const juce::String& label, const juce::String& tooltip, bool bipolar);

/** The compact value field of the knob rows: a card knob drawn flat. */
void makeValueField (juce::Slider&, const juce::String& label, const juce::String& tooltip, bool bipolar);

/** The band type text of a creative model, shortened to fit the type box. */
juce::String shortCreativeName (int model);
