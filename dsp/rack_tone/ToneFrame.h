#pragma once

#include "dsp/eq/Df1Section.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** What the tone engines of the rack share: the sample-rate classes their fitted tables
    are indexed by, the section designers, the resonator bank, the dry/wet and IN-fade law,
    and the 2x / 4x oversampling chain with its resampler kernels. Everything here is a
    pure function or a plain record: callable from any thread, nothing allocates except
    where a comment says so. */

//==============================================================================
// Rate classes.

/** The four-rate FIR families: 0 near 48 kHz, 1 near 44.1 kHz, 2 near 96 kHz, 3 near
    88.2 kHz; -1 from 150 kHz up. Ties go to the 48 kHz and 96 kHz families. */
int nearestRateClass4 (double sampleRate) noexcept;

/** Index 0..5 of the fitted rate 44.1, 48, 88.2, 96, 176.4, 192 kHz nearest on a log
    scale; a later rate wins only when strictly nearer, so a tie keeps the lower one.
    NaN gives 0. */
int nearestFittedRate6 (double sampleRate) noexcept;
int te2NearestRate6 (double sampleRate) noexcept;

/** The same rule over 44.1, 48, 88.2 and 96 kHz. */
int nearestFittedRate4 (double sampleRate) noexcept;

/** 0 below 46 kHz, 1 below 70 kHz, 2 below 92 kHz, else 3. */
int splitRateClass4 (double sampleRate) noexcept;

//==============================================================================
// Section designers.

/** A biquad with a0 = 1. */
struct ToneBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Re-maps a biquad designed at the `fitted` rate to `sampleRate` by the all-pass
    substitution z^-1 -> (z^-1 + c) / (1 + c z^-1), c = (fitted - fs) / (fitted + fs). */
ToneBiquad warpBiquadToRate (const ToneBiquad& section, double fitted, double sampleRate) noexcept;

/** Three biquads from 13 fitted log-parameters: p[0] the log of the linear gain, then per
    section the logs of wz, Qz, wp, Qp (rad/s) of (s^2 + s wz/Qz + wz^2) / (s^2 + s wp/Qp +
    wp^2), by the bilinear transform at `sampleRate` without prewarping. Returns the gain. */
double designFittedBiquads (const double* p, double sampleRate, ToneBiquad* sections) noexcept;

struct PeakSpec
{
    double frequency;   // Hz
    double q;
    double gainDb;
};

/** A peak of gainDb at the frequency, and its exact inverse, by the bilinear transform
    at `sampleRate`: run one after the other they are flat. */
void designPeakPair (const PeakSpec& spec, double sampleRate, ToneBiquad& peak, ToneBiquad& inverse) noexcept;

/** First-order high-pass with prewarping: t = tan (w / (2 fs)) for the corner w (rad/s). */
struct ToneFirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

struct ToneFirstOrderState
{
    double x1 = 0.0, y1 = 0.0;
};

ToneFirstOrder designFirstOrderHighPass (double t) noexcept;

inline double runFirstOrder (const ToneFirstOrder& s, ToneFirstOrderState& z, double x) noexcept
{
    const double y = s.b0 * x + s.b1 * z.x1 - s.a1 * z.y1;
    z.x1 = x;
    z.y1 = y;
    return y;
}

//==============================================================================
// Resonator bank.

/** The two state arrays (w[n-1], w[n-2] per section) of one resonator bank for one
    channel. Sized by the owner's prepare; zero-initialised. */
struct DoubleVectorPair
{
    std::vector<double> first, second;

    /** Allocates. */
    void resize (int sections) { first.assign ((size_t) sections, 0.0); second.assign ((size_t) sections, 0.0); }
    void clear() noexcept;
};

struct ResonatorSection
{
    double a1 = 0.0, a2 = 0.0;
    double lp0 = 0.0, lp1 = 0.0, lp2 = 0.0;
    double bp0 = 0.0, bp1 = 0.0, bp2 = 0.0;
};

struct ResonatorBank
{
    std::vector<ResonatorSection> sections;
    std::vector<double> targetWeights;   // 2 count + 1: direct, then low-pass and band-pass per section
    std::vector<double> weights;
};

/** count two-pole sections spaced logarithmically from lowHz to highHz at quality q; the
    weights start as the direct path alone (1, 0, 0, ...). Allocates. */
void designResonatorBank (ResonatorBank& bank, int count, double lowHz, double highHz, double q, double sampleRate);

/** One sample through the bank with its current weights. */
double runResonatorBank (const ResonatorBank& bank, DoubleVectorPair& state, double x) noexcept;

//==============================================================================
// Dry/wet and IN-fade law.

/** Non-finite floats (all exponent bits set) become 0. */
inline float zeroIfNonFinite (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : v;
}

/** One step of a gain's one-pole glide (`smooth` the step's share, 0..1). Gains of one
    sign glide in decibels: glided as plain gains, a gain rising tens of decibels arrives
    within a few milliseconds while one falling as far still stands near its old value, and
    the stages between them, each on its way, play far above both settings. A change of
    sign (or from or to zero) glides through zero as plain gains. */
inline double toneGlideGain (double from, double to, double smooth) noexcept
{
    if (from == to)
        return to;
    if (from * to > 0.0)
    {
        const double moved = from * std::pow (to / from, smooth);
        return std::abs (moved / to - 1.0) < 1.0e-9 ? to : moved;
    }
    return from + (to - from) * smooth;
}

/** The output of a tone engine for one sample: the mix of the (latency-aligned) dry
    sample and the wet sample, faded in by the bay's IN ramp; `passThrough` selects the
    dry signal as the mix (a gain switch at "Off"). */
inline float toneMixSample (float dry, double wet, double mix, float inRamp, bool passThrough) noexcept
{
    const float mixed = passThrough ? dry : (float) ((double) dry * (1.0 - mix) + wet * mix);
    // The fade in double: in float, dry + (mixed - dry) would lose a quiet wet sample
    // under a loud dry one even with the ramp fully in.
    return zeroIfNonFinite ((float) ((double) dry + (double) inRamp * ((double) mixed - (double) dry)));
}

/** toneMixSample with the dry and wet weights given (ToneBlendGlide): dry x dryWeight +
    wet x wetWeight, faded in by the bay's IN ramp. */
inline float toneBlendSample (float dry, double wet, double dryWeight, double wetWeight, float inRamp) noexcept
{
    const float mixed = (float) ((double) dry * dryWeight + wet * wetWeight);
    return zeroIfNonFinite ((float) ((double) dry + (double) inRamp * ((double) mixed - (double) dry)));
}

/** The mix a tone engine plays, gliding like its gains (one pole, 10 ms at the host
    rate). Jumped at once, the mix weighed the new share of the wet signal while the wet
    gains were still on their way from the old settings, so a rise of the mix over a
    falling wet gain played the old, hot wet path. The first block after a reset starts
    at its mix, so a steady mix plays exactly as given. */
struct ToneMixGlide
{
    double now = -1.0;   // below 0: no block since the reset

    static double stepFor (double hostRate) noexcept { return stepOver (hostRate, 0.01); }
    /** The faster step of a lowered mix that must not weigh a hotter path for long: 2 ms. */
    static double fallStepFor (double hostRate) noexcept { return stepOver (hostRate, 0.002); }
    static double stepOver (double hostRate, double seconds) noexcept
    {
        const double fs = std::isfinite (hostRate) && hostRate > 0.0 ? hostRate : 48000.0;
        return 1.0 - std::exp (-1.0 / (seconds * fs));
    }
    /** Called once a block with the block's mix, before the first next(). */
    void begin (double mix) noexcept
    {
        if (now < 0.0)
            now = mix;
    }
    double next (double mix, double step) noexcept
    {
        now += (mix - now) * step;
        if (std::abs (mix - now) < 1.0e-9)
            now = mix;
        return now;
    }
    void reset() noexcept { now = -1.0; }
};

/** The dry and wet weights a tone engine plays its output with (the dry weight 1 - mix,
    the wet weight the mix times the gains after the wet path, with their sign), gliding
    from one setting's pair to the next's on one curve. Glided apart (the mix on one
    curve, an output gain on another), the moments between weigh the two in proportions
    neither setting has: where the dry and a polarity-flipped wet nearly cancel, those
    moments cancel far less than either setting and play well above both. On one curve
    every sample is a blend of the two settings' outputs.

    The progress from the old pair to the new one moves on a one pole. Plain, both weights
    move with it in proportion; in decibels (`Shape::decibels`) the wet weight glides in
    decibels while it keeps its sign (a gain raised tens of decibels does not arrive
    within a few milliseconds) and the dry weight follows its share of the way. A target
    changed during a glide starts a new one from the weights as they stand. The first
    block after a reset starts at its targets. */
struct ToneBlendGlide
{
    enum class Shape
    {
        plain,
        decibels
    };

    double dry = 0.0, wet = 0.0;   // the weights now
    double fromDry = 0.0, fromWet = 0.0, toDry = 0.0, toWet = 0.0;
    double progress = 1.0;      // 0 at the old pair, 1 at the new
    double wetLogRatio = 0.0;   // log (toWet / fromWet) for a decibel glide, else 0
    double shareScale = 1.0;    // 1 / (toWet / fromWet - 1) for a decibel glide
    bool started = false;

    /** Called once a block with the block's targets, before the first next(). */
    void begin (double dryTarget, double wetTarget, Shape shape) noexcept
    {
        if (! started)
        {
            jumpTo (dryTarget, wetTarget);
            return;
        }
        if (dryTarget == toDry && wetTarget == toWet)
            return;
        fromDry = dry;
        fromWet = wet;
        toDry = dryTarget;
        toWet = wetTarget;
        progress = 0.0;
        wetLogRatio = shape == Shape::decibels && fromWet * toWet > 0.0 ? std::log (toWet / fromWet) : 0.0;
        if (std::abs (wetLogRatio) < 1.0e-9)
            wetLogRatio = 0.0;
        shareScale = wetLogRatio == 0.0 ? 1.0 : 1.0 / std::expm1 (wetLogRatio);
    }

    /** Both weights at their targets at once. */
    void jumpTo (double dryTarget, double wetTarget) noexcept
    {
        dry = fromDry = toDry = dryTarget;
        wet = fromWet = toWet = wetTarget;
        progress = 1.0;
        wetLogRatio = 0.0;
        shareScale = 1.0;
        started = true;
    }

    /** Whether the glide under way raises the wet weight's size. */
    bool wetRising() const noexcept { return std::abs (toWet) > std::abs (fromWet); }

    /** One sample's step of the progress (`step` its share of the way left, 0..1). */
    void next (double step) noexcept
    {
        if (progress >= 1.0)
            return;
        progress += (1.0 - progress) * step;
        if (1.0 - progress < 1.0e-9)
        {
            progress = 1.0;
            dry = toDry;
            wet = toWet;
            return;
        }
        // The share of the way in the weights: the progress itself, or for a decibel glide
        // the wet weight's share of its way when its logarithm has moved by the progress.
        const double share = wetLogRatio == 0.0 ? progress : std::expm1 (progress * wetLogRatio) * shareScale;
        dry = fromDry + (toDry - fromDry) * share;
        wet = fromWet + (toWet - fromWet) * share;
    }

    void reset() noexcept { *this = ToneBlendGlide {}; }
};

/** The dry ring of the oversampled engines, N entries (a power of two) for delays below N:
    the sample written `delay` writes ago is read before the current one is written, so the
    delay is exactly `delay` (0 passes the input straight through). */
template <int N>
struct ToneDryLine
{
    static_assert ((N & (N - 1)) == 0, "a power of two");

    float line[(std::size_t) N] {};
    int pos = 0;

    float push (float x, int delay) noexcept
    {
        const float out = delay > 0 ? line[(pos - delay) & (N - 1)] : x;
        line[pos] = x;
        pos = (pos + 1) & (N - 1);
        return out;
    }
    void clear() noexcept { *this = ToneDryLine {}; }
};

/** The 256-entry dry ring most tone engines keep per channel. */
using ToneDryRing = ToneDryLine<256>;

/** Takes host sample n of C channels in: the input meter, each channel's dry sample from
    its dry line (dryDelay behind, so it lines up with the wet path) and the model's input
    at `gain`. Channel is an engine's per-channel state with a `dry` line. */
template <int C, typename Channel>
inline void toneTakeInput (float* const* channels, int n, Channel* channel, int dryDelay, double gain,
                           float& inPeak, float* dry, double* x) noexcept
{
    for (int c = 0; c < C; ++c)
    {
        const float in = channels[c][n];
        inPeak = std::max (inPeak, std::abs (in));
        dry[c] = channel[c].dry.push (in, dryDelay);
        x[c] = (double) in * gain;
    }
}

/** Gives host sample n of C channels back: the wet samples at `gain` on the output meter,
    mixed with the dry ones and faded in (toneMixSample). */
template <int C>
inline void toneGiveOutput (float* const* channels, int n, const float* dry, const double* wet, double gain, double mix,
                            float inRamp, bool passThrough, float& outPeak) noexcept
{
    for (int c = 0; c < C; ++c)
    {
        const double w = wet[c] * gain;
        outPeak = std::max (outPeak, (float) std::abs (w));
        channels[c][n] = toneMixSample (dry[c], w, mix, inRamp, passThrough);
    }
}

//==============================================================================
// Oversampling chain.

/** 87 taps, symmetric about tap 43: the first stage at twice the base rate, both for the
    interpolation (its two polyphase halves) and for the decimation. */
extern const double resamplerKernel87[87];
/** 17 taps, symmetric about tap 8: the second stage at four times the base rate. */
extern const double resamplerKernel17[17];

/** The chain's kernels, reversed and split by phase so that each filter reads its ring
    window front to back. Built from either the linear-phase tables or their
    minimum-phase copies; set() only copies. */
struct ToneChainKernels
{
    double up1Even[44] {}, up1Odd[44] {}, down1[87] {};
    double up2Even[9] {}, up2Odd[9] {}, down2[17] {};

    void set (const double* k87, const double* k17) noexcept;
};

/** A ring of N entries per channel (N a power of two) kept twice over, so that the last
    M <= N entries are always one contiguous window; both channels side by side so the two
    run in lockstep. */
template <int N>
struct ToneChainRing
{
    double d[static_cast<std::size_t> (2 * N)][2] {};
    int pos = 0;

    void push (int c, double v) noexcept { d[pos][c] = v; d[pos + N][c] = v; }
    void advance() noexcept { pos = (pos + 1) & (N - 1); }
    /** The window of the last M entries, oldest first (call before advance()). */
    const double* window (int m) const noexcept { return &d[pos + N - m + 1][0]; }
};

/** One channel pair's rings: 64 at the base rate, 16 and 32 at the quadrupled rate,
    128 at the doubled rate. */
struct ToneChainState
{
    ToneChainRing<64> in;
    ToneChainRing<16> up2;
    ToneChainRing<32> down2;
    ToneChainRing<128> down1;

    void clear() noexcept { *this = ToneChainState {}; }
    /** Empties one channel's side of every ring (a channel starting again alone). */
    void clearChannel (int c) noexcept
    {
        for (auto& e : in.d) e[c] = 0.0;
        for (auto& e : up2.d) e[c] = 0.0;
        for (auto& e : down2.d) e[c] = 0.0;
        for (auto& e : down1.d) e[c] = 0.0;
    }
};

/** Delay of the chain in base-rate samples: 47 at 4x, 43 at 2x. */
constexpr int toneChainDelay (int factor) noexcept { return factor == 4 ? 47 : 43; }

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace toneChainDetail
{
    /** Dot product of `m` reversed taps with a lockstep window, for channels 0..C-1, in
        four interleaved partial sums (the same order for each channel). */
    /*  The loops walk pointers to the tap past the last four and to the last tap, rather
        than counting a signed index whose doubled value the compiler cannot bound (it
        would have to assume the count could reach the overflow of 2 * i). */
    template <int C>
    inline void dot (const double* h, const double* w, int m, double* out) noexcept
    {
        double s[4][2] {};
        const double* const end = h + m;
        const double* const fourEnd = h + (m - m % 4);
        for (; h != fourEnd; h += 4, w += 8)
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < C; ++c)
                    s[k][c] += h[k] * w[2 * k + c];
        for (; h != end; ++h, w += 2)
            for (int c = 0; c < C; ++c)
                s[0][c] += h[0] * w[c];
        for (int c = 0; c < C; ++c)
            out[c] = (s[0][c] + s[1][c]) + (s[2][c] + s[3][c]);
    }

#if defined(__SSE2__)
    /** Both channels in one register: the same sums in the same order as above. */
    template <>
    inline void dot<2> (const double* h, const double* w, int m, double* out) noexcept
    {
        __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        const double* const end = h + m;
        const double* const fourEnd = h + (m - m % 4);
        for (; h != fourEnd; h += 4, w += 8)
        {
            s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_set1_pd (h[0]), _mm_loadu_pd (w)));
            s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_set1_pd (h[1]), _mm_loadu_pd (w + 2)));
            s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_set1_pd (h[2]), _mm_loadu_pd (w + 4)));
            s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_set1_pd (h[3]), _mm_loadu_pd (w + 6)));
        }
        for (; h != end; ++h, w += 2)
            s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_set1_pd (h[0]), _mm_loadu_pd (w)));
        _mm_storeu_pd (out, _mm_add_pd (_mm_add_pd (s0, s1), _mm_add_pd (s2, s3)));
    }
#endif
}

/** One base-rate sample of C channels (1 or 2) through the chain: interpolated to
    factor x the rate (4 or 2), each oversampled sample handed to model(values) which
    replaces the C values in place with the model's outputs, then decimated back.
    x holds the C inputs and receives the C outputs. */
template <int C, typename Model>
inline void runToneChain (ToneChainState& st, const ToneChainKernels& k, int factor, double* x, Model&& model) noexcept
{
    using toneChainDetail::dot;

    for (int c = 0; c < C; ++c)
        st.in.push (c, x[c]);
    double y[2][2];
    dot<C> (k.up1Even, st.in.window (44), 44, y[0]);
    dot<C> (k.up1Odd, st.in.window (44), 44, y[1]);
    st.in.advance();

    double out[2] {};
    for (int half = 0; half < 2; ++half)
    {
        double two[2][2];   // the doubled-rate samples this half contributes to decimation
        if (factor == 4)
        {
            for (int c = 0; c < C; ++c)
                st.up2.push (c, 2.0 * y[half][c]);
            double q[2][2];
            dot<C> (k.up2Even, st.up2.window (9), 9, q[0]);
            dot<C> (k.up2Odd, st.up2.window (9), 9, q[1]);
            st.up2.advance();
            for (int p = 0; p < 2; ++p)
            {
                for (int c = 0; c < C; ++c)
                    q[p][c] *= 2.0;
                model (q[p]);
                for (int c = 0; c < C; ++c)
                    st.down2.push (c, q[p][c]);
                if (p == 0)
                    dot<C> (k.down2, st.down2.window (17), 17, two[0]);
                st.down2.advance();
            }
        }
        else
        {
            for (int c = 0; c < C; ++c)
                two[0][c] = 2.0 * y[half][c];
            model (two[0]);
        }

        for (int c = 0; c < C; ++c)
            st.down1.push (c, two[0][c]);
        if (half == 0)
            dot<C> (k.down1, st.down1.window (87), 87, out);
        st.down1.advance();
    }
    for (int c = 0; c < C; ++c)
        x[c] = out[c];
}
