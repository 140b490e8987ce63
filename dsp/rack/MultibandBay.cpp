#include "dsp/rack/MultibandBay.h"
#include "dsp/eq/CookbookPass.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int thresholdRows = 9, kneeRows = 11, levelEntries = 85;

    const float multibandCurveTable[thresholdRows][kneeRows][levelEntries] {
#include "dsp/rack/tables/MultibandCurveTable.inc"
    };

    constexpr float gridThresholdLow = -48.0f, gridThresholdStep = 6.0f;
    constexpr float gridKneeLow = -10.0f, gridKneeStep = 2.5f;
    constexpr float gridLevelLow = -72.0f;

    constexpr float minCrossoverHz = 10.0f;
    constexpr float maxCrossoverFraction = 0.45f;

    // Detector timing.
    constexpr float attackScale = 1.139f;               // attack knob ms -> smoothing ms
    constexpr float attackFloorMs = 0.01f;
    constexpr double biteTimeSeconds = 0.0002298;       // the bite stages' fixed rise time
    constexpr float autoAttackMs = 0.4168f;
    constexpr float releaseFloorMs = 0.05f;
    constexpr float attackWarp = 1.3546f;               // attack smoothing runs on 10^(1.3546 dB / 20)
    constexpr float attackUnwarp = 14.7645063f;         // 20 / 1.3546
    constexpr float dbToNeper = 0.115129247f;           // ln 10 / 20

    struct ReleaseLaw
    {
        float relA, relB;
        bool fixedTimes;    // "Auto": attack and release multiplier fixed
    };

    ReleaseLaw releaseLaw (int mode) noexcept
    {
        switch (mode)
        {
            case 1:  return { 0.8301f, 0.079f, false };
            case 2:  return { 93.2f, 5.33f, true };
            default: return { 0.9594f, 0.0641f, false };   // "R1", and any other value
        }
    }

    MultibandSection lowPass (double f, double fs) noexcept
    {
        return designCookbookPassFloat (MultibandSection {}, false, fs, f, 1.0 / std::sqrt (2.0));
    }

    MultibandSection highPass (double f, double fs) noexcept
    {
        return designCookbookPassFloat (MultibandSection {}, true, fs, f, 1.0 / std::sqrt (2.0));
    }

    void setCoefficients (MultibandSection& target, const MultibandSection& designed) noexcept
    {
        target.b0 = designed.b0;
        target.b1 = designed.b1;
        target.b2 = designed.b2;
        target.a1 = designed.a1;
        target.a2 = designed.a2;
    }

    inline float run (MultibandSection& s, float x) noexcept
    {
        const float y = s.b0 * x + s.s1;
        s.s1 = s.b1 * x - s.a1 * y + s.s2;
        s.s2 = s.b2 * x - s.a2 * y;
        return y;
    }

    /** One channel's sample through the four bands' filter chains. */
    inline void splitBands (MultibandSection* s, float x, float* bands, int stride) noexcept
    {
        bands[0] = run (s[1], run (s[0], x));
        bands[stride] = run (s[5], run (s[4], run (s[3], run (s[2], x))));
        bands[2 * stride] = run (s[9], run (s[8], run (s[7], run (s[6], x))));
        bands[3 * stride] = run (s[11], run (s[10], x));
    }

    /** A cell of a grid: lower row and the weight of the upper one. Values at or below
        the first point (and NaN) read the first row; at or above the last, the last. */
    void gridCell (float x, float low, float step, int rows, int& row, float& weight) noexcept
    {
        const float high = low + step * (float) (rows - 1);
        if (! (x > low))
        {
            row = 0;
            weight = 0.0f;
            return;
        }
        if (x >= high)
        {
            row = rows - 2;
            weight = 1.0f;
            return;
        }
        row = std::min ((int) std::ceil ((x - low) / step) - 1, rows - 2);   // grid[row] < x <= grid[row + 1]
        row = std::max (row, 0);
        weight = (x - (low + step * (float) row)) / step;
    }

    float readRow (const float* entries, float p) noexcept
    {
        if (! (p > 0.0f))
            return entries[0];
        if (p >= (float) (levelEntries - 1))
        {
            const float last = entries[levelEntries - 1];
            return last + (last - entries[levelEntries - 2]) * (p - (float) (levelEntries - 1));
        }
        const int i = (int) p;
        const float t = p - (float) i;
        return entries[i] + (entries[i + 1] - entries[i]) * t;
    }

    bool finite (float v) noexcept { return std::isfinite (v); }

    struct MultibandIndexes
    {
        int in = bayParamSuffixIndex ("m_in");
        int out = bayParamSuffixIndex ("m_out");
        int x[3] { bayParamSuffixIndex ("m_x1"), bayParamSuffixIndex ("m_x2"), bayParamSuffixIndex ("m_x3") };
        int phl = bayParamSuffixIndex ("m_phl");
        int phr = bayParamSuffixIndex ("m_phr");

        struct Band
        {
            int gain, thr, ratio, knee, bite, att, rel, tc, solo, on;
        } band[multibandBandCount];

        MultibandIndexes() noexcept
        {
            static const char* const bandSuffixes[multibandBandCount][10] {
                { "m1_gain", "m1_thr", "m1_ratio", "m1_knee", "m1_bite", "m1_att", "m1_rel", "m1_tc", "m1_solo", "m1_on" },
                { "m2_gain", "m2_thr", "m2_ratio", "m2_knee", "m2_bite", "m2_att", "m2_rel", "m2_tc", "m2_solo", "m2_on" },
                { "m3_gain", "m3_thr", "m3_ratio", "m3_knee", "m3_bite", "m3_att", "m3_rel", "m3_tc", "m3_solo", "m3_on" },
                { "m4_gain", "m4_thr", "m4_ratio", "m4_knee", "m4_bite", "m4_att", "m4_rel", "m4_tc", "m4_solo", "m4_on" },
            };
            for (int k = 0; k < multibandBandCount; ++k)
            {
                const auto* s = bandSuffixes[k];
                band[k] = { bayParamSuffixIndex (s[0]), bayParamSuffixIndex (s[1]), bayParamSuffixIndex (s[2]),
                            bayParamSuffixIndex (s[3]), bayParamSuffixIndex (s[4]), bayParamSuffixIndex (s[5]),
                            bayParamSuffixIndex (s[6]), bayParamSuffixIndex (s[7]), bayParamSuffixIndex (s[8]),
                            bayParamSuffixIndex (s[9]) };
            }
        }
    };
}

namespace
{
    /** The four table rows and weights that one threshold and knee read; fixed for a
        block, so the audio loop finds them once. */
    struct CurveCell
    {
        const float* rows[2][2];   // [threshold row][knee row]
        float offset[2];           // level position of 0 dB in each threshold row
        float wT, wK;

        CurveCell (float thresholdDb, float knee) noexcept
        {
            int d = 0, f = 0;
            gridCell (thresholdDb, gridThresholdLow, gridThresholdStep, thresholdRows, d, wT);
            gridCell (knee, gridKneeLow, gridKneeStep, kneeRows, f, wK);
            for (int r = 0; r < 2; ++r)
            {
                const float gridThreshold = gridThresholdLow + gridThresholdStep * (float) (d + r);
                // Read the row relative to the actual threshold: same distance above threshold.
                offset[r] = -gridLevelLow - (thresholdDb - gridThreshold);
                rows[r][0] = multibandCurveTable[d + r][f];
                rows[r][1] = multibandCurveTable[d + r][f + 1];
            }
        }

        float at (float levelDb) const noexcept
        {
            float byThreshold[2];
            for (int r = 0; r < 2; ++r)
            {
                const float p = levelDb + offset[r];
                const float lowerKnee = readRow (rows[r][0], p);
                const float upperKnee = readRow (rows[r][1], p);
                byThreshold[r] = lowerKnee + (upperKnee - lowerKnee) * wK;
            }
            const float v = byThreshold[0] + (byThreshold[1] - byThreshold[0]) * wT;
            return v > 0.0f ? v : 0.0f;
        }
    };
}

float multibandStaticCurve (float thresholdDb, float knee, float levelDb) noexcept
{
    return CurveCell (thresholdDb, knee).at (levelDb);
}

void designMultibandCrossovers (MultibandSlotState& state, const MultibandChoiceParams& params) noexcept
{
    if (params.crossover[0] == state.designedCrossover[0]
        && params.crossover[1] == state.designedCrossover[1]
        && params.crossover[2] == state.designedCrossover[2])
        return;

    const double fs = state.sampleRate > 0.0 ? state.sampleRate : 48000.0;
    MultibandSection lp[3], hp[3];
    for (int x = 0; x < 3; ++x)
    {
        state.designedCrossover[x] = params.crossover[x];
        double f = params.crossover[x];
        if (! (f >= minCrossoverHz))          // also NaN
            f = minCrossoverHz;
        f = std::min (f, maxCrossoverFraction * fs);
        lp[x] = lowPass (f, fs);
        hp[x] = highPass (f, fs);
    }

    const MultibandSection* order[multibandSectionCount] {
        &lp[0], &lp[0],
        &hp[0], &hp[0], &lp[1], &lp[1],
        &hp[1], &hp[1], &lp[2], &lp[2],
        &hp[2], &hp[2]
    };
    for (auto& channel : state.sections)
        for (int i = 0; i < multibandSectionCount; ++i)
            setCoefficients (channel[i], *order[i]);

    // The old filters' states hold the signal split at the old frequencies; the new ones
    // would ring it out through the new bands, at the new bands' gains (a band moved from
    // most of the spectrum to a sliver of it would play what it held at its new boost).
    // They start from silence far enough back instead and run over the input they missed,
    // so that they hold what they would hold had they always been set so.
    const float inGain = std::pow (10.0f, params.inputDb / 20.0f);
    float bands[multibandBandCount];
    for (int c = 0; c < 2; ++c)
    {
        auto* s = state.sections[c];
        for (int i = 0; i < multibandSectionCount; ++i)
            s[i].s1 = s[i].s2 = 0.0f;
        for (int k = 1; k <= multibandHistoryLength; ++k)
        {
            const float x = state.history[c][(state.historyPos + k) & (multibandHistoryLength - 1)];
            splitBands (s, inGain * x, bands, 1);
        }
        for (int i = 0; i < multibandSectionCount; ++i)
            if (! finite (s[i].s1) || ! finite (s[i].s2))
                s[i].s1 = s[i].s2 = 0.0f;
    }
}

void resetMultibandState (MultibandSlotState& state) noexcept
{
    for (auto& channel : state.sections)
        for (auto& s : channel)
            s = MultibandSection {};
    for (auto& band : state.envelope)
        for (auto& e : band)
            e = 0.0f;
    for (auto& used : state.biteStagesUsed)
        used = 1;
    for (auto& r : state.bandReduction)
        r.exchange (0.0f);
    state.inputMeter.exchange (-120.0f);
    state.outputMeter.exchange (-120.0f);
    for (auto& x : state.designedCrossover)
        x = -1.0f;
    for (auto& channel : state.history)
        for (auto& x : channel)
            x = 0.0f;
    state.historyPos = 0;
    state.started = false;
    state.catchLeft = 0;
    state.polarity[0] = state.polarity[1] = 1.0f;
    for (int k = 0; k < multibandBandCount; ++k)
        state.heard[k] = state.acting[k] = 1.0f;
}

void prepareMultibandSlot (MultibandSlotState& state, double sampleRate) noexcept
{
    state.sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    resetMultibandState (state);
}

void processMultibandChoice (MultibandSlotState& state, float* const* channels, int numChannels, int numSamples,
                             const MultibandChoiceParams& params, const float* ramp) noexcept
{
    const int count = std::clamp (numChannels, 1, 2);
    designMultibandCrossovers (state, params);

    const double fs = state.sampleRate > 0.0 ? state.sampleRate : 48000.0;
    const float inGain = std::pow (10.0f, params.inputDb / 20.0f);
    const float outGain = std::pow (10.0f, params.outputDb / 20.0f);

    bool anySolo = false;
    for (const auto& b : params.band)
        anySolo = anySolo || b.solo;

    struct BandSetup
    {
        float attackCoef, ratioTerm, relMul, relA, relB, gainDb;
        int biteStages;
        bool on, heard;
        CurveCell curve { 0.0f, 0.0f };
    } setup[multibandBandCount];

    const float fastCoef = (float) std::exp (-1.0 / (fs * biteTimeSeconds));
    for (int k = 0; k < multibandBandCount; ++k)
    {
        const auto& b = params.band[k];
        const auto law = releaseLaw (b.releaseMode);
        const float a = law.fixedTimes ? autoAttackMs : b.attackMs;
        float attackMs = attackScale * a;
        if (! (attackMs >= attackFloorMs))
            attackMs = attackFloorMs;
        float bite = std::round (b.bite);   // halves away from zero
        if (! (bite >= 1.0f))
            bite = 1.0f;
        setup[k].attackCoef = (float) std::exp (-1.0 / (fs * (double) attackMs * 0.001));
        setup[k].biteStages = (int) std::min (bite, 10.0f);
        // More bite takes its new stages up where the reduction stands, not from a memory
        // of long ago (which, smaller, let the band through at its gain for their rise).
        int& used = state.biteStagesUsed[k];
        for (int j = std::max (used, 1); j < setup[k].biteStages; ++j)
            state.envelope[k][j] = state.envelope[k][std::max (used, 1) - 1];
        used = setup[k].biteStages;
        setup[k].ratioTerm = 1.0f - 1.0f / std::max (b.ratio, 1.0f);
        setup[k].relMul = law.fixedTimes ? 1.0f : b.releaseMs;
        setup[k].relA = law.relA;
        setup[k].relB = law.relB;
        setup[k].gainDb = b.gainDb;
        setup[k].on = b.on;
        setup[k].heard = ! anySolo || b.solo;
        setup[k].curve = CurveCell (b.thresholdDb, b.knee);
    }

    // A bay that starts (a new kind, a reset) into a loud signal would otherwise play it
    // at its full band and output gains for its attack time, far above where its
    // reduction holds it a moment later: its envelopes start at the reduction the
    // peak of each band in this block calls for (the filters run over the block on a
    // copy, so the block itself is split as usual).
    const float polarityTarget[2] { params.invertLeft ? -1.0f : 1.0f, params.invertRight ? -1.0f : 1.0f };
    if (! state.started && channels != nullptr)
    {
        state.started = true;
        state.polarity[0] = polarityTarget[0];
        state.polarity[1] = polarityTarget[1];
        for (int k = 0; k < multibandBandCount; ++k)
        {
            state.heard[k] = setup[k].heard ? 1.0f : 0.0f;
            state.acting[k] = setup[k].on ? 1.0f : 0.0f;
        }
        float bandPeak[multibandBandCount] {};
        for (int c = 0; c < count; ++c)
        {
            MultibandSection copy[multibandSectionCount];
            std::copy (std::begin (state.sections[c]), std::end (state.sections[c]), std::begin (copy));
            float bands[multibandBandCount];
            for (int i = 0; i < numSamples; ++i)
            {
                splitBands (copy, inGain * channels[c][i], bands, 1);
                for (int k = 0; k < multibandBandCount; ++k)
                    bandPeak[k] = std::max (bandPeak[k], std::abs (bands[k]));
            }
        }
        for (int k = 0; k < multibandBandCount; ++k)
        {
            float start = setup[k].curve.at (20.0f * std::log10 (std::max (1.0e-9f, bandPeak[k])));
            if (! finite (start))
                start = 0.0f;
            for (int j = 0; j < setup[k].biteStages; ++j)
                state.envelope[k][j] = start;
        }
    }

    {
        constexpr float step = 0.5f;   // dB
        bool raised = params.inputDb > state.lastInputDb + step;
        for (int k = 0; k < multibandBandCount; ++k)
        {
            const auto& b = params.band[k];
            raised = raised || b.thresholdDb < state.lastThresholdDb[k] - step || b.ratio != state.lastRatio[k]
                     || b.knee != state.lastKnee[k];
            state.lastThresholdDb[k] = b.thresholdDb;
            state.lastRatio[k] = b.ratio;
            state.lastKnee[k] = b.knee;
        }
        state.lastInputDb = params.inputDb;
        if (raised)
            state.catchLeft = (int) (0.005 * fs);
    }

    float bandMax[multibandBandCount] {};
    float inputPeak = 0.0f, outputPeak = 0.0f;
    const float warpT = attackWarp / 20.0f;
    const float polarityStep = (float) (2.0 / (0.02 * fs));   // the position from one end to the other in 20 ms
    const float switchStep = (float) (1.0 / (0.02 * fs));     // a band's weight from one end to the other in 20 ms

    const bool held = state.detectorHeld;
    const bool rising = state.detectorRising && ! held;

    for (int i = 0; i < numSamples && channels != nullptr; ++i)
    {
        const bool catching = state.catchLeft > 0;
        state.catchLeft -= catching ? 1 : 0;
        float bands[multibandBandCount][2] {};
        state.historyPos = (state.historyPos + 1) & (multibandHistoryLength - 1);
        for (int c = 0; c < count; ++c)
        {
            state.history[c][state.historyPos] = channels[c][i];
            const float x = inGain * channels[c][i];
            inputPeak = std::max (inputPeak, std::abs (x));
            splitBands (state.sections[c], x, &bands[0][c], 2);
        }

        float sum[2] {};
        for (int k = 0; k < multibandBandCount; ++k)
        {
            const auto& u = setup[k];
            float gainDb = u.gainDb;

            // The detector runs with the band's dynamics off too: switched on, the band
            // takes the reduction its level already calls for, not an attack from a memory
            // of long ago under which it played at its full gain.
            {
                float level = std::abs (bands[k][0]);
                if (count > 1)
                    level = std::max (level, std::abs (bands[k][1]));

                const float L = 20.0f * std::log10 (std::max (1.0e-9f, level));
                const float T = u.curve.at (L);
                float* env = state.envelope[k];
                float e = env[0];
                float v = env[std::max (u.biteStages, 1) - 1];

                // Through a phase-mode switch the envelopes stand still, and while the
                // restarted engines deliver their silence and fade the program in they do
                // not release: the band is not let back in at the full output gain.
                if (! held)
                {
                    if (T > e && catching)
                    {
                        e = T;
                    }
                    else if (T > e)
                    {
                        const float wT = std::pow (10.0f, warpT * T);
                        const float wE = std::pow (10.0f, warpT * e);
                        e = attackUnwarp * std::log10 (wT + (wE - wT) * u.attackCoef);
                    }
                    else if (! rising)
                    {
                        const float releaseMs = std::max ((u.relB * e + u.relA) * u.relMul, releaseFloorMs);
                        e = T + (e - T) * (float) std::exp (-1.0 / ((double) releaseMs * 0.001 * fs));
                    }
                    env[0] = e;

                    v = e;
                    for (int j = 1; j < u.biteStages; ++j)
                    {
                        if (v > env[j] && ! catching)
                            v = v + (env[j] - v) * fastCoef;   // a rise is smoothed, a fall passes at once
                        else if (rising)
                            v = std::max (v, env[j]);
                        env[j] = v;
                    }
                }

                // Switched on, the reduction acts at once, as an attack would have held
                // the band; switched off, it lets go over the fade.
                float& acting = state.acting[k];
                acting = u.on ? 1.0f : std::max (acting - switchStep, 0.0f);
                if (acting > 0.0f)
                {
                    const float gr = v * u.ratioTerm;
                    if (u.on)
                        bandMax[k] = std::max (bandMax[k], gr);
                    gainDb -= acting * gr;
                }
            }

            // A band left out by a solo goes at once (faded out, it played at settings
            // that changed with the solo, perhaps far louder); one let back in comes
            // in over the fade.
            float& heard = state.heard[k];
            heard = u.heard ? std::min (heard + switchStep, 1.0f) : 0.0f;
            if (heard > 0.0f)
            {
                const float bandGain = heard * std::exp (dbToNeper * gainDb);
                for (int c = 0; c < count; ++c)
                    sum[c] += bandGain * bands[k][c];
            }
        }

        const float r = ramp[i];
        for (int c = 0; c < count; ++c)
        {
            const float s = channels[c][i];
            float& position = state.polarity[c];
            float sign = position;
            if (position != polarityTarget[c])
            {
                position = polarityTarget[c] > position ? std::min (position + polarityStep, polarityTarget[c])
                                                        : std::max (position - polarityStep, polarityTarget[c]);
                sign = std::sin (position * 1.5707963267948966f);   // level at both ends, steepest through zero
            }
            const float wet = sign * outGain * sum[c];
            float out = s + (wet - s) * r;
            if (! finite (out))
                out = 0.0f;
            channels[c][i] = out;
            outputPeak = std::max (outputPeak, std::abs (out));
        }
    }

    for (int k = 0; k < multibandBandCount; ++k)
    {
        state.bandReduction[k].store (params.band[k].on ? bandMax[k] : 0.0f, std::memory_order_relaxed);
        for (auto& e : state.envelope[k])
            if (! finite (e) || std::abs (e) < 1.0e-20f)   // a release ends in denormals otherwise
                e = 0.0f;
    }

    // A filter that was driven non-finite would stay silent for good; one that decays to
    // almost nothing would leave denormals behind.
    for (int c = 0; c < 2; ++c)
        for (auto& s : state.sections[c])
        {
            if (! finite (s.s1) || ! finite (s.s2))
                s.s1 = s.s2 = 0.0f;
            if (std::abs (s.s1) < 1.0e-20f) s.s1 = 0.0f;
            if (std::abs (s.s2) < 1.0e-20f) s.s2 = 0.0f;
        }

    state.inputMeter.store (20.0f * std::log10 (std::max (1.0e-9f, inputPeak)), std::memory_order_relaxed);
    state.outputMeter.store (20.0f * std::log10 (std::max (1.0e-9f, outputPeak)), std::memory_order_relaxed);
}

MultibandChoiceParams& fillMultibandParams (MultibandChoiceParams& out, const BayParamValues& bay) noexcept
{
    static const MultibandIndexes ix;
    using bayvalue::on;
    using bayvalue::truncated;

    out = MultibandChoiceParams {};
    out.inputDb = bay.get (ix.in, out.inputDb);
    out.outputDb = bay.get (ix.out, out.outputDb);
    for (int x = 0; x < 3; ++x)
        out.crossover[x] = bay.get (ix.x[x], out.crossover[x]);
    out.invertLeft = on (bay.get (ix.phl, out.invertLeft ? 1.0f : 0.0f));
    out.invertRight = on (bay.get (ix.phr, out.invertRight ? 1.0f : 0.0f));

    for (int k = 0; k < multibandBandCount; ++k)
    {
        auto& b = out.band[k];
        const auto& i = ix.band[k];
        b.gainDb = bay.get (i.gain, b.gainDb);
        b.thresholdDb = bay.get (i.thr, b.thresholdDb);
        b.ratio = bay.get (i.ratio, b.ratio);
        b.knee = bay.get (i.knee, b.knee);
        b.bite = bay.get (i.bite, b.bite);
        b.attackMs = bay.get (i.att, b.attackMs);
        b.releaseMs = bay.get (i.rel, b.releaseMs);
        b.releaseMode = truncated (bay.get (i.tc, (float) b.releaseMode));
        b.solo = on (bay.get (i.solo, b.solo ? 1.0f : 0.0f));
        b.on = on (bay.get (i.on, b.on ? 1.0f : 0.0f));
    }
    return out;
}
