/*
 * Measures the programme in 64 bands, turns levels that stand out into cuts, and sets those cuts
 * on the inherited filter bank. prepare must come first, since setTiming and setRange work from
 * its band centres and sample rate. process hands two callbacks to the inherited runHops: detect
 * adds up each band's energy, and controlUpdate turns that energy into smoothed levels, targets
 * and gliding gains, then empties it for the next hop. The settled flag, written by controlUpdate,
 * lets process return early once amount is zero and the cuts have faded.
 */
#include "dsp/eq/ResonanceControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Four floats in one vector register (scalar code where the target has none).
    typedef float Float4 __attribute__ ((vector_size (16)));

    constexpr double pi = 3.14159265358979323846;
    constexpr int numBands = ResonanceControl::numBands;

    // Defaults that prepare applies, and that stand in for non-finite inputs.
    constexpr float defaultAttackMs = 5.0f, defaultReleaseMs = 80.0f;
    constexpr float defaultLowHz = 20.0f, defaultHighHz = 20000.0f;

    // Cubic ease from 0 to 1 with flat ends: 0.25 gives 0.15625 and 0.5 gives 0.5. Callers clamp t
    // to 0..1 first, as the curve turns back outside it.
    double smoothStep (double t) noexcept
    {
        return (3.0 - 2.0 * t) * t * t;
    }
}

bool resonanceBandTargets (const float* level, const float* thresholdDb, const float* frequencyWeight,
                           const float* rangeWeight, float amount, float* target) noexcept
{
    // Below any level controlUpdate can deliver, whose floor is -140 dB.
    float loudest = -200.0f;
    for (int b = 0; b < numBands; ++b)
        loudest = std::max (loudest, level[b]);

    // Amount moves all three together: from 0 to 1 the tolerated excess falls from 6 to 2 dB, the
    // slope rises from 0.5 to 1 and the deepest cut from 4 to 18 dB.
    const float threshold = 6.0f - 4.0f * amount;
    const float slope = 0.5f * amount + 0.5f;
    const float limit = 14.0f * amount + 4.0f;

    bool anyGate = false;
    for (int c = 0; c < numBands; ++c)
    {
        // The direct neighbours are left out: a resonance often spills into them.
        float sum = 0.0f;
        // Bands near the ends have fewer neighbours, so the mean divides by those found: band 0
        // uses only bands 2 to 5.
        int count = 0;
        for (int offset : { -5, -4, -3, -2, 2, 3, 4, 5 })
        {
            const int k = c + offset;
            if (k >= 0 && k < numBands)
            {
                sum += level[k];
                ++count;
            }
        }
        const float average = count > 0 ? sum / (float) count : level[c];
        // Two ramps multiplied. The first opens between 50 and 42 dB below the loudest band, the
        // second between 10 and 16 dB above the hearing threshold. With the loudest band at -10
        // dB, a level of -56 dB gives 0.5 on the first.
        const float gate = std::clamp ((level[c] - (loudest - 50.0f)) / 8.0f, 0.0f, 1.0f)
                         * std::clamp ((level[c] - (thresholdDb[c] + 10.0f)) / 6.0f, 0.0f, 1.0f);
        // Set by the gate alone, so the result can be true while all targets are zero.
        anyGate = anyGate || gate > 0.0f;
        const float excess = level[c] - average - threshold;
        // With amount 0.5, a band at -20 dB over an average of -32 dB exceeds by 12 - 4 = 8 dB;
        // times 0.75 that is a 6 dB cut, within the limit of 11, when weights and gate are 1.
        target[c] = excess > 0.0f ? -std::min (excess * slope, limit) * frequencyWeight[c] * rangeWeight[c] * gate : 0.0f;
    }
    return anyGate;
}

void ResonanceControl::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const double fs = sampleRate;
    // Samples per control update: 32 at 48 kHz, 29 at 44.1 kHz. The smoothing coefficients below
    // and in setTiming are per hop, so hop has to be set before them.
    hop = std::clamp ((int) std::lround (fs / 1500.0), 16, 128);

    // Bands on a logarithmic axis shifted by 100 Hz: 120 Hz up to min (0.42 fs, 18 kHz).
    const double u0 = std::log (220.0), u63 = std::log (std::min (0.42 * fs, 18000.0) + 100.0);
    // 63 steps join the 64 centres. At 48 kHz a step is about 0.07, which puts band 1 near 136 Hz.
    const double step = (u63 - u0) / 63.0;
    std::array<double, numBands> q2s {};
    for (int i = 0; i < numBands; ++i)
    {
        const double u = u0 + i * step;
        const double fc = std::exp (u) - 100.0;
        const double bw = std::exp (u + step / 2.0) - std::exp (u - step / 2.0);
        const double w = 2.0 * pi * fc / fs;

        // Two equal sections in series are narrower together than one alone, so each gets a lower
        // Q than the band's own.
        const double q = std::max (fc / bw, 0.7) * 0.644;
        const double alpha = std::sin (w) / (2.0 * q);
        centre[(size_t) i] = (float) fc;
        // The band-pass has no middle numerator term and its last one is -b0, so detect needs only
        // b0, a1 and a2.
        detB0[(size_t) i] = (float) (alpha / (1.0 + alpha));
        detA1[(size_t) i] = (float) (-2.0 * std::cos (w) / (1.0 + alpha));
        detA2[(size_t) i] = (float) ((1.0 - alpha) / (1.0 + alpha));

        const double q2 = std::max (fc / (1.15 * bw), 0.8);
        q2s[(size_t) i] = q2;
        cosW[(size_t) i] = (float) std::cos (w);
        peakAlpha[(size_t) i] = (float) (std::sin (w) / (2.0 * q2));
        peakQ[(size_t) i] = (float) q2;

        // Absolute threshold of hearing, lowered by 90 dB to full-scale terms.
        const double f = fc / 1000.0;
        threshold[(size_t) i] = (float) (3.64 * std::pow (f, -0.8) - 6.5 * std::exp (-0.6 * (f - 3.3) * (f - 3.3))
                                         + 0.001 * std::pow (f, 4.0) - 90.0);

        // Bands up to 250 Hz get weight 0 and are not cut; the weight reaches 0.5 near 548 Hz and
        // 1 at 1200 Hz, then sinks from 10 kHz to 0.7 at 18 kHz.
        const double lw = std::clamp ((std::log2 (fc) - std::log2 (250.0)) / (std::log2 (1200.0) - std::log2 (250.0)), 0.0, 1.0);
        const double hr = std::clamp ((std::log2 (fc) - std::log2 (10000.0)) / (std::log2 (18000.0) - std::log2 (10000.0)), 0.0, 1.0);
        weight[(size_t) i] = (float) ((1.0 - 0.3 * hr) * smoothStep (lw));

        levelAttack[(size_t) i] = (float) (1.0 - std::exp (-hop / (std::max (0.5 / fc, 0.0015) * fs)));
        levelRelease[(size_t) i] = (float) (1.0 - std::exp (-hop / (std::max (3.0 / fc, 0.03) * fs)));
    }

    // Adds up, at each centre, the power responses of all peaking filters, which overlap. The
    // band's own term is 1, so the factor never exceeds 1. This needs every band's Q, hence a
    // second loop.
    for (int i = 0; i < numBands; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < numBands; ++k)
        {
            const double r = std::max ((double) centre[(size_t) i] / centre[(size_t) k], 1.0e-6);
            const double t = q2s[(size_t) k] * (r - 1.0 / r);
            sum += 1.0 / (1.0 + t * t);
        }
        normalisation[(size_t) i] = (float) (1.0 / std::max (1.0, sum));
    }

    // Impossible cached values force both setters to recompute for the new rate and centres.
    // Timing and range are thereby back at their defaults, so a caller's own settings must be
    // applied again after prepare.
    cachedAuto = -1;
    setTiming (true, defaultAttackMs, defaultReleaseMs);
    cachedLow = cachedHigh = -1.0f;
    setRange (defaultLowHz, defaultHighHz);
    reset();
}

void ResonanceControl::reset() noexcept
{
    for (auto* a : { &d1s1, &d1s2, &d2s1, &d2s2, &energy, &power, &targetGain, &currentGain })
        a->fill (0.0f);
    clearBank();
    publishTable();
}

void ResonanceControl::setTiming (bool automatic, float attack, float release) noexcept
{
    // Replaced before the comparison below: NaN equals nothing, itself included, and would force a
    // recomputation on each call.
    attack = finiteOr (attack, defaultAttackMs);
    release = finiteOr (release, defaultReleaseMs);
    // In automatic mode the two times have no effect, so a change in them alone is ignored.
    if ((int) automatic == cachedAuto && (automatic || (attack == cachedAttack && release == cachedRelease)))
        return;
    cachedAuto = (int) automatic;
    cachedAttack = attack;
    cachedRelease = release;

    const double ta = std::clamp ((double) attack, 0.1, 1000.0) / 1000.0;
    const double tr = std::clamp ((double) release, 1.0, 5000.0) / 1000.0;
    for (int i = 0; i < numBands; ++i)
    {
        // Low bands are never faster than a few periods of their own frequency.
        const double f = centre[(size_t) i] > 1.0f ? (double) centre[(size_t) i] : 1000.0;
        // A manual attack of 1 ms becomes 4.2 ms in the 120 Hz band, half a period, but stays 1 ms
        // at 1 kHz.
        const double attackTime = automatic ? std::max (1.0 / f, 0.002) : std::max (0.5 / f, ta);
        const double releaseTime = automatic ? std::max (4.0 / f, 0.04) : std::max (2.0 / f, tr);
        gainAttack[(size_t) i] = (float) (1.0 - std::exp (-hop / (attackTime * sampleRate)));
        gainRelease[(size_t) i] = (float) (1.0 - std::exp (-hop / (releaseTime * sampleRate)));
    }
}

void ResonanceControl::setRange (float lowHz, float highHz) noexcept
{
    lowHz = finiteOr (lowHz, defaultLowHz);
    highHz = finiteOr (highHz, defaultHighHz);
    if (lowHz == cachedLow && highHz == cachedHigh)
        return;
    cachedLow = lowHz;
    cachedHigh = highHz;

    const double lo = std::log2 (std::max ((double) std::min (lowHz, highHz), 1.0));
    const double hi = std::log2 (std::max ((double) std::max (lowHz, highHz), 1.0));
    for (int i = 0; i < numBands; ++i)
    {
        const double x = std::log2 (std::max ((double) centre[(size_t) i], 1.0));
        // Each ramp is 0.33 octave wide and passes 0.5 at its edge. The two are multiplied, so a
        // range narrower than the ramps never reaches full weight.
        const double a = std::clamp ((x - lo) / 0.33 + 0.5, 0.0, 1.0);
        const double b = std::clamp ((hi - x) / 0.33 + 0.5, 0.0, 1.0);
        rangeWeight[(size_t) i] = (float) (smoothStep (a) * smoothStep (b));
    }
}

void ResonanceControl::process (float* const* channels, int numChannels, int numSamples, float amount) noexcept
{
    amount = std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
    const bool active = amount > 0.0f;
    // With amount at zero but cuts still fading, processing goes on until controlUpdate reports
    // the bank settled.
    if (! active && settled)
        return;
    numChannels = std::min (numChannels, 2);
    if (numSamples < 1 || numChannels < 1)
        return;

    const float* in0 = channels[0];
    const float* in1 = numChannels > 1 ? channels[1] : nullptr;

    auto detect = [this, active, in0, in1] (int done, int piece)
    {
        if (! active)
            return;
        // Two identical band-pass sections in series per band, through locals, four
        // bands to a vector, so the bands are computed side by side sample after sample.
        constexpr int groups = numBands / 4;
        Float4 a1s[groups], a2s[groups], b1s[groups], b2s[groups], acc[groups], b0[groups], a1[groups], a2[groups];
        std::memcpy (a1s, d1s1.data(), sizeof a1s);
        std::memcpy (a2s, d1s2.data(), sizeof a2s);
        std::memcpy (b1s, d2s1.data(), sizeof b1s);
        std::memcpy (b2s, d2s2.data(), sizeof b2s);
        std::memcpy (acc, energy.data(), sizeof acc);
        std::memcpy (b0, detB0.data(), sizeof b0);
        std::memcpy (a1, detA1.data(), sizeof a1);
        std::memcpy (a2, detA2.data(), sizeof a2);
        for (int i = done; i < done + piece; ++i)
        {
            // Both channels share one detector fed by their mean, so content in opposite phase
            // cancels: 0.5 and -0.5 read as 0.
            const float gs = in1 != nullptr ? (in0[i] + in1[i]) * 0.5f : in0[i];
            const Float4 g = { gs, gs, gs, gs };
            for (int v = 0; v < groups; ++v)
            {
                // The first section's output u feeds the second. In each section the first memory
                // is updated from the old second one, so the order of these lines matters.
                const Float4 u = b0[v] * g + a1s[v];
                a1s[v] = a2s[v] - a1[v] * u;
                a2s[v] = -b0[v] * g - a2[v] * u;
                const Float4 y = b0[v] * u + b1s[v];
                b1s[v] = b2s[v] - a1[v] * y;
                b2s[v] = -b0[v] * u - a2[v] * y;
                acc[v] += y * y;
            }
        }
        // Written back after each piece, so that the filters run on and the energy keeps adding up
        // until controlUpdate takes it.
        std::memcpy (d1s1.data(), a1s, sizeof a1s);
        std::memcpy (d1s2.data(), a2s, sizeof a2s);
        std::memcpy (d2s1.data(), b1s, sizeof b1s);
        std::memcpy (d2s2.data(), b2s, sizeof b2s);
        std::memcpy (energy.data(), acc, sizeof acc);
    };
    runHops (channels, numChannels, numSamples, detect, [this, active, amount] { controlUpdate (active, amount); });

    // A state a non-finite sample poisoned starts again.
    clearIfNotFinite();
    publishTable();
}

void ResonanceControl::controlUpdate (bool active, float amount) noexcept
{
    float target[numBands];
    if (active)
    {
        float level[numBands];
        for (int b = 0; b < numBands; ++b)
        {
            const float p = 2.0f * energy[(size_t) b] / (float) hop;   // a full-scale sine reads 1
            energy[(size_t) b] = 0.0f;
            float& smoothed = power[(size_t) b];
            // Rising power follows the attack coefficient, falling power the release.
            smoothed += (p - smoothed) * (p > smoothed ? levelAttack[(size_t) b] : levelRelease[(size_t) b]);
            level[b] = 10.0f * std::log10 (smoothed + 1.0e-14f);
        }
        const bool gated = resonanceBandTargets (level, threshold.data(), weight.data(), rangeWeight.data(), amount, target);
        acting.store (gated, std::memory_order_relaxed);
    }
    else
    {
        // Zero targets let the existing cuts fade at the release pace instead of stopping
        // abruptly.
        std::fill (target, target + numBands, 0.0f);
        acting.store (false, std::memory_order_relaxed);
    }

    for (auto* a : { &d1s1, &d1s2, &d2s1, &d2s2, &power })
        for (auto& v : *a)
            flushTiny (v);
    cascade.flushTiny();

    bool anyActive = false;
    float lowest = 0.0f;
    for (int b = 0; b < numBands; ++b)
    {
        // A non-finite target would otherwise stay in the recursive gain below for good.
        const float t = std::isfinite (target[b]) ? target[b] : 0.0f;
        targetGain[(size_t) b] = t;
        float& current = currentGain[(size_t) b];
        // Gains are negative, so moving down is the attack. With a 5 ms attack at 48 kHz the
        // factor is about 0.125: from 0 towards -6 dB the first hop gives -0.75 dB.
        current += (t - current) * (current > t ? gainAttack[(size_t) b] : gainRelease[(size_t) b]);
        // The glide only approaches zero, so the last 0.005 dB is dropped once no cut is wanted.
        if (current > -0.005f && t == 0.0f)
            current = 0.0f;
        lowest = std::min (lowest, current);
        // Called in a statement of its own: placed after the || it would be skipped for the bands
        // following the first active one.
        const bool bandOn = setBandGain (b, current);
        anyActive = anyActive || bandOn;
    }
    deepestChange.store (-lowest, std::memory_order_relaxed);
    settled = ! anyActive && ! active;
}

// One value out of bounds resets all bands, because recursive filters keep a NaN circulating.
// targetGain needs no check, as controlUpdate stores only finite values in it.
void ResonanceControl::clearIfNotFinite() noexcept
{
    const float bound = stateOverloadBound;
    bool ok = cascade.isWithin (bound) && allWithin (currentGain.data(), numBands, bound);
    for (auto* a : { &d1s1, &d1s2, &d2s1, &d2s2, &energy, &power })
        ok = ok && allWithin (a->data(), numBands, 1.0e30f);
    if (! ok)
        reset();
}
