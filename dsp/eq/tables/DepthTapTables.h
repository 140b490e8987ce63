#pragma once

#include <cstdint>

/** The reflection families of the stereo depth bank, one per base rate (48000, 44100,
    88200, 96000 Hz, in that order). Produced by tools/gen_depth_tap_tables.cpp. */
namespace depthtables
{
constexpr int numFamilies = 4;

struct DepthFamily
{
    int baseRate;
    int tapCount;
    const std::uint16_t* tapDelay;   // ascending, samples at the base rate
    const float* tapGain;
    std::uint16_t setDelay[4][7];    // near left, near right, far left, far right
    float setGain[56];               // seven same-side gains per set, then seven cross gains per set
};

extern const DepthFamily families[numFamilies];
} // namespace depthtables
