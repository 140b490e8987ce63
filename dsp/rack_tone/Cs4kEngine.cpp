#include "dsp/rack_tone/Cs4kEngine.h"

#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

double cs4kInputGain (const Cs4kParams& p) noexcept
{
    const double db = std::isfinite (p.j_in) ? std::clamp ((double) p.j_in, -20.0, 20.0) : 0.0;
    const double g = std::pow (10.0, db / 20.0) * 0.999852;
    return p.j_phase ? -g : g;
}

void Cs4kEngine::prepare (double rate) noexcept
{
    const double fs = rate > 0.0 ? rate : 48000.0;
    // The design rate is stored apart from the requested one, so that a bay rate of 0
    // designs for 48 kHz once instead of re-preparing (and clearing) on every block.
    sampleRate = fs;
    requestedRate = rate;
    prepared = true;
    const double k2 = 2.0 * fs;

    // s^2 / (s^2 + s w0/Q + w0^2), prewarped at w0 (about 2 Hz).
    constexpr double w0 = 12.554696456058434, q = 0.706685, w02 = 157.6204031037662;
    const double g = w0 / std::tan (w0 / k2);
    const double h = g * w0 / q;
    const double m = h + g * g + w02;
    hpB0 = g * g / m;
    hpB1 = -2.0 * g * g / m;
    hpB2 = g * g / m;
    hpA1 = (2.0 * w02 - 2.0 * g * g) / m;
    hpA2 = (g * g - h + w02) / m;

    // (s + z) / (s + p), prewarped at the pole.
    constexpr double p = 17.726731857589844, z = 11.313025942024217;
    const double o = p / std::tan (p / k2);
    const double t = o + p;
    shB0 = (o + z) / t;
    shB1 = (z - o) / t;
    shA1 = (p - o) / t;

    smoothing = 1.0 - std::exp (-1.0 / (0.01 * fs));
    channel[0] = channel[1] = Channel {};
    firstBlock = true;
    weights.reset();
}

void Cs4kEngine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    firstBlock = true;
    weights.reset();
}

void Cs4kEngine::process (float* const* channels, int numChannels, int numSamples, const Cs4kParams& params,
                          const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! prepared || ! (rate == requestedRate))
        prepare (rate);

    const double target = cs4kInputGain (params);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    // The mix and the input gain glide on one curve, so that every sample is a blend of
    // the two settings' outputs: on curves of their own, the moments between weighed the
    // dry and a polarity-flipped wet in proportions neither setting has, and where the two
    // nearly cancel they played well above both. A polarity change flips at once, the mix
    // with it: a glide would pass through silence.
    if (firstBlock || inverted != (target < 0.0))
    {
        gain = target;
        weights.jumpTo (1.0 - m, m * target);
        inverted = target < 0.0;
        firstBlock = false;
    }
    else
        weights.begin (1.0 - m, m * target, ToneBlendGlide::Shape::plain);

    const int used = std::clamp (numChannels, 1, 2);
    for (int n = 0; n < numSamples; ++n)
    {
        gain += (target - gain) * smoothing;
        weights.next (smoothing);
        for (int c = 0; c < used; ++c)
        {
            auto& s = channel[c];
            const float x = channels[c][n];
            inPeak = std::max (inPeak, std::abs (x));

            const double u = hpB0 * x + s.hp1;
            s.hp1 = hpB1 * x - hpA1 * u + s.hp2;
            s.hp2 = hpB2 * x - hpA2 * u;
            const double v = shB0 * u + s.sh1;
            s.sh1 = shB1 * u - shA1 * v + s.sh2;
            s.sh2 = 0.0;

            outPeak = std::max (outPeak, (float) std::abs (v * gain));
            channels[c][n] = toneBlendSample (x, v, weights.dry, weights.wet, inRamp[n]);
        }
    }

    for (int c = 0; c < used; ++c)
    {
        auto& s = channel[c];
        if (! std::isfinite (s.hp1 + s.hp2 + s.sh1 + s.sh2))
            s = Channel {};
    }
}
