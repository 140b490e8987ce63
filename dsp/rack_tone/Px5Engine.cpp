/*
 * Equalizes one or two channels in place, with a separate filter chain for each.
 * Px5Engine::process smooths the controls in blocks of up to 16 samples, redesigns a chain when
 * its values have moved away from the recorded design, then filters and blends with the dry
 * signal. Filter states, smoothed values and design records persist between calls, so consecutive
 * calls continue one stream. After prepare or reset the first block takes the targets at once and
 * designs both chains in use before a sample runs.
 */
#include "dsp/rack_tone/Px5Engine.h"

#include "dsp/rack_tone/Px5Tables.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A bell or attenuator frequency at or above Nyquist would turn its cotangent
        negative and the section unstable (at 32 kHz the 20 kHz attenuator does): such
        frequencies are held just below the band edge. */
    double belowNyquist (double hz, double rate) noexcept { return std::min (hz, 0.49 * rate); }

    /** One sample through a first-order section in transposed direct form II. */
    double runFirst (double b0, double b1, double a1, double& s, double v) noexcept
    {
        const double y = b0 * v + s;
        s = b1 * v - a1 * y;
        return y;
    }

    /** One sample through a second-order section in transposed direct form II. */
    double runSecond (double b0, double b1, double b2, double a1, double a2, double (&s)[2], double v) noexcept
    {
        const double y = b0 * v + s[0];
        s[0] = b1 * v - a1 * y + s[1];
        s[1] = b2 * v - a2 * y;
        return y;
    }
}

//==============================================================================
void Px5Sections::clearStates() noexcept
{
    // Coefficients stay as they are, so the same filter carries on from silence.
    lowS[0] = lowS[1] = lowS[2] = 0.0;
    shelfS = 0.0;
    bellS[0] = bellS[1] = 0.0;
    attenS = 0.0;
    analogS[0] = analogS[1] = 0.0;
}

bool Px5Sections::statesFinite() const noexcept
{
    // One test covers all nine states, because a NaN or an infinity in any of them makes the sum
    // non-finite, even when opposite infinities meet.
    return std::isfinite (lowS[0] + lowS[1] + lowS[2] + shelfS + bellS[0] + bellS[1] + attenS + analogS[0] + analogS[1]);
}

// Sections run in series: pad, low section, shelf, bell, attenuator, analog stage. The low
// section's order picks its form: 0 is a plain gain without memory, 1 a first-order filter, and
// anything else is taken as third order.
double Px5Sections::run (double x) noexcept
{
    double v = x * padGain;
    if (lowOrder == 0)
        v *= lowB[0];
    else if (lowOrder == 1)
        v = runFirst (lowB[0], lowB[1], lowA[1], lowS[0], v);
    else
    {
        const double y = lowB[0] * v + lowS[0];
        lowS[0] = lowB[1] * v - lowA[1] * y + lowS[1];
        lowS[1] = lowB[2] * v - lowA[2] * y + lowS[2];
        lowS[2] = lowB[3] * v - lowA[3] * y;
        v = y;
    }
    if (shelfOn)
        v = runFirst (shelfB0, shelfB1, shelfA1, shelfS, v);
    if (bellOn)
        v = runSecond (bellB0, bellB1, bellB2, bellA1, bellA2, bellS, v);
    if (attenOn)
        v = runFirst (attenB0, attenB1, attenA1, attenS, v);
    // The limit applies to the stage's output alone. Its recursion keeps the unclamped value, so
    // clipping does not disturb the filter states.
    if (analogOn)
        v = std::clamp (runSecond (analogB0, analogB1, analogB2, analogA1, analogA2, analogS, v), -px5AnalogLimit, px5AnalogLimit);
    return v;
}

//==============================================================================
void px5BilinearPolynomial (const double* c, int order, double K, double* out) noexcept
{
    for (int k = 0; k <= order; ++k)
        out[k] = 0.0;
    // Substitutes s = K (1 - z^-1) / (1 + z^-1) and clears the fraction by (1 + z^-1)^order. c
    // holds ascending powers of s, and order may be at most 3 to fit p. For c = { p, 1 } and order
    // 1 the result is { p + K, p - K }.
    double ki = 1.0;
    for (int i = 0; i <= order; ++i)
    {
        // (1 - z^-1)^i (1 + z^-1)^(order - i), built by repeated multiplication.
        double p[4] { 1.0, 0.0, 0.0, 0.0 };
        int len = 1;
        for (int m = 0; m < order; ++m)
        {
            const double sign = m < i ? -1.0 : 1.0;
            // Runs downwards so that p[k - 1] still holds the value from before this factor.
            for (int k = len; k > 0; --k)
                p[k] += sign * p[k - 1];
            ++len;
        }
        for (int k = 0; k <= order; ++k)
            out[k] += c[i] * ki * p[k];
        ki *= K;
    }
}

// Dividing both polynomials by the denominator's first coefficient makes lowA[0] equal 1, which
// Px5Sections::run relies on by never reading it. Entries above the order become 0.
void px5BilinearSection (Px5Sections& s, const double* num, const double* den, int order, double K) noexcept
{
    double b[4], a[4];
    px5BilinearPolynomial (num, order, K, b);
    px5BilinearPolynomial (den, order, K, a);
    const double norm = a[0];
    for (int k = 0; k < 4; ++k)
    {
        s.lowB[k] = k <= order ? b[k] / norm : 0.0;
        s.lowA[k] = k <= order ? a[k] / norm : 0.0;
    }
    s.lowOrder = order;
}

// Picks one of three models: a third-order fit once atten reaches 0.1, a flat gain when both knobs
// are below 0.1, and a first-order section for boost alone. hfGain stays 1 unless boost reaches
// 0.1.
void px5DesignLowSection (Px5Sections& s, int lowIndex, double boost, double atten, double rate, double& hfGain) noexcept
{
    const int a = std::clamp (lowIndex, 0, 2);
    hfGain = 1.0;
    s.shelfOn = false;
    // This is 2 * rate / (2 pi * 100), so the section polynomials use a frequency variable in
    // which 1 means 100 Hz. At 48 kHz K is about 152.8.
    const double K = rate / (100.0 * pi);
    double sectionHf = 1.0;

    if (atten >= 0.1)
    {
        double v[7];
        px5LowFit (a, boost, atten, v);
        // The denominator coefficients come as logarithms, so the exponentials keep them positive.
        const double e2 = std::exp (v[0]), e1 = std::exp (v[1]), e0 = std::exp (v[2]);
        sectionHf = v[3];
        const double den[4] { e0, e1, e2, 1.0 };
        // The numerator is the denominator times sectionHf plus lower-order terms. The gain thus
        // tends to sectionHf at high frequency and is sectionHf + v[6] at DC.
        const double num[4] { sectionHf * e0 + v[6] * e0, sectionHf * e1 + v[5] * e1, sectionHf * e2 + v[4] * e2, sectionHf };
        px5BilinearSection (s, num, den, 3, K);
    }
    else if (boost < 0.1)
    {
        int seg;
        double f;
        px5GridLookup (px5Grid8, boost, seg, f);
        s.lowOrder = 0;
        for (int k = 0; k < 4; ++k)
            s.lowB[k] = s.lowA[k] = 0.0;
        s.lowB[0] = px5LowGains[seg] + (px5LowGains[seg + 1] - px5LowGains[seg]) * f;
        s.lowA[0] = 1.0;
    }
    else
    {
        int seg;
        double f;
        px5GridLookup (px5Grid91, boost, seg, f);
        const float* lo = px5LowBoost[a][seg];
        const float* hi = px5LowBoost[a][seg + 1];
        // The third column is a logarithm, so the corner p interpolates geometrically while the
        // two gains interpolate linearly. The section equals sectionHf + p * w / (s + p), which is
        // sectionHf + w at DC.
        auto at = [&] (int k) { return (double) lo[k] + ((double) hi[k] - (double) lo[k]) * f; };
        sectionHf = at (0);
        const double w = at (1), p = std::exp (at (2));
        const double num[2] { p * (sectionHf + w), sectionHf };
        const double den[2] { p, 1.0 };
        px5BilinearSection (s, num, den, 1, K);
    }

    if (boost >= 0.1)
    {
        hfGain = sectionHf;
        // The fits were made at 192 kHz; elsewhere a shelf restores their top end.
        const double k = 1.0 + (192000.0 / rate - 1.0) * (hfGain - 1.0);
        // The shelf has gain 1 at DC and k at Nyquist. With hfGain = 0.9, a rate of 96 kHz gives k
        // = 0.9 and 48 kHz gives 0.7; at 192 kHz k is 1 and the shelf stays off.
        if (std::abs (k - 1.0) > 1e-9)
        {
            const double wc = 2.0 * pi * px5CorrectionCornerHz[a], t = 2.0 * rate;
            s.shelfOn = true;
            s.shelfB0 = (wc + t * k) / (t + wc);
            s.shelfB1 = (wc - t * k) / (t + wc);
            s.shelfA1 = (wc - t) / (t + wc);
        }
    }
}

// Builds (s^2 + 2 r s + 1) / (s^2 + 2 d s + 1) with s scaled to the bell frequency. The gain is r
// / d at the centre and 1 at DC and Nyquist. The negated test also turns the bell off for a NaN
// boost.
void px5DesignHighBoost (Px5Sections& s, int highIndex, double boost, double bandwidth, double rate) noexcept
{
    if (! (boost > 0.0))
    {
        s.bellOn = false;
        return;
    }
    const int f = std::clamp (highIndex, 0, 6);
    double r, d;
    px5HighBoostDamping (f, boost, bandwidth, r, d);
    // The cotangent places the centre exactly despite the bilinear transform's warping. A
    // frequency at a quarter of the rate gives K = 1, which makes bellB1 zero.
    const double K = 1.0 / std::tan (pi * belowNyquist (px5HighFreqHz[f], rate) / rate);
    const double n = 1.0 + 2.0 * d * K + K * K;
    s.bellB0 = (1.0 + 2.0 * r * K + K * K) / n;
    s.bellB1 = (2.0 - 2.0 * K * K) / n;
    s.bellB2 = (1.0 - 2.0 * r * K + K * K) / n;
    s.bellA0 = 1.0;
    // Numerator and denominator differ in their damping term alone, so their middle coefficients
    // are equal.
    s.bellA1 = s.bellB1;
    s.bellA2 = (1.0 - 2.0 * d * K + K * K) / n;
    s.bellOn = true;
}

// A first-order shelf with gain 1 at DC and h at Nyquist. Splitting h through its square root puts
// half the loss, in decibels, at the tuned frequency: h = 0.25 gives 0.5 there.
void px5DesignHighAtten (Px5Sections& s, int attenIndex, double atten, double rate) noexcept
{
    if (! (atten > 0.0))
    {
        s.attenOn = false;
        return;
    }
    const int f = std::clamp (attenIndex, 0, 2);
    const double h = 1.0 - std::min (atten, 1.0) * (1.0 - px5AttenDepth[f]);
    const double m = std::sqrt (h);
    const double L = 1.0 / std::tan (pi * belowNyquist (px5AttenFreqHz[f], rate) / rate);
    s.attenB0 = h * (1.0 / m + L) / (m + L);
    s.attenB1 = h * (1.0 / m - L) / (m + L);
    s.attenA1 = (m - L) / (m + L);
    s.attenOn = true;
}

// Uses the plain bilinear transform without a tangent, so the result stays finite at rates whose
// Nyquist frequency lies below the stage's corner. Gain at DC and Nyquist is 1.0475, about 0.4 dB.
void px5DesignAnalogStage (Px5Sections& s, double rate) noexcept
{
    // 1.0475 (s^2 + 1.9114 w0 s + w0^2) / (s^2 + 1.8256 w0 s + w0^2), bilinear.
    const double sigma = 210970.51305916897 / (2.0 * rate);
    const double e = 1.0 + 1.8256 * sigma + sigma * sigma;
    s.analogB0 = 1.0475 * (1.0 + 1.9114 * sigma + sigma * sigma) / e;
    s.analogB1 = 1.0475 * (2.0 * sigma * sigma - 2.0) / e;
    s.analogB2 = 1.0475 * (1.0 - 1.9114 * sigma + sigma * sigma) / e;
    s.analogA0 = 1.0;
    s.analogA1 = (2.0 * sigma * sigma - 2.0) / e;
    s.analogA2 = (1.0 - 1.8256 * sigma + sigma * sigma) / e;
}

//==============================================================================
void Px5Engine::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

// A midSideState of -1 means that no mode has been recorded yet. firstBlock forces a redesign, so
// old coefficients are not used again.
void Px5Engine::reset() noexcept
{
    for (auto& c : chain)
        c.clearStates();
    midSideState = -1;
    firstBlock = true;
}

// Reads designedSwitch and the smoothed values, so the caller must store the switch positions
// first. It then records the knobs and pad it used, against which process measures later movement.
void Px5Engine::designChannel (int c, bool analog) noexcept
{
    auto& s = chain[c];
    // Must be read before the low section is designed, because that call overwrites lowOrder.
    const int previousOrder = s.lowOrder;
    double hfGain;
    px5DesignLowSection (s, designedSwitch[c][0], smoothed[c][0], smoothed[c][1], sampleRate, hfGain);
    px5DesignHighBoost (s, designedSwitch[c][1], smoothed[c][2], smoothed[c][3], sampleRate);
    px5DesignHighAtten (s, designedSwitch[c][2], smoothed[c][4], sampleRate);
    px5DesignAnalogStage (s, sampleRate);
    s.padGain = std::pow (10.0, smoothedPad[c] / 20.0);
    s.analogOn = analog;
    // States of one order have no meaning in a filter of another. With the order unchanged they
    // are kept, so a knob movement does not interrupt the sound.
    if (s.lowOrder != previousOrder)
        s.lowS[0] = s.lowS[1] = s.lowS[2] = 0.0;
    designedAnalog = analog;
    for (int k = 0; k < 5; ++k)
        designedKnobs[c][k] = smoothed[c][k];
    designedPad[c] = smoothedPad[c];
}

void Px5Engine::process (float* const* channels, int numChannels, int numSamples, const Px5Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (! (sampleRate > 0.0))
    {
        sampleRate = 48000.0;
        reset();
    }
    const int used = std::clamp (numChannels, 1, 2);

    const bool midSide = params.px_ms != 0 && used == 2;
    const bool changed = midSide ? midSideState != 1 : midSideState == 1;
    if (changed)
    {
        if (midSideState != -1)
            for (auto& c : chain)
                c.clearStates();
        midSideState = midSide ? 1 : 0;
        // The chains now take their settings from other banks, so the controls jump to the new
        // targets instead of gliding from the old bank's values.
        firstBlock = true;
    }
    const Px5Bank* sets[2] { midSide ? &params.mid : &params.main, midSide ? &params.side : &params.main };
    const bool analog = params.px_analog;
    const double eqInTarget = params.px_in ? 1.0 : 0.0;
    if (firstBlock)
        eqInMix = eqInTarget;

    const double rate = sampleRate;
    // Knobs and pad approach their targets with a 12 ms time constant, while EQ In fades linearly
    // over 20 ms. At 48 kHz a full block of 16 samples covers about 2.7 percent of the remaining
    // distance, and the fade moves 1/960 per sample.
    const double pole = std::exp (-1.0 / (0.012 * rate));
    const double eqInStep = 1.0 / (0.02 * rate);
    const double m = mix;

    for (int start = 0; start < numSamples; start += 16)
    {
        const int n = std::min (16, numSamples - start);
        // Raising the pole to the block's length keeps the glide's speed right when the last block
        // is shorter than 16.
        const double step = 1.0 - std::pow (pole, (double) n);
        for (int c = 0; c < used; ++c)
        {
            const Px5Bank& set = *sets[c];
            const double target[5] { std::clamp ((double) set.lfb, 0.0, 1.0), std::clamp ((double) set.lfa, 0.0, 1.0),
                                     std::clamp ((double) set.hfb, 0.0, 1.0), std::clamp ((double) set.hfq, 0.0, 1.0),
                                     std::clamp ((double) set.hfa, 0.0, 1.0) };
            const double padTarget = std::clamp ((double) set.pad, -20.0, 0.0);
            const int switches[3] { std::clamp (set.lff, 0, 2), std::clamp (set.hff, 0, 6), std::clamp (set.hfaf, 0, 2) };
            if (firstBlock)
            {
                std::copy (std::begin (target), std::end (target), smoothed[c]);
                smoothedPad[c] = padTarget;
            }
            else
            {
                for (int k = 0; k < 5; ++k)
                    smoothed[c][k] += (target[k] - smoothed[c][k]) * step;
                smoothedPad[c] += (padTarget - smoothedPad[c]) * step;
            }

            // Each chain compares "Analog" with its own stage, so a change reaches both
            // channels even though the first one to redesign records it.
            bool redesign = firstBlock || chain[c].analogOn != analog
                            || std::abs (smoothedPad[c] - designedPad[c]) > 1e-6;
            for (int k = 0; k < 3; ++k)
                redesign = redesign || switches[k] != designedSwitch[c][k];
            // The comparison is with the values last designed, not with the previous block, so
            // slow drift adds up until it passes the threshold.
            for (int k = 0; k < 5; ++k)
                redesign = redesign || std::abs (smoothed[c][k] - designedKnobs[c][k]) > 1e-7;
            if (redesign)
            {
                std::copy (std::begin (switches), std::end (switches), designedSwitch[c]);
                designChannel (c, analog);
            }
        }
        // Cleared after the channel loop, since both channels have to see it.
        firstBlock = false;

        for (int i = start; i < start + n; ++i)
        {
            // The target is exactly 0 or 1 and the clamp lands on it exactly, so the inequality
            // ends the fade.
            if (eqInMix != eqInTarget)
                eqInMix = std::clamp (eqInMix + (eqInTarget > eqInMix ? eqInStep : -eqInStep), 0.0, 1.0);
            const double ramp = inRamp != nullptr ? (double) inRamp[i] : 1.0;
            // Both inputs are read before either output is written, because the buffers are shared
            // and a mid/side output depends on both.
            const double x0 = (double) channels[0][i];
            const double x1 = used == 2 ? (double) channels[1][i] : 0.0;
            // Halving here lets a plain sum and difference restore the channels: 0.8 and 0.2
            // become mid 0.5 and side 0.3, then 0.8 and 0.2 again.
            const double in0 = midSide ? 0.5 * (x0 + x1) : x0;
            const double in1 = midSide ? 0.5 * (x0 - x1) : x1;
            // The chains run even while EQ In is off, so their states follow the input and are
            // ready for the fade back in.
            const double o0 = chain[0].run (in0);
            const double o1 = used == 2 ? chain[1].run (in1) : 0.0;
            const double y[2] { midSide ? o0 + o1 : o0, midSide ? o0 - o1 : o1 };
            for (int c = 0; c < used; ++c)
            {
                const double dry = c == 0 ? x0 : x1;
                // Three blends nest here: EQ In, then mix, then ramp. With dry 0.2, filtered 0.6
                // and all three at 0.5, the values go 0.4, 0.3 and finally 0.25.
                const double processed = (y[c] - dry) * eqInMix + dry;
                const double out = dry + ramp * (processed * m + dry * (1.0 - m) - dry);
                channels[c][i] = zeroIfNonFinite ((float) out);
            }
        }
    }

    // Every recursive state is checked, not only the low section's: a non-finite bell,
    // attenuator or analog state would otherwise silence the channel for good.
    for (int c = 0; c < used; ++c)
        if (! chain[c].statesFinite())
            chain[c].clearStates();
}
