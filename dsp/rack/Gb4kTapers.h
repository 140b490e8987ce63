#pragma once

#include <array>
#include <cstddef>

/** GB-4K side-chain high-pass: the SC Filter knob steps through 160 frequencies, each
    taken from the knob position where it starts. */
namespace gb4kDetail
{
    constexpr int stepCount = 160;

    // The first 39 knob steps are spaced unevenly; from 0.4 up every 0.005 to 1.
    constexpr double firstThresholds[] { 0, 0.04, 0.11, 0.125, 0.135, 0.15, 0.16, 0.17, 0.18, 0.19,
                                         0.2, 0.21, 0.22, 0.23, 0.24, 0.245, 0.255, 0.265, 0.27, 0.28,
                                         0.285, 0.295, 0.3, 0.305, 0.315, 0.32, 0.325, 0.33, 0.34, 0.345,
                                         0.35, 0.355, 0.36, 0.365, 0.37, 0.38, 0.385, 0.39, 0.395 };
    constexpr int firstCount = (int) (sizeof (firstThresholds) / sizeof (firstThresholds[0]));
    static_assert (firstCount + 121 == stepCount);

    // After "off" and 20..58 Hz in whole steps, the frequencies spread out towards 500 Hz.
    constexpr double upperFrequencies[] {
        60, 61, 62, 63, 64, 65, 66, 67, 69, 70, 71, 72, 74, 75, 76, 78, 79, 81, 82, 84, 85, 87, 88, 90,
        91, 93, 95, 96, 98, 100, 102, 104, 106, 107, 109, 111, 113, 115, 117, 120, 122, 124, 126, 128,
        131, 133, 136, 138, 140, 143, 146, 148, 151, 154, 156, 159, 162, 165, 168, 171, 174, 177, 180,
        184, 187, 190, 194, 197, 201, 204, 208, 212, 216, 220, 224, 228, 232, 236, 240, 245, 249, 253,
        258, 263, 267, 272, 277, 282, 287, 292, 298, 303, 309, 314, 320, 326, 331, 337, 343, 350, 356,
        362, 369, 376, 382, 389, 396, 403, 411, 418, 426, 433, 441, 449, 457, 465, 474, 482, 491, 500 };
    constexpr int upperCount = (int) (sizeof (upperFrequencies) / sizeof (upperFrequencies[0]));
    static_assert (1 + 39 + upperCount == stepCount);

    constexpr std::array<double, stepCount> makeThresholds()
    {
        std::array<double, stepCount> t {};
        for (int k = 0; k < firstCount; ++k)
            t[(std::size_t) k] = firstThresholds[k];
        for (int k = 0; k < 121; ++k)
            t[(std::size_t) (firstCount + k)] = (400 + 5 * k) / 1000.0;
        return t;
    }

    constexpr std::array<double, stepCount> makeFrequencies()
    {
        std::array<double, stepCount> f {};
        for (int k = 0; k < 39; ++k)
            f[(std::size_t) (1 + k)] = 20 + k;
        for (int k = 0; k < upperCount; ++k)
            f[(std::size_t) (40 + k)] = upperFrequencies[k];
        return f;
    }
}

/** Knob position at which each side-chain step starts (rising). */
inline constexpr std::array<double, gb4kDetail::stepCount> gb4kScThresholds = gb4kDetail::makeThresholds();

/** Side-chain high-pass frequency of each step in Hz; 0 means the filter is off. */
inline constexpr std::array<double, gb4kDetail::stepCount> gb4kScFrequencies = gb4kDetail::makeFrequencies();

/** Frequency in Hz of the side-chain filter at a knob position 0..1; 0 when it is off. */
double gb4kSideChainFilterFreq (double knob) noexcept;
