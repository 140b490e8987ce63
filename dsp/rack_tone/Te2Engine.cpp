/*
 * Smooths the knobs in steps of up to 16 samples, redesigns the filters when a setting has moved,
 * and takes each sample up to the internal rate, through the program half, the mid half and the
 * output bank, and back down to be mixed with the dry signal. prepare picks the rate, kernels and
 * banks; process falls back on 48 kHz if it has not run. Two design slots exist so that a switch
 * move can be designed into the idle one and crossfaded. Line positions, slot choice and ramps are
 * shared by the channels, which therefore advance together.
 */
#include "dsp/rack_tone/Te2Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Te2Kernels.h"
#include "dsp/rack_tone/Te2Tables.h"
#include "dsp/rack_tone/Te2Tapers.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
    constexpr const double (&gainP)[6] = te2GainP;
    constexpr const double (&gainM)[6] = te2GainM;
    constexpr const double (&gainO)[6] = te2GainO;

    /** The two phases of an interpolator (taps doubled). A linear-phase half-band's odd
        phase is its centre tap alone; other linear-phase phases are folded. */
    void interpolatorPhases (Pq1aFir& even, Pq1aFir& odd, const double* k, int n, bool linear, bool halfBand)
    {
        // The taps are doubled to make up for the zero between input samples, which would halve
        // the level. With n = 127 the even phase gets 64 taps; with n = 27 the phases get 14 and
        // 13.
        even = odd = Pq1aFir {};
        even.count = (n + 1) / 2;
        for (int j = 0; j < even.count; ++j)
            even.taps[j] = 2.0 * k[2 * j];
        even.folded = linear;
        if (linear && halfBand)
        {
            // For 127 taps the centre is index 63, which falls in the odd phase at (63 - 1) / 2 =
            // 31. The other odd-indexed taps lie an even distance from the centre, where a
            // half-band kernel is zero.
            const int c = (n - 1) / 2;
            odd.extraIndex = (c - 1) / 2;
            odd.extraTap = 2.0 * k[c];
            return;
        }
        // A minimum-phase kernel has neither symmetry nor half-band zeros, so it needs all its odd
        // taps, unfolded. The linear 27-tap kernel comes here too, but folded.
        odd.count = n / 2;
        for (int j = 0; j < odd.count; ++j)
            odd.taps[j] = 2.0 * k[2 * j + 1];
        odd.folded = linear;
    }

    /** A decimator over the full kernel; a linear-phase half-band reads only its even taps
        (folded) and its centre. */
    void decimator (Pq1aFir& f, const double* k, int n, bool linear, bool halfBand)
    {
        f = Pq1aFir {};
        if (linear && halfBand)
        {
            // For 127 taps this leaves the 64 even ones, read at every second sample, and the
            // centre at 63.
            f.count = (n + 1) / 2;
            f.stride = 2;
            f.folded = true;
            for (int i = 0; i < f.count; ++i)
                f.taps[i] = k[2 * i];
            f.extraIndex = (n - 1) / 2;
            f.extraTap = k[(n - 1) / 2];
            return;
        }
        f.count = n;
        f.folded = linear;
        for (int i = 0; i < n; ++i)
            f.taps[i] = k[i];
    }

    // Index 0 is linear-phase, 1 minimum-phase. setLock is held while a set is built; afterwards
    // its contents do not change.
    Te2FirSet sets[2];
    bool built[2] {};
    std::mutex setLock;

    /** One transposed direct form II section (b0, b1, b2, a1, a2) for C channels in place;
        states are [state][channel]. */
    template <int C>
    inline void biquad (const double* b, double (&z)[2][2], double* x) noexcept
    {
#if defined(__SSE2__)
        // Both paths add their terms in the same order; a change to one has to be made in the
        // other.
        if constexpr (C == 2)
        {
            const __m128d in = _mm_loadu_pd (x), z0 = _mm_loadu_pd (z[0]), z1 = _mm_loadu_pd (z[1]);
            const __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (b[0]), in), z0);
            _mm_storeu_pd (z[0], _mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (b[1]), in), _mm_mul_pd (_mm_set1_pd (b[3]), y)), z1));
            _mm_storeu_pd (z[1], _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (b[2]), in), _mm_mul_pd (_mm_set1_pd (b[4]), y)));
            _mm_storeu_pd (x, y);
            return;
        }
#endif
        for (int c = 0; c < C; ++c)
        {
            const double y = b[0] * x[c] + z[0][c];
            // z[0] takes the old z[1], so it has to be updated before z[1] is overwritten.
            z[0][c] = b[1] * x[c] - b[3] * y + z[1][c];
            z[1][c] = b[2] * x[c] - b[4] * y;
            x[c] = y;
        }
    }

    /** The mid half of one slot for C channels in place, the interaction as te2MidEqTick. */
    template <int C>
    inline void midTick (const double (&s)[3][5], double (&st)[2][3][2][2], double* e) noexcept
    {
        // b carries the signal through the three sections in series. g becomes what the middle
        // section, run again on states of its own, would add to b; j and l pass that difference
        // through the low and high sections. Only what those two change, j - g and l - g, is
        // subtracted, so the correction vanishes when the middle section or both of its neighbours
        // are flat.
        double b[2], g[2], j[2], l[2];
        for (int c = 0; c < C; ++c)
            b[c] = e[c];
        biquad<C> (s[0], st[0][0], b);
        biquad<C> (s[1], st[0][1], b);
        biquad<C> (s[2], st[0][2], b);
        for (int c = 0; c < C; ++c)
            g[c] = b[c];
        biquad<C> (s[1], st[1][1], g);
        for (int c = 0; c < C; ++c)
            j[c] = l[c] = g[c] = g[c] - b[c];
        biquad<C> (s[0], st[1][0], j);
        biquad<C> (s[2], st[1][2], l);
        for (int c = 0; c < C; ++c)
            e[c] = b[c] - 0.1014399 * (j[c] - g[c]) - 0.05150096 * (l[c] - g[c]);
    }

    /** One sample of a program design for C channels; states are [element][channel]. */
    template <int C>
    inline void tickProgram (const Te2ProgramModel& m, double (&s)[5][2], const double* x, double* y) noexcept
    {
#if defined(__SSE2__)
        if constexpr (C == 2)
        {
            __m128d h[5];
            for (int k = 0; k < 5; ++k)
                h[k] = _mm_loadu_pd (s[k]);
            const __m128d in = _mm_loadu_pd (x);
            __m128d v[6];
            for (int k = 0; k < 6; ++k)
            {
                const double* r = m.rows[k];
                __m128d a = _mm_mul_pd (_mm_set1_pd (r[0]), h[0]);
                a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[1]), h[1]));
                a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[2]), h[2]));
                a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[3]), h[3]));
                a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[4]), h[4]));
                v[k] = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[5]), in));
            }
            const __m128d sign = _mm_set1_pd (-0.0);
            for (int k = 0; k < 5; ++k)
            {
                const __m128d next = _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (2.0), _mm_mul_pd (_mm_set1_pd (m.gains[k]), v[k])), h[k]);
                _mm_storeu_pd (s[k], m.inductor[k] ? _mm_xor_pd (next, sign) : next);
            }
            _mm_storeu_pd (y, v[5]);
            return;
        }
#endif
        for (int c = 0; c < C; ++c)
        {
            // Rows 0 to 4 give the voltages at the storage elements and row 5 the output, from the
            // five states and the input. All six are computed before a state moves, because each
            // row reads all the old states.
            double v[6];
            for (int k = 0; k < 6; ++k)
            {
                const double* r = m.rows[k];
                v[k] = r[0] * s[0][c] + r[1] * s[1][c] + r[2] * s[2][c] + r[3] * s[3][c] + r[4] * s[4][c] + r[5] * x[c];
            }
            for (int k = 0; k < 5; ++k)
            {
                // The trapezoidal step of a storage element: twice conductance times voltage, less
                // the old state, with the sign turned for an inductor.
                const double next = 2.0 * (m.gains[k] * v[k]) - s[k][c];
                s[k][c] = m.inductor[k] ? -next : next;
            }
            y[c] = v[5];
        }
    }

    // NaN and both infinities become 0; std::clamp alone would let NaN through.
    double knob (float v) noexcept { return std::isfinite (v) ? std::clamp ((double) v, 0.0, 1.0) : 0.0; }
}

// The pointer stays valid because the sets are static. A caller arriving during a build waits on
// the lock and then finds the finished set.
const Te2FirSet* te2FirSet (bool minimumPhase)
{
    const std::lock_guard<std::mutex> guard (setLock);
    const int m = minimumPhase ? 1 : 0;
    if (! built[m])
    {
        const double* k127 = minimumPhase ? minPhaseKernelFor (te2Kernel127, 127).data() : te2Kernel127;
        const double* k27 = minimumPhase ? minPhaseKernelFor (te2Kernel27, 27).data() : te2Kernel27;
        auto& s = sets[m];
        interpolatorPhases (s.up2Even, s.up2Odd, k127, 127, ! minimumPhase, true);
        decimator (s.down2, k127, 127, ! minimumPhase, true);
        interpolatorPhases (s.up4Even, s.up4Odd, k27, 27, ! minimumPhase, false);
        decimator (s.down4, k27, 27, ! minimumPhase, false);
        built[m] = true;
    }
    return &sets[m];
}

int te2LatencySamples (double sampleRate) noexcept
{
    // Two linear-phase 127-tap passes delay by 2 x 63 = 126 doubled-rate samples, or 63 at the
    // host rate. At 4x the 27-tap pair adds 2 x 13 = 26 quadrupled-rate samples, or 13 doubled
    // ones, and runChain reads its last decimator one doubled sample later: 126 + 13 - 1 = 138, or
    // 69 at the host rate.
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    return fs >= 150000.0 ? 0 : (fs >= 75000.0 ? 63 : 69);
}

void Te2Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;   // NaN too
    // These limits must match those in te2LatencySamples, whose result sets the dry delay.
    factor = sampleRate >= 150000.0 ? 1 : (sampleRate >= 75000.0 ? 2 : 4);
    internalRate = factor * sampleRate;
    rateIndex = te2NearestRate6 (sampleRate);
    latency = te2LatencySamples (sampleRate);
    // The kernels do not depend on the rate, so one fetch per engine is enough. If the 127-tap
    // copy has another length its pointer stays null, which keeps processBlock on the linear set.
    if (linearSet == nullptr)
    {
        linearSet = te2FirSet (false);
        minimumSet = te2FirSet (true);
        const auto& m127 = minPhaseKernelFor (te2Kernel127, 127);
        const auto& m27 = minPhaseKernelFor (te2Kernel27, 27);
        minimum127 = m127.size() == 127 ? m127.data() : nullptr;
        minimum27 = m27.size() == 27 ? m27.data() : nullptr;
    }
    const double (*rows[3])[4][5] { &te2BankP[rateIndex], &te2BankM[rateIndex], &te2BankO[rateIndex] };
    for (int b = 0; b < 3; ++b)
    {
        auto& one = banks[b];
        one = Bank {};
        for (int k = 0; k < 4; ++k)
        {
            const double* c = (*rows[b])[k];
            if (c[1] == 0.0 && c[2] == 0.0 && c[3] == 0.0 && c[4] == 0.0)
                one.gain *= c[0];   // a plain gain: no state to run
            else
            {
                // index keeps the section's place in the table, which also picks its states in
                // bank; coeffs points into the rate's table and is no copy.
                one.index[one.count] = k;
                one.coeffs[one.count++] = c;
            }
        }
    }
    set = linearSet;
    // 127 taps at the doubled rate span 64 input samples and 27 at the quadrupled rate span 14;
    // the decimators hold a full kernel.
    up2.length = 64;
    up4.length = 14;
    down4.length = 27;
    down2.length = 127;
    reset();
}

void Te2Engine::clearChannel (int c) noexcept
{
    // Both design slots are cleared, but not the line positions or dryIndex, which the other
    // channel still uses.
    up2.clearChannel (c);
    up4.clearChannel (c);
    down4.clearChannel (c);
    down2.clearChannel (c);
    for (auto& slot : program)
        for (auto& e : slot)
            e[c] = 0.0;
    for (auto& slot : mid)
        for (auto& sections : slot)
            for (auto& section : sections)
                section[0][c] = section[1][c] = 0.0;
    for (auto& b : bank)
        for (auto& s : b)
            s[0][c] = s[1][c] = 0.0;
    std::fill (std::begin (dry[c]), std::end (dry[c]), 0.0);
}

void Te2Engine::reset() noexcept
{
    clearChannel (0);
    clearChannel (1);
    up2.pos = up4.pos = down4.pos = down2.pos = 0;
    dryIndex = 0;
    // Makes the next block jump to its settings instead of gliding from the old ones.
    firstBlock = true;
    mixGlide.reset();
    crossfade = 1.0;
    crossfadeStep = 0.0;
    active = 0;
    // -1 lies outside the range of the knobs and of the switches, so it never matches a real
    // setting.
    std::fill (std::begin (lastValues), std::end (lastValues), -1.0);
    std::fill (std::begin (lastSwitches), std::end (lastSwitches), -1);
    for (auto& s : slotSwitches)
        std::fill (std::begin (s), std::end (s), -1);
}

void Te2Engine::designSlot (int slot, const int* sw) noexcept
{
    // The design uses the smoothed knobs, so these have to be updated before the call. Switches 0
    // to 2 belong to the program half, 3 to 5 to the mid half.
    te2DesignProgramNetwork (programModel[slot], smoothed[0], smoothed[1], smoothed[2], smoothed[3], smoothed[4],
                             sw[0], sw[1], sw[2], 1.0 / internalRate);
    te2DesignSection (midDesign[slot], smoothed[5], smoothed[6], smoothed[7], sw[3], sw[4], sw[5], internalRate);
    for (int k = 0; k < 3; ++k)
    {
        const auto& d = midDesign[slot][k];
        const double row[5] { d.b0, d.b1, d.b2, d.a1, d.a2 };
        std::copy (row, row + 5, midCoeffs[slot][k]);
    }
    std::copy (sw, sw + 6, slotSwitches[slot]);
}

template <int C>
void Te2Engine::tickOversampled (double* x) noexcept
{
    // crossfade is the weight of the active slot and the other gets the rest. Outside a fade the
    // other slot is not run, so its states go stale.
    const int other = 1 - active;
    const bool fading = crossfade < 1.0;
    double p[2], o[2];
    tickProgram<C> (programModel[active], program[active], x, p);
    if (fading)
    {
        tickProgram<C> (programModel[other], program[other], x, o);
        for (int c = 0; c < C; ++c)
            p[c] = crossfade * p[c] + (1.0 - crossfade) * o[c];
    }
    // The banks have one set of states for both slots, so they filter the blended signal.
    for (int k = 0; k < banks[0].count; ++k)
        biquad<C> (banks[0].coeffs[k], bank[0][banks[0].index[k]], p);
    double x1[2], m[2];
    for (int c = 0; c < C; ++c)
    {
        // At programRamp 0 the input passes, at 1 the scaled program half; at 0.25 the sum is
        // three quarters x and one quarter programScale * p. The half is run even when switched
        // out, which keeps its states current.
        x1[c] = x[c] + programRamp * (programScale * p[c] - x[c]);
        m[c] = x1[c];
    }
    for (int k = 0; k < banks[1].count; ++k)
        biquad<C> (banks[1].coeffs[k], bank[1][banks[1].index[k]], m);
    // midTick works in place, so the active slot gets a copy and m stays intact as the input of
    // the fading slot.
    double q[2] { m[0], m[1] };
    midTick<C> (midCoeffs[active], mid[active], q);
    if (fading)
    {
        midTick<C> (midCoeffs[other], mid[other], m);
        for (int c = 0; c < C; ++c)
            q[c] = crossfade * q[c] + (1.0 - crossfade) * m[c];
    }
    // The bypass of the mid half is x1, the signal before its bank, so switching it out keeps the
    // program half in.
    for (int c = 0; c < C; ++c)
        x[c] = x1[c] + midRamp * (midScale * q[c] - x1[c]);
    for (int k = 0; k < banks[2].count; ++k)
        biquad<C> (banks[2].coeffs[k], bank[2][banks[2].index[k]], x);
    for (int c = 0; c < C; ++c)
        x[c] *= outputScale;
}

template <int C>
void Te2Engine::runChain (double* x) noexcept
{
    using pq1aDetail::run;
    if (factor == 1 || set == nullptr)
    {
        tickOversampled<C> (x);
        return;
    }
    up2.push<C> (x);
    double a[2][2];
    run<C> (set->up2Even, up2.window(), a[0]);
    run<C> (set->up2Odd, up2.window(), a[1]);
    if (factor == 2)
    {
        tickOversampled<C> (a[0]);
        down2.push<C> (a[0]);
        // Reading between the two pushes ties the output to the earlier sample and makes the delay
        // a whole 63 samples. The later sample must still be filtered and pushed, as the next
        // outputs and the filter states depend on it.
        run<C> (set->down2, down2.window(), x);
        tickOversampled<C> (a[1]);
        down2.push<C> (a[1]);
        return;
    }
    for (int p = 0; p < 2; ++p)
    {
        up4.push<C> (a[p]);
        double q[2][2];
        run<C> (set->up4Even, up4.window(), q[0]);
        run<C> (set->up4Odd, up4.window(), q[1]);
        tickOversampled<C> (q[0]);
        down4.push<C> (q[0]);
        run<C> (set->down4, down4.window(), a[p]);
        tickOversampled<C> (q[1]);
        down4.push<C> (q[1]);
    }
    down2.push<C> (a[0]);
    down2.push<C> (a[1]);
    // Unlike at 2x, both samples are pushed before the read. This takes one doubled-rate sample
    // off the delay, which the 27-tap stages had made odd, so it comes to whole host samples.
    run<C> (set->down2, down2.window(), x);
}

void Te2Engine::process (float* const* channels, int numChannels, int numSamples, const Te2Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (! (sampleRate > 0.0))
        prepare (48000.0);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    // With more than two channels only the first two are processed.
    if (std::clamp (numChannels, 1, 2) == 2)
        processBlock<2> (channels, numSamples, params, inRamp, m);
    else
        processBlock<1> (channels, numSamples, params, inRamp, m);
}

template <int C>
void Te2Engine::processBlock (float* const* channels, int numSamples, const Te2Params& p, const float* inRamp, double mix) noexcept
{
    const double target[8] { knob (p.te_lfb), knob (p.te_lfa), knob (p.te_hfb), knob (p.te_hfq), knob (p.te_hfa),
                             knob (p.te_mlp), knob (p.te_mdip), knob (p.te_mhp) };
    const int switches[6] { std::clamp (p.te_lff, 0, 3), std::clamp (p.te_hff, 0, 9), std::clamp (p.te_hfaf, 0, 2),
                            std::clamp (p.te_mlf, 0, 4), std::clamp (p.te_mmf, 0, 10), std::clamp (p.te_mhf, 0, 4) };
    const double programTarget = std::pow (10.0, (te2OutputTaperDb (te2PeOutputTaper, knob (p.te_pout)) + te2PeOutputOffsetDb) / 20.0);
    const double midTarget = std::pow (10.0, (te2OutputTaperDb (te2MeOutputTaper, knob (p.te_mout)) + te2MeOutputOffsetDb) / 20.0);
    if (firstBlock)
    {
        programGain = programTarget;
        midGain = midTarget;
    }

    // Without minimum-phase kernels the dry path waits as long as the resamplers delay, 69 samples
    // at 48 kHz; with them it is not delayed.
    const bool minimum = zeroLatency && minimum127 != nullptr && minimumSet != nullptr;
    set = minimum ? minimumSet : linearSet;
    const int dryDelay = ! minimum && latency > 0 ? latency : 0;

    const double a = std::exp (-1.0 / (0.012 * sampleRate));
    const double fadeStep = 1.0 / (0.02 * sampleRate);
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    mixGlide.begin (mix);

    for (int start = 0; start < numSamples; start += 16)
    {
        const int n = std::min (16, numSamples - start);
        // Takes n one-pole steps at once. At 48 kHz a = exp(-1 / 576), so 16 samples cover 1 -
        // exp(-16 / 576), about 2.7 % of the remaining way. A shorter last piece covers less, so
        // the speed does not hang on the block length.
        const double move = 1.0 - std::pow (a, (double) n);
        for (int k = 0; k < 8; ++k)
            smoothed[k] = firstBlock ? target[k] : smoothed[k] + (target[k] - smoothed[k]) * move;

        const bool switchMoved = ! std::equal (switches, switches + 6, lastSwitches);
        bool valueMoved = false;
        // The comparison is with the values last designed, not with the last sub-block, so slow
        // drift adds up until it causes a redesign.
        for (int k = 0; k < 8; ++k)
            valueMoved = valueMoved || std::abs (smoothed[k] - lastValues[k]) > 1e-7;

        if (firstBlock)
        {
            designSlot (active, switches);
            std::copy (switches, switches + 6, lastSwitches);
            std::copy (smoothed, smoothed + 8, lastValues);
        }
        else if (switchMoved && crossfade >= 1.0)
        {
            const int next = 1 - active;
            designSlot (next, switches);
            // The 10 values are 5 elements times 2 channels: the new network goes on from the
            // stored states instead of from rest. The mid sections start from zero (2 sets x 3
            // sections x 2 states x 2 channels = 24), which clears what an earlier fade left
            // there.
            std::copy (&program[active][0][0], &program[active][0][0] + 10, &program[next][0][0]);
            std::fill (&mid[next][0][0][0][0], &mid[next][0][0][0][0] + 24, 0.0);
            active = next;
            crossfade = 0.0;
            // At 48 kHz this is 1 / (0.025 x 192000) = 1 / 4800. Advanced by factor = 4 steps per
            // host sample, the fade ends after 1200 samples, or 25 ms.
            crossfadeStep = 1.0 / (0.025 * internalRate);
            std::copy (switches, switches + 6, lastSwitches);
            std::copy (smoothed, smoothed + 8, lastValues);
        }
        else if (valueMoved)
        {
            if (crossfade < 1.0)
            {
                // Each slot keeps its own switches while they crossfade: the fading one goes
                // on sounding as it did, and a newer switch move waits for the fade to end.
                const int own[6] { slotSwitches[1 - active][0], slotSwitches[1 - active][1], slotSwitches[1 - active][2],
                                   slotSwitches[1 - active][3], slotSwitches[1 - active][4], slotSwitches[1 - active][5] };
                // lastSwitches is what the active slot was designed with, so a newer move still
                // differs from it after the fade and is taken up then. own is a copy because
                // designSlot writes the slotSwitches row it would otherwise be reading.
                designSlot (active, lastSwitches);
                designSlot (1 - active, own);
            }
            else
            {
                designSlot (active, switches);
                std::copy (switches, switches + 6, lastSwitches);
            }
            std::copy (smoothed, smoothed + 8, lastValues);
        }
        firstBlock = false;

        for (int i = start; i < start + n; ++i)
        {
            // A half switched out holds its output gain: on its way out it is heard at the
            // gain it had, and once out at none. Glided on as the half faded, an output
            // raised 13 dB (and the other half's 8 dB) with both halves switched out played
            // the fading halves hotter than either setting (6.2 dB). Switched in from out,
            // a half starts at its setting.
            auto followGain = [&a] (double& gain, double gainTarget, bool in, double rampWas)
            {
                if (in)
                    gain = rampWas <= 0.0 ? gainTarget : toneGlideGain (gain, gainTarget, 1.0 - a);
            };
            // The ramps are passed before they step, so a half coming in is still seen at 0 on its
            // first sample and takes its target gain at once.
            followGain (programGain, programTarget, p.te_pin, programRamp);
            followGain (midGain, midTarget, p.te_min, midRamp);
            programRamp = std::clamp (programRamp + (p.te_pin ? fadeStep : -fadeStep), 0.0, 1.0);
            midRamp = std::clamp (midRamp + (p.te_min ? fadeStep : -fadeStep), 0.0, 1.0);
            // A half on its way out still plays what its old setting gave it, which a
            // low mix may have left unheard: a mix raised over it waits until it is out
            // (raised as the program half faded out, from 1 % to 68 %, the mix weighed
            // the old setting's wet, 19 dB above the input, at the new share: 7 dB above
            // both settings).
            const bool halfLeaving = (! p.te_pin && programRamp > 0.0) || (! p.te_min && midRamp > 0.0);
            const double mixNow = mixGlide.next (halfLeaving ? std::min (mix, mixGlide.now) : mix, mixStep);
            programScale = gainP[rateIndex] * programGain * banks[0].gain;
            midScale = gainM[rateIndex] * midGain * banks[1].gain;
            outputScale = gainO[rateIndex] * banks[2].gain;

            double x[2];
            for (int c = 0; c < C; ++c)
                x[c] = channels[c][i];
            runChain<C> (x);
            const float ramp = inRamp != nullptr ? inRamp[i] : 1.0f;
            for (int c = 0; c < C; ++c)
            {
                const float in = channels[c][i];
                float d = in;
                if (dryDelay > 0)
                {
                    // Read the sample written dryDelay samples ago, then write this one.
                    d = (float) dry[c][dryIndex];
                    dry[c][dryIndex] = in;
                }
                channels[c][i] = toneMixSample (d, x[c], mixNow, ramp, false);
            }
            // The ring wraps at dryDelay rather than at the array's 70, so its length is the
            // delay. It moves on only after both channels have used this place.
            if (dryDelay > 0)
                dryIndex = dryIndex + 1 < dryDelay ? dryIndex + 1 : 0;
            if (crossfade < 1.0)
                crossfade = std::min (1.0, crossfade + factor * crossfadeStep);
        }
    }

    // A non-finite state would keep feeding itself through the recursion. The first program
    // element is tested after the block, and only the channel concerned is cleared.
    for (int c = 0; c < C; ++c)
        if (! std::isfinite (program[active][0][c]))
            clearChannel (c);
}

// The template is public but defined here; these instantiations let other translation units link
// to it.
template void Te2Engine::tickOversampled<1> (double*) noexcept;
template void Te2Engine::tickOversampled<2> (double*) noexcept;
