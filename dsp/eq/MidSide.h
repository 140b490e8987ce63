#pragma once

/** A stereo pair turned into its mid and side signals in place and back: mid = (L + R) / 2,
    side = (L - R) / 2, and L = mid + side, R = mid - side. The global blocks that run in
    mid/side mode take their pair through these. */

inline void toMidSide (float* a, float* b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float mid = (a[i] + b[i]) * 0.5f, side = (a[i] - b[i]) * 0.5f;
        a[i] = mid;
        b[i] = side;
    }
}

inline void fromMidSide (float* a, float* b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float left = a[i] + b[i], right = a[i] - b[i];
        a[i] = left;
        b[i] = right;
    }
}
