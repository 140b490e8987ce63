/*
 * Picks table indices for a sample rate, designs filter coefficients and reorders the resampler
 * taps for the oversampling chain. The designers only compute coefficients; running state stays
 * with the caller. A bank must pass through designResonatorBank before runResonatorBank, with a
 * DoubleVectorPair sized to the same count.
 */
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

const double resamplerKernel87[87] {
#include "dsp/rack_tone/tables/ResamplerKernel87.inc"
};

const double resamplerKernel17[17] {
#include "dsp/rack_tone/tables/ResamplerKernel17.inc"
};

namespace
{
    // Distance is the absolute log of the ratio, so the border between two rates is their
    // geometric mean: 66000 Hz goes to 88200 (0.290) rather than 48000 (0.319), although 48000 is
    // nearer in Hz. Zero or negative rates never compare as nearer and keep index 0.
    template <std::size_t Size>
    int nearestOnLogScale (const double (&rates)[Size], double fs) noexcept
    {
        constexpr int N = static_cast<int> (Size);
        if (std::isnan (fs))
            return 0;
        int best = 0;
        double bestDistance = std::abs (std::log (rates[0] / fs));
        for (int i = 1; i < N; ++i)
        {
            const double distance = std::abs (std::log (rates[i] / fs));
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    }

    constexpr double fittedRates6[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    constexpr double fittedRates4[] { 44100.0, 48000.0, 88200.0, 96000.0 };
}

int nearestRateClass4 (double fs) noexcept
{
    // 176.4 and 192 kHz land here, so a caller must test for -1 before indexing a table.
    if (fs >= 150000.0)
        return -1;
    if (fs >= 75000.0)
        return std::abs (fs - 96000.0) <= std::abs (fs - 88200.0) ? 2 : 3;
    return std::abs (fs - 48000.0) <= std::abs (fs - 44100.0) ? 0 : 1;
}

int nearestFittedRate6 (double fs) noexcept { return nearestOnLogScale (fittedRates6, fs); }
int te2NearestRate6 (double fs) noexcept { return nearestOnLogScale (fittedRates6, fs); }
int nearestFittedRate4 (double fs) noexcept { return nearestOnLogScale (fittedRates4, fs); }

int splitRateClass4 (double fs) noexcept
{
    // The order is by rising rate, 44.1 kHz first, whereas nearestRateClass4 puts 48 kHz first;
    // the two indices are not interchangeable.
    if (fs < 46000.0)
        return 0;
    if (fs < 70000.0)
        return 1;
    if (fs < 92000.0)
        return 2;
    return 3;
}

ToneBiquad warpBiquadToRate (const ToneBiquad& s, double fitted, double fs) noexcept
{
    // Equal rates give c = 0 and return the section unchanged; 48000 to 96000 gives c = -1/3.
    // Numerator and denominator are both multiplied by (1 + c z^-1)^2, and dividing by d brings a0
    // back to 1. The gains at DC and Nyquist are kept.
    const double c = (fitted - fs) / (fitted + fs);
    const double c2 = c * c;
    const double a0 = 1.0;
    const double d = a0 + c * s.a1 + c2 * s.a2;
    ToneBiquad w;
    w.b0 = (s.b0 + c * s.b1 + c2 * s.b2) / d;
    w.b1 = ((1.0 + c2) * s.b1 + 2.0 * c * (s.b0 + s.b2)) / d;
    w.b2 = (c2 * s.b0 + c * s.b1 + s.b2) / d;
    w.a1 = ((1.0 + c2) * s.a1 + 2.0 * c * (a0 + s.a2)) / d;
    w.a2 = (c2 * a0 + c * s.a1 + s.a2) / d;
    return w;
}

double designFittedBiquads (const double* p, double fs, ToneBiquad* sections) noexcept
{
    const double k = 2.0 * fs, k2 = k * k;
    for (int s = 0; s < 3; ++s)
    {
        // The exponentials keep every frequency and Q positive, so d is above zero and the poles
        // stay stable.
        const double wz = std::exp (p[1 + 4 * s]), qz = std::exp (p[2 + 4 * s]);
        const double wp = std::exp (p[3 + 4 * s]), qp = std::exp (p[4 + 4 * s]);
        const double d = k2 + k * wp / qp + wp * wp;
        auto& b = sections[s];
        b.b0 = (k2 + k * wz / qz + wz * wz) / d;
        b.b1 = 2.0 * (wz * wz - k2) / d;
        b.b2 = (k2 - k * wz / qz + wz * wz) / d;
        b.a1 = 2.0 * (wp * wp - k2) / d;
        b.a2 = (k2 - k * wp / qp + wp * wp) / d;
    }
    // The gain is not folded into the sections; the caller has to apply it.
    return std::exp (p[0]);
}

void designPeakPair (const PeakSpec& spec, double fs, ToneBiquad& peak, ToneBiquad& inverse) noexcept
{
    // Dividing by 40 makes a the square root of the linear gain, since it acts once in g and once
    // in h: 6 dB gives a = 1.41 and a centre gain of a * a = 2.0.
    const double a = std::pow (10.0, spec.gainDb / 40.0);
    const double w = 2.0 * M_PI * spec.frequency, w2 = w * w;
    const double k = 2.0 * fs, k2 = k * k;
    const double g = k2 + k * w * a / spec.q + w2;
    const double h = k2 + k * w / (spec.q * a) + w2;
    const double gLow = k2 - k * w * a / spec.q + w2;
    const double hLow = k2 - k * w / (spec.q * a) + w2;

    peak.b0 = g / h;
    peak.b1 = 2.0 * (w2 - k2) / h;
    peak.b2 = gLow / h;
    peak.a1 = 2.0 * (w2 - k2) / h;
    peak.a2 = hLow / h;

    inverse.b0 = h / g;
    inverse.b1 = 2.0 * (w2 - k2) / g;
    inverse.b2 = hLow / g;
    inverse.a1 = 2.0 * (w2 - k2) / g;
    inverse.a2 = gLow / g;
}

ToneFirstOrder designFirstOrderHighPass (double t) noexcept
{
    ToneFirstOrder s;
    // b1 = -b0 blocks DC and the gain at Nyquist is 1; a corner at fs / 4 has t = 1, giving 0.5,
    // -0.5 and 0.
    s.b0 = 1.0 / (1.0 + t);
    s.b1 = -1.0 / (1.0 + t);
    s.a1 = (t - 1.0) / (1.0 + t);
    return s;
}

void DoubleVectorPair::clear() noexcept
{
    std::fill (first.begin(), first.end(), 0.0);
    std::fill (second.begin(), second.end(), 0.0);
}

void designResonatorBank (ResonatorBank& bank, int count, double lowHz, double highHz, double q, double fs)
{
    count = std::max (count, 1);
    bank.sections.assign ((size_t) count, ResonatorSection {});
    const double k = 2.0 * fs, k2 = k * k;
    for (int i = 0; i < count; ++i)
    {
        // A single section sits at lowHz, which also avoids dividing by zero. Three from 100 to
        // 1600 Hz land on 100, 400 and 1600.
        const double ratio = count > 1 ? (double) i / (count - 1) : 0.0;
        const double w = 2.0 * M_PI * lowHz * std::pow (highHz / lowHz, ratio), w2 = w * w;
        const double v = k2 + k * w / q + w2;
        auto& s = bank.sections[(size_t) i];
        s.a1 = 2.0 * (w2 - k2) / v;
        s.a2 = (k2 - k * w / q + w2) / v;
        s.lp0 = w2 / v;
        s.lp1 = 2.0 * w2 / v;
        s.lp2 = w2 / v;
        // Not divided by q, so the band-pass peaks at q, the same size as the low-pass has at w.
        s.bp0 = k * w / v;
        s.bp1 = 0.0;
        s.bp2 = -k * w / v;
    }
    bank.targetWeights.assign ((size_t) (2 * count + 1), 0.0);
    bank.targetWeights[0] = 1.0;
    bank.weights = bank.targetWeights;
}

double runResonatorBank (const ResonatorBank& bank, DoubleVectorPair& state, double x) noexcept
{
    const auto& wt = bank.weights;
    double y = wt[0] * x;
    // The smallest size bounds the loop, so an unsized state leaves just the direct path; weights
    // must still hold 2 n + 1 entries.
    const size_t n = std::min ({ bank.sections.size(), state.first.size(), state.second.size() });
    for (size_t i = 0; i < n; ++i)
    {
        const auto& s = bank.sections[i];
        double& s1 = state.first[i];
        double& s2 = state.second[i];
        const double w0 = x - s.a1 * s1 - s.a2 * s2;
        y += wt[2 * i + 1] * (s.lp0 * w0 + s.lp1 * s1 + s.lp2 * s2)
           + wt[2 * i + 2] * (s.bp0 * w0 + s.bp1 * s1 + s.bp2 * s2);
        s2 = s1;
        s1 = w0;
    }
    return y;
}

void ToneChainKernels::set (const double* k87, const double* k17) noexcept
{
    for (int i = 0; i < 44; ++i)
    {
        // Even taps run 86, 84 down to 0 and odd taps 85 down to 1. There are only 43 odd taps, so
        // a zero pads the oldest place and both phases read the same 44-entry window. The reversal
        // matters for minimum-phase kernels, which are not symmetric.
        up1Even[i] = k87[2 * (43 - i)];
        up1Odd[i] = i == 0 ? 0.0 : k87[87 - 2 * i];
    }
    for (int i = 0; i < 87; ++i)
        down1[i] = k87[86 - i];
    for (int i = 0; i < 9; ++i)
    {
        up2Even[i] = k17[2 * (8 - i)];
        up2Odd[i] = i == 0 ? 0.0 : k17[17 - 2 * i];
    }
    for (int i = 0; i < 17; ++i)
        down2[i] = k17[16 - i];
}
