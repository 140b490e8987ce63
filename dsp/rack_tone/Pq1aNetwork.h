#pragma once

#include <algorithm>

/** The PQ-1A's passive network: a 12-node linear circuit whose five reactive elements
    (four capacitors, one inductor) are trapezoidal companion models at the oversampled
    rate. A design is the network solved once for a set of knob and switch positions:
    six rows that give each element's voltage and the output from the element history
    currents and the input. Pure functions; nothing allocates. */
struct Pq1aDesign
{
    /** Row k < 5: voltage across element k; row 5: the output. Columns: h0..h4, x. */
    double rows[6][6] {};
    double conductance[5] {};
    bool isInductor[5] { false, true, false, false, false };
};

/** h0..h4, then the make-up stage's previous input and previous output. */
struct Pq1aCircuitState
{
    double h[5] {};
    double oPrev = 0.0, yPrev = 0.0;
};

/** The pot fraction of knob `knob` (0 hfBoost, 1 bandwidth, 2 lfAtten, 3 lfBoost,
    4 hfAtten) at position v (clamped 0..1). The hfBoost taper dips between its 0.02 and
    0.03 points; that is the unit's measured pot and is kept. */
double pq1aKnobTaper (int knob, double v) noexcept;

/** Solves the network for knob values 0..1 (clamped), switch indexes (clamped) and the
    oversampled period. */
void pq1aDesignCircuit (Pq1aDesign& design, double lfBoost, double lfAtten, double hfBoost, double bandwidth,
                        double hfAtten, int lowFreqIndex, int highFreqIndex, int attenSelIndex, double period) noexcept;

/** One oversampled sample through a design: the network, then the make-up stage. */
inline double pq1aCircuitTick (const Pq1aDesign& d, Pq1aCircuitState& s, double x) noexcept
{
    double v[6];
    for (int k = 0; k < 6; ++k)
    {
        const double* r = d.rows[k];
        v[k] = r[0] * s.h[0] + r[1] * s.h[1] + r[2] * s.h[2] + r[3] * s.h[3] + r[4] * s.h[4] + r[5] * x;
    }
    for (int k = 0; k < 5; ++k)
    {
        const double next = 2.0 * d.conductance[k] * v[k] - s.h[k];
        s.h[k] = d.isInductor[k] ? -next : next;
    }
    const double o = v[5];
    const double y = 2.1067529655156334 * o + 1.3515338835959863 * s.oPrev - 0.0701110450306673 * s.yPrev;
    s.oPrev = o;
    s.yPrev = y;
    return y;
}

/** The out-of-circuit path EQ In fades to: three sections (b1, b2, a1, a2 with b0 = 1)
    and a gain, rate-independent. */
struct Pq1aOutSection
{
    double b1, b2, a1, a2;
};
extern const Pq1aOutSection pq1aOutPath[3];
constexpr double pq1aOutPathGain = 0.6494848740027104;

/** Transposed direct form II states of the three out-path sections. */
struct Pq1aOutState
{
    double z[3][2] {};
};

inline double pq1aOutPathTick (Pq1aOutState& st, double x) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& s = pq1aOutPath[i];
        const double y = x + st.z[i][0];
        st.z[i][0] = s.b1 * x - s.a1 * y + st.z[i][1];
        st.z[i][1] = s.b2 * x - s.a2 * y;
        x = y;
    }
    return x * pq1aOutPathGain;
}

/** Gaussian elimination with partial pivoting (largest magnitude in the column) of the
    n x n system a, with m right-hand sides in b (row-major, n x m); the solution replaces
    b. a is destroyed. n <= 12, m <= 6. */
void pq1aSolve (double (&a)[12][12], double (&b)[12][6], int n, int m) noexcept;

/** The 12-node topology the PQ-1A shares with the TE-2's program section (other values,
    the same places): the resistive part is stamped by the caller, the five reactive
    elements are trapezoidal companion models, element 1 the inductor. */
namespace passiveNetwork
{
    /** A knob-set resistance as a conductance, floored so that a pot end stays finite. */
    inline double potConductance (double ohms) noexcept { return 1.0 / std::max (ohms, 0.001); }

    /** Stamps a conductance g between nodes i and j. */
    inline void between (double (&a)[12][12], int i, int j, double g) noexcept
    {
        a[i][i] += g;
        a[j][j] += g;
        a[i][j] -= g;
        a[j][i] -= g;
    }

    /** The elements' companion conductances at the oversampled period: 2 C / T for the
        capacitors (c0, c2, c3, c4), T / (2 L) for the inductor. */
    void elementConductances (double (&g)[5], double c0, double l1, double c2, double c3, double c4, double period) noexcept;

    /** Completes the network whose resistive part a holds: stamps the elements, solves for
        unit history currents and the input current inputGain into node 0, and writes the
        six design rows (element voltages, then outputScale times node 4). */
    void solveRows (double (&a)[12][12], const double (&conductance)[5], double inputGain, double outputScale,
                    double (&rows)[6][6]) noexcept;
}
