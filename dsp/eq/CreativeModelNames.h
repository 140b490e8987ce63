#pragma once

/** Display names of the creative filter models and of their choice controls. The
    band parameters "adv", "adv_mode" and "adv_dtype" take their choice texts from
    these functions, so a band stores the index that the names are listed under. */

/** Number of creative models a band can select (0 "Off" to 35 "Gain"). */
inline constexpr int creativeModelCount = 36;

/** Model number of a band's drawn custom filter. */
inline constexpr int creativeCustomModel = 60;

inline constexpr int xpanderModeCount = 15;
inline constexpr int creativeClipShapeCount = 4;

/** 60 gives "Custom"; any other number is clamped to 0..35. */
const char* creativeFilterName (int model) noexcept;

/** Clamped to 0..14. */
const char* xpanderModeName (int mode) noexcept;

/** Clamped to 0..3. */
const char* creativeClipShapeName (int shape) noexcept;
