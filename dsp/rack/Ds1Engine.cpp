/*
 * Turns audio down while a chosen frequency band of it is loud, either as a whole or only above a
 * crossover. In ds1Process each sample runs through band filters, a peak window, a threshold
 * curve, a hold window and four smoothers; the resulting reduction meets the audio as it leaves a
 * delay ring. Allocation and kernel design stay outside that path: ds1Service runs ds1Prepare on
 * request and designs crossover kernels, which reach the audio side through an atomic slot index.
 * Until ds1Prepare has run for the current rate, ds1Process returns with the audio unchanged.
 */
#include "dsp/rack/Ds1Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // True for infinities and NaNs, the floats whose eight exponent bits are all set. The copy
    // through memcpy reads those bits without breaking the aliasing rules.
    inline bool nonFinite (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    // Fourth-order Butterworth filter as two second-order sections by the bilinear transform; the
    // tangent prewarps the corner so it lands on f. The corner is held between 20 Hz and 0.47 of
    // the rate (22560 Hz at 48000), because the tangent runs away towards half the rate. Only
    // coefficients are written: the sections' memories carry on.
    void designPair (Ds1Section (&pair)[2], double f, double fs, bool highPass) noexcept
    {
        const double k = std::tan (pi * std::min (std::max (f, 20.0), 0.47 * fs) / fs);
        const double d[2] { 2.0 * std::cos (pi / 8.0), 2.0 * std::cos (3.0 * pi / 8.0) };
        for (int s = 0; s < 2; ++s)
        {
            auto& q = pair[s];
            const double n = 1.0 / (1.0 + d[s] * k + k * k);
            q.a1 = 2.0 * (k * k - 1.0) * n;
            q.a2 = (1.0 - d[s] * k + k * k) * n;
            if (highPass)
            {
                q.b0 = n; q.b1 = -2.0 * n; q.b2 = n;
            }
            else
            {
                q.b0 = k * k * n; q.b1 = 2.0 * k * k * n; q.b2 = k * k * n;
            }
        }
    }

    /** The largest value of a window, over four running maxima so the scan pipelines. */
    inline double windowMax (const std::vector<double>& w, double start) noexcept
    {
        const double* v = w.data();
        const size_t n = w.size();
        double m0 = start, m1 = start, m2 = start, m3 = start;
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            m0 = v[i] > m0 ? v[i] : m0;
            m1 = v[i + 1] > m1 ? v[i + 1] : m1;
            m2 = v[i + 2] > m2 ? v[i + 2] : m2;
            m3 = v[i + 3] > m3 ? v[i + 3] : m3;
        }
        // Takes the one to three values left over when the length is no multiple of four: a window
        // of 154 leaves two after 38 rounds.
        for (; i < n; ++i)
            m0 = v[i] > m0 ? v[i] : m0;
        m0 = m1 > m0 ? m1 : m0;
        m2 = m3 > m2 ? m3 : m2;
        return m2 > m0 ? m2 : m0;
    }
}

namespace
{
    /** The detector's band filters from rest over the last samples of the input in the
        audio ring, at `inGain`, and its level window filled with the levels they give. */
    void rehearDetectorBand (const Ds1Engine& e, Ds1Channel& ch, double inGain, double bandComp) noexcept
    {
        // At 48000 the ring holds 1020 samples and n is 168 + 96 = 264. The write position is one
        // past the newest sample, so with audioPos at 100 the start wraps from -164 to 856, and
        // the read runs on into the mirrored copy.
        const int audioSize = e.delay + 300;
        const int settle = (int) std::lround (0.002 * e.sampleRate);   // the band's ring-up
        const int n = std::min (e.levelLength + settle, audioSize);
        int start = ch.audioPos - n;
        if (start < 0)
            start += audioSize;
        const float* past = ch.audioRing.data() + start;   // oldest first, mirrored past the end
        for (int s = 0; s < 2; ++s)
            ch.highPass[s].s1 = ch.highPass[s].s2 = ch.lowPass[s].s1 = ch.lowPass[s].s2 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The ring stores the input before its gain, so the new gain can be applied to old
            // audio here.
            const double v = past[i] * inGain;
            const double band = ch.lowPass[1].run (ch.lowPass[0].run (ch.highPass[1].run (ch.highPass[0].run (v))));
            // The first samples only ring the filters up. The last levelLength samples replace the
            // whole window, which brings levelPos back to where it began.
            if (i >= n - e.levelLength)
            {
                ch.levelWindow[(size_t) ch.levelPos] = std::abs (band) * bandComp;
                ch.levelPos = ch.levelPos + 1 == e.levelLength ? 0 : ch.levelPos + 1;
            }
        }
    }
}

// Level correction in dB for the detector, read from a table by the ratio of the band's upper to
// lower corner. Ratios outside 1.2 to 6 take the end values, and a non-finite one reads as 1.2.
double ds1BandCompDb (double ratio) noexcept
{
    static constexpr double rs[] { 1.2, 1.33, 1.5, 1.8, 2.0, 2.17, 2.5, 3.0, 3.5, 4.5, 6.0 };
    static constexpr double db[] { 4, 4, 3.5, 2.7, 0.5, -0.7, -2.4, -4.7, -5.5, -5.8, -5.8 };
    const double r = std::isfinite (ratio) ? std::clamp (ratio, 1.2, 6.0) : 1.2;
    int i = 0;
    // Stops at 9 at the latest, so that i + 1 stays inside the tables. A ratio of 4 stops at i =
    // 8, between 3.5 and 4.5, and gives -5.5 - 0.3 * 0.5 = -5.65 dB.
    while (i < 9 && r > rs[i + 1])
        ++i;
    return db[i] + (db[i + 1] - db[i]) * (r - rs[i]) / (rs[i + 1] - rs[i]);
}

// Clears signal history but keeps ring sizes, filter coefficients and kernels. The -1 and NAN
// values mark "nothing played yet": the next block then takes its gain and band shape at once
// instead of gliding, and compares its settings with no earlier ones.
void ds1Reset (Ds1Engine& e) noexcept
{
    e.inGainNow = -1.0;
    e.splitShareNow = -1.0;
    e.wideScaleNow = e.splitScaleNow = -1.0;
    e.catchLeft = 0;
    e.settleOnStart = false;
    e.lastThreshold = e.lastRange = e.lastHighPass = e.lastLowPass = e.lastLink = NAN;
    e.lastOutput = e.lastMix = NAN;
    e.lastModes = -1;
    e.lastInput = NAN;
    e.lastReadBack = -1;
    e.holdLeft = 0;
    e.heldReduction[0] = e.heldReduction[1] = 0.0;
    for (auto& ch : e.channel)
    {
        for (auto* pair : { ch.highPass, ch.lowPass, ch.lowBand })
            for (int s = 0; s < 2; ++s)
                pair[s].s1 = pair[s].s2 = 0.0;
        std::fill (ch.levelWindow.begin(), ch.levelWindow.end(), 0.0);
        std::fill (ch.holdWindow.begin(), ch.holdWindow.end(), 0.0);
        std::fill (ch.reductionRing.begin(), ch.reductionRing.end(), 0.0);
        std::fill (ch.audioRing.begin(), ch.audioRing.end(), 0.0f);
        std::fill (ch.wetScaleRing.begin(), ch.wetScaleRing.end(), 0.0);
        std::fill (ch.splitScaleRing.begin(), ch.splitScaleRing.end(), 0.0);
        // Goes with the zeroed wet scales: until fresh entries come out of the delay, the output
        // is the cleared audio at full dry share.
        std::fill (ch.dryShareRing.begin(), ch.dryShareRing.end(), 1.0);
        std::fill (ch.splitShareRing.begin(), ch.splitShareRing.end(), 0.0);
        ch.levelPos = ch.holdPos = ch.reductionPos = ch.audioPos = 0;
        for (auto& s : ch.smooth)
            s = 0.0;
        ch.lowBandPeak = 0.0;
    }
}

// Sizes everything that depends on the rate, so it allocates and does not belong on the audio
// thread. At 48000 both windows hold 168 samples and the delay is 720. A rate of 0 or below, or
// NaN, becomes 48000.
void ds1Prepare (Ds1Engine& e, double sampleRate)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    e.sampleRate = fs;
    e.levelLength = e.holdLength = std::max (1, (int) std::lround (0.0035 * fs));
    e.delay = (int) std::lround (0.015 * fs);
    e.smoothing = 1.0 - std::exp (-1.0 / (0.0024 * fs));
    for (auto& ch : e.channel)
    {
        ch.levelWindow.assign ((size_t) e.levelLength, 0.0);
        ch.holdWindow.assign ((size_t) e.holdLength, 0.0);
        // One slot more than the delay, so a read a full delay back still finds its value after
        // the newest one is written.
        ch.reductionRing.assign ((size_t) e.delay + 1, 0.0);
        // Two copies end to end let the kernels read a run without wrapping. The 300 samples
        // beyond the delay leave room for the 127 taps older than the delayed sample.
        ch.audioRing.assign (2 * ((size_t) e.delay + 300), 0.0f);
        ch.wetScaleRing.assign ((size_t) e.delay + 300, 0.0);
        ch.splitScaleRing.assign ((size_t) e.delay + 300, 0.0);
        ch.dryShareRing.assign ((size_t) e.delay + 300, 1.0);
        ch.splitShareRing.assign ((size_t) e.delay + 300, 0.0);
    }
    ds1Reset (e);
    // Makes the next block design its filters again; being negative, the values also keep that
    // block from counting as a moved band.
    e.cachedHighPass = e.cachedLowPass = -1;
    // Kernels of another rate no longer play; the timer designs new ones.
    e.pendingKernel.store (-1);
    e.playingKernel.store (-1);
    e.designedCorner = -1.0f;
    e.designedRate = 0.0;
    // Comes after the rings have their sizes, since ds1Process stays off them while a request is
    // pending.
    e.prepareRequest.done();
}

void ds1DesignSplitKernel (Ds1Engine& e, double corner)
{
    const double fs = e.sampleRate > 0.0 ? e.sampleRate : 48000.0;
    // A set that is neither pending nor playing: pending first, since only this thread
    // makes it non-negative, and a set taken meanwhile is then seen as playing.
    const int pending = e.pendingKernel.load();
    const int playing = e.playingKernel.load();
    // At most two slots are passed over, so the search ends at 2 or earlier: with 1 pending and 0
    // playing it takes 2. The kernel array needs three entries for this.
    int slot = 0;
    while (slot == pending || slot == playing)
        ++slot;
    auto& k = e.kernels[slot];

    // The target is a low-pass magnitude sampled at 2049 points from 0 Hz to half the rate. It is
    // 1 at 0 Hz, about 0.29 at fc and about 0.07 at the corner itself; a corner of 5200 Hz puts fc
    // at 2000.
    const double fc = corner / 2.6;
    std::vector<double> H (2049);
    for (int d = 0; d <= 2048; ++d)
    {
        const double x = d * fs / 4096.0 / fc;
        H[(size_t) d] = 1.0 - x / std::sqrt (x * x + 1.0);
    }
    double total = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        // Inverse Fourier transform of a real, even spectrum, so cosines are enough: the two end
        // bins count once, the others twice for their mirror images. The raised cosine fades the
        // taps towards zero at 128, which softens the cut.
        double s = H[0] + H[2048] * std::cos (pi * i);
        for (int d = 1; d < 2048; ++d)
            s += 2.0 * H[(size_t) d] * std::cos (2.0 * pi * d * i / 4096.0);
        k.half[i] = s / 4096.0 * (0.5 + 0.5 * std::cos (pi * i / 128.0));
        total += i == 0 ? k.half[i] : 2.0 * k.half[i];
    }
    // The total counts each tap but the centre twice, as the full kernel does. Dividing by it
    // gives unity gain at 0 Hz, so lows pass the crossover at their own level.
    for (auto& h : k.half)
        h /= total;

    // Unfolds the half into 255 symmetric taps with the centre at 127. The minimum-phase form made
    // from them serves the zero-latency mode, where no later samples exist to centre a symmetric
    // kernel on.
    double full[255];
    for (int i = 0; i < 255; ++i)
        full[i] = k.half[std::abs (i - 127)];
    const auto minPhase = makeMinimumPhase (full, 255, 32);
    std::copy (minPhase.begin(), minPhase.end(), k.minPhase);
    k.corner = (float) corner;
    k.rate = fs;

    // Follows the filling of the whole set, because from this store on the audio thread may take
    // it.
    e.pendingKernel.store (slot);
    e.designedCorner = (float) corner;
    e.designedRate = fs;
}

// Preparation goes first because it clears the designed rate, so the same call then designs the
// kernel for the new rate. Corner moves of up to 0.5 Hz keep the present kernel, and a non-finite
// corner designs nothing.
void ds1Service (Ds1Engine& e, const Ds1Params& p)
{
    if (e.prepareRequest.pending())
        ds1Prepare (e, e.prepareRequest.rate());
    if (! (e.sampleRate > 0.0) || ! std::isfinite (p.ds_hp))
        return;
    if (e.designedRate != e.sampleRate || std::abs (p.ds_hp - e.designedCorner) > 0.5f)
        ds1DesignSplitKernel (e, p.ds_hp);
}

// Works in place on the first one or two channels. Settings are read once per block; per sample,
// one loop measures all channels before a second reduces them, because a linked channel needs the
// other's level of the same instant.
void ds1Process (Ds1Engine& e, float* const* channels, int numChannels, int numSamples,
                 const Ds1Params& p, const float* ramp, float mix, double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (e.prepareRequest.pending() || rate != e.sampleRate || e.channel[0].audioRing.empty())
    {
        // Sizing the rings allocates: the message thread prepares, the audio passes meanwhile.
        if (! e.prepareRequest.pending())
            e.prepareRequest.ask (rate);
        return;
    }

    const double fs = e.sampleRate;
    const int m = std::clamp (numChannels, 1, 2);

    // Corners are compared in whole hertz, so a move from 6000.2 to 6000.8 leaves the filters
    // alone.
    const int hpCorner = (int) p.ds_hp, lpCorner = (int) p.ds_lp;
    const bool bandMoved = e.cachedHighPass >= 0 && (hpCorner != e.cachedHighPass || lpCorner != e.cachedLowPass);
    if (hpCorner != e.cachedHighPass || lpCorner != e.cachedLowPass)
    {
        for (auto& ch : e.channel)
        {
            designPair (ch.highPass, p.ds_hp * 1.03, fs, true);
            designPair (ch.lowPass, p.ds_lp * 0.95, fs, false);
            designPair (ch.lowBand, p.ds_hp * 0.5, fs, false);
        }
        e.cachedHighPass = hpCorner;
        e.cachedLowPass = lpCorner;
    }

    if (const int taken = e.pendingKernel.exchange (-1); taken >= 0)
        e.playingKernel.store (taken);
    const int playing = e.playingKernel.load();
    const Ds1SplitKernel* kernel = playing >= 0 && e.kernels[playing].rate == fs ? &e.kernels[playing] : nullptr;

    // A band from 6000 to 12000 Hz has ratio 2 and gets +0.5 dB, a factor of about 1.06. The floor
    // of 200 Hz keeps the divisor away from zero.
    const double B = std::pow (10.0, ds1BandCompDb ((double) p.ds_lp / std::max ((double) p.ds_hp, 200.0)) / 20.0);
    const double inTarget = std::pow (10.0, p.ds_in / 20.0);
    // The detector's band filters hold what the input gave them under the old corners and
    // input gain, and the level window the levels they read: moved to a narrow band the
    // old one had left empty, the new filters rang up from that quiet past over their
    // first samples, so with no lookahead the first new audio passed unreduced under a
    // wet raised 25 dB (7 dB above both settings). Another band or input gain runs the
    // detector again over the input's recent past, as if it had always heard it so.
    if (bandMoved || (std::isfinite (e.lastInput) && p.ds_in != e.lastInput))
        for (int j = 0; j < std::clamp (numChannels, 1, 2); ++j)
            rehearDetectorBand (e, e.channel[j], inTarget, B);
    if (! (e.inGainNow >= 0.0))
        e.inGainNow = inTarget;
    const double rise = 1.0 - std::exp (-1.0 / (0.015 * fs));
    // Long enough for both windows to refill, plus 5 ms: 168 + 168 + 240 = 576 samples at 48000.
    const int catchAfter = e.levelLength + e.holdLength + (int) (0.005 * fs);
    if (e.settleOnStart)
    {
        e.settleOnStart = false;
        e.catchLeft = catchAfter;
    }
    const double go = std::pow (10.0, p.ds_out / 20.0);
    const double range = p.ds_range;
    // The added 0.0025 stops the reduction just short of the range: for 20 dB the gain bottoms out
    // at 0.1025, about 19.8 dB.
    const double floorGain = std::pow (10.0, -range / 20.0) + 0.0025;
    const double link = std::clamp ((double) p.ds_link, 0.0, 1.0);
    const double threshold = p.ds_thr;
    // Width in dB over which the reduction grows from nothing to the full range. At a threshold of
    // -40 it runs from -45.8 to -5.8 dB. The minimum keeps the later division defined at a
    // threshold of 0.
    const double span = std::max (-threshold, 0.001);
    const double w = std::clamp ((double) mix, 0.0, 1.0);
    const double k = e.smoothing;

    const bool zero = e.zeroLatency;
    const int A = zero ? 0 : e.delay;
    // The audio delay is the same for each lookahead setting; only the reduction is read from less
    // far back. With ds_look at 5 and a rate of 48000, audio waits 720 samples and reduction 480,
    // so the reduction arrives 240 samples (5 ms) early.
    const int R = zero ? 0 : (p.ds_lookon ? std::clamp ((int) std::lround ((0.015 - p.ds_look * 0.001) * fs), 0, e.delay)
                                          : e.delay);
    {
        const int modes = (p.ds_mode ? 1 : 0) + (p.ds_band ? 2 : 0);
        const bool first = e.lastModes < 0;
        const bool reshaped
            = ! first
              && (modes != e.lastModes || p.ds_thr != e.lastThreshold || p.ds_range != e.lastRange || p.ds_hp != e.lastHighPass
                  || p.ds_lp != e.lastLowPass || p.ds_link != e.lastLink || p.ds_in != e.lastInput || R != e.lastReadBack);
        // Lists changes that can make the output louder, after which the smoothers must take rises
        // at once. A lowered range is absent, and so is the input gain, whose glide in the sample
        // loop sets the counter itself.
        const bool louder
            = ! first
              && (modes != e.lastModes || p.ds_thr != e.lastThreshold || p.ds_range > e.lastRange || p.ds_hp != e.lastHighPass
                  || p.ds_lp != e.lastLowPass || p.ds_link != e.lastLink || p.ds_out > e.lastOutput || mix > e.lastMix);
        if (louder)
            e.catchLeft = catchAfter;
        // Audio already in the delay was measured under the old settings but will meet reduction
        // computed under the new ones. For the longer of the two lookaheads, the reduction
        // therefore may not fall below its value at the change. Going from a read-back of 720 to
        // 480 holds it for 240 samples.
        if (reshaped && A > 0)
        {
            const int lookahead = A - std::min (R, e.lastReadBack);
            for (int j = 0; j < 2; ++j)
                e.heldReduction[j] = std::max (e.holdLeft > 0 ? e.heldReduction[j] : 0.0, e.channel[j].smooth[3]);
            e.holdLeft = std::max (e.holdLeft, lookahead);
        }
        e.lastModes = modes;
        e.lastThreshold = p.ds_thr;
        e.lastRange = p.ds_range;
        e.lastHighPass = p.ds_hp;
        e.lastLowPass = p.ds_lp;
        e.lastLink = p.ds_link;
        e.lastOutput = p.ds_out;
        e.lastMix = mix;
        e.lastInput = p.ds_in;
        e.lastReadBack = R;
    }
    const double splitTarget = p.ds_band && kernel != nullptr ? 1.0 : 0.0;
    // The first block fills the ring too, so the delayed audio starts in the chosen band shape
    // without a crossfade.
    if (! (e.splitShareNow >= 0.0))
    {
        e.splitShareNow = splitTarget;
        for (auto& ch : e.channel)
            std::fill (ch.splitShareRing.begin(), ch.splitShareRing.end(), splitTarget);
    }
    const double splitStep = 1.0 / (0.01 * fs);
    const bool minPhaseSplit = zero;
    const int audioSize = e.delay + 300;
    const int reductionSize = e.delay + 1;

    double meter = 0.0;
    for (int t = 0; t < numSamples; ++t)
    {
        if (inTarget > e.inGainNow)
        {
            // Closes a fixed fraction of the remaining distance in decibels: a 12 dB raise has
            // about 4.4 dB left after 15 ms. Within 0.01 percent it lands on the target, which
            // ends the glide and lets the catch counter run down.
            e.inGainNow = inTarget < e.inGainNow * 1.0001 ? inTarget : e.inGainNow * std::pow (inTarget / e.inGainNow, rise);
            e.catchLeft = catchAfter;
        }
        else
        {
            e.inGainNow = inTarget;
        }
        const double gi = e.inGainNow;
        if (e.splitShareNow != splitTarget)
            e.splitShareNow = splitTarget > e.splitShareNow ? std::min (e.splitShareNow + splitStep, splitTarget)
                                                            : std::max (e.splitShareNow - splitStep, splitTarget);
        // The band shape on its way out keeps the wet scale it had when the crossover
        // began, or the present one when that is lower; the one coming in, or both at
        // rest, take the present one. It plays the new audio under the new reduction:
        // kept at a scale 38 dB hotter, "Wide Band" on its way out passed its 10 ms far
        // above both settings.
        const double scale = gi * go * w;
        if (! (e.wideScaleNow >= 0.0) || e.splitShareNow == splitTarget)
            e.wideScaleNow = e.splitScaleNow = scale;
        else if (splitTarget > 0.0)
        {
            e.splitScaleNow = scale;
            e.wideScaleNow = std::min (e.wideScaleNow, scale);
        }
        else
        {
            e.wideScaleNow = scale;
            e.splitScaleNow = std::min (e.splitScaleNow, scale);
        }
        const bool catching = e.catchLeft > 0;
        e.catchLeft -= catching ? 1 : 0;
        const bool holding = e.holdLeft > 0;
        e.holdLeft -= holding ? 1 : 0;
        double level[2] {}, lowPeak[2] {};
        for (int j = 0; j < m; ++j)
        {
            auto& ch = e.channel[j];
            // The detector hears the input at its new gain while the audio glides up to
            // it: the reduction stands where the new gain calls for, over audio that rises
            // beneath it, instead of passing through the levels between, where a steep,
            // narrow range reduces little of a wet already far louder than the old one.
            const double v = channels[j][t] * inTarget;
            double band = ch.highPass[1].run (ch.highPass[0].run (v));
            band = ch.lowPass[1].run (ch.lowPass[0].run (band));
            const double low = ch.lowBand[1].run (ch.lowBand[0].run (v));
            ch.levelWindow[(size_t) ch.levelPos] = std::abs (band) * B;
            ch.levelPos = ch.levelPos + 1 == e.levelLength ? 0 : ch.levelPos + 1;
            level[j] = windowMax (ch.levelWindow, 0.0);
            // Rises at once and falls by 0.1 percent per sample, which halves it in about 693
            // samples, so its release time depends on the rate.
            ch.lowBandPeak = std::max (std::abs (low), 0.999 * ch.lowBandPeak);
            lowPeak[j] = ch.lowBandPeak;
        }
        if (m == 1)
        {
            level[1] = level[0];
            lowPeak[1] = lowPeak[0];
        }
        const double lowDb = 20.0 * std::log10 (std::max (std::max (lowPeak[0], lowPeak[1]), 1.0e-9));

        const float r = ramp != nullptr ? ramp[t] : 1.0f;
        for (int j = 0; j < m; ++j)
        {
            auto& ch = e.channel[j];
            // Full link gives both channels the mean of the two levels, hence equal reduction; a
            // link of 0.5 weighs the other channel by a quarter.
            const double u = m == 2 ? (link * 0.5) * level[1 - j] + (1.0 - link * 0.5) * level[j] : level[0];
            const double L = 20.0 * std::log10 (std::max (u, 1.0e-9));
            double G = range * std::clamp ((L - (threshold - 5.8)) / span, 0.0, 1.0);
            // With ds_mode off, the band must also stand clear of the lows. At a threshold of -40,
            // a level of -30 dB counts only while the low band is at -37 dB or below.
            if (! p.ds_mode && ! (L >= threshold + 3.1 && lowDb <= L - 7.0))
                G = 0.0;
            const double g = std::max (std::pow (10.0, -G / 20.0), floorGain);
            const double reduction = std::min (-20.0 * std::log10 (g), range);

            ch.holdWindow[(size_t) ch.holdPos] = reduction;
            ch.holdPos = ch.holdPos + 1 == e.holdLength ? 0 : ch.holdPos + 1;
            const double h = windowMax (ch.holdWindow, ch.holdWindow[0]);
            // Four equal one-pole smoothers in series, 2.4 ms each at rest. While catching, a rise
            // uses a coefficient of 1, and since each stage reads the one just updated, a jump to
            // 10 dB reaches the last stage within the same sample. Falls keep the normal speed.
            ch.smooth[0] += (h - ch.smooth[0]) * (catching && h > ch.smooth[0] ? 1.0 : k);
            ch.smooth[1] += (ch.smooth[0] - ch.smooth[1]) * (catching && ch.smooth[0] > ch.smooth[1] ? 1.0 : k);
            ch.smooth[2] += (ch.smooth[1] - ch.smooth[2]) * (catching && ch.smooth[1] > ch.smooth[2] ? 1.0 : k);
            ch.smooth[3] += (ch.smooth[2] - ch.smooth[3]) * (catching && ch.smooth[2] > ch.smooth[3] ? 1.0 : k);

            ch.reductionRing[(size_t) ch.reductionPos] = holding ? std::max (ch.smooth[3], e.heldReduction[j]) : ch.smooth[3];
            // Reading after the write lets a read-back of 0 return this very sample's reduction,
            // as the zero-latency mode needs.
            int back = ch.reductionPos - R;
            if (back < 0)
                back += reductionSize;
            const double Gd = ch.reductionRing[(size_t) back];
            ch.reductionPos = ch.reductionPos + 1 == reductionSize ? 0 : ch.reductionPos + 1;
            meter = std::max (meter, Gd);

            const float x = channels[j][t];
            const int written = ch.audioPos;
            ch.audioRing[(size_t) written] = x;
            ch.audioRing[(size_t) (written + audioSize)] = x;
            // Scale, dry share and band share are stored beside the sample they belong to, so a
            // changed setting applies to audio that came in with it and not to audio still waiting
            // in the delay.
            ch.wetScaleRing[(size_t) written] = e.wideScaleNow;
            ch.splitScaleRing[(size_t) written] = e.splitScaleNow;
            ch.dryShareRing[(size_t) written] = 1.0 - w;
            ch.splitShareRing[(size_t) written] = e.splitShareNow;
            ch.audioPos = written + 1 == audioSize ? 0 : written + 1;
            int dryIndex = written - A;
            if (dryIndex < 0)
                dryIndex += audioSize;
            const double y = A == 0 ? (double) x : (double) ch.audioRing[(size_t) dryIndex];
            const double gain = std::pow (10.0, -Gd / 20.0);
            const double wetScale = A == 0 ? e.wideScaleNow : ch.wetScaleRing[(size_t) dryIndex];
            const double splitScale = A == 0 ? e.splitScaleNow : ch.splitScaleRing[(size_t) dryIndex];
            const double dryShare = A == 0 ? 1.0 - w : ch.dryShareRing[(size_t) dryIndex];
            // Without a kernel for this rate (a rate just changed) "Split Band" plays as
            // "Wide Band".
            const double splitShare = kernel == nullptr ? 0.0 : A == 0 ? e.splitShareNow : ch.splitShareRing[(size_t) dryIndex];

            double wet;
            if (! (splitShare > 0.0))
            {
                wet = gain * y * wetScale;
            }
            else
            {
                double z = 0.0;
                if (minPhaseSplit)
                {
                    // Newest first: the k-th newest sample sits k places below the one written.
                    int start = written - 254;
                    if (start < 0)
                        start += audioSize;
                    const float* a = ch.audioRing.data() + start;   // oldest of the 255
                    for (int i = 0; i < 255; ++i)
                        z += kernel->minPhase[254 - i] * a[i];
                }
                else
                {
                    // Centres the kernel on the delayed sample; the 127 later samples it needs are
                    // already in the ring thanks to the delay.
                    int start = dryIndex - 127;
                    if (start < 0)
                        start += audioSize;
                    // Symmetric about the dry value: each tap pair shares one multiply.
                    const float* a = ch.audioRing.data() + start + 127;
                    z = kernel->half[0] * a[0];
                    for (int o = 1; o < 128; ++o)
                        z += kernel->half[o] * ((double) a[-o] + (double) a[o]);
                }
                // The kernel output z is the part below the crossover and keeps its level; only y
                // - z is reduced. With gain 0.5, y = 1 and z = 0.8 the result is 0.8 + 0.5 * 0.2 =
                // 0.9. With equal scales both branches agree, and this one is shorter.
                if (splitScale == wetScale)
                    wet = (splitShare * (1.0 - gain) * z + gain * y) * wetScale;
                else
                    wet = (1.0 - splitShare) * gain * y * wetScale + splitShare * ((1.0 - gain) * z + gain * y) * splitScale;
            }
            // The ramp fades between the delayed input at 0 and the processed signal at 1, so
            // timing stays the same throughout.
            const float out = (float) (y + r * ((wet + y * dryShare) - y));
            channels[j][t] = nonFinite (out) ? 0.0f : out;
        }
    }
    e.gainReduction = (float) meter;

    // A non-finite input would leave the filters and smoothers stuck at NaN and the bay
    // silent for good: such a channel starts again from silence.
    for (auto& ch : e.channel)
        if (! std::isfinite (ch.highPass[0].s1) || ! std::isfinite (ch.lowBand[0].s1) || ! std::isfinite (ch.lowPass[1].s1)
            || ! std::isfinite (ch.smooth[3]) || ! std::isfinite (ch.lowBandPeak))
        {
            for (auto* pair : { ch.highPass, ch.lowPass, ch.lowBand })
                for (int s = 0; s < 2; ++s)
                    pair[s].s1 = pair[s].s2 = 0.0;
            // Ring positions stay as they are: each ring is filled with one value, so the place to
            // resume does not matter.
            std::fill (ch.levelWindow.begin(), ch.levelWindow.end(), 0.0);
            std::fill (ch.holdWindow.begin(), ch.holdWindow.end(), 0.0);
            std::fill (ch.reductionRing.begin(), ch.reductionRing.end(), 0.0);
            std::fill (ch.audioRing.begin(), ch.audioRing.end(), 0.0f);
            std::fill (ch.wetScaleRing.begin(), ch.wetScaleRing.end(), 0.0);
            std::fill (ch.splitScaleRing.begin(), ch.splitScaleRing.end(), 0.0);
            std::fill (ch.dryShareRing.begin(), ch.dryShareRing.end(), 1.0);
            // Takes the present band share, not the 0 of ds1Reset, because the shared crossover
            // state runs on and this channel must rejoin it.
            std::fill (ch.splitShareRing.begin(), ch.splitShareRing.end(), e.splitShareNow);
            for (auto& v : ch.smooth)
                v = 0.0;
            ch.lowBandPeak = 0.0;
        }
}
