#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <array>
#include <cmath>
#include <limits>

/** What the bounded phaser and comb series (the notches, the tilt peaks, Phaser Extended)
    share: where their level is probed, the bound of two full peaks, and the kernel that
    measures a series' power at its probes. Internal to the series designs. */
namespace seriesbound
{
    // The series peaks' bound: the largest level of the whole series as a multiple of the
    // band's gain (two full peaks), and where that level is probed.
    constexpr double seriesPeakStackLimit = 2.0;
    constexpr double seriesPeakBoundTolerance = 1.01;
    constexpr double seriesPeakProbeLowestHz = 10.0;
    constexpr double seriesPeakProbeTopShare = 0.47;
    inline const double seriesPeakProbeStep = std::pow (2.0, 1.0 / 6.0);   // six a octave
    // Ten probes at each notch's edges, and the grid across the audio band (some 90 at
    // 384 kHz) with the last few hundred hertz under the Nyquist frequency.
    constexpr int seriesNotchMaxProbes = 10 * FrequencyList::capacity + 128;
    // The power kernel measures this many probes at once (four doubles in a wide vector);
    // a count of them that is a whole number of vectors leaves no probe to measure alone.
    constexpr int seriesPowerProbeVector = 4;
    static_assert (seriesNotchMaxProbes % seriesPowerProbeVector == 0);

    /** The largest and the smallest power response of a series at its probes. */
    struct PowerRange
    {
        double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
    };

    /** Sections from.. of a cascade as the power kernel takes them: each section's power is
        (n0 + n1 cos w + n2 cos 2w) / (d0 + d1 cos w + d2 cos 2w), count a whole number of
        groups (the last filled up with sections of unit power). Prepared once, a series
        can be measured at several sets of probes. firstOrder: every section's cos 2w terms
        are 0. */
    struct SeriesPowerSections
    {
        static constexpr int group = 4;
        std::array<double, BiquadCascade::maxSections + group> n0, n1, n2, d0, d1, d2;
        int count = 0;
        bool firstOrder = false;

        void prepare (const BiquadCascade&, int from) noexcept;
    };

    /** The power response of prepared sections at probes given as cos w and cos 2w (at
        most seriesNotchMaxProbes of them), into power; each probe's is the same whichever
        probes are measured with it. */
    void seriesPowers (const SeriesPowerSections&, const double* c1, const double* c2, int probeCount, double* power) noexcept;

    /** The power response of sections from.. of a cascade at probes given as cos w and
        cos 2w (at most seriesNotchMaxProbes of them), into power; each probe's is the same
        whichever probes are measured with it. */
    void seriesPowers (const BiquadCascade&, int from, const double* c1, const double* c2, int probeCount,
                       double* power) noexcept;

    /** The largest finite of probeCount powers (0 with none) and the smallest above 0
        (infinity with none). */
    PowerRange powerRangeOf (const double* power, int probeCount) noexcept;

    /** The largest finite power response of sections from.. of a cascade at probes given
        as cos w and cos 2w (at most seriesNotchMaxProbes), 0 with none, and the smallest
        one above 0 (infinity with none). */
    PowerRange seriesPowerRange (const BiquadCascade&, int from, const double* c1, const double* c2, int probeCount) noexcept;

    /** The largest of seriesPowerRange. */
    double largestSeriesPower (const BiquadCascade&, int from, const double* c1, const double* c2, int probeCount) noexcept;
    /** The false-position search (with the Illinois halving of the end that stays) between
        a low share whose design holds (excess at most `tolerance`) and a high one over it,
        for at most `steps` designs; it stops at a share that holds within `closeDb` under
        the bound. The series is left designed at the share returned, the low end: holdsLow
        tells whether the last design was already that one. */
    template<typename Design, typename Excess>
    double falsePositionSearch (double low, double lowExcess, double high, double highExcess, bool holdsLow, int steps,
                                double tolerance, double closeDb, Design& design, Excess& excess) noexcept
    {
        int lastMoved = 0;   // -1 the low end, +1 the high end
        for (int step = 0; step < steps; ++step)
        {
            double x = high - highExcess * (high - low) / (highExcess - lowExcess);
            if (! (x > low && x < high))
                x = 0.5 * (low + high);
            design (x);
            const double e = excess();
            if (e > tolerance)
            {
                high = x;
                highExcess = e;
                if (lastMoved > 0)
                    lowExcess *= 0.5;
                lastMoved = 1;
                holdsLow = false;
            }
            else
            {
                low = x;
                lowExcess = e;
                if (lastMoved < 0)
                    highExcess *= 0.5;
                lastMoved = -1;
                holdsLow = true;
                if (e > -closeDb)
                    break;
            }
        }
        if (! holdsLow)
            design (low);
        return low;
    }
}
