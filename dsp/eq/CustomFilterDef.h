#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

/** A band's drawn filter as the filters read it: the layers of ordinary shapes, the
    drawn curve and the bank of sections fitted to it. The custom filter store fills
    these records from the song and the editor; the designers and the audio thread only
    read copies of them. */

/** One ordinary filter shape placed relative to the band inside a drawn filter. */
struct CustomFilterLayer
{
    std::int32_t shape = 0;        // band shape code 0 Bell .. 9 All pass
    float position = 0.0f;         // octaves from the band frequency
    float gainShare = 100.0f;      // percent of the band's gain
    float fixedGain = 0.0f;        // dB added to the shared gain
    float q = 1.0f;                // multiplies the band's Q
    std::int32_t slope = 3;        // position in the ascending slope list (cuts only)
};

/** One drawn point: octaves from the band frequency and dB. */
struct CustomFilterPoint
{
    float x = 0.0f, y = 0.0f;
};

/** One fitted section of the bank. */
struct CustomFilterSection
{
    std::int32_t type = 0;         // 0 Bell, 1 Low shelf, 2 High shelf
    float position = 0.0f;         // octaves from the band frequency
    float gain = 0.0f;             // dB
    float q = 1.0f;
};

/** One band's drawn filter: layers, the drawn curve and the bank fitted to it. A plain
    fixed-size record, copied by value, safe to copy on the audio thread. */
struct CustomFilterDef
{
    static constexpr int maxLayers = 6;
    static constexpr int maxPoints = 32;
    static constexpr int maxSections = 22;

    std::int32_t layerCount = 0;
    std::array<CustomFilterLayer, maxLayers> layers {};
    std::int32_t pointCount = 0;
    std::array<CustomFilterPoint, maxPoints> points {};
    std::int32_t bankCount = 0;
    std::array<CustomFilterSection, maxSections> bank {};
    bool followBandGain = false;
};

static_assert (std::is_trivially_copyable<CustomFilterDef>::value, "CustomFilterDef crosses threads by plain copy");
