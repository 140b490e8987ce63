/*
 * Compresses one or two channels in place from a single detector. The input passes a high-pass
 * and, when switched on, four weighting sections; the louder channel's square feeds one smoothed
 * envelope, whose level in dB goes through a lookup curve. What exceeds the threshold, times the
 * amount, is the reduction, and the resulting gain is applied to the filtered audio before the dry
 * mix and the ramp. The coefficients must have been designed by prepare before process runs;
 * filter memories, envelope and glides carry over from block to block until reset.
 */
#include "dsp/rack/Rms160Engine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>

// The columns are the rate in Hz, the weighting gain in dB and four zero/pole pairs in Hz, zero
// first. A pair must stay together, but the order of the pairs may differ between rows because the
// sections run in series.
const Rms160WeightingRow rms160ScWeighting[6] {
    { 44100.0, 18.47171, { 22.2823, 3271.3504, 1286.4119, 15387.894, 189.3398, 70.1066, 7971.343, 494.9032 } },
    { 48000.0, 18.6642, { 1212.3829, 471.9475, 21.9157, 68.3824, 182.6036, 3037.4807, 7321.0588, 15057.3915 } },
    { 88200.0, 19.86612, { 169.7691, 16331.279, 21.1948, 2631.8726, 6403.8585, 428.6054, 1074.9333, 65.0459 } },
    { 96000.0, 19.98324, { 21.1784, 2624.0852, 6396.1973, 64.9708, 1071.9815, 427.649, 169.4833, 16557.3561 } },
    { 176400.0, 20.49982, { 1065.7625, 64.8092, 21.1431, 2609.2727, 168.8684, 425.598, 6407.9036, 17648.5461 } },
    { 192000.0, 20.53827, { 168.8521, 2609.0565, 21.1421, 425.5444, 1065.6101, 64.8049, 6410.8022, 17735.0302 } },
};

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // The detector level as the threshold sees it, at whole dB from -55 to +18.
    constexpr float detectorTable[74] {
        -55.4177f, -54.6623f, -53.8736f, -53.0531f, -52.2021f, -51.3221f, -50.4155f, -49.484f, -48.5321f, -47.5624f,
        -46.5779f, -45.5831f, -44.5715f, -43.5466f, -42.5134f, -41.473f, -40.4261f, -39.3733f, -38.3159f, -37.2556f,
        -36.192f, -35.1268f, -34.0597f, -32.9926f, -31.9256f, -30.8594f, -29.7951f, -28.7309f, -27.6707f, -26.6119f,
        -25.5561f, -24.5032f, -23.4546f, -22.4095f, -21.3671f, -20.3298f, -19.2942f, -18.2638f, -17.2363f, -16.2124f,
        -15.1904f, -14.1728f, -13.1569f, -12.1426f, -11.1304f, -10.1186f, -9.1095f, -8.0978f, -7.0861f, -6.0722f,
        -5.0571f, -4.0377f, -3.0143f, -1.9861f, -0.9519f, 0.091f, 1.1411f, 2.2014f, 3.2748f, 4.3583f,
        5.4591f, 6.573f, 7.7053f, 8.8592f, 10.0324f, 11.2301f, 12.4523f, 13.7057f, 14.9863f, 16.3016f,
        17.6557f, 19.0458f, 20.4817f, 21.9656f };

    // Audio-path colour and detector constants.
    constexpr double dcBlockHz = 4.6, detectorHighPassHz = 20.027;
    constexpr double presenceHz = 11496.4, presenceQ = 0.50234, presenceDb = 0.182752;
    constexpr double airHz = 11870.4, airQ = 0.49807, airDb = -0.1079;
    constexpr double attackSeconds = 0.034141, releaseSeconds = 0.034579;
    // A sine of peak 1 has a mean square of 0.5, or -3.01 dB, so with this added it reads about
    // -0.01 dB.
    constexpr float meanSquareToDb = 2.9972f;      // a sine's mean square read as its peak level
    constexpr float thresholdScale = 1.01f;
    constexpr float envelopeFloor = 1.0e-12f;

    // What a non-finite parameter field falls back to: the parameters' defaults.
    constexpr float defaultThresholdDb = -27.0f, defaultMakeupDb = 0.0f, defaultMix = 1.0f;

    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    /** First-order high-pass by the bilinear transform, prewarped to f. */
    BiquadCoeffs firstOrderHighPass (double f, double fs) noexcept
    {
        // The cap at 0.45 fs keeps the tangent away from its pole at half the rate.
        const double t = std::tan (pi * std::min (f, 0.45 * fs) / fs);
        BiquadCoeffs c;
        c.b0 = 1.0 / (1.0 + t);
        c.b1 = -c.b0;
        c.a1 = (t - 1.0) / (t + 1.0);
        return c;
    }

    using rackfilters::runSection;
}

// Picks the row nearest in ratio, not in Hz: 66000 is a factor of 1.34 from 88200 but 1.38 from
// 48000, so it takes the 88200 row although 48000 is closer in Hz.
int rms160WeightingRowFor (double fs) noexcept
{
    const double rate = fs > 0.0 ? fs : 48000.0;
    int best = 0;
    double bestDistance = std::abs (std::log (rms160ScWeighting[0].rate / rate));
    for (int i = 1; i < 6; ++i)
    {
        const double d = std::abs (std::log (rms160ScWeighting[i].rate / rate));
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

float rms160DetectorCurve (float level) noexcept
{
    const float x = level + 55.0f;
    // The negated test also catches NaN, which must not reach the integer cast below. Under the
    // table the curve goes on at 0.76 dB per dB: a level of -65 gives x = -10 and a result of
    // -63.0177.
    if (! (x > 0.0f))
        return std::isnan (x) ? detectorTable[0] : x * 0.76f - 55.4177f;
    if (x >= 73.0f)
        return (x - 73.0f) * 1.5f + 21.9656f;
    // Here x lies between 0 and 73, so i + 1 is at most 73, the last entry. A level of -19.5 gives
    // x = 35.5, halfway from -20.3298 to -19.2942, so about -19.812.
    const int i = (int) x;
    const float f = x - (float) i;
    return detectorTable[i] + (detectorTable[i + 1] - detectorTable[i]) * f;
}

// Designs coefficients only and leaves the filter memories and the envelope alone; reset clears
// those.
void Rms160Engine::prepare (double fs) noexcept
{
    if (! (fs > 0.0))
        fs = 48000.0;

    dcBlock = firstOrderHighPass (dcBlockHz, fs);
    detectorHighPass = firstOrderHighPass (detectorHighPassHz, fs);
    designPeaking (presencePeak, presenceHz, presenceQ, presenceDb, fs);
    designHighShelf (airShelf, airHz, airQ, airDb, fs);

    // The weighting rows are matched-z designs without prewarping, one per fitted rate.
    const auto& row = rms160ScWeighting[rms160WeightingRowFor (fs)];
    const double k = 2.0 * fs;
    for (int s = 0; s < 4; ++s)
    {
        const double wz = 2.0 * pi * row.zp[2 * s], wp = 2.0 * pi * row.zp[2 * s + 1];
        auto& c = scWeighting[s];
        c = BiquadCoeffs {};
        // The section is (s + wz) / (s + wp) with s replaced by k (z - 1) / (z + 1), which gives
        // unity gain at half the rate and wz / wp at DC. The first pair of the 48000 row,
        // 1212.3829 over 471.9475, gives about 2.57 at DC.
        c.b0 = (wz + k) / (wp + k);
        c.b1 = (wz - k) / (wp + k);
        c.a1 = (wp - k) / (wp + k);
    }
    detectorGain = (float) std::pow (10.0, row.gainDb / 20.0);

    // One-pole factors: the distance to the target shrinks to about 37 % in the given time. At
    // 48000 the attack factor is about 0.99939.
    attackCoeff = (float) std::exp (-1.0 / (attackSeconds * fs));
    releaseCoeff = (float) std::exp (-1.0 / (releaseSeconds * fs));
}

bool Rms160Engine::memoriesFinite() const noexcept
{
    for (const auto& channel : sectionState)
        for (const auto& section : channel)
            for (double v : section)
                if (! std::isfinite (v))
                    return false;
    return true;
}

// Keeps the designed coefficients and the detector flags. Clearing glidesPrimed makes the next
// block start at its parameter values instead of gliding from old ones.
void Rms160Engine::reset() noexcept
{
    for (auto& channel : sectionState)
        for (auto& section : channel)
            for (auto& v : section)
                v = 0.0;
    envelope = envelopeFloor;
    glidesPrimed = false;
}

float Rms160Engine::process (Rms160Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                             const RackSlotParams& params, const float* ramp) noexcept
{
    if (channels == nullptr || numSamples <= 0)
    {
        bay.gainReduction.store (0.0f, std::memory_order_relaxed);
        bay.inputDb.store (-180.0f, std::memory_order_relaxed);
        bay.outputDb.store (-180.0f, std::memory_order_relaxed);
        return -180.0f;
    }

    // A channel count below 1 is still run as one channel, so channels[0] must be valid here.
    const int count = std::clamp (numChannels, 1, 2);
    // The finite check comes first because std::clamp would let a NaN through.
    const float amount = std::clamp (finiteOr (params.rms160.compAmount, Rms160Params {}.compAmount), 0.0f, 1.0f);
    const float makeupDb = finiteOr (params.makeup, defaultMakeupDb);
    const float threshold = thresholdScale * finiteOr (params.threshold, defaultThresholdDb);
    const float mix = std::clamp (finiteOr (params.mix, defaultMix), 0.0f, 1.0f);
    if (! e.glidesPrimed)
    {
        e.thresholdNow = threshold;
        e.makeupNow = makeupDb;
        e.mixNow = mix;
        e.amountNow = amount;
        e.glidesPrimed = true;
    }
    // The parameter glides have a 10 ms time constant; at 48000 the factor is about 0.9979 per
    // sample.
    const float glide = (float) std::exp (-1.0 / (0.01 * (bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0)));
    const bool weighted = params.rms160.r_sc;

    const BiquadCoeffs hp = e.detectorHighPass;
    const BiquadCoeffs w0 = e.scWeighting[0], w1 = e.scWeighting[1], w2 = e.scWeighting[2], w3 = e.scWeighting[3];
    const BiquadCoeffs dc = e.dcBlock, presence = e.presencePeak, air = e.airShelf;
    const double detectorGain = e.detectorGain;
    const float attack = e.attackCoeff, release = e.releaseCoeff;
    float envelope = e.envelope;
    const bool held = e.detectorHeld;
    const bool rising = e.detectorRising && ! held;

    float maxReduction = 0.0f, inPeak = 0.0f, outPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The louder channel drives the detector; both channels get the same gain.
        double p = 0.0;
        for (int c = 0; c < count; ++c)
        {
            auto& s = e.sectionState[c];
            double d = runSection (hp, s[detectorSection], (double) channels[c][i]);
            if (weighted)
            {
                d = runSection (w0, s[weighting1], d);
                d = runSection (w1, s[weighting2], d);
                d = runSection (w2, s[weighting3], d);
                d = runSection (w3, s[weighting4], d);
                d *= detectorGain;
            }
            p = std::max (p, d * d);
        }

        // Through a phase-mode switch the envelope stands still, and while the restarted
        // engines deliver their silence and fade the program in it does not release: the
        // program is not let back in at the full makeup.
        const float pf = (float) p;
        if (! held && (pf > envelope || ! rising))
        {
            const float coeff = pf > envelope ? attack : release;
            envelope = pf + (envelope - pf) * coeff;
        }

        // The floor keeps the logarithm finite if the envelope reaches zero.
        const float level = 10.0f * std::log10 (std::max (envelope, 1.0e-20f)) + meanSquareToDb;
        e.thresholdNow = threshold + (e.thresholdNow - threshold) * glide;
        e.makeupNow = makeupDb + (e.makeupNow - makeupDb) * glide;
        e.mixNow = mix + (e.mixNow - mix) * glide;
        e.amountNow = amount + (e.amountNow - amount) * glide;
        // A level of 0 reads 0.091 on the curve; with a -20 dB threshold, scaled to -20.2, the
        // reduction is 20.291 dB at amount 1 and about 10.15 dB at 0.5.
        const float reduction = std::max (rms160DetectorCurve (level) - e.thresholdNow, 0.0f) * e.amountNow;
        maxReduction = std::max (maxReduction, reduction);
        const float g = std::pow (10.0f, (e.makeupNow - reduction) / 20.0f);
        const float r = ramp[i];

        for (int c = 0; c < count; ++c)
        {
            auto& s = e.sectionState[c];
            const float x = channels[c][i];
            double y = runSection (dc, s[dcSection], (double) x);
            y = runSection (presence, s[presenceSection], y);
            y = runSection (air, s[airSection], y);
            // The dry part is the input as it came, without the colour filters or the makeup.
            const float wet = (float) y * g * e.mixNow + (1.0f - e.mixNow) * x;
            // A ramp value of 0 passes the input and 1 gives the full mix; ramp needs numSamples
            // entries.
            float out = x + (wet - x) * r;
            if (! std::isfinite (out))
                out = 0.0f;
            channels[c][i] = out;
            inPeak = std::max (inPeak, std::abs (x));
            outPeak = std::max (outPeak, std::abs (out));
        }
    }

    // A non-finite envelope starts the next block clean. A NaN input slips past the
    // detector's comparison but not the filter memories, so those are checked too.
    e.envelope = envelope;
    if (! std::isfinite (e.envelope) || ! e.memoriesFinite())
        e.reset();

    const float outDb = gainToDb (outPeak);
    // This is the deepest reduction within the block, taken before the dry mix and the ramp soften
    // it.
    bay.gainReduction.store (maxReduction, std::memory_order_relaxed);
    bay.inputDb.store (gainToDb (inPeak), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
