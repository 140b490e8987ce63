/*
 * Turns a band's creative parameters into one CreativeFilterSpec and derives two change values
 * from it. Each fill path first resets the spec and then reads the controls; the drawn filter is
 * added last, and only for the custom model. It comes either from the processor's store or from a
 * copy the caller hands in. The 32-bit key follows structure and ignores most continuous controls,
 * while the 64-bit hash takes in the exact bits of the values. Nothing is kept between calls.
 */
#include "processor/BandCreativeSpec.h"

#include "processor/BandServices.h"
#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativeModels.h"

#include <cstring>

void initCreativeFilterSpec (CreativeFilterSpec& spec) noexcept
{
    // Clears the whole struct first, the drawn filter included, so a spec that is used again
    // carries nothing over from an earlier band or model.
    spec = CreativeFilterSpec {};
    spec.model = 0;
    spec.slope = 24.0;
    spec.width = 50.0;
    spec.qUp = 0.0;
    spec.qDown = 0.0;
    spec.space = 1.0;
    spec.repeats = 4;
    spec.feedback = 0.0;
    spec.mix = 100.0;
    spec.drive = 0.0;
    spec.driveType = 0;
    spec.symmetry = 0.0;
    spec.output = 0.0;
    spec.mode = 0;
    spec.thickness = 0.0;
}

namespace
{
    /** The band's creative control values; the drawn filter is the caller's business. */
    void fillCreativeControls (const ParameterCache::Band& b, CreativeFilterSpec& spec) noexcept
    {
        // The reset must come before the reads: it leaves customFilter empty, which is what a
        // model other than custom keeps.
        initCreativeFilterSpec (spec);
        spec.model = creativeModelIndex (b);
        const auto& c = b.creative;
        // The fallbacks given here (24, 50, 1, 4 and 100) repeat the values initCreativeFilterSpec
        // sets, so change both together. Reading starts at c[1]; the model comes from
        // creativeModelIndex instead.
        spec.slope = paramValue (c[1], 24.0f);
        spec.width = paramValue (c[2], 50.0f);
        spec.qUp = paramValue (c[3]);
        spec.qDown = paramValue (c[4]);
        spec.space = paramValue (c[5], 1.0f);
        spec.repeats = truncateToInt (paramValue (c[6], 4.0f));
        spec.feedback = paramValue (c[7]);
        spec.mix = paramValue (c[8], 100.0f);
        spec.drive = paramValue (c[9]);
        spec.driveType = truncateToInt (paramValue (c[10]));
        spec.symmetry = paramValue (c[11]);
        spec.output = paramValue (c[12]);
        spec.mode = truncateToInt (paramValue (c[13]));
        spec.thickness = paramValue (c[14]);
    }
}

void fillCreativeSpec (const TAVIAudioProcessor& p, int band, CreativeFilterSpec& spec) noexcept
{
    // The band number indexes the array unchecked, so the caller must pass a valid one. The
    // controls are filled first because the test below needs the model.
    fillCreativeControls (p.params.bands[(size_t) band], spec);
    // A read that meets the editor mid-publish keeps the empty drawn filter; the audio
    // thread uses the overload below with its own last good copy instead.
    if (spec.model == CreativeModel::custom)
        p.customFilters.read (band, spec.customFilter);
}

void fillCreativeSpec (const TAVIAudioProcessor& p, int band, CreativeFilterSpec& spec,
                       const CustomFilterDef& drawn) noexcept
{
    fillCreativeSpec (p.params.bands[(size_t) band], spec, drawn);
}

void fillCreativeSpec (const ParameterCache::Band& b, CreativeFilterSpec& spec, const CustomFilterDef& drawn) noexcept
{
    fillCreativeControls (b, spec);
    // For other models `drawn` is ignored and the definition is not copied.
    if (spec.model == CreativeModel::custom)
        spec.customFilter = drawn;
}

std::uint32_t creativeSpecKey (const CreativeFilterSpec& spec) noexcept
{
    // Slope counts in tenths: 24.04 and 24.0 both round to 240, while 24.06 gives 241 and so a new
    // key. With model 2 and slope 24 the start value is 240 + 262 = 502. The unsigned arithmetic
    // may wrap, which is well defined.
    std::uint32_t h = (std::uint32_t) (std::int32_t) std::lround (10.0 * spec.slope) + 131u * (std::uint32_t) spec.model;
    h = 131u * h + (std::uint32_t) spec.repeats;
    h = 131u * h + (std::uint32_t) spec.mode;
    h = 131u * h + (std::uint32_t) spec.driveType;
    if (spec.model == CreativeModel::custom)
    {
        // The drawn filter's structure: a layer or section more or of another kind is a
        // new filter, which the band crossfades to.
        const auto& def = spec.customFilter;
        h = 131u * h + (std::uint32_t) def.layerCount;
        // The raw count goes into the key, but the loop is clamped to the array's size, so a count
        // out of range cannot index past the layers.
        const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
        for (int i = 0; i < layers; ++i)
            h = 131u * (131u * h + (std::uint32_t) def.layers[(size_t) i].shape) + (std::uint32_t) def.layers[(size_t) i].slope;
        h = 131u * h + (std::uint32_t) def.bankCount;
        const int sections = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
        // Only the type counts here: moving a section or changing its gain or Q leaves the key
        // alone and changes only the hash.
        for (int i = 0; i < sections; ++i)
            h = 131u * h + (std::uint32_t) def.bank[(size_t) i].type;
    }
    return h;
}

std::uint64_t creativeSpecHash (const CreativeFilterSpec& spec) noexcept
{
    std::uint64_t h = 0x14650fb0739d0383ull;
    // Order matters, since each word is mixed into the result of those before it. The multiplier
    // is odd, so a step loses nothing modulo 2^64: two specs that differ in just one mixed word
    // end with different hashes.
    auto mix = [&h] (std::uint64_t word) { h = (h ^ word) * 0x100000001b3ull; };
    auto mixDouble = [&mix] (double v)
    {
        std::uint64_t bits;
        // Copying the bits avoids any rounding, so the smallest change of a value counts; 0.0 and
        // -0.0 also hash differently.
        std::memcpy (&bits, &v, sizeof bits);
        mix (bits);
    };
    mix ((std::uint64_t) (std::int64_t) spec.model);
    mixDouble (spec.slope);      mixDouble (spec.width);    mixDouble (spec.qUp);     mixDouble (spec.qDown);
    mixDouble (spec.space);      mix ((std::uint64_t) (std::int64_t) spec.repeats);
    mixDouble (spec.feedback);   mixDouble (spec.mix);      mixDouble (spec.drive);
    mix ((std::uint64_t) (std::int64_t) spec.driveType);
    mixDouble (spec.symmetry);   mixDouble (spec.output);
    mix ((std::uint64_t) (std::int64_t) spec.mode);
    mixDouble (spec.thickness);
    // The drawn filter is left out for other models, so a leftover definition cannot change their
    // hash.
    if (spec.model == CreativeModel::custom)
    {
        // Every drawn value the design reads, so that a redrawn filter is designed anew.
        const auto& def = spec.customFilter;
        auto mixFloat = [&mix] (float v)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            mix (bits);
        };
        mix ((std::uint64_t) (std::int64_t) def.layerCount);
        const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
        for (int i = 0; i < layers; ++i)
        {
            const auto& L = def.layers[(size_t) i];
            mix ((std::uint64_t) (std::int64_t) L.shape);
            mixFloat (L.position);
            mixFloat (L.gainShare);
            mixFloat (L.fixedGain);
            mixFloat (L.q);
            mix ((std::uint64_t) (std::int64_t) L.slope);
        }
        mix (def.followBandGain ? 1u : 0u);
        mix ((std::uint64_t) (std::int64_t) def.bankCount);
        // Clamped as in creativeSpecKey; a field added to a layer or section has to be mixed in
        // here too, or changing it would leave the hash as it was.
        const int sections = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
        for (int i = 0; i < sections; ++i)
        {
            const auto& S = def.bank[(size_t) i];
            mix ((std::uint64_t) (std::int64_t) S.type);
            mixFloat (S.position);
            mixFloat (S.gain);
            mixFloat (S.q);
        }
    }
    return h;
}
