#include "dsp/eq/CreativeRuntime.h"

#include "dsp/eq/Biquad.h"
#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

using designconst::pi;

namespace
{
    double clampd (double v, double lo, double hi) noexcept { return std::min (hi, std::max (lo, v)); }

    /** Below this a decaying state is flushed to 0 so that it cannot turn denormal. */
    constexpr double tinyState = 1e-30;
    constexpr float tinySample = 1e-30f;

    double flushed (double v) noexcept { return std::abs (v) < tinyState ? 0.0 : v; }

    float finiteSample (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    /** Writes a runtime's output sample, or silence when it is not finite; returns false
        in that case so the caller clears the state that produced it. */
    bool storeFinite (float& out, double y) noexcept
    {
        const auto f = (float) y;
        const bool ok = std::isfinite (f);
        out = ok ? f : 0.0f;
        return ok;
    }

    double tdf2 (const BiquadCoeffs& c, double (&s)[2], double x) noexcept
    {
        const double y = c.b0 * x + s[0];
        s[0] = c.b1 * x - c.a1 * y + s[1];
        s[1] = c.b2 * x - c.a2 * y;
        return y;
    }

    bool isComb (int model) noexcept { return creativeModelUsesDelayLines (model); }

    bool isLadder (int model) noexcept
    {
        return model == CreativeModel::lowPassXpander || model == CreativeModel::highPassXpander
               || model == CreativeModel::xpander;
    }

    bool isBranchModel (int model) noexcept
    {
        return model == CreativeModel::phaserBandPassResonant || model == CreativeModel::phaserBandPassMultiResonant;
    }

    template <typename T, size_t N>
    bool allFinite (const T (&values)[N]) noexcept
    {
        for (const auto& v : values)
            if (! std::isfinite (v))
                return false;
        return true;
    }

    /** Clears one channel's signal state (and its comb lines when given). */
    void clearChannel (CreativeFilterState& s, int ch, CreativeDelayBuffer* buffer) noexcept
    {
        for (auto& v : s.stageState[ch]) v = 0.0;
        for (auto& v : s.preState[ch]) v = 0.0;
        for (auto& v : s.postState[ch]) v = 0.0;
        s.combDampState[ch] = 0.0;
        s.combWrite[ch] = 0;
        for (auto& branch : s.branchState)
            for (auto& sec : branch[ch])
                sec[0] = sec[1] = 0.0;
        if (buffer != nullptr && buffer->size > 0)
        {
            std::fill_n (buffer->line (s.slot, ch, 0), (size_t) (CreativeDelayBuffer::linesPerChannel * buffer->size), 0.0f);
            std::fill_n (buffer->delayHistory (s.slot, ch), (size_t) buffer->size, 0.0f);
        }
    }

    void clearBranchStates (CreativeFilterState& s) noexcept
    {
        for (auto& branch : s.branchState)
            for (auto& channel : branch)
                for (auto& sec : channel)
                    sec[0] = sec[1] = 0.0;
    }

    //==========================================================================
    void processLadder (CreativeFilterState& s, int ch, float* samples, int count) noexcept
    {
        const double G = s.ladderG, k = s.resonance;
        const double G2 = G * G, G3 = G2 * G, G4 = G3 * G;
        const double oneMinusG = 1.0 - G;
        const double solve = 1.0 / (1.0 + k * G4);
        const double m0 = s.modeWeights[0], m1 = s.modeWeights[1], m2 = s.modeWeights[2],
                     m3 = s.modeWeights[3], m4 = s.modeWeights[4];
        const bool thick = s.thickness > 0.01;
        const bool driven = s.drive > 1.0001;
        double s1 = s.stageState[ch][0], s2 = s.stageState[ch][1], s3 = s.stageState[ch][2], s4 = s.stageState[ch][3];
        bool bad = false;

        for (int n = 0; n < count; ++n)
        {
            double x = finiteSample (samples[n]);
            if (thick)
                x = tdf2 (s.preEmphasis, s.preState[ch], x);

            // Zero-delay feedback: solve the loop for the ladder input directly.
            const double S = oneMinusG * (G3 * s1 + G2 * s2 + G * s3 + s4);
            double u = (x - k * S) * solve;
            if (driven)
                u = (double) creativeClipShape (s.clipShape, (float) (s.drive * u)) * s.inverseDrive;

            double t = (u - s1) * G;  const double y1 = s1 + t;  s1 = y1 + t;
            t = (y1 - s2) * G;        const double y2 = s2 + t;  s2 = y2 + t;
            t = (y2 - s3) * G;        const double y3 = s3 + t;  s3 = y3 + t;
            t = (y3 - s4) * G;        const double y4 = s4 + t;  s4 = y4 + t;

            double out = (m0 * u + m1 * y1 + m2 * y2 + m3 * y3 + m4 * y4) * s.outputGain;
            if (thick)
                out = tdf2 (s.deEmphasis, s.postState[ch], out);

            bad |= ! storeFinite (samples[n], out);
        }

        s.stageState[ch][0] = flushed (s1);
        s.stageState[ch][1] = flushed (s2);
        s.stageState[ch][2] = flushed (s3);
        s.stageState[ch][3] = flushed (s4);
        for (auto& v : s.preState[ch]) v = flushed (v);
        for (auto& v : s.postState[ch]) v = flushed (v);
        if (bad || ! allFinite (s.stageState[ch]) || ! allFinite (s.preState[ch]) || ! allFinite (s.postState[ch]))
            clearChannel (s, ch, nullptr);
    }

    void processSallenKey (CreativeFilterState& s, int ch, float* samples, int count) noexcept
    {
        const double g = s.svfG, R2 = 2.0 * s.svfDamping;
        const double b = std::tanh (s.bias);
        const double mB = (1.0 - b * b) * s.drive;
        // Where the biased tanh's argument heads back towards 0 its slope rises above 1
        // (to 1 / (1 - b^2) at the crossing): an integrator that gains there latches away
        // from rest, and the low-pass state then ramps until it knocks the latch over, a
        // relaxation far above the input (some 2000 times a 20 Hz band's noise input). On
        // that side the state passes a tanh of slope 1 at rest that runs to the same limit.
        const double farLimit = (1.0 + std::abs (b)) / mB;
        const double solve = g / (1.0 + g * R2 + g * g);
        const double os = s.outputSaturation;
        const double c = 3.0 * os + 1.0;
        double s1 = s.stageState[ch][0], s2 = s.stageState[ch][1];
        bool bad = false;

        for (int n = 0; n < count; ++n)
        {
            const double x = finiteSample (samples[n]);
            const double v1 = (x - (g + R2) * s1 - s2) * solve;
            const double bp = s1 + v1;
            // The band-pass state passes a tanh whose slope at rest is 1, and nowhere above 1.
            const double u = v1 + bp;
            s1 = u * s.bias >= 0.0 ? (std::tanh (s.drive * u + s.bias) - b) / mB : farLimit * std::tanh (u / farLimit);
            const double v2 = g * bp;
            const double lp = s2 + v2;
            s2 = lp + v2;

            double y = lp * s.outputLevel;
            if (os > 0.0)
                y = std::tanh (c * y) / c * (os + 1.0);

            bad |= ! storeFinite (samples[n], y);
        }

        s.stageState[ch][0] = flushed (s1);
        s.stageState[ch][1] = flushed (s2);
        if (bad || ! allFinite (s.stageState[ch]))
            clearChannel (s, ch, nullptr);
    }

    constexpr int branchLanes = 4, branchChunk = 64;

    /** One section of four branches over m samples, each sample's four lanes side by side
        (StateVariableSection::process, written out lane by lane so that the compiler runs
        the lanes as one vector). The body is laid into each version below. */
    inline __attribute__ ((always_inline)) void branchSectionIn (double (*work)[branchLanes], int m,
                                                                 const StateVariableSection* forms, double (*state)[2]) noexcept
    {
        constexpr int lanes = branchLanes;
        double a1[lanes], a2[lanes], a3[lanes], m0[lanes], m1[lanes], m2[lanes], s0[lanes], s1[lanes];
        for (int l = 0; l < lanes; ++l)
        {
            a1[l] = forms[l].a1;
            a2[l] = forms[l].a2;
            a3[l] = forms[l].a3;
            m0[l] = forms[l].m0;
            m1[l] = forms[l].m1;
            m2[l] = forms[l].m2;
            s0[l] = state[l][0];
            s1[l] = state[l][1];
        }
        for (int n = 0; n < m; ++n)
            for (int l = 0; l < lanes; ++l)
            {
                const double x = work[n][l];
                const double v3 = x - s1[l];
                const double v1 = a1[l] * s0[l] + a2[l] * v3;
                const double v2 = s1[l] + a2[l] * s0[l] + a3[l] * v3;
                s0[l] = 2.0 * v1 - s0[l];
                s1[l] = 2.0 * v2 - s1[l];
                work[n][l] = m0[l] * x + m1[l] * v1 + m2[l] * v2;
            }
        for (int l = 0; l < lanes; ++l)
        {
            state[l][0] = s0[l];
            state[l][1] = s1[l];
        }
    }

    // The wide version is chosen at run time, as the other wide kernels are. Neither
    // version fuses multiply-adds, so both give the same bits.
    __attribute__ ((target ("avx2"))) void branchSectionWide (double (*work)[branchLanes], int m,
                                                              const StateVariableSection* forms, double (*state)[2]) noexcept
    {
        branchSectionIn (work, m, forms, state);
    }

    void branchSectionPlain (double (*work)[branchLanes], int m, const StateVariableSection* forms, double (*state)[2]) noexcept
    {
        branchSectionIn (work, m, forms, state);
    }

    void processBranches (CreativeFilterState& s, int ch, float* samples, int count) noexcept
    {
        // Branches run four at a time, side by side, so that their independent recursions
        // overlap instead of waiting on each other. A branch with fewer sections runs
        // pass-through sections in the gap (their states stay 0). The sections run in
        // state-variable form: a resonant branch's sections are moved under the running
        // signal at every step of its automation.
        static const bool wide = __builtin_cpu_supports ("avx2") != 0;
        constexpr int chunk = branchChunk, lanes = branchLanes;
        double input[chunk], sum[chunk], work[chunk][lanes];
        bool bad = false;

        for (int start = 0; start < count; start += chunk)
        {
            const int m = std::min (chunk, count - start);
            for (int n = 0; n < m; ++n)
            {
                input[n] = finiteSample (samples[start + n]);
                sum[n] = 0.0;
            }

            for (int first = 0; first < s.branchCount; first += lanes)
            {
                const int used = std::min (lanes, (int) s.branchCount - first);
                int sections = 0;
                for (int l = 0; l < used; ++l)
                    sections = std::max (sections, std::min ((int) s.branches[(size_t) (first + l)].count, maxBranchSections));
                for (int n = 0; n < m; ++n)
                    for (int l = 0; l < lanes; ++l)
                        work[n][l] = l < used ? input[n] : 0.0;

                for (int i = 0; i < sections; ++i)
                {
                    StateVariableSection forms[lanes];
                    double state[lanes][2];
                    for (int l = 0; l < lanes; ++l)
                    {
                        const bool real = l < used && i < s.branches[(size_t) (first + l)].count;
                        forms[l] = real ? s.branchForms[first + l][i] : StateVariableSection {};
                        state[l][0] = l < used ? s.branchState[first + l][ch][i][0] : 0.0;
                        state[l][1] = l < used ? s.branchState[first + l][ch][i][1] : 0.0;
                    }
                    if (wide)
                        branchSectionWide (work, m, forms, state);
                    else
                        branchSectionPlain (work, m, forms, state);
                    for (int l = 0; l < used; ++l)
                    {
                        s.branchState[first + l][ch][i][0] = flushed (state[l][0]);
                        s.branchState[first + l][ch][i][1] = flushed (state[l][1]);
                    }
                }

                for (int n = 0; n < m; ++n)
                    for (int l = 0; l < used; ++l)
                        sum[n] += work[n][l];
            }

            for (int n = 0; n < m; ++n)
            {
                const float y = (float) sum[n];
                if (! std::isfinite (y))
                {
                    bad = true;
                    samples[start + n] = 0.0f;
                }
                else
                {
                    samples[start + n] = y;
                }
            }
        }

        if (! bad)
            for (int j = 0; j < s.branchCount && ! bad; ++j)
                for (const auto& sec : s.branchState[j][ch])
                    if (! std::isfinite (sec[0]) || ! std::isfinite (sec[1]))
                        bad = true;
        if (bad)
            clearChannel (s, ch, nullptr);
    }

    /** A read position c - d split into a whole offset and a constant fraction: for an
        integer c, floor (c - d) = c + floor (-d). */
    struct DelayTap
    {
        int offset;
        float fraction;

        explicit DelayTap (double delay) noexcept
        {
            const double p = -delay;
            const double whole = std::floor (p);
            offset = (int) whole;
            fraction = (float) (p - whole);
        }

        float read (const float* line, int c, int mask) const noexcept
        {
            const int i = c + offset;
            const float a = line[i & mask], b = line[(i + 1) & mask];
            return a + (b - a) * fraction;
        }
    };

    float flushedSample (float v) noexcept { return std::abs (v) < tinySample ? 0.0f : v; }

    void processComb (CreativeFilterState& s, int ch, float* samples, int count, CreativeDelayBuffer& buffer) noexcept
    {
        const int mask = buffer.mask;
        const double cap = (double) (buffer.size / 2 - 4);
        const double d = std::min (cap, s.combDelay);
        const DelayTap tap1 (d);
        int c = s.combWrite[ch] & mask;
        bool bad = false;

        if (s.model == CreativeModel::combClassic)
        {
            float* line = buffer.line (s.slot, ch, 0);
            const double damp = s.combDamping, fb = s.combFeedback, halfMix = s.combMix / 2.0;
            double h = s.combDampState[ch];
            for (int n = 0; n < count; ++n)
            {
                const double x = finiteSample (samples[n]);
                const double r = tap1.read (line, c, mask);
                h = r * (1.0 - damp) + damp * h;
                line[c] = flushedSample ((float) (x + h * fb));
                const float y = (float) (x * (1.0 - halfMix) + halfMix * h);
                if (! std::isfinite (y))
                {
                    bad = true;
                    samples[n] = 0.0f;
                }
                else
                {
                    samples[n] = y;
                }
                c = (c + 1) & mask;
            }
            s.combDampState[ch] = flushed (h);
        }
        else
        {
            // The prototype with every unit delay replaced by the comb delay: section j
            // reads its input from line j and writes its output to line j + 1.
            //
            // The second unit delay reads the line at d plus the delay that was in effect d
            // samples ago, not at twice today's d: while d moves (a swept comb frequency)
            // the two delays then stay one chain, as in the prototype. A tap at 2d would
            // leave the resonant sections' two feedback taps out of step by d times the
            // sweep rate, and the loop grows without bound even for a slow sweep.
            const int sections = std::min ((int) s.combPrototype.count, maxCombPrototypeSections);
            float* lines[maxCombPrototypeSections + 1];
            for (int j = 0; j <= sections; ++j)
                lines[j] = buffer.line (s.slot, ch, j);
            float* delayAt = buffer.delayHistory (s.slot, ch);
            const int back = (int) std::floor (d);

            for (int n = 0; n < count; ++n)
            {
                // A steady d reads exactly 2d; a history not yet written reads d as well.
                const float stored = (float) d;
                delayAt[c] = stored;
                const float earlier = delayAt[(c - back) & mask];
                const bool moved = earlier != stored && earlier >= 2.0f && (double) earlier <= cap;
                const DelayTap tap2 (d + (moved ? (double) earlier : d));
                double g = finiteSample (samples[n]);
                for (int j = 0; j < sections; ++j)
                {
                    const auto& k = s.combPrototype.sections[(size_t) j];
                    float* X = lines[j];
                    float* Y = lines[j + 1];
                    X[c] = flushedSample ((float) g);
                    const double x1 = tap1.read (X, c, mask), x2 = tap2.read (X, c, mask);
                    const double y1 = tap1.read (Y, c, mask), y2 = tap2.read (Y, c, mask);
                    g = k.b0 * g + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
                    Y[c] = flushedSample ((float) g);
                }
                bad |= ! storeFinite (samples[n], g);
                c = (c + 1) & mask;
            }
        }

        s.combWrite[ch] = c;
        if (bad || ! std::isfinite (s.combDampState[ch]))
            clearChannel (s, ch, &buffer);
    }
}

//==============================================================================
int creativeDelayLineSize (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0))
        return 0;
    const double needed = std::ceil (std::min (sampleRate, 1.0e9) / 5.0) + 16.0;
    int size = 1;
    while (size < maxCreativeDelayLineSize && (double) size < needed)
        size *= 2;
    return size;
}

std::unique_ptr<CreativeDelayBuffer> makeCreativeDelayBuffer (int model, double sampleRate)
{
    if (! creativeModelUsesDelayLines (model))
        return {};
    const int size = creativeDelayLineSize (sampleRate);
    if (size <= 0)
        return {};

    std::unique_ptr<CreativeDelayBuffer> buffer (new (std::nothrow) CreativeDelayBuffer());
    if (buffer == nullptr)
        return {};
    try
    {
        buffer->samples.assign ((size_t) CreativeDelayBuffer::lineCount * (size_t) size, 0.0f);
        buffer->delays.assign ((size_t) 4 * (size_t) size, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    buffer->size = size;
    buffer->mask = size - 1;
    buffer->sampleRate = sampleRate;
    return buffer;
}

void updateCreativeState (CreativeFilterState& state, const CreativeFilterSpec& specIn, double sampleRate,
                          double frequencyHz, double gainDb, double q) noexcept
{
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (frequencyHz)
        || ! std::isfinite (gainDb) || ! std::isfinite (q))
    {
        state.model = 0;
        return;
    }

    const CreativeFilterSpec spec = sanitisedCreativeSpec (specIn);
    const int model = spec.model;
    state.model = model;
    state.sampleRate = sampleRate;

    if (isBranchModel (model))
    {
        const int k = designPhaserBranches (spec, sampleRate, frequencyHz, q, state.branches);
        if (k != state.branchCount)
            clearBranchStates (state);
        state.branchCount = k;
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < state.branches[(size_t) j].count; ++i)
                state.branchForms[j][i] = StateVariableSection (state.branches[(size_t) j].sections[(size_t) i]);
    }
    else if (isComb (model))
    {
        // One period of the comb frequency, which is held to 20 Hz .. 0.45 fs.
        state.combDelay = std::min (sampleRate / 10.0,
                                    std::max (2.0, sampleRate / std::min (0.45 * sampleRate, std::max (frequencyHz, 20.0))));
        if (model == CreativeModel::combClassic)
        {
            state.combFeedback = clampd (spec.feedback, -99.0, 99.0) / 100.0;
            state.combMix = clampd (spec.mix, 0.0, 100.0) / 100.0;
            const double v = clampd (spec.width / 100.0, 0.02, 0.98);
            state.combDamping = std::exp (-2.0 * pi * (0.5 - 0.45 * v));
        }
        else
        {
            state.combPrototype = designCombFilter (spec, gainDb, q);
        }
    }
    else if (isLadder (model))
    {
        const double g = std::tan (pi * std::min (0.4975 * sampleRate, std::max (frequencyHz, 10.0)) / sampleRate);
        state.ladderG = g / (1.0 + g);
        state.resonance = 4.0 * std::min (0.985, std::max (0.0, 1.0 - 0.5 / std::max (0.025, q)));
        state.outputGain = 1.0 + state.resonance / 2.0;
        state.modeWeights = xpanderModeWeights (spec.xpanderMode());
        state.drive = std::pow (10.0, clampd (spec.drive, 0.0, 100.0) * 0.36 / 20.0);
        state.inverseDrive = 1.0 / state.drive;
        state.clipShape = std::min (std::max ((int) spec.driveType, 0), 3);
        state.thickness = model == CreativeModel::xpander ? 0.18 * clampd (spec.thickness, 0.0, 100.0) : 0.0;
        if (state.thickness > 0.01)
        {
            // Thickening: 180 Hz boosted before the ladder and cut after it, so the
            // drive stage works harder on the low end.
            auto shelf = [&] (double db)
            {
                SectionBuilder b (sampleRate, BiquadCascade::maxSections);
                appendButterworthShelf (b, false, 180.0, db, 1, 1.0, 1.0);
                return b.cascade.count > 0 ? b.cascade.sections[0] : BiquadCoeffs {};
            };
            state.preEmphasis = shelf (state.thickness);
            state.deEmphasis = shelf (-state.thickness);
        }
    }
    else if (model == CreativeModel::lowPassSallenKey)
    {
        state.svfG = std::tan (pi * std::min (0.4975 * sampleRate, std::max (frequencyHz, 10.0)) / sampleRate);
        state.svfDamping = 1.0 / (2.0 * clampd (q, 0.3, 40.0));
        state.drive = 1.0 + 0.07 * clampd (spec.drive, 0.0, 100.0);
        state.bias = clampd (spec.symmetry, -100.0, 100.0) / 100.0 * 0.6;
        const double t = clampd (spec.output, -100.0, 100.0) / 100.0;
        state.outputLevel = std::pow (10.0, 9.0 * t / 20.0);
        state.outputSaturation = std::max (t, 0.0);
    }
}

bool creativeMoveFollowsOn (const CreativeFilterState& state, const CreativeFilterSpec& specIn, double sampleRate,
                            double frequencyHz, double gainDb, double q) noexcept
{
    if (! state.active || ! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (frequencyHz)
        || ! std::isfinite (gainDb) || ! std::isfinite (q))
        return true;

    const CreativeFilterSpec spec = sanitisedCreativeSpec (specIn);
    if (spec.model != state.model || sampleRate != state.sampleRate)
        return true;

    if (isBranchModel (spec.model))
    {
        PhaserBranches next;
        const int k = designPhaserBranches (spec, sampleRate, frequencyHz, q, next);
        if (k != state.branchCount)
            return false;
        for (int j = 0; j < k; ++j)
            if (! sectionsFollowOn (state.branches[(size_t) j], next[(size_t) j]))
                return false;
        return true;
    }

    if (isComb (spec.model) && spec.model != CreativeModel::combClassic)
        return sectionsFollowOn (state.combPrototype, designCombFilter (spec, gainDb, q));

    return true;
}

namespace
{
    /** The largest pole radius of a cascade's sections. */
    double largestPoleRadius (const BiquadCascade& cascade) noexcept
    {
        double largest = 0.0;
        for (int i = 0; i < cascade.count && i < BiquadCascade::maxSections; ++i)
        {
            const auto& s = cascade.sections[(size_t) i];
            const double d = s.a1 * s.a1 - 4.0 * s.a2;
            const double r = d < 0.0 ? std::sqrt (std::max (0.0, s.a2))
                                     : 0.5 * (std::abs (s.a1) + std::sqrt (d));
            if (std::isfinite (r))
                largest = std::max (largest, r);
        }
        return largest;
    }
}

double creativeRingSeconds (const CreativeFilterState& state) noexcept
{
    if (! (state.sampleRate > 0.0))
        return 0.0;
    double radius = 0.0;
    // Samples per step of a pole: one for the branches, one comb period for a comb's
    // prototype, whose every unit delay the comb delay replaces (a pole of radius r
    // falls by r once a period, not once a sample).
    double stepSamples = 1.0;
    if (isBranchModel (state.model))
        for (int j = 0; j < state.branchCount && j < maxPhaserBranches; ++j)
            radius = std::max (radius, largestPoleRadius (state.branches[(size_t) j]));
    else if (isComb (state.model) && state.model != CreativeModel::combClassic)
    {
        radius = largestPoleRadius (state.combPrototype);
        stepSamples = std::max (1.0, state.combDelay);
    }
    if (! (radius > 0.0))
        return 0.0;
    if (! (radius < 1.0))
        return std::numeric_limits<double>::infinity();
    return -stepSamples / (state.sampleRate * std::log (radius));
}

void resetCreativeState (CreativeFilterState& state, CreativeDelayBuffer* buffer) noexcept
{
    if (! state.active && ! state.resetPending)
        return;
    state.active = false;
    state.resetPending = false;
    // Only the lines of this state's own slot: the other state may be fading out on its.
    CreativeDelayBuffer* lines = (buffer != nullptr && buffer->size > 0) ? buffer : nullptr;
    clearChannel (state, 0, lines);
    clearChannel (state, 1, lines);
}

void processCreativeModel (CreativeFilterState& state, int channel, float* samples, int count,
                           CreativeDelayBuffer* buffer) noexcept
{
    state.active = true;
    if (samples == nullptr || count <= 0)
        return;
    const int ch = std::min (std::max (channel, 0), 1);
    const int model = state.model;

    if (isLadder (model))
        processLadder (state, ch, samples, count);
    else if (model == CreativeModel::lowPassSallenKey)
        processSallenKey (state, ch, samples, count);
    else if (isBranchModel (model))
        processBranches (state, ch, samples, count);
    else if (isComb (model))
    {
        // Lines sized for another rate (or not built yet) are not used: the band passes
        // its audio unchanged until the buffer for this rate is published.
        if (buffer != nullptr && buffer->size >= 16 && buffer->sampleRate == state.sampleRate
            && buffer->samples.size() >= (size_t) CreativeDelayBuffer::lineCount * (size_t) buffer->size
            && buffer->delays.size() >= (size_t) 4 * (size_t) buffer->size)
            processComb (state, ch, samples, count, *buffer);
    }
}

void swapCreativeStates (CreativeFilterState& a, CreativeFilterState& b) noexcept
{
    std::swap (a, b);
}
