/*
 * Turns knob and switch positions into the matrix that pq1aCircuitTick applies to each oversampled
 * sample. pq1aDesignCircuit maps knobs to pot fractions, stamps the resistive part of the nodal
 * matrix, and hands it to passiveNetwork::solveRows, which adds the reactive elements and solves
 * with pq1aSolve. The costly solve thus happens per design and leaves a fixed matrix product per
 * sample. Element conductances depend on the period, so a change of rate needs a new design.
 */
#include "dsp/rack_tone/Pq1aNetwork.h"

#include <algorithm>
#include <cmath>

// Values follow the member order b1, b2, a1, a2, and the tick subtracts the a terms. The first
// section's gain at DC is therefore (1 + b1 + b2) / (1 + a1 + a2), about 1.037.
const Pq1aOutSection pq1aOutPath[3] {
    { -0.18185758390956502, 0.20413018975509611, -0.20634187734286702, 0.19171789498219033 },
    { -0.2798075276109331, -0.5912169302167115, -0.8438941440751787, -0.0639481817749933 },
    { 0.36675112236832785, 0.8433960012040524, 0.3620300151121919, 0.8515377311252987 },
};

namespace
{
    constexpr double taperGrid[22] { 0.01, 0.02, 0.03, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40,
                                     0.45, 0.50, 0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95 };

    // Natural logarithms of the pot fraction at the taperGrid positions, one row per knob index.
    // The columns must stay aligned with the grid.
    constexpr double taperLog[5][22] {
        // hfBoost
        { -29.999999999, -3.884248, -9.669341, -2.973858, -2.287242, -1.891110, -1.595379, -1.377454, -1.199990,
          -1.048749, -0.914555, -0.803469, -0.692782, -0.597179, -0.507902, -0.429097, -0.354767, -0.286669,
          -0.222991, -0.162278, -0.104420, -0.05213932238760979 },
        // bandwidth
        { -4.272373581953464, -3.559206, -3.212734, -2.661614, -1.955431, -1.665709, -1.435633, -1.246577,
          -1.119240, -0.963828, -0.851197, -0.741056, -0.647044, -0.566139, -0.497645, -0.413135, -0.346822,
          -0.271288, -0.212118, -0.155040, -0.105868, -0.05198852477397866 },
        // lfAtten
        { -8.8239640475843, -7.973058, -7.484107, -6.860694, -5.918418, -5.147474, -4.523828, -3.921164,
          -3.410688, -2.941456, -2.502279, -2.101488, -1.738302, -1.404869, -1.109859, -0.850542, -0.625202,
          -0.433678, -0.279246, -0.156327, -0.069650, -0.01802616246537229 },
        // lfBoost
        { -19.77498187918878, -19.153873, -18.666730, -17.873544, -16.833003, -16.006733, -15.280660, -14.601287,
          -13.981465, -13.403281, -12.861137, -12.347881, -11.865527, -11.398246, -10.941138, -10.491702,
          -10.041898, -9.557275, -8.982034, -8.430139, -7.556678, -6.462060604322168 },
        // hfAtten
        { -4.403794250178698, -3.677575, -3.277711, -2.808659, -2.116468, -1.707176, -1.421895, -1.199997,
          -1.018928, -0.862659, -0.731303, -0.613640, -0.508711, -0.445741, -0.383598, -0.327124, -0.273238,
          -0.221528, -0.173810, -0.126909, -0.082630, -0.04091640588649459 },
    };

    // highC0, highL1 and highRs share the high-frequency index and form one series branch between
    // nodes 1 and 2. Its resonance, 1 / (2 pi sqrt(L C)), is about 2.96 kHz for the first entries
    // and 15.7 kHz for the last.
    constexpr double highC0[7] { 2.0522950061798775e-08, 1.5720381257305085e-08, 1.064459663681869e-08, 7.985316891635702e-09,
                                 7.971912605642716e-09, 5.360051144689141e-09, 1.8533209934686603e-09 };
    constexpr double highL1[7] { 0.1409248099637409, 0.0947938657229315, 0.0948992978602214, 0.04993698454043829,
                                 0.03210628222836779, 0.03261055352787057, 0.0552279440339337 };
    constexpr double highRs[7] { 47.27531821483866, 65.69555924176616, 51.58332227586487, 54.960215084532514,
                                 51.536639633386386, 52.651976175805004, 41.77555434856411 };
    constexpr double lowC2[4] { 2.275722327465154e-07, 1.3178541316043847e-07, 5.4512055833795126e-08, 3.079248353131506e-08 };
    constexpr double lowC4[4] { 5.46809484203063e-06, 2.3420478099442125e-06, 1.2430811289933644e-06, 7.575960771591303e-07 };
    constexpr double attenC3[3] { 2.5068870852170067e-07, 1.2360249219998364e-07, 6.312584328929676e-08 };

    // Current into node 0 per unit of input. Against that node's own shunt of 35021.43 it gives
    // about 0.998 before the rest of the network loads it.
    constexpr double inputGain = 34967.01509866894;

    using passiveNetwork::between;
    using passiveNetwork::potConductance;
}

// Interpolates the logarithm between grid points, so the fraction moves geometrically: hfBoost at
// 0.525 lies halfway between -0.692782 and -0.597179 and gives about 0.525. A non-finite position
// counts as 0.
double pq1aKnobTaper (int knob, double v) noexcept
{
    const double* y = taperLog[std::clamp (knob, 0, 4)];
    v = std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0;
    // A logarithm cannot reach zero, so the last stretch runs linearly from the first table value
    // down to exactly 0 at v = 0.
    if (v < 0.01)
        return std::exp (y[0]) * v / 0.01;
    // The logarithm runs straight to 0 here, so the fraction is exactly 1 at v = 1.
    if (v > 0.95)
        return std::exp (y[21] * (1.0 - (v - 0.95) / 0.05));
    int i = 0;
    // The limit of 20 keeps i + 1 on the last grid point. A position exactly on a point stays in
    // the segment below and gets that point's value.
    while (i < 20 && v > taperGrid[i + 1])
        ++i;
    return std::exp (y[i] + (v - taperGrid[i]) / (taperGrid[i + 1] - taperGrid[i]) * (y[i + 1] - y[i]));
}

// The matrix must be non-singular, since pivots are divided by directly. Row swaps reorder
// equations, not unknowns, so b[k] still belongs to node k at the end.
void pq1aSolve (double (&a)[12][12], double (&b)[12][6], int n, int m) noexcept
{
    for (int col = 0; col < n; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::abs (a[r][col]) > std::abs (a[pivot][col]))
                pivot = r;
        if (pivot != col)
        {
            std::swap (a[pivot], a[col]);
            std::swap (b[pivot], b[col]);
        }
        const double inv = 1.0 / a[col][col];
        for (int r = col + 1; r < n; ++r)
        {
            const double f = a[r][col] * inv;
            if (f == 0.0)
                continue;
            for (int c = col; c < n; ++c)
                a[r][c] -= f * a[col][c];
            for (int c = 0; c < m; ++c)
                b[r][c] -= f * b[col][c];
        }
    }
    // Back-substitution has to go from the last row up: row r uses the solutions of the rows below
    // it, which already stand in b.
    for (int r = n - 1; r >= 0; --r)
        for (int c = 0; c < m; ++c)
        {
            double s = b[r][c];
            for (int k = r + 1; k < n; ++k)
                s -= a[r][k] * b[k][c];
            b[r][c] = s / a[r][r];
        }
}

void pq1aDesignCircuit (Pq1aDesign& d, double lfBoost, double lfAtten, double hfBoost, double bandwidth,
                        double hfAtten, int lowFreqIndex, int highFreqIndex, int attenSelIndex, double period) noexcept
{
    const int hf = std::clamp (highFreqIndex, 0, 6);
    const int lf = std::clamp (lowFreqIndex, 0, 3);
    const int as = std::clamp (attenSelIndex, 0, 2);
    const double nh = pq1aKnobTaper (0, hfBoost);
    const double nq = pq1aKnobTaper (1, bandwidth);
    const double na = pq1aKnobTaper (2, lfAtten);
    const double nb = pq1aKnobTaper (3, lfBoost);
    const double nt = pq1aKnobTaper (4, hfAtten);

    passiveNetwork::elementConductances (d.conductance, highC0[hf], highL1[hf], lowC2[lf], attenC3[as], lowC4[lf], period);

    double a[12][12] {};
    a[0][0] += 35021.4342535134;
    // The two halves of a pot share its total: nh = 0.25 puts 7500 ohms between nodes 0 and 1 and
    // 2500 between 1 and 2. At either end one half reaches the floor in potConductance.
    between (a, 0, 1, potConductance ((1.0 - nh) * 10000.00000000001));
    between (a, 1, 2, potConductance (nh * 10000.00000000001));
    between (a, 8, 2, potConductance ((nq * 0.9999 + 0.0001) * 2600.1590306762782 + highRs[hf]));
    between (a, 10, 3, 37.198279492657285);
    between (a, 2, 3, potConductance (na * 39683.553003171415 + 40.94374654958115));
    between (a, 3, 4, 0.0005471181402977697);
    between (a, 4, 5, 0.0011894402433125027);
    // The first number is the whole resistive diagonal of node 4. The two branches stamped above
    // have already added their share, so they are subtracted, leaving about 0.000475, or 2105 ohms
    // to the reference node.
    a[4][4] += 0.0022115275440163693 - 0.0005471181402977697 - 0.0011894402433125027;
    between (a, 2, 6, potConductance ((1.0 - nt) * 1884.3780726623236));
    between (a, 6, 5, potConductance (nt * 1884.3780726623236));
    between (a, 6, 9, 0.010574338887055865);
    // A term on the diagonal alone is a resistance to the reference node, which has no row of its
    // own.
    a[5][5] += potConductance (nb * 113164118.09067996 + 1.7637033581628225);
    a[11][11] += 35.255348486868726;
    passiveNetwork::solveRows (a, d.conductance, inputGain, 15.0, d.rows);
}

namespace passiveNetwork
{
    namespace
    {
        // Element k sits between first[k] and second[k]; its history is a unit current
        // into first[k].
        constexpr int first[5] { 1, 7, 2, 9, 5 };
        // Elements 0 and 1 meet at node 7, which has no resistive branch. The matrix is therefore
        // singular until solveRows has stamped the elements.
        constexpr int second[5] { 7, 8, 10, 5, 11 };
    }

    void elementConductances (double (&g)[5], double c0, double l1, double c2, double c3, double c4, double period) noexcept
    {
        const double capacitance[5] { c0, 0.0, c2, c3, c4 };
        // The zero in the inductor's slot is never used. At a period of 1 / 192000 s, the first
        // highC0 gives about 0.00788 and the first highL1 about 0.0000185.
        for (int k = 0; k < 5; ++k)
            g[k] = k == 1 ? period / (2.0 * l1) : 2.0 * capacitance[k] / period;
    }

    // The network is linear, so solving for one unit source at a time gives columns that the tick
    // can weight and add. The caller's matrix is consumed and must be stamped afresh for another
    // design.
    void solveRows (double (&a)[12][12], const double (&conductance)[5], double inputGain, double outputScale,
                    double (&rows)[6][6]) noexcept
    {
        double b[12][6] {};
        for (int k = 0; k < 5; ++k)
        {
            between (a, first[k], second[k], conductance[k]);
            // A history current enters one end of its element and leaves the other. The sign must
            // agree with the state update in pq1aCircuitTick.
            b[first[k]][k] += 1.0;
            b[second[k]][k] -= 1.0;
        }
        b[0][5] = inputGain;

        pq1aSolve (a, b, 12, 6);

        for (int k = 0; k < 5; ++k)
            for (int c = 0; c < 6; ++c)
                rows[k][c] = b[first[k]][c] - b[second[k]][c];
        for (int c = 0; c < 6; ++c)
            rows[5][c] = outputScale * b[4][c];
    }
}
