// The drifting glows and the light band under the module strip: where they are at a
// moment. The backdrop draws them, and the resting strip reckons from them which of its
// squares moved.

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace stripdrift
{
    // The drifting glows at a moment: each a soft ellipse twice as wide as high, its light
    // falling from its centre to its rim along a radius r.
    struct GlowShape
    {
        float x, y, r, alphaByte;
    };
    struct GlowPlace
    {
        float cx, cy, phaseA, phaseB, speed, size, alpha;
    };
    constexpr GlowPlace glowPlaces[] = {
        { 0.0f, 0.55f, 0.0f, 1.3f, 0.05f, 0.46f, 0.125f },  { 0.28f, 0.8f, 2.1f, 0.4f, 0.037f, 0.4f, 0.105f },
        { 0.52f, 0.3f, 4.0f, 2.2f, 0.044f, 0.5f, 0.115f },  { 0.74f, 0.75f, 1.2f, 3.1f, 0.033f, 0.42f, 0.105f },
        { 0.95f, 0.4f, 5.3f, 0.9f, 0.047f, 0.46f, 0.125f }, { 0.4f, 0.55f, 3.3f, 4.4f, 0.027f, 0.6f, 0.075f },
    };
    constexpr int glowCount = (int) (sizeof (glowPlaces) / sizeof (glowPlaces[0]));
    constexpr float glowHeightRatio = 0.55f;   // the ellipse's half height over its half width
    constexpr float bandPeakByte = 15.0f, bandHalfWidth = 0.25f;

    inline std::array<GlowShape, glowCount> glowsAt (float W, float H, float ts)
    {
        std::array<GlowShape, glowCount> out {};
        for (int i = 0; i < glowCount; ++i)
        {
            const auto& glow = glowPlaces[i];
            const float o = ts * glow.speed * juce::MathConstants<float>::twoPi;
            const float x = (glow.cx + 0.22f * std::sin (glow.phaseA + o) + 0.06f * std::sin (2.3f * o + glow.phaseB)) * W;
            const float y = (glow.cy + 0.35f * std::sin (1.3f * o + glow.phaseB)) * H;
            const float r = (0.9f + 0.1f * std::sin (1.7f * o + glow.phaseA)) * W * glow.size;
            const float k = 0.75f + 0.25f * std::sin (2.0f * glow.phaseB + 1.9f * o);
            out[(size_t) i] = { x, y, r, k * glow.alpha * 255.0f };
        }
        return out;
    }

    inline float bandCentreAt (float W, float ts)
    {
        return (0.5f + 0.7f * std::sin (0.045f * ts)) * W;
    }
}   // namespace stripdrift
