/*
 * Feeds each input sample to a chain of main sections, to a set of band filters and to one air
 * section, and adds their outputs with the knobs' weights before the trim gain and the mix.
 * `prepare` picks the coefficients fitted for the nearest rate and warps them if needed. `process`
 * reads the weights once per block and glides towards them sample by sample.
 */
#include "dsp/rack_tone/Mq4Engine.h"

#include "dsp/rack_tone/Mq4Tables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double fittedRates[4] { 44100.0, 48000.0, 88200.0, 96000.0 };

    ToneBiquad sectionAt (const double* row, double fitted, double fs, bool warp) noexcept
    {
        // A row holds b0, b1, b2, a0, a1, a2; dividing by a0 (row[3]) gives the form runTdf2
        // expects, where a0 is 1.
        const ToneBiquad s { row[0] / row[3], row[1] / row[3], row[2] / row[3], row[4] / row[3], row[5] / row[3] };
        return warp ? warpBiquadToRate (s, fitted, fs) : s;
    }

    inline double runTdf2 (const ToneBiquad& s, Mq4Engine::Tdf2& z, double x) noexcept
    {
        const double y = s.b0 * x + z.s1;
        // Transposed direct form II: this line needs the old s2, so s2 has to be updated after it.
        z.s1 = s.b1 * x - s.a1 * y + z.s2;
        z.s2 = s.b2 * x - s.a2 * y;
        return y;
    }

    template <size_t N>
    bool allFinite (const Mq4Engine::Tdf2 (&z)[N]) noexcept
    {
        // A NaN or infinity in any state carries through the sum, so one test covers them all.
        double sum = 0.0;
        for (const auto& s : z)
            sum += s.s1 + s.s2;
        return std::isfinite (sum);
    }
}

bool Mq4Engine::Channel::finite() const noexcept
{
    bool ok = allFinite (main) && allFinite (air);
    for (const auto& b : band)
        ok = ok && allFinite (b);
    return ok;
}

int mq4KnobStep (float knob) noexcept
{
    // A knob that is not finite reads as the centre, step 10.
    const float k = std::isfinite (knob) ? std::clamp (knob, 0.0f, 1.0f) : 0.5f;
    // Steps are 0.05 wide and round to the nearest: 0.52 gives 10.4 and step 10, 0.53 gives 10.6
    // and step 11.
    const float scaled = k * 20.0f;   // rounded to float before the half is added
    return std::clamp ((int) std::floor (scaled + 0.5f), 0, 20);
}

double mq4BandWeightFor (int bandIndex, float knob) noexcept
{
    return mq4BandWeights[std::clamp (bandIndex, 0, 4)][mq4KnobStep (knob)];
}

double mq4AirWeightFor (const Mq4Params& p) noexcept
{
    return p.q_airf >= 1 ? mq4AirWeights[mq4KnobStep (p.q_air)] : 0.0;
}

int mq4AirSection (int airBand) noexcept
{
    // Air band 0 also maps to section 0, where mq4AirWeightFor gives it a weight of 0.
    return std::clamp (airBand, 1, 5) - 1;
}

void Mq4Engine::prepare (double rate) noexcept
{
    sampleRate = rate;
    designRate = rate > 0.0 ? rate : 48000.0;   // a rate that is not usable plays as 48 kHz
    fittedRate = nearestFittedRate4 (designRate);
    const double fitted = fittedRates[fittedRate];
    // Within 1 Hz of a fitted rate the coefficients are used as they stand.
    warped = std::abs (designRate - fitted) >= 1.0;

    for (int i = 0; i < mainCount; ++i)
        main[i] = sectionAt (mq4MainSections[fittedRate][i], fitted, designRate, warped);
    for (int k = 0; k < bandCount; ++k)
        for (int i = 0; i < bandSections; ++i)
            band[k][i] = sectionAt (mq4BandSections[fittedRate][k][i], fitted, designRate, warped);
    for (int i = 0; i < airCount; ++i)
        air[i] = sectionAt (mq4AirSections[fittedRate][i], fitted, designRate, warped);
    reset();
}

void Mq4Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    firstBlock = true;
    mixGlide.reset();
}

void Mq4Engine::process (float* const* channels, int numChannels, int numSamples, const Mq4Params& params,
                         const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (rate == sampleRate))
        prepare (rate);

    const float knobs[bandCount] { params.q_sub, params.q_40, params.q_160, params.q_650, params.q_2k5 };
    double bandTarget[bandCount];
    for (int k = 0; k < bandCount; ++k)
        bandTarget[k] = mq4BandWeightFor (k, knobs[k]);
    const double airTarget = mq4AirWeightFor (params);
    const double trim = std::isfinite (params.q_trim) ? std::clamp ((double) params.q_trim, 0.0, 1.0) : 1.0;
    // A trim of 1 is 0 dB, 0.5 is -12 dB (a gain of about 0.251) and 0 is -24 dB.
    const double trimTarget = std::pow (10.0, (trim * 24.0 - 24.0) / 20.0);

    const bool eqIn = params.q_in;
    const bool switchedOn = eqIn && ! lastEqIn;
    // Switched on, "EQ In" plays its setting at once (see lastEqIn).
    if (firstBlock || switchedOn)
    {
        std::copy (bandTarget, bandTarget + bandCount, bandWeight);
        airWeight = airTarget;
        trimGain = trimTarget;
        firstBlock = false;
    }
    lastEqIn = eqIn;

    const int airIndex = mq4AirSection (params.q_airf);
    const double smoothing = 1.0 - std::exp (-1.0 / (0.012 * designRate));
    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    const double mixStep = ToneMixGlide::stepFor (designRate);
    mixGlide.begin (m);
    // On switching in, the mix may start below its target but not above it.
    if (switchedOn)
        mixGlide.now = std::min (mixGlide.now, m);

    for (int n = 0; n < numSamples; ++n)
    {
        for (int k = 0; k < bandCount; ++k)
            bandWeight[k] += (bandTarget[k] - bandWeight[k]) * smoothing;
        airWeight += (airTarget - airWeight) * smoothing;
        trimGain = toneGlideGain (trimGain, trimTarget, smoothing);   // in decibels, as the trim steps
        const double mixNow = mixGlide.next (m, mixStep);

        // The filters run even with the EQ out, so their states already follow the signal when it
        // is switched in.
        for (int c = 0; c < used; ++c)
        {
            auto& s = channel[c];
            const float x = channels[c][n];
            inPeak = std::max (inPeak, std::abs (x));

            double mainOut = x;
            for (int i = 0; i < mainCount; ++i)
                mainOut = runTdf2 (main[i], s.main[i], mainOut);
            double sum = mainOut;
            for (int k = 0; k < bandCount; ++k)
            {
                // Each band starts again from x: the bands run in parallel, and only the sections
                // within a band are in series.
                double b = x;
                for (int i = 0; i < bandSections; ++i)
                    b = runTdf2 (band[k][i], s.band[k][i], b);
                sum += bandWeight[k] * b;
            }
            // Only the chosen air section advances; the others hold their state until they are
            // selected.
            sum += airWeight * runTdf2 (air[airIndex], s.air[airIndex], x);

            // With the EQ out the wet signal is the input itself, so the trim has no effect
            // either.
            const double wet = eqIn ? sum * trimGain : (double) x;
            outPeak = std::max (outPeak, (float) std::abs (wet));
            channels[c][n] = toneMixSample (x, wet, mixNow, inRamp[n], false);
        }
    }

    // A non-finite state would keep the bay silent until the next reset.
    for (int c = 0; c < used; ++c)
        if (! channel[c].finite())
            channel[c] = Channel {};
}
