#pragma once

/** The PX-5's knob grids and fitted tables. Every lookup finds the grid segment by
    bisection and blends linearly; at or below the first point it takes segment 0 at
    fraction 0, at or above the last the last segment at fraction 1. */

struct Px5Grid
{
    const double* points;
    int count;
};

extern const Px5Grid px5Grid22, px5Grid8, px5Grid91, px5Grid30, px5Grid11;

/** Segment and fraction of x on a grid. */
void px5GridLookup (const Px5Grid& grid, double x, int& segment, double& fraction) noexcept;

/** Low fits per Low Freq: (q2, q1, q0, hfGain, w2, w1, w0). Table A: boost and
    attenuation on grid22; table B: boost on grid8, attenuation on grid22. */
extern const float px5LowFitA[3][22][22][7];
extern const float px5LowFitB[3][8][22][7];
/** Per Low Freq, boost on grid91: (hfGain, w, lnPole) of the boost shelf alone. */
extern const float px5LowBoost[3][91][3];
/** Per High Freq, boost on grid30, bandwidth on grid11: the bell's dampings (r, d). */
extern const float px5HighBoost[7][30][11][2];

/** Per Low Freq, the flat gain of boosts below 0.1, on grid8. */
extern const double px5LowGains[8];
extern const double px5CorrectionCornerHz[3];
extern const double px5HighFreqHz[7];
extern const double px5AttenFreqHz[3];
/** The attenuator's gain at full attenuation per attenuator frequency. */
extern const double px5AttenDepth[3];

/** The seven low-fit values at (boost, attenuation), bilinear in table A (boost at least
    0.1) or table B (boost below 0.1, capped at 0.0999). */
void px5LowFit (int lowIndex, double boost, double atten, double* out7) noexcept;

/** The bell's dampings at (boost, bandwidth), bilinear in the high-boost table. */
void px5HighBoostDamping (int highIndex, double boost, double bandwidth, double& r, double& d) noexcept;
