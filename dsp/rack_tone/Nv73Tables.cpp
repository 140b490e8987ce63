/*
 * Holds the preamp's constant coefficient data and two lookups: one gives the knob span a fit set
 * covers, the other evaluates a static curve at a sample. The data is read-only; the curve
 * lookup's only state is the caller's interval hint.
 */
#include "dsp/rack_tone/Nv73Tables.h"

// The extents are fixed here: an included list with too many values fails to compile, but one with
// too few silently leaves zeros at the end.
const double nv73MicRows[28][13] {
#include "dsp/rack_tone/tables/Nv73MicRows.inc"
};

const double nv73LineRows[8][13] {
#include "dsp/rack_tone/tables/Nv73LineRows.inc"
};

const double nv73HpfRows[4][13] {
#include "dsp/rack_tone/tables/Nv73HpfRows.inc"
};

const double nv73FixedTransformer[13] {
    -0.6660076101686191, 2.90950334577312, -0.2886053289154251, 3.8187987973386157, -1.100530568934409,
    5.663637431651206, -1.191217061058912, 5.241156806390526, -1.5628057033036244, 10.333775919830135,
    -2.805238390849098, 9.987123000041906, -2.4744515188531127
};

const double nv73EqTransformer[13] {
    -2.9774819062285016, 8.678894104475411, -0.6885011707634872, 8.668494101540748, -0.646657588816412,
    11.44554465859779, 1.7455741626013037, 11.445350458944933, 1.7402419071870296, 14.04394963888673,
    -1.022384218462183, 12.590146710049735, -0.7284283456763648
};

const Nv73Curve nv73Curves[3] {
#include "dsp/rack_tone/tables/Nv73Curves.inc"
};

const double nv73ClassKernel0[48] {
#include "dsp/rack_tone/tables/Nv73ClassKernel0.inc"
};
const double nv73ClassKernel1[48] {
#include "dsp/rack_tone/tables/Nv73ClassKernel1.inc"
};
// The engine's class kernel buffers hold 128 values, so a longer kernel needs those enlarged too.
const double nv73ClassKernel2[128] {
#include "dsp/rack_tone/tables/Nv73ClassKernel2.inc"
};
const double nv73ClassKernel3[128] {
#include "dsp/rack_tone/tables/Nv73ClassKernel3.inc"
};

Nv73FitRange nv73FitRange (int set) noexcept
{
    // Sets come in pairs, the even one lower and the odd one upper: set 9 is band 4, upper,
    // 0.44..1. Paired spans overlap from 0.44 to 0.56; the bands listed below get the full span
    // for both sets.
    const int band = set / 2;
    const bool upper = (set & 1) != 0;
    if (band == 1 || band == 2 || band == 3 || band == 5 || band == 6)
        return { 0.0, 1.0, 29 };
    return upper ? Nv73FitRange { 0.44, 1.0, 17 } : Nv73FitRange { 0.0, 0.56, 17 };
}

double nv73CurveValue (const Nv73Curve& c, double z, int& hint) noexcept
{
    if (z <= c.loX)
        return (z - c.loX) * c.loSlope + c.loValue;
    if (z >= c.hiX)
        return (z - c.hiX) * c.hiSlope + c.hiValue;
    int i = hint, j = hint + 1;
    // The hint is range-checked before it indexes the knots, so any starting value works. A miss
    // costs a bisection over the 122 knots and updates the hint.
    if (! (hint >= 0 && hint < 121 && c.x[i] <= z && z < c.x[j]))
    {
        // Bisection for the interval [x_i, x_j) that holds z (the same one the hint names
        // when it holds).
        i = 0;
        j = 121;
        while (j - i > 1)
        {
            const int m = (i + j) >> 1;
            if (z < c.x[m])
                j = m;
            else
                i = m;
        }
        hint = i;
    }
    const double d = z - c.x[i];
    // The slope runs linearly from s[i] to s[j] across the interval, so it is continuous at the
    // knots. v[j] is not read: the values join only if the table's v and s agree.
    return c.v[i] + c.s[i] * d + (c.s[j] - c.s[i]) / (2.0 * (c.x[j] - c.x[i])) * d * d;
}
