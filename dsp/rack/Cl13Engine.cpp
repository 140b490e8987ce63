/*
 * Clips one or two channels in place, with the signal scaled so that the ceiling sits at 1.
 * cl13Process glides the gains, takes the signal up twofold twice through the long and then the
 * short half-band, clips at four times the rate and comes back down through the same kernels.
 * Rings in each channel carry the filter state from block to block. A rate change or a pending
 * request makes it leave the audio alone until the message thread has run cl13ServicePrepare,
 * which fetches the kernels and clears the state.
 */
#include "dsp/rack/Cl13Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double longEvenTaps[30] {
        -0.00020454399761221136, 0.0002604668150640808, -0.0003562035091764695, 0.0005102015532927277,
        -0.0006314202267222721, 0.000790038032739389, -0.001000389511343763, 0.0011940141031505393,
        -0.0015369803536073297, 0.00186936187304365, -0.002262604720258188, 0.0027202888443555425,
        -0.003277674633010883, 0.00392866412126118, -0.004651162486253576, 0.00551999212470147,
        -0.006474853388708131, 0.007659313194593141, -0.008989156386936507, 0.010585388090659835,
        -0.012528622267745707, 0.014835360389663172, -0.017690391912199628, 0.02135656388415413,
        -0.02623325721530552, 0.03310220150662837, -0.043741586457619254, 0.06240476504167046,
        -0.10530891772433423, 0.3179868530120584
    };

    constexpr double shortFirstTaps[16] {
        -0.00012586848045950745, 0.0, 0.0010645643716278427, 0.0, -0.003772687340488548, 0.0,
        0.009804640936004243, 0.0, -0.0215931332264714, 0.0, 0.043991486899633274, 0.0,
        -0.0930958507305122, 0.0, 0.31375535236708463, 0.5
    };

    // Builds N taps from the values before the centre and mirrors them. With evenOnly the list
    // holds just the even taps: for N = 119 the centre is 59, tap 58 reads firstHalf[29] and tap
    // 57 is 0. The centre is written as 0.5 in both cases, so the 16th short value is not read.
    template <std::size_t N>
    constexpr std::array<double, N> symmetricHalfband (const double* firstHalf, bool evenOnly)
    {
        std::array<double, N> h {};
        const int centre = (int) (N - 1) / 2;
        for (int i = 0; i < centre; ++i)
            h[(size_t) i] = evenOnly ? (i % 2 == 0 ? firstHalf[i / 2] : 0.0) : firstHalf[i];
        h[(size_t) centre] = 0.5;
        for (int i = centre + 1; i < (int) N; ++i)
            h[(size_t) i] = h[N - 1 - (size_t) i];
        return h;
    }

    constexpr auto longTable = symmetricHalfband<(std::size_t) cl13LongTaps> (longEvenTaps, true);
    constexpr auto shortTable = symmetricHalfband<(std::size_t) cl13ShortTaps> (shortFirstTaps, false);

    /** Pushes v into a mirrored ring of `size` values whose position steps down first. */
    inline void pushMirrored (double* ring, int& pos, int size, double v) noexcept
    {
        pos = pos == 0 ? size - 1 : pos - 1;
        ring[pos] = v;
        ring[pos + size] = v;
    }

    // The linear-phase half-bands are zero at every odd tap but the centre: their
    // versions of the four filters skip those products (the sums come out the same).
    void interpolateHalfband (double* history, int& pos, int size, const double* h, double x, double& y0, double& y1) noexcept
    {
        pos = pos == 0 ? size - 1 : pos - 1;
        history[pos] = x;
        history[pos + size] = x;
        const double* v = history + pos;
        double even = 0.0;
        for (int k = 0; k < size; ++k)
            even += h[2 * k] * v[k];
        // Inserting a zero between input samples halves the level; the factor 2 restores it.
        y0 = 2.0 * even;
        const int middle = (2 * size - 1) / 2;          // the centre tap's index
        // The odd phase meets only the centre tap, so y1 is a plain delay: with size 60 the centre
        // is 59 and y1 = 2 * 0.5 * v[29], the input of 29 pushes ago.
        y1 = 2.0 * (h[middle] * v[(middle - 1) / 2]);
    }

    double decimateHalfband (const double* ring, int pos, int taps, const double* h) noexcept
    {
        const double* v = ring + pos;
        const int middle = (taps - 1) / 2;
        double sum = 0.0;
        for (int i = 0; i < middle; i += 2)
            sum += h[i] * v[i];
        sum += h[middle] * v[middle];
        // Goes on with the even taps after the centre: 60 for the long kernel and 16 for the short
        // one, whose centres 59 and 15 are odd.
        for (int i = middle + 1 + (middle % 2 == 0 ? 1 : 0); i < taps; i += 2)
            sum += h[i] * v[i];
        return sum;
    }

    inline bool nonFinite (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return (bits & 0x7f800000u) == 0x7f800000u;
    }
}

const double* cl13HalfbandLong() noexcept { return longTable.data(); }
const double* cl13HalfbandShort() noexcept { return shortTable.data(); }

double cl13ClipCurve (double x, bool hard, double c) noexcept
{
    // The soft curve follows x closely near 0 and tends to 1: x = 1 gives sqrt (0.7616), about
    // 0.873. Squaring loses the sign, so it is put back.
    double y = hard ? std::clamp (x, -1.0, 1.0)
                    : (x < 0.0 ? -1.0 : 1.0) * std::sqrt (std::tanh (x * x));
    // With c = 2 a level of 0.5 becomes 1 - 0.5^2 = 0.75, while 0 and 1 stay where they are. The
    // min keeps the base of the power from going below 0, where a fractional exponent gives NaN.
    if (c > 1.0)
        y = (y < 0.0 ? -1.0 : 1.0) * (1.0 - std::pow (1.0 - std::min (std::abs (y), 1.0), c));
    return y;
}

void cl13Reset (Cl13Engine& e) noexcept
{
    for (auto& ch : e.channel)
        ch = Cl13Channel {};
    // Makes the next cl13Process start at its target gains instead of gliding from old ones.
    e.firstBlock = true;
    e.gainReduction = 0.0f;
    e.weights.reset();
}

void cl13Prepare (Cl13Engine& e, double sampleRate)
{
    e.minPhaseLong = &minPhaseKernelFor (cl13HalfbandLong(), cl13LongTaps);
    e.minPhaseShort = &minPhaseKernelFor (cl13HalfbandShort(), cl13ShortTaps);
    e.sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    cl13Reset (e);
    // Comes last: cl13Process stays out of the engine while the request is pending, and by now the
    // kernels, the rate and the cleared state are in place.
    e.prepareRequest.done();
}

void cl13ServicePrepare (Cl13Engine& e)
{
    if (e.prepareRequest.pending())
        cl13Prepare (e, e.prepareRequest.rate());
}

// Splits the kernel into even and odd taps, so one push yields both outputs. It also multiplies
// the odd taps that interpolateHalfband skips, which the minimum-phase kernels need. Of 119 taps
// 60 are even and 59 odd, so tap 118 is added after the loop.
void cl13InterpolateLong (Cl13Channel& ch, const double* h, double x, double& y0, double& y1) noexcept
{
    pushMirrored (ch.longHistory, ch.longPos, 60, x);
    const double* v = ch.longHistory + ch.longPos;
    double even = 0.0, odd = 0.0;
    for (int k = 0; k < 59; ++k)
    {
        even += h[2 * k] * v[k];
        odd += h[2 * k + 1] * v[k];
    }
    even += h[118] * v[59];
    y0 = 2.0 * even;
    y1 = 2.0 * odd;
}

// Runs twice per input sample on one shared history, so the earlier of the two samples has to go
// in first.
void cl13InterpolateShort (Cl13Channel& ch, const double* h, double x, double& y0, double& y1) noexcept
{
    pushMirrored (ch.shortHistory, ch.shortPos, 16, x);
    const double* v = ch.shortHistory + ch.shortPos;
    double even = 0.0, odd = 0.0;
    for (int k = 0; k < 15; ++k)
    {
        even += h[2 * k] * v[k];
        odd += h[2 * k + 1] * v[k];
    }
    even += h[30] * v[15];
    y0 = 2.0 * even;
    y1 = 2.0 * odd;
}

double cl13DecimateShort (const Cl13Channel& ch, const double* h) noexcept
{
    const double* v = ch.shortRing + ch.shortRingPos;
    double sum = 0.0;
    for (int i = 0; i < cl13ShortTaps; ++i)
        sum += h[i] * v[i];
    return sum;
}

double cl13DecimateLong (const Cl13Channel& ch, const double* h) noexcept
{
    const double* v = ch.longRing + ch.longRingPos;
    double sum = 0.0;
    for (int i = 0; i < cl13LongTaps; ++i)
        sum += h[i] * v[i];
    return sum;
}

namespace
{
    /** One step of a gain's glide in decibels: the ceiling and the output gain, which scale
        the clipped signal together, then move their product straight from the old setting
        to the new one. Glided as plain gains, a ceiling raised 21 dB under an output
        lowered 25 dB stood near its new value while the output stood near its old one,
        and the clipper played some 10 dB above both settings. */
    inline void glideInDecibels (double& now, double target, double k) noexcept
    {
        if (now == target)
            return;
        // Covers the fraction k of the distance in decibels: from 1 to 0.1 with k = 0.5 gives
        // 0.316, which is -10 of the -20 dB. Both gains have to be above 0.
        now *= std::pow (target / now, k);
        if (std::abs (now / target - 1.0) < 1.0e-9)
            now = target;
    }
}

void cl13Process (Cl13Engine& e, float* const* channels, int numChannels, int numSamples,
                  const Cl13Params& p, const float* ramp, double sampleRate,
                  float& inputPeak, float& outputPeak, float mix) noexcept
{
    // The same fallback as in cl13Prepare; with a different one a rate of 0 would not match the
    // stored rate and each block would ask again.
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (e.prepareRequest.pending() || fs != e.sampleRate)
    {
        // Preparing fetches kernels under the cache's lock: the message thread does it,
        // and the audio passes unchanged until then.
        if (! e.prepareRequest.pending())
            e.prepareRequest.ask (fs);
        for (int j = 0; j < std::clamp (numChannels, 1, 2); ++j)
            for (int t = 0; t < numSamples; ++t)
                inputPeak = outputPeak = std::max (inputPeak, std::abs (channels[j][t]));
        return;
    }

    const int m = std::clamp (numChannels, 1, 2);
    const double gi = std::pow (10.0, std::clamp ((double) p.cl_in, 0.0, 12.0) / 20.0);
    const double gc = std::pow (10.0, std::clamp ((double) p.cl_ceil, -24.0, 0.0) / 20.0);
    const double go = std::pow (10.0, std::clamp ((double) p.cl_out, -24.0, 24.0) / 20.0);
    const double mixTarget = std::clamp ((double) mix, 0.0, 1.0);
    if (e.firstBlock)
    {
        e.inputGain = gi;
        e.ceilingGain = gc;
        e.outputGain = go;
        e.firstBlock = false;
    }
    // The wet weight already holds the ceiling and the output gain, so it multiplies the bare y
    // below and not processed, which would count them twice.
    e.weights.begin (1.0 - mixTarget, mixTarget * gc * go, ToneBlendGlide::Shape::decibels);
    const double k = 1.0 - std::exp (-1.0 / (0.01 * e.sampleRate));
    // A lift of 0 gives the exponent 1, which cl13ClipCurve skips; a lift of 1 gives 2.
    const double lift = std::clamp ((double) p.cl_lift, 0.0, 1.0) + 1.0;
    const bool hard = p.cl_mode;
    const bool oversample = p.cl_os;

    const bool zeroDelay = e.zeroLatency && e.minPhaseLong != nullptr && e.minPhaseShort != nullptr;
    const double* hl = zeroDelay ? e.minPhaseLong->data() : cl13HalfbandLong();
    const double* hs = zeroDelay ? e.minPhaseShort->data() : cl13HalfbandShort();

    float levelIn = 0.0f, levelOut = 0.0f;
    for (int t = 0; t < numSamples; ++t)
    {
        glideInDecibels (e.inputGain, gi, k);
        glideInDecibels (e.ceilingGain, gc, k);
        glideInDecibels (e.outputGain, go, k);
        e.weights.next (k);
        // Puts the ceiling at 1 for the curve: with 0 dB input and a -6 dB ceiling the drive is
        // about 2, so a sample of 0.5 just reaches the clip level.
        const double drive = e.inputGain / e.ceilingGain;
        const float r = ramp != nullptr ? ramp[t] : 1.0f;

        for (int j = 0; j < m; ++j)
        {
            auto& ch = e.channel[j];
            const double x = channels[j][t];
            inputPeak = std::max (inputPeak, (float) std::abs (x));

            // The slot at dryPos holds the input of 66 samples ago, so it has to be read before it
            // is overwritten. The write goes on in the zero-delay path too, which keeps the ring
            // current for a return to the delayed one.
            double d = x;
            if (! zeroDelay)
                d = ch.dry[ch.dryPos];
            ch.dry[ch.dryPos] = x;
            ch.dryPos = ch.dryPos + 1 == cl13DryDelay ? 0 : ch.dryPos + 1;

            // The oversampled path brings its own delay and takes x; the clip at the base rate has
            // none and takes the dry sample, delayed or not.
            const double s = (oversample ? x : d) * drive;
            double a, b, a0, a1, b0, b1;
            double q0, q1;
            if (zeroDelay)
            {
                cl13InterpolateLong (ch, hl, s, a, b);
                cl13InterpolateShort (ch, hs, a, a0, a1);
                cl13InterpolateShort (ch, hs, b, b0, b1);
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (a0, hard, lift));
                q0 = cl13DecimateShort (ch, hs);
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (a1, hard, lift));
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (b0, hard, lift));
                q1 = cl13DecimateShort (ch, hs);
            }
            else
            {
                interpolateHalfband (ch.longHistory, ch.longPos, 60, hl, s, a, b);
                interpolateHalfband (ch.shortHistory, ch.shortPos, 16, hs, a, a0, a1);
                interpolateHalfband (ch.shortHistory, ch.shortPos, 16, hs, b, b0, b1);
                // The short ring is read after a0 and after b0, two pushes apart, and the long
                // ring after q1. This order gives the whole delay: up 59 * 2 + 15 = 133 steps of
                // the fourfold rate, down 15 + 58 * 2 = 131, together 264 steps or 66 samples.
                // Reading after another push would shift it by a fraction of a sample against the
                // dry ring.
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (a0, hard, lift));
                q0 = decimateHalfband (ch.shortRing, ch.shortRingPos, cl13ShortTaps, hs);
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (a1, hard, lift));
                pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (b0, hard, lift));
                q1 = decimateHalfband (ch.shortRing, ch.shortRingPos, cl13ShortTaps, hs);
            }
            // The rings fill even with oversampling off, so switching it on meets recent signal
            // and not silence.
            pushMirrored (ch.shortRing, ch.shortRingPos, cl13ShortTaps, cl13ClipCurve (b1, hard, lift));
            pushMirrored (ch.longRing, ch.longRingPos, cl13LongTaps, q0);
            pushMirrored (ch.longRing, ch.longRingPos, cl13LongTaps, q1);

            const double decimated = ! oversample ? 0.0
                                   : zeroDelay ? cl13DecimateLong (ch, hl)
                                               : decimateHalfband (ch.longRing, ch.longRingPos, cl13LongTaps, hl);
            // The filters can overshoot the flat tops of a clipped wave, so y is clamped once more
            // to stay within the ceiling.
            const double y = oversample ? std::clamp (decimated * 0.9440608762859234, -1.0, 1.0)
                                        : cl13ClipCurve (s, hard, lift);

            const double processed = y * e.ceilingGain * e.outputGain;
            levelIn = std::max (levelIn, (float) std::abs (s));
            levelOut = std::max (levelOut, (float) std::abs (y));
            outputPeak = std::max (outputPeak, (float) std::abs (processed));

            const float out = (float) (d + r * (e.weights.dry * d + e.weights.wet * y - d));
            channels[j][t] = nonFinite (out) ? 0.0f : out;
        }
    }

    // Compares the block's peaks before and after the clip: 2 in and 1 out read 6 dB. The
    // conditions keep silence away from the division and the logarithm.
    e.gainReduction = levelIn > 1.0e-6f && levelOut > 0.0f
                        ? std::clamp (20.0f * std::log10 (levelIn / levelOut), 0.0f, 24.0f) : 0.0f;

    // A NaN or infinity in the ring makes this sum non-finite even at a zero tap, as 0 times
    // infinity is NaN. The channel then starts afresh.
    for (int j = 0; j < 2; ++j)
        if (! std::isfinite (cl13DecimateLong (e.channel[j], cl13HalfbandLong())))
            e.channel[j] = Cl13Channel {};
}
