/*
 * Turns a side-chain signal into gain dips on the main channels. Preparation fixes the control hop
 * and the band design; process then measures the side chain with band-passes and envelope
 * followers, and controlUpdate turns the envelopes into smoothed depths that go to the base class
 * through setBandGain. Both steps are handed to runHops and work on the same member envelopes and
 * filter memories. prepare has to come first, because the coefficients depend on its sample rate.
 * Without a side chain the envelopes run down until the settled flag lets process return at once.
 */
#include "dsp/eq/Unmask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Four floats in one vector register (scalar code where the target has none).
    typedef float Float4 __attribute__ ((vector_size (16)));

    constexpr double pi = 3.14159265358979323846;

    // Defaults that prepare applies, and that stand in for non-finite inputs.
    constexpr float defaultAttackMs = 5.0f, defaultReleaseMs = 30.0f;
    constexpr float defaultLowHz = 20.0f, defaultHighHz = 20000.0f;

    // Deepest dip before the soft limit; 30 tanh (34 / 30) is about 24.36 dB.
    constexpr float depthLimitDb = 34.0f;
    // Level the loudest band must exceed for the acting flag, about -70 dB; settledEnvelope below
    // is -140 dB.
    constexpr float actingEnvelope = 0.00032f;
    constexpr float settledEnvelope = 1.0e-7f;
}

void Unmask::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // Aims at about 3000 control updates a second: 16 samples at 48 kHz, 64 at 192 kHz.
    hop = std::clamp ((int) std::lround (sampleRate / 3000.0), 4, 64);
    // Impossible cached values make setRange and setTiming below recompute. With unchanged
    // settings they would otherwise return early and keep coefficients made for the previous
    // sample rate.
    cachedAuto = -1;
    cachedLow = cachedHigh = -1.0f;
    setRange (defaultLowHz, defaultHighHz);
    setTiming (true, defaultAttackMs, defaultReleaseMs);
    // A 2 ms time constant counted in hops, since the depths move once per control update: about
    // 0.154 at 48 kHz.
    smoothingCoeff = (float) (1.0 - std::exp (-hop / (0.002 * sampleRate)));
    reset();
}

void Unmask::reset() noexcept
{
    s1.fill (0.0f);
    s2.fill (0.0f);
    envelope.fill (0.0f);
    smoothedDepth.fill (0.0f);
    clearBank();
    publishTable();
}

void Unmask::setTiming (bool automatic, float attack, float release) noexcept
{
    attack = finiteOr (attack, defaultAttackMs);
    release = finiteOr (release, defaultReleaseMs);
    autoTiming = automatic;
    attackMs = attack;
    releaseMs = release;

    // Under automatic timing the passed times have no effect, so a change in them alone recomputes
    // nothing.
    if ((int) automatic == cachedAuto && (automatic || (attack == cachedAttack && release == cachedRelease)))
        return;
    cachedAuto = (int) automatic;
    cachedAttack = attack;
    cachedRelease = release;

    // The automatic 8 ms becomes a time constant of about 12.57 ms below, a coefficient of about
    // 0.99834 at 48 kHz. The lower clamps keep the divisors above 0.
    const double a = automatic ? 8.0 : std::clamp ((double) attack, 0.01, 1000.0);
    const double r = automatic ? 60.0 : std::clamp ((double) release, 1.0, 5000.0);
    // The time constant is pi / 2 times the stated time.
    attackCoeff = (float) std::exp (-1.0 / (a * 0.001 * (pi / 2.0) * sampleRate));
    releaseCoeff = (float) std::exp (-1.0 / (r * 0.001 * (pi / 2.0) * sampleRate));
}

void Unmask::setRange (float lowHz, float highHz) noexcept
{
    lowHz = finiteOr (lowHz, defaultLowHz);
    highHz = finiteOr (highHz, defaultHighHz);
    if (lowHz == cachedLow && highHz == cachedHigh)
        return;
    cachedLow = lowHz;
    cachedHigh = highHz;

    const double fs = sampleRate;
    // Kept before clamping: the band edges are limited by the sample rate, but depthScale follows
    // the edge that was asked for.
    const double upperInput = std::max (lowHz, highHz);
    auto clampEdge = [fs] (double f) { return f > 0.45 * fs ? 0.45 * fs : std::max (f, 10.0); };
    double e = clampEdge (std::min (lowHz, highHz));
    double f = clampEdge (upperInput);
    // Widens a narrow range around its geometric centre to a quarter octave: two edges at 1000 Hz
    // become about 917 and 1090.5 Hz. Equal edges would otherwise give a span of 0, which the
    // negative powers below cannot take.
    if (std::log2 (f / e) < 0.25)
    {
        const double c = std::sqrt (e * f);
        e = c * std::pow (2.0, -0.125);
        f = c * std::pow (2.0, 0.125);
    }

    const double h = f / e;
    // Width relative to three decades. The default 20 Hz to 20 kHz gives 1 at 48 kHz, so q1 is
    // 1.61196, q2 is 1.95248 and depthScale is 3358.21; narrower ranges raise all three.
    const double span = std::log2 (h) / std::log2 (1000.0);
    const double q1 = 1.61196 * std::pow (span, -0.62253);
    const double q2 = 1.95248 * std::pow (span, -0.3858);
    depthScale = (float) (3358.21043 * std::pow (span, -0.94296)
                          * (1.0 + std::pow (upperInput / 15793.08254, 3.75777))
                          / (1.0 + std::pow (1.26637722239119, 3.75777)));

    for (int i = 0; i < numBands; ++i)
    {
        // Centres are spaced by equal ratios, from e at band 0 to f at band 31.
        const double fc = e * std::pow (h, i / 31.0);
        // The widening above can lift the top centre to about 0.4907 times the rate when both
        // edges sit at the 0.45 limit, hence this cap for the design.
        const double w = 2.0 * pi * std::min (fc, 0.49 * fs) / fs;
        const double s = std::sin (w), c = std::cos (w);
        const double alpha1 = s / (2.0 * q1);
        centre[(size_t) i] = (float) fc;
        bpB0[(size_t) i] = (float) (alpha1 / (1.0 + alpha1));
        bpA1[(size_t) i] = (float) (-2.0 * c / (1.0 + alpha1));
        bpA2[(size_t) i] = (float) ((1.0 - alpha1) / (1.0 + alpha1));
        cosW[(size_t) i] = (float) c;
        peakAlpha[(size_t) i] = (float) (s / (2.0 * q2));
        peakQ[(size_t) i] = (float) q2;
        weight[(size_t) i] = (float) (1.0 / (1.0 + std::pow (fc / 13951.27487, 2.58886))
                                      / (1.0 + std::pow (21.89911 / fc, 7.32881)));
    }

    // Spread to neighbours, normalised by the two-sided sum of the exponential.
    const double q = std::exp (-2.25007312737664);
    // Sum of the exponential over all distances on both sides, about 1.2356. A band then keeps
    // about 0.684 of its own envelope and passes about 0.072 to a direct neighbour.
    const double d = (1.0 + q) / (1.0 - q);
    for (int i = 0; i < numBands; ++i)
        for (int k = 0; k < numBands; ++k)
            spread[(size_t) i][(size_t) k] = (float) (std::exp (-std::abs (i - k) / 0.44443) / d / 1.184);

    // Overlapping peaking responses add up at each centre; scale each band's dip by their sum.
    for (int i = 0; i < numBands; ++i)
    {
        // The band's own term is 1, so the factor stays at or below 1 and shrinks as neighbours
        // overlap more.
        double sum = 0.0;
        for (int k = 0; k < numBands; ++k)
        {
            const double r = std::max ((double) centre[(size_t) i] / centre[(size_t) k], 1.0e-6);
            const double t = q2 * (r - 1.0 / r);
            sum += 1.0 / (1.0 + t * t);
        }
        normalisation[(size_t) i] = (float) (1.0 / std::max (1.0, sum));
    }
    publishTable();
}

void Unmask::process (float* const* main, int numChannels, int numSamples,
                      const float* const* sideChain, int sideChainChannels, float amount) noexcept
{
    amount = std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
    const bool used = amount > 0.0f && sideChainChannels > 0 && sideChain != nullptr && sideChain[0] != nullptr;
    // Leaves before touching the samples; the flag is lowered here because controlUpdate will not
    // run to do it.
    if (! used && settled)
    {
        acting.store (false, std::memory_order_relaxed);
        return;
    }
    numChannels = std::min (numChannels, 2);
    if (numSamples < 1 || numChannels < 1)
        return;

    // Null pointers make the analysis read silence, so the envelopes still decay after the side
    // chain is gone.
    const float* sc0 = used ? sideChain[0] : nullptr;
    const float* sc1 = used && sideChainChannels > 1 ? sideChain[1] : nullptr;
    const float attack = attackCoeff, release = releaseCoeff;

    // Side-chain analysis: the band-passes and envelopes run through locals, four bands
    // to a vector, so the bands are computed side by side sample after sample.
    auto analyse = [this, sc0, sc1, attack, release] (int done, int piece)
    {
        // 32 bands make 8 vectors. The state is copied back at the end of the piece because
        // controlUpdate reads and changes the same members.
        constexpr int lanes = 4, groups = numBands / lanes;
        Float4 ls1[groups], ls2[groups], env[groups], b0[groups], a1[groups], a2[groups];
        std::memcpy (ls1, s1.data(), sizeof ls1);
        std::memcpy (ls2, s2.data(), sizeof ls2);
        std::memcpy (env, envelope.data(), sizeof env);
        std::memcpy (b0, bpB0.data(), sizeof b0);
        std::memcpy (a1, bpA1.data(), sizeof a1);
        std::memcpy (a2, bpA2.data(), sizeof a2);
        const Float4 att = { attack, attack, attack, attack }, rel = { release, release, release, release };
        const Float4 one = { 1.0f, 1.0f, 1.0f, 1.0f };
        for (int i = done; i < done + piece; ++i)
        {
            const float gs = sc0 == nullptr ? 0.0f : (sc1 != nullptr ? (sc0[i] + sc1[i]) * 0.5f : sc0[i]);
            const Float4 g = { gs, gs, gs, gs };
            for (int v = 0; v < groups; ++v)
            {
                // Transposed direct form II of a band-pass whose b1 is 0 and b2 is -b0, which is
                // why just b0, a1 and a2 are stored.
                const Float4 y = b0[v] * g + ls1[v];
                ls1[v] = ls2[v] - a1[v] * y;
                ls2[v] = -b0[v] * g - a2[v] * y;
                const Float4 m = y < 0.0f ? -y : y;
                // The comparison picks attack or release lane by lane, so bands in one vector may
                // move in opposite directions.
                const Float4 k = m > env[v] ? att : rel;
                env[v] = (one - k) * m + k * env[v];
            }
        }
        std::memcpy (s1.data(), ls1, sizeof ls1);
        std::memcpy (s2.data(), ls2, sizeof ls2);
        std::memcpy (envelope.data(), env, sizeof env);
    };
    runHops (main, numChannels, numSamples, analyse, [this, used, amount] { controlUpdate (used, amount); });

    // A state a non-finite sample poisoned starts again.
    clearIfNotFinite();
    publishTable();
}

void Unmask::controlUpdate (bool used, float amount) noexcept
{
    // The square makes the lower part of the control finer: an amount of 0.5 gives a quarter of
    // the full factor.
    const float k = amount * amount * depthScale * 0.5f;

    float largestEnvelope = 0.0f;
    for (auto& e : envelope)
    {
        flushTiny (e);
        largestEnvelope = std::max (largestEnvelope, e);
    }
    for (int b = 0; b < numBands; ++b)
    {
        flushTiny (s1[(size_t) b]);
        flushTiny (s2[(size_t) b]);
    }
    cascade.flushTiny();
    acting.store (used && largestEnvelope > actingEnvelope, std::memory_order_relaxed);

    // Spread over neighbours; the outer loop runs over the envelopes so that each band's
    // sum still adds in band order while the bands are summed side by side.
    float spreadSum[numBands] {};
    for (int j = 0; j < numBands; ++j)
    {
        const float e = envelope[(size_t) j];
        for (int i = 0; i < numBands; ++i)
            spreadSum[i] += spread[(size_t) j][(size_t) i] * e;   // the matrix is symmetric
    }

    bool anyActive = false;
    float lowestGain = 0.0f;
    for (int i = 0; i < numBands; ++i)
    {
        // Example: a d of 20 becomes 22.4 through the square term, and the soft limit brings it to
        // about 19 dB.
        const float d = spreadSum[i] * k * weight[(size_t) i];
        float depth = std::min (d + 0.006f * d * d, depthLimitDb);
        depth = 30.0f * std::tanh (depth / 30.0f);
        const float target = depth > 0.0f ? depth : 0.0f;   // a NaN depth counts as none

        float& smoothed = smoothedDepth[(size_t) i];
        smoothed += (target - smoothed) * smoothingCoeff;
        // An exponential glide would not land on 0 by itself; the snap lets the band's dip really
        // end.
        if (smoothed < 0.002f && target < 0.002f)
            smoothed = 0.0f;
        const float gain = -smoothed;
        lowestGain = std::min (lowestGain, gain);
        // Stored first so that setBandGain runs for all bands; placed directly in the "or" it
        // would be skipped after the first active one.
        const bool active = setBandGain (i, gain);
        anyActive = anyActive || active;
    }
    deepestChange.store (-lowestGain, std::memory_order_relaxed);

    // Settling waits for the dips as well as the envelopes, since the early return in process
    // would cut off a dip still fading.
    if (! used && ! anyActive && largestEnvelope <= settledEnvelope)
        settled = true;
    else
    {
        settled = false;
        // Only envelopes remain: let them die quickly so the instance settles.
        if (! used && ! anyActive)
            for (auto& e : envelope)
                e *= 0.5f;
    }
}

void Unmask::clearIfNotFinite() noexcept
{
    // One overloaded band restarts the whole instance, because the spread matrix carries its
    // envelope into the depths of all the others.
    const float bound = stateOverloadBound;
    if (! allWithin (s1.data(), numBands, bound) || ! allWithin (s2.data(), numBands, bound)
        || ! allWithin (envelope.data(), numBands, bound) || ! allWithin (smoothedDepth.data(), numBands, bound)
        || ! cascade.isWithin (bound))
        reset();
}
