#pragma once

#include "processor/ParameterCache.h"

#include <cstdint>

class TAVIAudioProcessor;
struct CreativeFilterSpec;
struct CustomFilterDef;

/** A band's creative filter settings (`CreativeFilterSpec`) from its creative parameters,
    and the keys that tell when they changed. */

/** Settings with every control at its default and no model. */
void initCreativeFilterSpec (CreativeFilterSpec&) noexcept;

/** The creative filter settings of a band's model from its creative parameters. For the drawn
    filter (CreativeModel::custom) the band's definition is read from the custom filter
    store, where a read that meets a write in progress keeps the empty definition. */
void fillCreativeSpec (const TAVIAudioProcessor&, int band, CreativeFilterSpec& out) noexcept;

/** The same with the drawn filter taken from `drawn`: the audio thread passes its own
    last good copy, so a write in progress never flattens the band. */
void fillCreativeSpec (const TAVIAudioProcessor&, int band, CreativeFilterSpec& out,
                       const CustomFilterDef& drawn) noexcept;
void fillCreativeSpec (const ParameterCache::Band&, CreativeFilterSpec& out, const CustomFilterDef& drawn) noexcept;

/** A 32-bit change key of the creative filter settings' structure (model, repeats, mode, drive type). */
std::uint32_t creativeSpecKey (const CreativeFilterSpec&) noexcept;

/** A 64-bit hash of every creative field, used as a cache key. */
std::uint64_t creativeSpecHash (const CreativeFilterSpec&) noexcept;
