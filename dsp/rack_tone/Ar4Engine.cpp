/*
 * Runs an equalizer model above the host rate: each input sample is interpolated into `factor`
 * phases, each phase ticks the high-pass, low-pass and the state-space sections A and B, and only
 * the first phase's result is kept. Pots glide and filters are redesigned once per 16 samples,
 * while gains, mixes and fades move every sample. Two design slots with their own states let a
 * switch change fade from the old filters to the new. `prepare` builds the kernel phases and
 * lengths and ends in `reset`; the first `process` after that starts at its settings instead of
 * gliding to them.
 */
#include "dsp/rack_tone/Ar4Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ar4ClearSectionState (Ar4SectionState& s) noexcept
{
    s = Ar4SectionState {};
}

// Transposed direct form II sections in series, with a0 taken as 1. `states` needs two values for
// each section; a count of 0 returns the input unchanged.
double ar4RunCascade (const Ar4Biquad* sections, int count, double (*states)[2], double x) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto& q = sections[i];
        double* z = states[i];
        const double y = q.b0 * x + z[0];
        z[0] = q.b1 * x - q.a1 * y + z[1];
        z[1] = q.b2 * x - q.a2 * y;
        x = y;
    }
    return x;
}

// The high-pass table entry is used for every code, its gain applied before the cascade. Low-pass
// code 0 skips the cascade and its gain altogether, leaving the low-pass states as they were.
double ar4ModelTick (const Ar4Design& d, Ar4SectionState& s, double x, int tableSet) noexcept
{
    const auto& tables = ar4SwitchTables[tableSet];
    const auto& hp = tables.hp[d.highPassCode];
    double v = ar4RunCascade (hp.s, hp.count, s.hp, x * hp.gain);
    const auto& lp = tables.lp[d.lowPassCode];
    if (d.lowPassCode != 0)
        v = ar4RunCascade (lp.s, lp.count, s.lp, v) * lp.gain;

    // Section A then B, each output and next state from the state before the sample.
    const auto& A = d.a;
    const double ya = A.Cd[0] * s.a[0] + A.Cd[1] * s.a[1] + A.Cd[2] * s.a[2] + A.Dd * v;
    double na[3];
    for (int r = 0; r < 3; ++r)
        na[r] = A.Ad[r][0] * s.a[0] + A.Ad[r][1] * s.a[1] + A.Ad[r][2] * s.a[2] + A.Bd[r] * v;
    for (int r = 0; r < 3; ++r)
        s.a[r] = na[r];

    const auto& B = d.b;
    const double yb = B.Cd[0] * s.b[0] + B.Cd[1] * s.b[1] + B.Cd[2] * s.b[2] + B.Cd[3] * s.b[3] + B.Dd * ya;
    double nb[4];
    for (int r = 0; r < 4; ++r)
        nb[r] = B.Ad[r][0] * s.b[0] + B.Ad[r][1] * s.b[1] + B.Ad[r][2] * s.b[2] + B.Ad[r][3] * s.b[3] + B.Bd[r] * ya;
    for (int r = 0; r < 4; ++r)
        s.b[r] = nb[r];
    return yb;
}

#if defined(__SSE2__)
namespace
{
    // `_mm_set_pd` takes the high lane first, hence the swapped arguments: `a` is the low lane, as
    // `unlanes` stores it back.
    inline __m128d lanes (double a, double b) noexcept { return _mm_set_pd (b, a); }
    inline void unlanes (__m128d v, double& a, double& b) noexcept
    {
        _mm_storel_pd (&a, v);
        _mm_storeh_pd (&b, v);
    }
    inline __m128d splat (double v) noexcept { return _mm_set1_pd (v); }

    // Keep the order of the sums equal to `ar4RunCascade`: mono and stereo take different paths,
    // and reordered rounding would make them differ.
    __m128d cascadePair (const Ar4Biquad* sections, int count, double (*s0)[2], double (*s1)[2], __m128d x) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& q = sections[i];
            const __m128d z0 = lanes (s0[i][0], s1[i][0]), z1 = lanes (s0[i][1], s1[i][1]);
            const __m128d y = _mm_add_pd (_mm_mul_pd (splat (q.b0), x), z0);
            const __m128d n0 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (splat (q.b1), x), _mm_mul_pd (splat (q.a1), y)), z1);
            const __m128d n1 = _mm_sub_pd (_mm_mul_pd (splat (q.b2), x), _mm_mul_pd (splat (q.a2), y));
            unlanes (n0, s0[i][0], s1[i][0]);
            unlanes (n1, s0[i][1], s1[i][1]);
            x = y;
        }
        return x;
    }

    /** One state-space step of N states for both channels: the output and the next
        states from the states before the sample, summed in the order of the scalar tick. */
    template <int N, typename Section>
    __m128d statePair (const Section& sec, double* a0, double* a1, __m128d v) noexcept
    {
        // All old states are copied before the rows are computed, because `unlanes` overwrites a0
        // and a1 row by row while later rows still need the values from before the sample.
        __m128d u[(std::size_t) N];
        for (int k = 0; k < N; ++k)
            u[k] = lanes (a0[k], a1[k]);
        __m128d y = _mm_mul_pd (splat (sec.Cd[0]), u[0]);
        for (int k = 1; k < N; ++k)
            y = _mm_add_pd (y, _mm_mul_pd (splat (sec.Cd[k]), u[k]));
        y = _mm_add_pd (y, _mm_mul_pd (splat (sec.Dd), v));
        for (int r = 0; r < N; ++r)
        {
            __m128d n = _mm_mul_pd (splat (sec.Ad[r][0]), u[0]);
            for (int k = 1; k < N; ++k)
                n = _mm_add_pd (n, _mm_mul_pd (splat (sec.Ad[r][k]), u[k]));
            n = _mm_add_pd (n, _mm_mul_pd (splat (sec.Bd[r]), v));
            unlanes (n, a0[r], a1[r]);
        }
        return y;
    }

    /** ar4ModelTick for both channels of one slot at once. */
    __m128d modelTickPair (const Ar4Design& d, Ar4SectionState& s0, Ar4SectionState& s1, __m128d x, int tableSet) noexcept
    {
        const auto& tables = ar4SwitchTables[tableSet];
        const auto& hp = tables.hp[d.highPassCode];
        __m128d v = cascadePair (hp.s, hp.count, s0.hp, s1.hp, _mm_mul_pd (x, splat (hp.gain)));
        const auto& lp = tables.lp[d.lowPassCode];
        if (d.lowPassCode != 0)
            v = _mm_mul_pd (cascadePair (lp.s, lp.count, s0.lp, s1.lp, v), splat (lp.gain));
        const __m128d ya = statePair<3> (d.a, s0.a, s1.a, v);
        return statePair<4> (d.b, s0.b, s1.b, ya);
    }
}
#endif

// Maps -15..+15 dB to 0..1 and rounds down to steps of 1/32768: 0 dB gives 0.5, +6 dB gives 0.7,
// step 22937.6, so 22937. The 0.0001 keeps a value that rounding left just under a whole step from
// falling to the one below.
double ar4GainKnobPosition (float gainDb) noexcept
{
    const double p = std::clamp ((double) gainDb / 30.0 + 0.5, 0.0, 1.0);
    return std::floor (p * 32768.0 + 0.0001) / 32768.0;
}

// Quantizes -24..+12 dB in the same steps, then counts 6 dB as an exact doubling: +12 dB gives 4
// and -24 dB gives 1/16. 0 dB falls on step 21845 of 21845.33, about 0.0004 dB below unity.
double ar4OutputGain (float outputDb) noexcept
{
    const double db = std::clamp ((double) outputDb, -24.0, 12.0);
    const double q = std::floor (std::clamp ((db + 24.0) / 36.0, 0.0, 1.0) * 32768.0 + 0.0001) / 32768.0;
    return std::exp2 ((q * 36.0 - 24.0) / 6.0);
}

//==============================================================================

void Ar4Engine::prepare (double rate)
{
    const double fs = rate > 0.0 ? rate : 48000.0;
    sampleRate = fs;
    // A negative class means no kernel serves this rate: the model then runs at the host rate,
    // with factor 1, no interpolation and no latency.
    rateClass = nearestRateClass4 (fs);
    factor = rateClass < 0 ? 1 : (rateClass <= 1 ? 4 : 2);
    oversampledRate = factor * fs;
    // The switch filters come as finished coefficients for two rates, so the nearer one is taken:
    // 192000 Hz picks set 0, 176400 Hz set 1.
    tableSet = std::abs (oversampledRate - 192000.0) < std::abs (oversampledRate - 176400.0) ? 0 : 1;
    const int taps = rateClass < 0 ? 0 : ar4KernelTaps (rateClass);
    // The delay to the kernel's middle tap, turned from oversampled into input samples: 257 taps
    // at factor 4 would give 128 / 4 = 32.
    latency = rateClass < 0 ? 0 : (taps - 1) / 2 / factor;

    const double* linear = rateClass < 0 ? nullptr : ar4InterpolationKernel (rateClass);
    minimumKernel = rateClass < 0 ? nullptr : minPhaseKernelFor (linear, taps).data();

    // Rounded up, so that the phases holding one tap more than the others still fit.
    const int phaseLength = rateClass < 0 ? 0 : (taps + factor - 1) / factor;
    // The zeros matter beyond the taps: shorter phases end early, and `process` reads in pairs,
    // one entry past an odd phase length.
    for (auto& flavour : phases)
        for (auto& phase : flavour)
            std::fill (std::begin (phase), std::end (phase), 0.0);
    // Splits each kernel into its phases, index 0 the linear and 1 the minimum-phase one. At
    // factor 4, phase 1 receives taps 1, 5, 9 and so on, the ones that meet whole input samples
    // when interpolating that position.
    for (int k = 0; k < 2 && linear != nullptr; ++k)
    {
        const double* kernel = k == 0 ? linear : minimumKernel;
        for (int p = 0; p < factor; ++p)
            for (int j = 0; p + j * factor < taps; ++j)
                phases[k][p][j] = kernel[p + j * factor];
    }

    for (auto& c : channel)
    {
        c.kernel = linear;
        c.taps = taps;
        c.factor = factor;
        c.phaseLength = phaseLength;
        c.dryLength = std::max (latency, 1);
    }
    // Must follow the new lengths: a write position or dry index left from a longer line could lie
    // outside the new one.
    reset();
}

// Clears signal memory only; the kernel lengths from `prepare`, the designs and the glides stay.
// `process` relies on this to restart one channel without disturbing the other.
void Ar4Engine::clearChannel (Channel& c) noexcept
{
    std::fill (std::begin (c.line), std::end (c.line), 0.0);
    c.writePos = 0;
    for (auto& s : c.state)
        ar4ClearSectionState (s);
    std::fill (std::begin (c.dry), std::end (c.dry), 0.0f);
    c.dryIndex = 0;
}

void Ar4Engine::reset() noexcept
{
    for (auto& c : channel)
        clearChannel (c);
    // 1 means that only the active slot is heard and ticked.
    crossfade = 1.0;
    crossfadeStep = 0.0;
    firstBlock = true;
    mixGlide.reset();
    active = 0;
    // -1 lies outside the pots' 0..1 and, below, outside the switch codes, so nothing left from
    // before the reset can pass for a current design.
    for (auto& p : designedPosition)
        p = -1.0;
    for (auto& d : design)
        d.shelfCode = d.midCode = -1;
}

// Designs at the current `position`, so the pots must be moved first. The caller records
// `designedPosition` itself, since one move may redesign both slots.
void Ar4Engine::designSlot (Ar4Design& slot, int highPass, int lowPass, int shelf, int mid) noexcept
{
    ar4DesignSectionA (slot.a, ar4SectionAFits[shelf], position[0], position[1], oversampledRate);
    ar4DesignSectionB (slot.b, ar4SectionBFits[mid], position[2], position[3], oversampledRate);
    slot.highPassCode = highPass;
    slot.lowPassCode = lowPass;
    slot.shelfCode = shelf;
    slot.midCode = mid;
}

double Ar4Engine::modelOut (Channel& c, double x) noexcept
{
    const int slot = active;
    const double now = ar4ModelTick (design[slot], c.state[slot], x, tableSet);
    // The idle slot's state goes stale here, which does no harm: the next switch change overwrites
    // it with the active slot's.
    if (crossfade >= 1.0)
        return now;
    const double old = ar4ModelTick (design[1 - slot], c.state[1 - slot], x, tableSet);
    return old * (1.0 - crossfade) + now * crossfade;
}

void Ar4Engine::process (float* const* channels, int numChannels, int numSamples, const Ar4Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (! (sampleRate > 0.0))
        prepare (48000.0);
    // A count of 0 still processes one channel, so channels[0] has to be valid whenever there are
    // samples; channels past the second are left untouched.
    const int used = std::clamp (numChannels, 1, 2);

    // Pot order: LF, HF (section A), LMF, HMF (section B).
    const double target[4] { ar4GainKnobPosition (params.ar_lf), ar4GainKnobPosition (params.ar_hf),
                             ar4GainKnobPosition (params.ar_lmf), ar4GainKnobPosition (params.ar_hmf) };
    auto index = [] (int v) { return std::clamp (v, 0, 3); };
    // Packs two four-way switches into one index of 0..15: high 2 with low 1 gives 2 + 4 = 6. The
    // filter buttons below form three-bit codes in the same way, with 0 for none pressed.
    const int shelf = index (params.ar_hff) + 4 * index (params.ar_lff);
    const int mid = index (params.ar_hmff) + 4 * index (params.ar_lmff);
    const int highPass = 4 * (int) params.ar_hp25 + 2 * (int) params.ar_hp50 + (int) params.ar_hp100;
    const int lowPass = 4 * (int) params.ar_lp15 + 2 * (int) params.ar_lp12 + (int) params.ar_lp9;
    const double sizeTarget = ar4OutputGain (params.ar_out);
    const double signTarget = params.ar_phase ? -1.0 : 1.0;
    const double eqInTarget = params.ar_in ? 1.0 : 0.0;

    if (firstBlock)
    {
        std::copy (std::begin (target), std::end (target), std::begin (position));
        outputSize = sizeTarget;
        outputSign = signTarget;
        eqInMix = eqInTarget;
    }

    const double fs = sampleRate;
    // Poles are per input sample, and so independent of the oversampling factor. "EQ In" moves
    // linearly instead, over 20 ms, or 960 samples at 48 kHz.
    const double potPole = std::exp (-1.0 / (0.012 * fs));
    const double gainPole = std::exp (-1.0 / (0.01 * fs));
    const double signPole = std::exp (-1.0 / (0.002 * fs));
    const double eqInStep = 1.0 / (0.02 * fs);
    const bool useMinimum = zeroLatency && minimumKernel != nullptr;
    // Only the linear kernel delays the wet path by `latency`, so only then is the dry path
    // delayed to meet it; otherwise their sum would comb.
    const bool delayDry = rateClass >= 0 && ! useMinimum;
    const double (*kernelPhases)[66] = phases[useMinimum ? 1 : 0];
    const double m = mix;
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    mixGlide.begin (m);

    for (int start = 0; start < numSamples; start += 16)
    {
        const int n = std::min (16, numSamples - start);

        // With the path faded out nothing of it is heard: the pots and switches stand at
        // their settings, so that "EQ In" switched on brings the path in at them. Gliding
        // on from the setting it had run under unheard, a high band boosted 13 dB came in
        // under an output still falling 21 dB from +12 dB (7 dB over both settings).
        const bool unheard = eqInMix <= 0.0;
        // Ends a running switch fade at once, so that a waiting switch change can be taken in this
        // same chunk.
        if (unheard)
            crossfade = 1.0;
        if (firstBlock || unheard)
            std::copy (std::begin (target), std::end (target), std::begin (position));
        else
        {
            // Raising the pole to n makes the glide independent of how the host cuts its blocks:
            // 10 samples and then 6 leave the same distance as 16. At 48 kHz a full chunk covers
            // about 2.7 % of the way.
            const double step = 1.0 - std::pow (potPole, (double) n);
            for (int k = 0; k < 4; ++k)
                position[k] += (target[k] - position[k]) * step;
        }

        auto& now = design[active];
        // Compared with the active slot's codes, and acted on only when no fade is running: a
        // switch thrown 10 ms into a 25 ms fade waits for its end, as there are just two slots.
        // Pot moves are still followed meanwhile.
        const bool codesDiffer = now.highPassCode != highPass || now.lowPassCode != lowPass
                                 || now.shelfCode != shelf || now.midCode != mid;
        auto moved = [&] {
            // Measured from the last design, not the last chunk, so slow movement adds up until it
            // counts. 1e-7 is far below a pot step of about 3e-5, and it ends the redesigning once
            // a glide has settled.
            for (int k = 0; k < 4; ++k)
                if (std::abs (position[k] - designedPosition[k]) > 1e-7)
                    return true;
            return false;
        };
        if (firstBlock)
        {
            designSlot (now, highPass, lowPass, shelf, mid);
            std::copy (std::begin (position), std::end (position), std::begin (designedPosition));
        }
        else if (codesDiffer && crossfade >= 1.0)
        {
            const int next = 1 - active;
            auto& slot = design[next];
            designSlot (slot, highPass, lowPass, shelf, mid);
            for (int c = 0; c < 2; ++c)
            {
                auto& st = channel[c].state;
                // The new slot goes on from the running states, so sections A and B do not start
                // from silence. A high-pass or low-pass whose code changed is cleared, as its old
                // states belong to other filters.
                st[next] = st[active];
                if (slot.highPassCode != now.highPassCode)
                    for (auto& z : st[next].hp)
                        z[0] = z[1] = 0.0;
                if (slot.lowPassCode != now.lowPassCode)
                    for (auto& z : st[next].lp)
                        z[0] = z[1] = 0.0;
            }
            // Not before the copies above, which read the old slot through `active`.
            active = next;
            crossfade = unheard ? 1.0 : 0.0;
            crossfadeStep = 1.0 / (0.025 * oversampledRate);
            std::copy (std::begin (position), std::end (position), std::begin (designedPosition));
        }
        else if (moved())
        {
            // Redesigns with the slot's own codes, so a waiting switch change cannot slip in
            // without its fade. During a fade the outgoing slot follows the pots too.
            designSlot (now, now.highPassCode, now.lowPassCode, now.shelfCode, now.midCode);
            if (crossfade < 1.0)
            {
                auto& other = design[1 - active];
                designSlot (other, other.highPassCode, other.lowPassCode, other.shelfCode, other.midCode);
            }
            std::copy (std::begin (position), std::end (position), std::begin (designedPosition));
        }
        firstBlock = false;

        for (int i = start; i < start + n; ++i)
        {
            if (eqInMix <= 0.0)   // out and unheard: at their settings (see below)
            {
                outputSize = sizeTarget;
                outputSign = signTarget;
                mixGlide.now = m;
            }
            // The clamp makes the ramp land on exactly 0 or 1, which the tests for a finished fade
            // depend on.
            if (eqInMix != eqInTarget)
                eqInMix = std::clamp (eqInMix + (eqInTarget > eqInMix ? eqInStep : -eqInStep), 0.0, 1.0);
            // In decibels, as the output steps. While "EQ In" fades the path out, a raised
            // output gain or mix holds where it was (a lowered one glides on): glided up, they
            // played the fading path up to 15 dB hotter than either setting (7 dB). Once the
            // path is out, neither is heard and both stand at their settings, so that the
            // path comes back in at them.
            //
            // The output's sign and size glide apart: the sign passes through zero in 2 ms
            // while the size keeps to decibels. Glided as one plain gain through zero, an
            // output lowered 30 dB with the polarity flipped stood at the old sign and
            // nearly the old size for some 30 ms, while the mix and the raised bands rose
            // over it (6 dB over both settings).
            double mixNow = mixGlide.now;
            if (eqInTarget > 0.0 || sizeTarget <= outputSize)
                outputSize = toneGlideGain (outputSize, sizeTarget, 1.0 - gainPole);
            if (outputSign != signTarget)
            {
                // At 48 kHz a flip from +1 to -1 crosses zero after about 67 samples (96 times ln
                // 2). The snap below ends the approach, which would otherwise creep on towards the
                // target.
                outputSign = signTarget + (outputSign - signTarget) * signPole;
                if (std::abs (outputSign - signTarget) < 1.0e-9)
                    outputSign = signTarget;
            }
            if (eqInTarget > 0.0 || m <= mixNow)
                mixNow = mixGlide.next (m, mixStep);
            if (eqInTarget <= 0.0 && eqInMix <= 0.0)
            {
                outputSize = sizeTarget;
                outputSign = signTarget;
                mixNow = mixGlide.now = m;
            }
            const double outputGain = outputSign * outputSize;
            const double ramp = inRamp != nullptr ? (double) inRamp[i] : 1.0;

            // Both channels' interpolated phases first, then the model ticks of the two
            // channels side by side, so that their independent recursions overlap.
            double phaseValue[2][4] {};
            double wet[2] {};
            for (int ch = 0; ch < used; ++ch)
            {
                auto& c = channel[ch];
                const double x = (double) channels[ch][i];
                // With factor 1 the sample itself is the only phase, and the delay line is not
                // used.
                if (rateClass < 0)
                {
                    phaseValue[ch][0] = x;
                    continue;
                }
                // The position runs backwards, so w[0] is the newest sample and w[j] the one j
                // samples earlier, matching tap j of a phase. Each sample is written twice, a
                // phase length apart, so the window never wraps: at length 65, position 64 also
                // fills 129.
                c.writePos = c.writePos == 0 ? c.phaseLength - 1 : c.writePos - 1;
                c.line[c.writePos] = c.line[c.writePos + c.phaseLength] = x;
                const double* w = c.line + c.writePos;
                // All phases in one pass over the line, two taps at a time; the kernels
                // are zero-padded to an even length.
                const int pairs = (c.phaseLength + 1) / 2;
#if defined(__SSE2__)
                __m128d acc[4] { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
                for (int j = 0; j < 2 * pairs; j += 2)
                {
                    const __m128d wv = _mm_loadu_pd (w + j);
                    for (int p = 0; p < factor; ++p)
                        acc[p] = _mm_add_pd (acc[p], _mm_mul_pd (_mm_loadu_pd (kernelPhases[p] + j), wv));
                }
                for (int p = 0; p < factor; ++p)
                {
                    double two[2];
                    _mm_storeu_pd (two, acc[p]);
                    phaseValue[ch][p] = two[0] + two[1];
                }
#else
                for (int p = 0; p < factor; ++p)
                {
                    const double* h = kernelPhases[p];
                    // Even and odd taps are summed apart, like the two lanes of the SSE2 branch,
                    // so both add in the same order.
                    double even = 0.0, odd = 0.0;
                    for (int j = 0; j < 2 * pairs; j += 2)
                    {
                        even += h[j] * w[j];
                        odd += h[j + 1] * w[j + 1];
                    }
                    phaseValue[ch][p] = even + odd;
                }
#endif
            }
            // Phase 0 is the kept output; the later phases only advance the model.
#if defined(__SSE2__)
            if (used == 2)
            {
                for (int p = 0; p < factor; ++p)
                {
                    const __m128d x = lanes (phaseValue[0][p], phaseValue[1][p]);
                    const int slot = active;
                    __m128d y = modelTickPair (design[slot], channel[0].state[slot], channel[1].state[slot], x, tableSet);
                    if (crossfade < 1.0)
                    {
                        // The outgoing slot has to tick on every phase, not just the kept one, or
                        // its filters would run at the wrong rate during the fade.
                        const __m128d old = modelTickPair (design[1 - slot], channel[0].state[1 - slot], channel[1].state[1 - slot], x, tableSet);
                        y = _mm_add_pd (_mm_mul_pd (old, splat (1.0 - crossfade)), _mm_mul_pd (y, splat (crossfade)));
                    }
                    if (p == 0)
                        unlanes (y, wet[0], wet[1]);
                }
            }
            else
#endif
            for (int p = 0; p < factor; ++p)
                for (int ch = 0; ch < used; ++ch)
                {
                    const double y = modelOut (channel[ch], phaseValue[ch][p]);
                    if (p == 0)
                        wet[ch] = y;
                }

            for (int ch = 0; ch < used; ++ch)
            {
                auto& c = channel[ch];
                const float input = channels[ch][i];
                float dry = input;
                if (delayDry)
                {
                    // Reading before writing makes the delay exactly `dryLength` samples.
                    dry = c.dry[c.dryIndex];
                    c.dry[c.dryIndex] = input;
                    c.dryIndex = c.dryIndex + 1 == c.dryLength ? 0 : c.dryIndex + 1;
                }
                const double d = (double) dry;
                // Output gain and polarity act on the wet signal alone, so with "EQ In" out the
                // dry signal passes at its own level and sign.
                const double processed = (wet[ch] * outputGain - d) * eqInMix + d;
                // `ramp` scales the distance from the delayed dry signal, so 0 gives that signal
                // with its latency kept. With d 0.2, processed 0.6 and mix 0.5, a ramp of 1 gives
                // 0.4 and a ramp of 0.5 gives 0.3.
                const double out = d + ramp * (processed * mixNow + d * (1.0 - mixNow) - d);
                channels[ch][i] = zeroIfNonFinite ((float) out);
            }
            // Advances once per input sample, by `factor` oversampled steps, so all phases of a
            // sample share one weight. At 48 kHz the fade takes 1200 samples.
            if (crossfade < 1.0)
                crossfade = std::min (1.0, crossfade + factor * crossfadeStep);
        }
    }

    for (int ch = 0; ch < used; ++ch)
    {
        const auto& s = channel[ch].state[active];
        // A NaN or infinity in the recursion would feed itself from then on. Clearing the channel,
        // both slots and delay lines included, lets the next block start from silence.
        if (! std::isfinite (s.a[0]) || ! std::isfinite (s.b[0]))
            clearChannel (channel[ch]);
    }
}
