#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

struct DisplayContext;

/** The display's interaction animations, one frame at a time over the model and the
    input state: the new-band hint and the type preview, the focus band, nodes appearing
    and growing, the SOLO chip, the saturation glow, the channel flash, the delete
    prompt's fade, the phase view, the readout card and its change flashes. The paint
    reads what it leaves. */
class InteractionAnimation
{
public:
    static constexpr int numBands = 100;

    /** Takes every band's channel and phase mode as they are, without a flash (the model
        comes first). */
    explicit InteractionAnimation (DisplayContext&);

    /** One frame of the interaction animations, in their fixed order; true when
        something visible changed or is still moving. */
    bool animateInteraction (float step);

    /** The shape a click at this frequency creates: Low cut below 35 Hz, Low shelf to
        120, Bell to 5000, High shelf to 15000, High cut above; a choice changes only 6 %
        beyond a threshold (from hoverType). */
    int typeForFrequency (float hz) const noexcept;

    /** The focus band's glow: smoothstep of its activity times its fade. */
    float focusGlow() const noexcept;
    float focusStrength() const noexcept { return focusGlow(); }

    // New-band hint and type preview
    float addHintRamp = 0.0f, addHintVisibility = 0.0f, addHintHold = 0.0f;
    bool addHintFadingOut = false, pickingActive = false, pickingEnded = false;
    juce::Point<float> addHintFadePoint;
    float addHintFadeVisibility = 0.0f;
    std::int32_t hoverType = 0;
    std::array<float, 5> typePreviewFade {};      // Low cut, Low shelf, Bell, High shelf, High cut

    // Focus band
    std::int32_t focusBand = -1;
    float focusFade = 0.0f, selectedBandActivity = 0.0f;

    // Per band: saturation glow, channel flash, phase mode blend
    std::array<float, numBands> satGlow {}, placeFlash {}, phaseModeBlend {};
    std::array<std::int32_t, numBands> lastPhaseMode {};
    float satPhase = 0.0f;

    // SOLO chip (-1 hidden)
    std::int32_t soloMode = -1;
    float soloChipTimer = -1.0f;

    // Phase view
    bool phaseView = false;
    float phaseViewFade = 0.0f;
    float phaseScaleTarget = 90.0f, phaseMaxShown = 0.0f;
    // Read by the phase view: the eased polarity switch and phase scale, and each band's
    // mode before its latest change
    float phaseInvertFade = 0.0f, phaseScaleShown = 90.0f;
    std::array<std::int32_t, numBands> previousPhaseMode {};

    // Readout card and its change flashes
    std::int32_t readoutBand = -1;
    float readoutFade = 0.0f;
    float gainFlash = 0.0f, freqFlash = 0.0f, slopeFlash = 0.0f, freqFlashPhase = 0.0f;
    float gainFlashSign = 0.0f, slopeFlashSign = 0.0f;

    // The dashed line under the pointer
    float pointerLineFade = 0.0f;

private:
    // The steps of animateInteraction, in their order; each reports a change.
    bool animatePicking();
    bool animateAddHint (float step);
    bool animateTypePreview (float step);
    bool animateFocusBand (float step);
    bool animateNodeAppearance (float step);
    bool animateSoloChip (float step);
    bool animateSaturationGlow (float step);
    bool animateChannelFlash (float step);
    bool animateDeletePrompt (float step);
    bool animatePhaseView (float step);
    bool animateNodeSizes (float step);
    bool followValueEntry();
    bool animateReadout (float step);
    bool animateChangeFlashes (float step);
    bool animatePointerLine (float step);

    DisplayContext& display;

    std::array<std::int32_t, numBands> lastPlace {};
    float deletePromptFade = 0.0f, deletePromptHoverFade = 0.0f;
    float readoutHintFade = 0.0f, freqFlashSign = 0.0f;
    std::int32_t flashBand = -1, flashSlopeStep = -1;
    float flashFreq = 0.0f, flashGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (InteractionAnimation)
};
