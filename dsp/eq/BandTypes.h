#pragma once

#include <array>

/** Band shape codes: the "type" choice of a band (0 to 9), 100 + the creative model
    number (1 to 35) and 160 for the band's drawn filter. */
namespace BandShape
{
    enum : int
    {
        bell = 0,
        lowShelf = 1,
        highShelf = 2,
        lowCut = 3,
        highCut = 4,
        notch = 5,
        bandPass = 6,
        tiltShelf = 7,
        flatTilt = 8,
        allPass = 9,
        creativeBase = 100,
        customFilter = 160
    };
}

/** The highest creative model number a band's "adv" choice can select. */
inline constexpr int lastCreativeModel = 35;

/** A band's shape code from its raw "cust", "adv" and "type" values: customFilter when
    "cust" is on (above 0.5); else m = "adv" truncated towards zero and clamped to
    0..lastCreativeModel, and creativeBase + m when m is above 0; else "type" truncated
    towards zero. Every reader of a band's shape (filters, timer, displays, controls)
    takes it from here. */
int bandShapeCode (float custom, float creativeModel, float type) noexcept;

/** A band's "place" choice: which channels its filter acts on. */
namespace BandPlace
{
    enum : int
    {
        left = 0,
        right = 1,
        stereo = 2,
        mid = 3,
        side = 4
    };
}

/** The phase modes of the "phase_mode" choice and of a band's own "bphase" (which counts
    them from 1, 0 following the global one). */
namespace PhaseMode
{
    enum : int
    {
        zeroLatency = 0,
        natural = 1,
        linear = 2
    };
}

/** What a band takes from the tonal/transient split, the band "tt_mode" choice: the
    whole signal, its transient part or its tonal part. */
namespace SplitSource
{
    enum : int
    {
        all = 0,
        transient = 1,
        tonal = 2
    };
}

/** Mid and Side bands act on the mid or side signal of a stereo pair; Left, Right and
    Stereo bands on the channels. */
constexpr bool isMidSidePlace (int place) noexcept { return place == BandPlace::mid || place == BandPlace::side; }

/** Number of entries of the band "slope" choice. */
inline constexpr int cutSlopeCount = 18;

/** Slope index of the fixed elliptic "Brickwall" cut. */
inline constexpr int brickwallSlopeIndex = 17;

/** Integer filter order of each slope index; 0 marks the half, fractional and
    Brickwall slopes. The choice list is not sorted by steepness. */
inline constexpr std::array<int, cutSlopeCount> cutSlopeOrders {
    1, 2, 3, 4, 6, 8, 12, 16, 5, 7, 10, 14, 0, 0, 0, 0, 0, 0
};

/** Nominal steepness of each slope index in dB per octave (0 for "Brickwall"). */
inline constexpr std::array<double, cutSlopeCount> cutSlopeDbPerOct {
    6, 12, 18, 24, 36, 48, 72, 96, 30, 42, 60, 84, 3, 9, 15, 21, 27, 0
};

/** Every reader clamps the slope index to 0..17 first. */
constexpr int clampSlopeIndex (int slopeIndex) noexcept
{
    return slopeIndex < 0 ? 0 : (slopeIndex > brickwallSlopeIndex ? brickwallSlopeIndex : slopeIndex);
}

/** True when a band of this shape ignores its gain: Low cut, High cut, Notch,
    Band pass and All pass, and creative models that do not take gain. */
bool bandTypeIgnoresGain (int shapeCode) noexcept;

/** True exactly for Low cut and High cut. */
constexpr bool isCutBandType (int shapeCode) noexcept
{
    return shapeCode == BandShape::lowCut || shapeCode == BandShape::highCut;
}

/** The part of the spectrum a band's saturation and stereo widener act on, chosen by
    the band's shape: the whole signal, a band around the band frequency, or the part
    below or above it. */
namespace BandRegion
{
    enum : int
    {
        whole = 0,    // Tilt shelf, Flat tilt, creative models and the drawn filter
        around = 1,   // Bell, Notch, Band pass, All pass and codes that name no shape
        below = 2,    // Low shelf, Low cut
        above = 3     // High shelf, High cut
    };
}

/** The BandRegion of a band shape code. */
int bandRegion (int shapeCode) noexcept;

/** 10^(dB / 20) in single precision when dB is above the floor, otherwise exactly 0
    (a level at or below the floor, or a NaN level, counts as silence). */
float dbToGainAbove (float db, float floorDb) noexcept;
