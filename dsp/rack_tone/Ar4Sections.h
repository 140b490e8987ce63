#pragma once

/** The AR-4 describes each band by an analog transfer function whose polynomial
    coefficients are quadratic surfaces over two knob positions a and b. A surface is nine
    doubles c0..c8 with the value S(a, b) = sum of c[3p + q] a^p b^q over p, q = 0..2.
    The numerator coefficient j is S_j(a, b), the denominator coefficient S_j(1 - a, 1 - b),
    so the centre position (0.5, 0.5) gives H(s) = 1. s is in units of 2 pi x 1000 rad/s
    (frequency in kHz times j).

    The designers turn the transfer function into a discrete state-space section by the
    bilinear transform without prewarping. A section runs per sample with state x:
    y = Cd . x + Dd u, then x = Ad x + Bd u (both from the old state). Pure; any thread. */

/** Order 3: Ad (3 x 3, row by row), Bd, Cd, Dd: 16 doubles. */
struct Ar4SectionA
{
    double Ad[3][3];
    double Bd[3];
    double Cd[3];
    double Dd;
};

/** Order 4: Ad (4 x 4, row by row), Bd, Cd, Dd: 25 doubles. */
struct Ar4SectionB
{
    double Ad[4][4];
    double Bd[4];
    double Cd[4];
    double Dd;
};

/** The value of one surface at (a, b). */
double ar4Surface (const double* c, double a, double b) noexcept;

/** num[j] = S_j(a, b), den[j] = S_j(1 - a, 1 - b) for the 4 surfaces of an order-3 band. */
void ar4SurfaceFitA (const double (*surfaces)[9], double a, double b, double* num, double* den) noexcept;

/** The same for the 5 surfaces of an order-4 band. */
void ar4SurfaceFitB (const double (*surfaces)[9], double a, double b, double* num, double* den) noexcept;

void ar4DesignSectionA (Ar4SectionA& out, const double (*surfaces)[9], double a, double b, double sampleRate) noexcept;
void ar4DesignSectionB (Ar4SectionB& out, const double (*surfaces)[9], double a, double b, double sampleRate) noexcept;
