#pragma once

#include "processor/ParameterCache.h"

class TAVIAudioProcessor;
namespace links { class LinkSet; }

/** What a band's parameters say about the band: its shape code, its creative model, whether
    its filter moves with time, whether its placement is muted. The forms that take the
    pieces serve callers that hold those pieces rather than the processor. */

/** The band's shape code (bandShapeCode of its "cust", "adv" and "type"). */
int bandFilterCode (const TAVIAudioProcessor&, int band) noexcept;
int bandFilterCode (const ParameterCache::Band&) noexcept;

/** The band's placement (BandPlace): its "place" choice held to Left..Side, Stereo
    without the parameter. */
int bandPlacement (const ParameterCache::Band&) noexcept;

/** Whether the band's shape takes a gain, by its shape code. */
bool bandShapeTakesGain (int shapeCode) noexcept;

/** The band's creative model: CreativeModel::custom for its drawn filter, else its "adv"
    choice (0 for none). */
int creativeModelIndex (const TAVIAudioProcessor&, int band) noexcept;
int creativeModelIndex (const ParameterCache::Band&) noexcept;

/** The suffix of the band's j-th creative parameter ("adv", "adv_slope", ...), j held to 0..14. */
const char* creativeParamSuffix (int j) noexcept;

/** Whether the band's filter moves by itself: dynamics or spectral parts on a shape with
    gain, an active LFO, or the target module's link. */
bool isBandTimeVarying (const TAVIAudioProcessor&, int band) noexcept;
bool isBandTimeVarying (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** Whether the placement's signal is muted by its global switch ("l_off" ... "s_off");
    Stereo never is. */
bool isPlacementMuted (const TAVIAudioProcessor&, int placement) noexcept;
bool isPlacementMuted (const ParameterCache&, int placement) noexcept;
