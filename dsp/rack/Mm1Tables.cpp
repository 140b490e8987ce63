/*
 * Mirrors the stored half kernels into whole ones, moves them to a sample rate and keeps one
 * finished set per rate. mm1KernelSetFor drives that path: it reads the whole kernels through
 * mm1Kernel, puts the low and lower bands through mm1ResampleKernel, and derives the minimum-phase
 * versions last, from the finished linear ones. The style and gain lookups stand apart and read
 * the included tables directly, clamping the indices they take.
 */
#include "dsp/rack/Mm1Tables.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace
{
#include "dsp/rack/tables/Mm1Tables.inc"

    constexpr double pi = 3.14159265358979323846;

    /** The kernels whole, mirrored from their stored right halves. */
    const std::array<std::array<float, mm1KernelTaps>, 3>& wholeKernels()
    {
        static const auto kernels = []
        {
            // Entry 0 of a half is the centre tap, written twice with the same value; entry 1200
            // lands on taps 0 and 2400.
            std::array<std::array<float, mm1KernelTaps>, 3> k {};
            for (size_t which = 0; which < 3; ++which)
                for (int i = 0; i <= mm1KernelCentre; ++i)
                    k[which][(size_t) (mm1KernelCentre + i)] = k[which][(size_t) (mm1KernelCentre - i)]
                        = mm1KernelHalves[which][i];
            return k;
        }();
        return kernels;
    }

    double sinc (double x) noexcept
    {
        return std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
    }
}

const float* mm1Kernel (int which) noexcept
{
    return wholeKernels()[(size_t) std::clamp (which, 0, 2)].data();
}

const double* mm1StyleRow (int style, int step) noexcept
{
    return mm1StyleRows[std::clamp (style, 0, mm1Styles - 1)][std::clamp (step, 0, mm1StyleSteps - 1)];
}

const float* mm1WetMakeupDb (int style) noexcept { return mm1WetRows[std::clamp (style, 0, mm1Styles - 1)]; }
const float* mm1DryGainDb (int style) noexcept { return mm1DryRows[std::clamp (style, 0, mm1Styles - 1)]; }
const float* mm1SideGainDb() noexcept { return mm1SideRow; }

std::vector<float> mm1ResampleKernel (const float* h, double r)
{
    if (std::abs (r - 1.0) < 1.0e-9)
        return std::vector<float> (h, h + mm1KernelTaps);

    const int c = (int) std::lround (mm1KernelCentre * r);
    const int length = 2 * c + 1;
    // Going down in rate, s stretches the sinc to lower its cutoff, and the reach k grows to
    // match: r = 0.5 gives s = 0.5 and k = 32 input taps.
    const double s = std::min (r, 1.0);
    const int k = (int) (16.0 / s);
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // Output tap i in input taps: at r = 2 the centre c = 2400 maps to t = 1200, and tap 2401
        // to 1200.5.
        const double t = (i - c) / r + mm1KernelCentre;
        double sum = 0.0;
        const int from = std::max (0, (int) std::floor (t) - k);
        const int to = std::min (mm1KernelTaps - 1, (int) std::ceil (t) + k);
        for (int j = from; j <= to; ++j)
        {
            const double v = (t - j) * s;
            if (std::abs (v) < 16.0)
                sum += h[j] * sinc (v) * sinc (v / 16.0) * s;
        }
        out[(size_t) i] = (float) (sum / r * std::max (r, 1.0));
    }

    double total = 0.0, now = 0.0;
    for (int j = 0; j < mm1KernelTaps; ++j)
        total += h[j];
    for (float v : out)
        now += v;
    // The division needs a sum clear of zero; a kernel summing to almost nothing keeps its
    // unscaled taps.
    if (std::abs (now) > 1.0e-9)
        for (auto& v : out)
            v = (float) (v * (total / now));
    return out;
}

const Mm1KernelSet& mm1KernelSetFor (double sampleRate)
{
    static std::mutex lock;
    static std::map<double, std::unique_ptr<Mm1KernelSet>> sets;

    // NaN fails this comparison too, so it never becomes a map key, where it would break the
    // ordering.
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const std::lock_guard<std::mutex> hold (lock);
    // Inserts a null pointer for a new rate. The slot is filled only once the set is complete, so
    // if construction throws, the next call starts again.
    auto& slot = sets[rate];
    if (slot != nullptr)
        return *slot;

    auto set = std::make_unique<Mm1KernelSet>();
    const double r = rate / 48000.0;
    set->sampleRate = rate;
    if (std::abs (r - 1.0) < 1.0e-9)
    {
        set->length = mm1KernelTaps;
        set->linear[0].assign (mm1Kernel (0), mm1Kernel (0) + mm1KernelTaps);
    }
    else
    {
        // Away from 48 kHz the full band passes untouched: a unit impulse at the centre
        // keeps it aligned with the other two bands.
        const int c = (int) std::lround (mm1KernelCentre * r);
        set->length = 2 * c + 1;
        set->linear[0].assign ((size_t) set->length, 0.0f);
        set->linear[0][(size_t) c] = 1.0f;
    }
    for (int band = 1; band < 3; ++band)
    {
        set->linear[band] = mm1ResampleKernel (mm1Kernel (band), r);
        // Holds each band to `length` taps, the count makeMinimumPhaseFloat is given for all
        // three.
        set->linear[band].resize ((size_t) set->length, 0.0f);
    }
    for (int band = 0; band < 3; ++band)
        set->minimum[band] = makeMinimumPhaseFloat (set->linear[band].data(), set->length, 8);

    slot = std::move (set);
    return *slot;
}
