/*
 * Turns a band's phase with a second-order all-pass, made by subtracting a scaled band-pass from
 * the input. designPhaseRotator() places the all-pass centre so that its lag at the band frequency
 * gives the wanted angle; process() glides towards that design and fades the wet part. The stored
 * sign steers it: 0 is idle, an equal sign glides, and an opposite one fades out before the new
 * design takes over. prepare() must run first, as the fade step is 0 until then and the wet part
 * would never rise.
 */
#include "dsp/eq/PhaseRotator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
}

double wrapPhaseDegrees (double phase, bool invert) noexcept
{
    if (! std::isfinite (phase))
        return 0.0;
    // fmod keeps the sign of its input and stays within 360 either way, so one correction is
    // enough: 270 becomes -90, and -180 becomes 180.
    double r = std::fmod (phase + (invert ? 180.0 : 0.0), 360.0);
    if (r > 180.0)
        r -= 360.0;
    else if (r <= -180.0)
        r += 360.0;
    return r;
}

PhaseRotatorDesign designPhaseRotator (double phaseDegrees, double frequency, double q, double sampleRate) noexcept
{
    PhaseRotatorDesign d;
    // Non-finite inputs count as no rotation rather than reaching the filter.
    if (! std::isfinite (phaseDegrees) || ! std::isfinite (frequency) || ! std::isfinite (q)
        || ! std::isfinite (sampleRate) || std::abs (phaseDegrees) < 0.05 || sampleRate <= 0.0)
        return d;

    // The all-pass lags by 0 .. 360 degrees; a positive angle is reached as angle - 360.
    const double p = phaseDegrees > 0.0 ? phaseDegrees - 360.0 : phaseDegrees;
    // Half the lag in radians. For +90 degrees p is -270 and phi 135 degrees, so cot is -1.
    const double phi = -(p * 0.5) * pi / 180.0;
    const double cot = std::cos (phi) / std::max (std::sin (phi), 1.0e-12);
    const double k = 1.0 / std::clamp (q, 0.1, 18.0);

    // Ratio of band frequency to all-pass centre at which the all-pass phase,
    // -2 atan2 (k W, 1 - W^2), equals the angle.
    const double kc = k * cot;
    // Positive root of W^2 + kc W - 1 = 0. With cot -1 and k 1 it is 1.618, so the all-pass centre
    // lies below the band frequency.
    const double ratio = std::max ((std::sqrt (kc * kc + 4.0) - kc) * 0.5, 1.0e-9);

    const double f = std::clamp (frequency, 5.0, 0.49 * sampleRate);
    // The lower limit, a 2 Hz centre, keeps g above 0, as process() takes its logarithm.
    d.g = std::clamp (std::tan (pi * f / sampleRate) / ratio, std::tan (2.0 * pi / sampleRate), 400.0);
    d.k = k;
    d.sign = phaseDegrees < 0.0 ? -1 : 1;
    return d;
}

void PhaseRotator::prepare (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // One-pole glide with a 5 ms time constant; at 48 kHz the fade step below is 1 / 960.
    glide = 1.0 - std::exp (-1.0 / (0.005 * fs));
    mixStep = 1.0 / (0.02 * fs);
    reset();
}

void PhaseRotator::reset() noexcept
{
    clearStates();
    sign = 0;
    mix = 0.0f;
    mixTarget = 0.0f;
}

void PhaseRotator::clearStates() noexcept
{
    for (auto& channel : state)
        channel[0] = channel[1] = 0.0;
}

void PhaseRotator::process (float* const* channels, int numChannels, int numSamples, const PhaseRotatorDesign& design,
                            bool on) noexcept
{
    const bool rotating = on && design.sign != 0;
    mixTarget = 0.0f;
    if (rotating)
    {
        // From idle there is nothing to glide from, so the design is taken at once; the sign test
        // below then passes and the fade-in starts in this same block.
        if (sign == 0)
        {
            sign = design.sign;
            logG = targetLogG = std::log (design.g);
            k = targetK = design.k;
            for (auto& channel : state)
                channel[0] = channel[1] = 0.0;
        }
        if (design.sign == sign)
        {
            targetLogG = std::log (design.g);
            targetK = design.k;
            mixTarget = 1.0f;
        }
        // A change of direction fades the wet part out first; see the end of the block.
    }

    const int chans = std::clamp (numChannels, 0, 2);
    double m = mix;
    const double target = mixTarget;
    double lg = logG, kk = k;
    double ic1a = state[0][0], ic2a = state[0][1], ic1b = state[1][0], ic2b = state[1][1];
    float* left = chans > 0 ? channels[0] : nullptr;
    float* right = chans > 1 ? channels[1] : nullptr;

    // Once the glides have settled the coefficients stop moving: they are worked out once.
    const bool settled = lg + (targetLogG - lg) * glide == lg && kk + (targetK - kk) * glide == kk;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    // G is an exponential and so positive, which with a positive kk keeps the denominator above 1.
    auto coefficients = [&]
    {
        const double G = std::exp (lg);
        a1 = 1.0 / (1.0 + G * (G + kk));
        a2 = G * a1;
        a3 = G * a2;
    };
    if (settled)
        coefficients();

    for (int i = 0; i < numSamples; ++i)
    {
        // Steps towards the target from either side without overshooting it.
        m = target > m ? std::min (m + mixStep, target) : std::max (m - mixStep, target);
        m = std::clamp (m, 0.0, 1.0);
        if (! settled)
        {
            lg += (targetLogG - lg) * glide;
            kk += (targetK - kk) * glide;
            coefficients();
        }
        // At the centre v1 is x / kk, so a full mix gives x - 2x = -x, the all-pass's half turn.
        const double wet = 2.0 * kk * m;

        if (left != nullptr)
        {
            const double x = left[i];
            const double v3 = x - ic2a;
            const double v1 = a1 * ic1a + a2 * v3;
            const double v2 = ic2a + a2 * ic1a + a3 * v3;
            // Trapezoidal integrator update: the next state is twice the new output less the old
            // state.
            ic1a = 2.0 * v1 - ic1a;
            ic2a = 2.0 * v2 - ic2a;
            left[i] = (float) (x - wet * v1);
        }
        if (right != nullptr)
        {
            const double x = right[i];
            const double v3 = x - ic2b;
            const double v1 = a1 * ic1b + a2 * v3;
            const double v2 = ic2b + a2 * ic1b + a3 * v3;
            ic1b = 2.0 * v1 - ic1b;
            ic2b = 2.0 * v2 - ic2b;
            right[i] = (float) (x - wet * v1);
        }
    }

    // A non-finite input must not stay in the integrators.
    auto clean = [] (double& s) { if (! std::isfinite (s) || std::abs (s) < 1.0e-30) s = 0.0; };
    // A NaN input stays in the integrators until here, so the loops below silence the block from
    // that sample on, and the next block starts from cleared states.
    clean (ic1a); clean (ic2a); clean (ic1b); clean (ic2b);
    if (left != nullptr)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (left[i])) left[i] = 0.0f;
    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (right[i])) right[i] = 0.0f;

    state[0][0] = ic1a; state[0][1] = ic2a; state[1][0] = ic1b; state[1][1] = ic2b;
    logG = lg;
    k = kk;
    mix = (float) m;

    // The wet part is silent here, so states and coefficients can change without a click. After a
    // reversal the new sign is stored now, and the next call fades it in.
    if (mix <= 0.0f)
    {
        for (auto& channel : state)
            channel[0] = channel[1] = 0.0;
        if (rotating)
        {
            sign = design.sign;
            logG = targetLogG = std::log (design.g);
            k = targetK = design.k;
        }
        else
        {
            // Makes atRest() true, so the caller may skip further calls.
            sign = 0;
        }
    }
}
