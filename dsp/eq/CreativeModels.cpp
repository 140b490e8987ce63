#include "dsp/eq/CreativeModels.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct ModelRow
    {
        int controls;
        CreativeSlopeRange slope;
        bool stateful;
        bool notchStages;
    };

    // Models 0 to 35 in number order.
    // clang-format off
    constexpr ModelRow modelRows[creativeModelCount] {
        { 0,     { 12, 12, 0 },   false, false },   //  0 Off
        { 5,     { 6, 2000, 6 },  false, false },   //  1 Low Pass Resonant
        { 5,     { 12, 96, 12 },  false, false },   //  2 Low Pass Multi Resonant
        { 1541,  { 12, 24, 6 },   true,  false },   //  3 Low Pass Xpander
        { 6657,  { 12, 12, 0 },   true,  false },   //  4 Low Pass Sallen Key
        { 5,     { 6, 2000, 6 },  false, false },   //  5 High Pass Resonant
        { 5,     { 12, 96, 12 },  false, false },   //  6 High Pass Multi Resonant
        { 1541,  { 6, 24, 6 },    true,  false },   //  7 High Pass Xpander
        { 13,    { 6, 96, 6 },    false, false },   //  8 Band Pass Resonant
        { 13,    { 12, 96, 12 },  false, false },   //  9 Band Pass Multi Resonant
        { 13,    { 6, 96, 6 },    false, false },   // 10 Notch Resonant
        { 13,    { 12, 96, 12 },  false, false },   // 11 Notch Multi Resonant
        { 22,    { 6, 96, 6 },    false, false },   // 12 Low Shelf Resonant
        { 6,     { 2, 2000, 0 },  false, false },   // 13 Low Shelf EQ
        { 22,    { 6, 96, 6 },    false, false },   // 14 High Shelf Resonant
        { 6,     { 2, 2000, 0 },  false, false },   // 15 High Shelf EQ
        { 30,    { 6, 96, 6 },    false, false },   // 16 Peak Resonant
        { 14,    { 2, 2000, 0 },  false, false },   // 17 Peak EQ
        { 109,   { 6, 2000, 6 },  false, true  },   // 18 Phaser Notch Resonant
        { 109,   { 12, 96, 12 },  false, true  },   // 19 Phaser Notch Multi Resonant
        { 109,   { 6, 2000, 6 },  true,  false },   // 20 Phaser Band Pass Resonant
        { 109,   { 12, 96, 12 },  true,  false },   // 21 Phaser Band Pass Multi Resonant
        { 126,   { 6, 96, 6 },    false, false },   // 22 Phaser Tilt Resonant
        { 110,   { 2, 2000, 0 },  false, false },   // 23 Phaser Tilt EQ
        { 448,   { 12, 12, 0 },   false, false },   // 24 Phaser Classic
        { 488,   { 12, 12, 0 },   false, false },   // 25 Phaser Extended
        { 392,   { 12, 12, 0 },   true,  false },   // 26 Comb Classic
        { 13,    { 6, 2000, 6 },  true,  false },   // 27 Comb Notch Resonant
        { 13,    { 6, 2000, 6 },  true,  false },   // 28 Comb Band Pass Resonant
        { 13,    { 12, 96, 12 },  true,  false },   // 29 Comb Notch Multi Resonant
        { 13,    { 12, 96, 12 },  true,  false },   // 30 Comb Band Pass Multi Resonant
        { 30,    { 6, 96, 6 },    true,  false },   // 31 Comb Tilt Resonant
        { 14,    { 2, 2000, 0 },  true,  false },   // 32 Comb Tilt EQ
        { 6,     { 2, 2000, 0 },  false, false },   // 33 Tilt
        { 26113, { 12, 12, 0 },   true,  false },   // 34 Xpander
        { 2,     { 12, 12, 0 },   false, false },   // 35 Gain
    };
    // clang-format on

    constexpr int customControls = 3;   // the drawn filter listens to q and gain

    constexpr std::array<float, 5> modeWeights[ladderModeCount] {
        { 0, 0, 0, 0, 1 },      //  0 LP 4-pole
        { 0, 0, 0, 1, 0 },      //  1 LP 3-pole
        { 0, 0, 1, 0, 0 },      //  2 LP 2-pole
        { 0, 1, 0, 0, 0 },      //  3 LP 1-pole
        { 1, -3, 3, -1, 0 },    //  4 HP 3-pole
        { 1, -2, 1, 0, 0 },     //  5 HP 2-pole
        { 1, -1, 0, 0, 0 },     //  6 HP 1-pole
        { 0, 0, 4, -8, 4 },     //  7 BP 4-pole
        { 0, 2, -2, 0, 0 },     //  8 BP 2-pole
        { 1, -2, 2, 0, 0 },     //  9 Notch 2-pole
        { 1, -3, 6, -4, 0 },    // 10 Phase 3-pole
        { 0, 1, -2, 1, 0 },     // 11 HP 2 + LP 1
        { 0, 1, -3, 3, -1 },    // 12 HP 3 + LP 1
        { 0, 1, -2, 2, 0 },     // 13 Notch 2 + LP 1
        { 0, 1, -3, 6, -4 },    // 14 Phase 3 + LP 1
        { 1, -4, 6, -4, 1 },    // 15 four-pole high pass (no choice entry)
    };

    bool isTableModel (int model) noexcept { return model >= 0 && model < creativeModelCount; }
}

int creativeModelControls (int model) noexcept
{
    if (model == CreativeModel::custom)
        return customControls;
    return isTableModel (model) ? modelRows[model].controls : 0;
}

bool isStatefulCreativeModel (int model) noexcept
{
    return isTableModel (model) && modelRows[model].stateful;
}

bool creativeModelRunsNotchStages (int model) noexcept
{
    return isTableModel (model) && modelRows[model].notchStages;
}

CreativeSlopeRange creativeSlopeRange (int model) noexcept
{
    if (model >= 1 && model <= CreativeModel::tilt)
        return modelRows[model].slope;
    return {};
}

bool creativeModelUsesDelayLines (int model) noexcept
{
    return model >= CreativeModel::combClassic && model <= CreativeModel::combTiltEq;
}

const std::array<float, 5>& xpanderModeWeights (int mode) noexcept
{
    return modeWeights[std::clamp (mode, 0, ladderModeCount - 1)];
}

float creativeClipShape (int shape, float v) noexcept
{
    switch (std::clamp (shape, 0, 3))
    {
        case 0:  return std::tanh (v);
        case 1:  return std::clamp (v, -1.0f, 1.0f);
        // Shifted so the curve passes through 0 with a slope near 1: the constants are
        // tanh (0.35) and about 1 - tanh (0.35)^2.
        case 2:  return (std::tanh (v + 0.35f) - 0.33637553f) / 0.8868525f;
        // The negative side saturates at -1 more gently than the positive one.
        default: return v >= 0.0f ? 1.0f - std::exp (-v) : std::exp (0.6f * v) - 1.0f;
    }
}

//==============================================================================
double CreativeFilterSpec::snappedSlope() const noexcept
{
    const auto range = creativeSlopeRange (model);
    // A slope that is not a number reads as the parameter's default.
    double s = std::isfinite (slope) ? slope : 24.0;
    s = std::clamp (s, range.minimum, range.maximum);
    if (range.step > 0.0)
        s = std::clamp (std::round (s / range.step) * range.step, range.minimum, range.maximum);
    return s;
}

int CreativeFilterSpec::xpanderMode() const noexcept
{
    const double s = snappedSlope();
    if (model == CreativeModel::lowPassXpander)
        return s < 15.0 ? 2 : (s < 21.0 ? 1 : 0);
    if (model == CreativeModel::highPassXpander)
        return s < 9.0 ? 6 : (s < 15.0 ? 5 : (s < 21.0 ? 4 : 15));
    return std::clamp ((int) mode, 0, xpanderModeCount - 1);
}
