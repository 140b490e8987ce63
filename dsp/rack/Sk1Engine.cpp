#include "dsp/rack/Sk1Engine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

const double sk1OutputTaper[101] {
#include "dsp/rack/tables/Sk1OutputTaper.inc"
};

namespace
{
    // The drive taper is the straight line between these points at Saturation 0, 0.1, .. 1.
    constexpr double driveDb[11] { -19.9210879, 0.0417347289, 5.611153, 9.76463811, 12.9538345, 18.2507208,
                                   22.400198, 26.2811012, 31.7910783, 35.9934521, 38.7049094 };

    // The oversampling filter, run at twice the host rate on the way up and down.
    constexpr BiquadCoeffs halfBandSections[5] {
        { 0.005213153749223258, 0.001942988006047817, 0.005213153749223258, -0.7891584781726365, 0.19309548225678416 },
        { 1, 1.7556261137174978, 1, -0.6334612918840614, 0.37640519487029545 },
        { 1, 1.384112034695411, 1, -0.44380603449983497, 0.608083822581592 },
        { 1, 0.5556314967249105, 1, -0.3083916166132612, 0.7964265735871435 },
        { 1, 0.18346912283158212, 1, -0.2477142861292159, 0.9367644660711861 },
    };

    // The tube: breakpoints x, values y and slopes s of a curve whose slope is linear
    // between breakpoints.
    constexpr int tubePoints = 28;
    constexpr double tubeX[tubePoints] { -6, -3, -2, -1.6, -1.3, -1.15, -1, -0.85, -0.7, -0.5, -0.3, -0.15, 0, 0.15,
                                         0.3, 0.45, 0.6, 0.8, 1, 1.25, 1.5, 2, 2.5, 3, 4, 6, 10, 20 };
    constexpr double tubeY[tubePoints] {
        -0.776602253, -0.77658382, -0.776577676, -0.776575219, -0.776573375, -0.776572452, -0.752690899,
        -0.687072743, -0.601481484, -0.45850478, -0.285957073, -0.147462314, 0, 0.147239744, 0.28732365,
        0.420404173, 0.537858643, 0.661739912, 0.745270167, 0.799710382, 0.82844482, 0.865235183, 0.909495095,
        0.980064262, 1.08576426, 1.17384955, 1.26783946, 1.29622272 };
    constexpr double tubeS[tubePoints] {
        6.14421235e-06, 6.14421235e-06, 6.14421236e-06, 6.14421258e-06, 6.14421653e-06, 6.17075682e-06, 0.31841453,
        0.55649422, 0.584722561, 0.845044481, 0.880432592, 0.96616419, 1, 0.963196584, 0.904588839, 0.869818127,
        0.696241474, 0.542571214, 0.292731343, 0.142790375, 0.0870851241, 0.0600763306, 0.116963317,
        0.165313352, 0.0460866401, 0.0419986538, 0.00499630153, 0.000680350648 };

    constexpr double gridOffset = 1.40792201;
    constexpr double biasGainA = 409.079601, biasGainB = 400.427549;
    constexpr double biasSecondsA = 0.0030382767, biasSecondsB = 0.00404522828;
    constexpr double glideSeconds = 0.02;
    constexpr double driveFallSeconds = 0.002;
    constexpr double oversamplingBelowHz = 60000.0;
    constexpr int dryDelaySamples = 4;

    // A channel memory beyond this (about +240 dBFS) cannot come from audio a host plays:
    // it is treated as broken, like an infinity or NaN, so the next block starts clean.
    constexpr double brokenBeyond = 1.0e12;

    using rackfilters::runSection;

    double taperAt (const double* table101, double s) noexcept
    {
        const double v = s * 100.0;
        const int i = std::min ((int) v, 99);
        return table101[i] + (table101[i + 1] - table101[i]) * (v - i);
    }

    struct DriveTaper
    {
        double db[101];
        DriveTaper() noexcept
        {
            for (int k = 0; k <= 100; ++k)
            {
                const int seg = std::min (k / 10, 9);
                db[k] = driveDb[seg] + (driveDb[seg + 1] - driveDb[seg]) * (k - 10 * seg) / 10.0;
            }
        }
    };
    const DriveTaper driveTaper;

    template <std::size_t N>
    bool anyBroken (const double (&memories)[N][4]) noexcept
    {
        for (const auto& section : memories)
            for (double v : section)
                if (! (std::abs (v) < brokenBeyond))
                    return true;
        return false;
    }

    bool channelBroken (const Sk1Channel& ch) noexcept
    {
        if (anyBroken (ch.up) || anyBroken (ch.down) || anyBroken (ch.shelf) || anyBroken (ch.inverse))
            return true;
        if (! (std::abs (ch.biasA) < brokenBeyond) || ! (std::abs (ch.biasB) < brokenBeyond))
            return true;
        for (float v : ch.dryRing)
            if (! (std::abs (v) < (float) brokenBeyond))
                return true;
        return false;
    }

    void prepareFor (Sk1Engine& e, double rate, int type) noexcept
    {
        if (rate != e.preparedRate)
            for (auto& ch : e.channel)
                ch = Sk1Channel {};
        // The shelf and its inverse start again together from rest: a memory left by
        // other sections (or by none, while Neutral skipped them) is not the state of the
        // new pair, and the inverse's boost would ring it far above the signal.
        if (type != e.lastType)
            for (auto& ch : e.channel)
            {
                std::fill (&ch.shelf[0][0], &ch.shelf[0][0] + 8, 0.0);
                std::fill (&ch.inverse[0][0], &ch.inverse[0][0] + 8, 0.0);
            }
        e.lastType = type;
        e.preparedRate = rate;
        e.oversampling = rate < oversamplingBelowHz;
        const double p = e.oversampling ? 2.0 * rate : rate;
        e.period = 1.0 / p;
        e.biasDecayA = e.period / biasSecondsA;
        e.biasDecayB = e.period / biasSecondsB;
        for (int k = 0; k < 5; ++k)
            e.halfBand[k] = halfBandSections[k];

        for (int k = 0; k < 2; ++k)
            e.toneShelf[k] = e.toneInverse[k] = BiquadCoeffs {};
        if (type == 0)        // "Keep Low": the lows stay out of the tube
            designLowShelf (e.toneShelf[0], std::clamp (110.0, 1.0, 0.45 * p), 0.6, -12.0, p);
        else if (type == 2)   // "Keep High"
            designHighShelf (e.toneShelf[0], std::clamp (1600.0, 1.0, 0.45 * p), 0.6, -12.0, p);
        for (int k = 0; k < 2; ++k)
        {
            const auto& s = e.toneShelf[k];
            e.toneInverse[k] = BiquadCoeffs { 1.0 / s.b0, s.a1 / s.b0, s.a2 / s.b0, s.b1 / s.b0, s.b2 / s.b0 };
        }
    }
}

double sk1DriveTaperDb (double s) noexcept { return taperAt (driveTaper.db, std::clamp (s, 0.0, 1.0)); }
double sk1OutputTaperDb (double s) noexcept { return taperAt (sk1OutputTaper, std::clamp (s, 0.0, 1.0)); }

double sk1TubeCurve (double h) noexcept
{
    if (h <= tubeX[0])
        return tubeY[0] + tubeS[0] * (h - tubeX[0]);
    if (h >= tubeX[tubePoints - 1])
        return tubeY[tubePoints - 1] + tubeS[tubePoints - 1] * (h - tubeX[tubePoints - 1]);

    // Five halvings of the 28 breakpoints, written so that the choices compile to
    // conditional moves: audio gives the branch predictor no pattern to learn.
    int lo = 0;
    for (int step = 16; step > 0; step >>= 1)
    {
        const int probe = std::min (lo + step, tubePoints - 1);
        lo = h >= tubeX[probe] ? probe : lo;
    }
    const int hi = lo + 1;   // x[lo] <= h < x[hi]
    const double d = h - tubeX[lo];
    return tubeY[lo] + tubeS[lo] * d + (tubeS[hi] - tubeS[lo]) * 0.5 / (tubeX[hi] - tubeX[lo]) * d * d;
}

double sk1TubeStage (Sk1Engine& e, int c, double x) noexcept
{
    auto& ch = e.channel[c];
    // The tone sections are identity for "Neutral" and the second pair for every type;
    // an identity section passes its input exactly, so it is skipped.
    double t = x;
    if (e.toneShelf[0] != BiquadCoeffs {})
        t = runSection (e.toneShelf[0], ch.shelf[0], t);
    if (e.toneShelf[1] != BiquadCoeffs {})
        t = runSection (e.toneShelf[1], ch.shelf[1], t);

    const double h = t - ch.biasA - ch.biasB;
    const double j = sk1TubeCurve (h);
    double g = h - j - gridOffset;
    if (! (g > 0.0) || h <= 0.0)
        g = 0.0;

    // Backward Euler steps of the two grid-current time constants.
    ch.biasA = (e.period * biasGainA * g + ch.biasA) / (e.biasDecayA + 1.0);
    ch.biasB = (e.period * biasGainB * g + ch.biasB) / (e.biasDecayB + 1.0);

    double y = j;
    if (e.toneInverse[0] != BiquadCoeffs {})
        y = runSection (e.toneInverse[0], ch.inverse[0], y);
    if (e.toneInverse[1] != BiquadCoeffs {})
        y = runSection (e.toneInverse[1], ch.inverse[1], y);
    return y;
}

void Sk1Engine::reset() noexcept
{
    for (auto& ch : channel)
        ch = Sk1Channel {};
    preparedRate = 0.0;
    driveGain = outputGain = driveLead = -1.0;
    lastType = -1;
}

float Sk1Engine::process (Sk1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept
{
    const double rate = bay.sampleRate > 0.0 ? bay.sampleRate : 48000.0;
    const int type = std::clamp (params.sk1.n_type, 0, 2);
    if (rate != e.preparedRate || type != e.lastType)
        prepareFor (e, rate, type);

    const float satField = params.sk1.n_sat;
    const double s = std::clamp ((double) (std::isfinite (satField) ? satField : Sk1Params {}.n_sat), 0.0, 1.0);
    const double driveTarget = std::pow (10.0, sk1DriveTaperDb (s) / 20.0);
    const double outputTarget = std::pow (10.0, sk1OutputTaperDb (s) / 20.0);
    if (e.driveGain < 0.0)
    {
        e.driveGain = e.driveLead = driveTarget;
        e.outputGain = outputTarget;
    }
    const double glide = 1.0 - std::exp (-1.0 / (glideSeconds * rate));
    const double driveFall = 1.0 - std::exp (-1.0 / (driveFallSeconds * rate));
    const int delay = e.oversampling && ! bay.zeroLatencyMode ? dryDelaySamples : 0;
    const bool tube = s > 0.0;

    const int count = std::clamp (numChannels, 1, 2);
    double drive = e.driveGain, makeup = e.outputGain;
    float inPeak = 0.0f, outPeak = 0.0f;

    // The drive and the make-up glide on a log scale: the make-up falls as the drive
    // rises, and glided as plain gains their product swelled mid-way, some 8 dB above
    // both settings for a jump from no saturation to a strong one. The tube saturates long
    // before the drive has fully risen, so the drive also keeps behind the make-up: it
    // falls in 2 ms, ahead of a make-up rising on its 20 ms, and rises on the 20 ms toward
    // a lead that glides to the target on its own 20 ms, behind a make-up falling on one.
    // Either way the saturated tube never meets the make-up of the lighter setting.
    const bool gliding = drive != driveTarget || makeup != outputTarget;
    double driveLog = gliding ? std::log (drive) : 0.0, makeupLog = gliding ? std::log (makeup) : 0.0;
    double leadLog = gliding ? std::log (std::max (e.driveLead, drive)) : 0.0;
    const double driveTargetLog = gliding ? std::log (driveTarget) : 0.0, makeupTargetLog = gliding ? std::log (outputTarget) : 0.0;

    for (int n = 0; n < numSamples && channels != nullptr; ++n)
    {
        if (gliding)
        {
            leadLog += (driveTargetLog - leadLog) * glide;
            if (driveTargetLog < driveLog)
            {
                // A falling drive takes the grid-current bias down with it, as if the past
                // that built it had come in at the lower drive. Left where a drive 58 dB
                // hotter had pushed it, the bias held the tube on its negative rail for some
                // 8 ms, an offset the inverse "Keep Low" shelf lifted 12 dB, under a make-up
                // rising 39 dB (6 dB over both settings).
                const double fallen = (driveTargetLog - driveLog) * driveFall;
                leadLog = driveLog += fallen;
                const double r = std::exp (fallen);
                for (auto& ch : e.channel)
                {
                    ch.biasA *= r;
                    ch.biasB *= r;
                }
            }
            else
                driveLog += (leadLog - driveLog) * glide;
            makeupLog += (makeupTargetLog - makeupLog) * glide;
            drive = std::exp (driveLog);
            makeup = std::exp (makeupLog);
        }

        for (int c = 0; c < count; ++c)
        {
            auto& ch = e.channel[c];
            const float in = channels[c][n];
            inPeak = std::max (inPeak, std::abs (in));

            ch.dryRing[ch.ringIndex] = in;
            const float dry = ch.dryRing[(ch.ringIndex - delay + 8) & 7];
            ch.ringIndex = (ch.ringIndex + 1) & 7;

            double w;
            if (e.oversampling)
            {
                double u1 = 2.0 * (double) in, u2 = 0.0;
                for (int k = 0; k < 5; ++k)
                    u1 = runSection (e.halfBand[k], ch.up[k], u1);
                for (int k = 0; k < 5; ++k)
                    u2 = runSection (e.halfBand[k], ch.up[k], u2);
                if (tube)
                {
                    u1 = sk1TubeStage (e, c, u1 * drive) * makeup;
                    u2 = sk1TubeStage (e, c, u2 * drive) * makeup;
                }
                for (int k = 0; k < 5; ++k)
                    u1 = runSection (e.halfBand[k], ch.down[k], u1);
                for (int k = 0; k < 5; ++k)
                    u2 = runSection (e.halfBand[k], ch.down[k], u2);
                w = u2;
            }
            else
            {
                w = tube ? sk1TubeStage (e, c, (double) in * drive) * makeup : (double) in;
            }

            const double y = w * sk1FixedGain;
            outPeak = std::max (outPeak, (float) std::abs (y));
            float out = (float) ((double) dry + (double) ramp[n] * (y - (double) dry));
            if (! std::isfinite (out))
                out = 0.0f;
            channels[c][n] = out;
        }
    }
    // Within a millionth of a decibel of the targets, the glide has arrived.
    if (gliding && std::abs (driveTargetLog - driveLog) < 1.0e-7 && std::abs (makeupTargetLog - makeupLog) < 1.0e-7)
    {
        drive = driveTarget;
        makeup = outputTarget;
    }
    e.driveLead = gliding && drive != driveTarget ? std::exp (leadLog) : driveTarget;
    e.driveGain = drive;
    e.outputGain = makeup;

    // A channel left with a broken memory (its bias or a filter) starts the next block clean.
    for (auto& ch : e.channel)
        if (channelBroken (ch))
            ch = Sk1Channel {};

    float reduction = 0.0f;
    if (tube && inPeak > 0.000001f)
        reduction = std::max (0.0f, gainToDb ((float) (drive * makeup * inPeak)) - gainToDb (outPeak));
    const float outDb = gainToDb (outPeak);
    bay.gainReduction.store (reduction, std::memory_order_relaxed);
    bay.inputDb.store (gainToDb (inPeak), std::memory_order_relaxed);
    bay.outputDb.store (outDb, std::memory_order_relaxed);
    return outDb;
}
