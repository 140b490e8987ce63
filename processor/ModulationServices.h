#pragma once

#include "processor/ParameterCache.h"

class TAVIAudioProcessor;
struct ModulationMatrix;
namespace links { class LinkSet; }

/** What the links, the LFOs and the global sources make of the parameters: the value a
    link moves a knob to, which bands a link or an LFO moves, and the readings of the
    global blocks that become sources. The forms that take the pieces serve callers that
    hold those pieces rather than the processor (the band stage). */

/** x moved by the link sum of `target` for `band` (-1: the global row). A zero sum or a
    target without a parameter returns x unchanged, even outside the parameter's range. */
float modulatedParamValue (const TAVIAudioProcessor&, int band, int target, float x) noexcept;
float modulatedParamValue (const ParameterCache&, const ModulationMatrix&, int band, int target, float x) noexcept;

/** Whether the band is the one the target module's link moves. */
bool isLinkTargetBand (const TAVIAudioProcessor&, int band) noexcept;
bool isLinkTargetBand (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** Whether the band's LFO moves its filter (it is on, has depth or a link on its depth,
    and its target takes effect on the band's shape). */
bool isBandLfoActive (const TAVIAudioProcessor&, int band) noexcept;
bool isBandLfoActive (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** Whether the band's LFO runs: it moves the filter, or a link reads it as a source. */
bool isBandLfoRunning (const TAVIAudioProcessor&, int band) noexcept;

/** The shapes of a band's "lfo_shape" choice. */
namespace LfoShape
{
    enum : int { sine = 0, triangle = 1, sawUp = 2, sawDown = 3, square = 4, random = 5 };
}

/** The LFO's wave at phase x (0..1) for the shapes with a wave (the random one draws its
    values instead, and gives 0 here). */
float lfoShapeValue (int shape, float x) noexcept;

/** The deepest cut of the two resonance-control and unmask instances, in dB. */
float resonanceReduction (const TAVIAudioProcessor&) noexcept;
float unmaskReduction (const TAVIAudioProcessor&) noexcept;
