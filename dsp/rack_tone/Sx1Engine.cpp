#include "dsp/rack_tone/Sx1Engine.h"

#include "dsp/rack_tone/Sx1Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Fitted brightness mapping: the ratio of the high-weighted to the low-weighted power
    // on a scale where the knob's 0..100 covers dark voice to bright sibilance.
    constexpr double lowCorner = 3668.9610176451242, lowOrder = 7.0076644949680205;
    constexpr double highCorner = 10998.167040859298, highOrder = 3.829905774878293;
    constexpr double brightnessScale = 10.971360757661852, brightnessOffset = 56.340470292801086;
    constexpr double noisinessExponent = 9.66;
    constexpr double gapFadeSeconds = 0.005;   // the read's fade out and in around a change of delay

    double rateOrDefault (double sampleRate) noexcept { return sampleRate > 0.0 ? sampleRate : 48000.0; }

    double levelGain (float knob) noexcept
    {
        const double db = sx1TaperValue (sx1LevelTaper, knob);
        return db <= -199.0 ? 0.0 : std::pow (10.0, db / 20.0);
    }

    /** Whether two frames were analysed under the same S-range. A passage is ranged once,
        at its first frame, by the settings that analysed it: one that went on into frames
        of another range kept the old range's gain under the new S level (42 dB above the
        new range's, over silence before). Another range starts a passage of its own. */
    bool sameRange (const Sx1FrameRecord& a, const Sx1FrameRecord& b) noexcept
    {
        return a.sRange == b.sRange && (! a.sRange || (a.sMax == b.sMax && a.sMin == b.sMin && a.rangeFrames == b.rangeFrames));
    }

    int nextPowerOfTwo (int n) noexcept
    {
        int p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }
}

int sx1Decimation (double sampleRate) noexcept
{
    const long d = std::lround (rateOrDefault (sampleRate) / 24000.0);
    return d < 2 ? 1 : (int) d;
}

int sx1LatencySamples (double sampleRate, const Sx1Params& params) noexcept
{
    const double fs = rateOrDefault (sampleRate);
    const double windowMs = sx1TaperValue (sx1WindowTaper, params.w_window);
    const double crossfadeMs = sx1TaperValue (sx1CrossfadeTaper, params.w_xfade);
    return (int) std::lround (sx1Decimation (fs) * 280.0 + windowMs * fs / 1000.0 + 1.5 * crossfadeMs * fs / 1000.0
                              + (params.w_srange ? 0.1 * fs : 0.0));
}

Sx1Engine::Sx1Engine()
{
    for (int k = 0; k < fftSize / 2; ++k)
        twiddles[k] = std::polar (1.0, -2.0 * pi * k / fftSize);
    for (int i = 0; i < fftSize; ++i)
    {
        int r = 0;
        for (int b = 0; b < 10; ++b)
            r |= ((i >> b) & 1) << (9 - b);
        bitReverse[i] = r;
    }
    for (int j = 0; j < frameSize; ++j)
        window[j] = 0.5 - 0.5 * std::cos (2.0 * pi * (j + 1) / (frameSize + 1));
    double r0 = 0.0;
    for (int j = 0; j < frameSize; ++j)
    {
        double r = 0.0;
        for (int k = 0; k + j < frameSize; ++k)
            r += window[j + k] * window[k];
        if (j == 0)
            r0 = r;
        windowCorrelation[j] = r / r0;
    }
}

void Sx1Engine::prepare (double sampleRate)
{
    rate = rateOrDefault (sampleRate);
    decimation = sx1Decimation (rate);
    hop = 32 * decimation;
    decimatedRate = rate / decimation;

    // Windowed-sinc low-pass ahead of the decimation, normalised to unity at DC.
    const int length = 31 * decimation;
    const double fc = std::min (0.45 * rate, 11000.0) / rate;
    decimationTaps.assign ((size_t) length + 1, 0.0);
    double sum = 0.0;
    for (int j = 0; j <= length; ++j)
    {
        const double y = j - length / 2.0;
        const double sinc = y == 0.0 ? 2.0 * fc : std::sin (2.0 * pi * fc * y) / (pi * y);
        const double blackman = 0.42 - 0.5 * std::cos (2.0 * pi * j / length) + 0.08 * std::cos (4.0 * pi * j / length);
        decimationTaps[(size_t) j] = sinc * blackman;
        sum += decimationTaps[(size_t) j];
    }
    for (auto& h : decimationTaps)
        h /= sum;
    // Each input sample is written twice, so the newest length + 1 always lie in one run.
    decimationRing.assign (2 * ((size_t) length + 1), 0.0);
    decimationPos = 0;
    decimationCounter = 0;

    for (int i = 0; i < halfBins; ++i)
    {
        const double f = std::max (i * decimatedRate / frameSize, 1.0);
        lowWeight[i] = 1.0 / (1.0 + std::pow (f / lowCorner, lowOrder));
        const double v = std::pow (f / highCorner, highOrder);
        highWeight[i] = v / (v + 1.0);
    }

    std::fill (std::begin (frameRing), std::end (frameRing), 0.0);
    framePos = 0;
    frameCounter = 0;

    records.assign ((size_t) recordCount, Sx1FrameRecord {});
    lastPushed = lastConfirmed = lastFinished = readCursor = -1;

    hopPeaks.assign ((size_t) recordCount, 0.0f);
    hopCounter = 0;
    runningPeak = 0.0f;
    peakSamples = 0;

    const int delayLength = nextPowerOfTwo (64 + (int) (0.45 * rate));
    for (auto& line : delay)
        line.assign ((size_t) delayLength, 0.0f);
    delayMask = delayLength - 1;
    delayWrite = 0;

    hostCount = 0;
    readLatency = -1;
    gapLevel = 1.0;
    heardUpTo = -1;
    runRejected = false;
    runGain = 1.0;
    activity = 0.0;
    firstBlock = true;
    levelCursor = -1;
    lastWeight = 0.0;
    reachCrossfade = 0.0;
    reachFrame = -1;
}

void Sx1Engine::reset() noexcept
{
    if (rate > 0.0)
        prepare (rate);   // the buffers already fit this rate: nothing is allocated
}

void Sx1Engine::applyParams (const Sx1Params& p) noexcept
{
    bright = sx1TaperValue (sx1BrightTaper, p.w_bright);
    loud = sx1TaperValue (sx1LoudTaper, p.w_loud);
    noise = sx1TaperValue (sx1NoiseTaper, p.w_noise);
    sMax = sx1TaperValue (sx1SMaxTaper, p.w_smax);
    sMin = sx1TaperValue (sx1SMinTaper, p.w_smin);
    sRange = p.w_srange;

    const double hopMs = hop * 1000.0 / rate;
    windowFrames = std::max ((int) std::lround (sx1TaperValue (sx1WindowTaper, p.w_window) / hopMs), 1);
    rangeFrames = sRange ? (int) std::lround (100.0 / hopMs) : 0;
    crossfadeSamples = std::max (sx1TaperValue (sx1CrossfadeTaper, p.w_xfade) * rate / 1000.0, 1.0);
    latency = std::min (sx1LatencySamples (rate, p), delayMask);
    // A shorter window or range decides the waiting frames now: the shorter delay that
    // comes with it reads them at once.
    if (lastPushed >= 0)
    {
        confirmFrames();
        finishFrames();
    }

    double nonS = levelGain (p.w_lvln), s = levelGain (p.w_lvls);
    if (p.w_solos && ! p.w_solon)
        nonS = 0.0;
    else if (p.w_solon && ! p.w_solos)
        s = 0.0;

    sTarget = s;
    nonSNow = nonS;
    if (firstBlock)
        nonSTarget = nonS;
}

void Sx1Engine::transform (std::complex<double>* data, bool inverse) const noexcept
{
    for (int i = 0; i < fftSize; ++i)
        if (i < bitReverse[i])
            std::swap (data[i], data[bitReverse[i]]);

    for (int size = 2; size <= fftSize; size <<= 1)
    {
        const int half = size / 2, step = fftSize / size;
        for (int start = 0; start < fftSize; start += size)
            for (int k = 0; k < half; ++k)
            {
                // The product written out: std::complex's operator* checks for infinities.
                const double wr = twiddles[k * step].real(), wi = inverse ? -twiddles[k * step].imag() : twiddles[k * step].imag();
                const auto x = data[start + k + half];
                const std::complex<double> t (x.real() * wr - x.imag() * wi, x.real() * wi + x.imag() * wr);
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
}

bool Sx1Engine::classifyFrame() noexcept
{
    // Loudness of the windowed frame against the window's own power.
    double sumU2 = 0.0, sumW2 = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const double u = frameRing[(framePos + i) & (frameSize - 1)] * window[i];
        work[i] = u;
        sumU2 += u * u;
        sumW2 += window[i] * window[i];
    }
    std::fill (work + frameSize, work + fftSize, std::complex<double> {});
    const double level = 10.0 * std::log10 (sumU2 / sumW2 + 1e-30);
    if (level < loud || sumU2 <= 1e-24)
        return false;

    // Brightness: high-weighted against low-weighted power.
    transform (work, false);
    double high = 0.0, low = 0.0;
    for (int i = 0; i < halfBins; ++i)
    {
        const double power = std::norm (work[2 * i]);
        high += power * highWeight[i];
        low += power * lowWeight[i];
    }
    const double brightness = brightnessScale * std::log10 ((high + 1e-30) / (low + 1e-30)) + brightnessOffset;
    if (brightness < bright)
        return false;

    // Noisiness: how little periodicity the autocorrelation shows past its first zero.
    for (int i = 0; i < fftSize; ++i)
        work[i] = std::norm (work[i]);
    transform (work, true);
    const double a0 = work[0].real();
    int firstNegative = 0;
    for (int k = 1; k < 256 && firstNegative == 0; ++k)
        if (work[k].real() < 0.0)
            firstNegative = k;
    double periodicity = 1.0;
    if (firstNegative > 0)
    {
        periodicity = -1.0;
        for (int k = firstNegative; k < 256; ++k)
            periodicity = std::max (periodicity, work[k].real() / (a0 + 1e-30) / std::max (windowCorrelation[k], 1e-6));
    }
    return noise <= (1.0 - std::pow (std::clamp (periodicity, 0.0, 1.0), noisinessExponent)) * 100.0;
}

void Sx1Engine::pushFrame (bool isS) noexcept
{
    const std::int64_t n = lastPushed + 1;
    auto& r = record (n);
    r.position = hostCount - frameLead();
    r.isS = isS;
    r.level = sTarget;
    r.nonS = nonSNow;
    r.sRange = sRange;
    r.sMax = sMax;
    r.sMin = sMin;
    r.rangeFrames = rangeFrames;
    r.crossfade = crossfadeSamples;
    r.windowFrames = windowFrames;
    if (crossfadeSamples >= reachCrossfade)
    {
        reachCrossfade = crossfadeSamples;
        reachFrame = n;
    }
    else if (readCursor > reachFrame + (std::int64_t) std::ceil (reachCrossfade / hop) + 2)
    {
        // The frame of the longest crossfade has been read past: the longest among the
        // frames since, and the 80 frames (over 100 ms) behind the read position.
        reachCrossfade = 0.0;
        for (std::int64_t k = std::max<std::int64_t> ({ 0, n - recordCount + 1, readCursor - 80 }); k <= n; ++k)
            if (record (k).crossfade >= reachCrossfade)
            {
                reachCrossfade = record (k).crossfade;
                reachFrame = k;
            }
    }
    r.confirmed = r.active = false;
    r.gain = 1.0;
    if (! isS)
        r.run = -1;
    else if (n > 0 && record (n - 1).isS && sameRange (record (n - 1), r))
        r.run = record (n - 1).run;
    else
        r.run = (int) (n & 0x7fffffff);
    lastPushed = n;

    confirmFrames();
    finishFrames();
}

int Sx1Engine::runThrough (std::int64_t i, int frames) noexcept
{
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    int length = 1;
    for (std::int64_t k = i - 1; k >= std::max (i - frames, oldest) && record (k).isS; --k)
        ++length;
    for (std::int64_t k = i + 1; k <= lastPushed && length < frames && record (k).isS; ++k)
        ++length;
    return length;
}

void Sx1Engine::confirmFrames() noexcept
{
    // A frame is decided once windowFrames newer frames exist: it is S for good when the
    // run of S frames through it is at least the window long.
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    for (std::int64_t i = std::max (lastConfirmed + 1, oldest); i <= lastPushed - windowFrames; ++i)
    {
        auto& r = record (i);
        if (r.isS)
        {
            r.confirmed = runThrough (i, windowFrames) >= windowFrames;
            // Decided by a window shorter than that of the settings that analysed it, before
            // its own window could: those settings might have called it non-S. It plays at
            // the lower of their two levels, either of which may have been its due; at its
            // S level a run too short for its own window played 29 dB above its non-S level.
            if (r.confirmed && r.windowFrames > windowFrames && runThrough (i, r.windowFrames) < r.windowFrames)
                r.level = std::min (r.level, r.nonS);
        }
        lastConfirmed = i;
    }
    // The newer frames that are already decided are taken too, in order: a frame that is
    // not S never becomes S, and one whose run already reaches the window is S whatever
    // follows. The delay leaves room for the window's milliseconds, but the window counts
    // in whole frames and a frame is pushed up to a hop after its audio, so with a short
    // crossfade the delayed audio reached frames still waiting for their window: read as
    // undecided, S audio played at the non-S level (34 dB over the S level, steadily, and
    // at once when a shorter crossfade shortened the delay over passages already S).
    for (std::int64_t i = std::max (lastConfirmed + 1, oldest); i <= lastPushed; ++i)
    {
        auto& r = record (i);
        if (r.isS)
        {
            // A frame of a longer window than the present one waits for it (above).
            if (r.windowFrames > windowFrames || runThrough (i, windowFrames) < windowFrames)
                break;
            r.confirmed = true;
        }
        lastConfirmed = i;
    }
}

void Sx1Engine::finishFrames() noexcept
{
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    // A frame waits for the shorter of its own settings' range and the present one: a
    // longer range come later held back frames their own settings had decided, and the
    // longer delay that came with it read them undecided, at the non-S level the old
    // settings gave them (21 dB over S audio those settings had held down). A shorter
    // range decides them now, as the shorter delay that comes with it reads them at once.
    for (std::int64_t i = std::max (lastFinished + 1, oldest);
         i <= lastConfirmed - std::min (rangeFrames, record (i).rangeFrames); ++i)
    {
        auto& r = record (i);
        if (r.confirmed)
        {
            const bool firstOfRun = i == oldest || ! record (i - 1).confirmed || record (i - 1).run != r.run;
            if (firstOfRun)
            {
                runRejected = false;
                runGain = 1.0;
                // The S-range of the settings that analysed the passage's first frame decides
                // it, as their S level plays it: a later setting's range under the older level
                // would play a passage held far down at the whole of that level.
                if (r.sRange)
                {
                    // The passage's peak over its first rangeFrames frames decides it.
                    float peak = 0.0f;
                    for (std::int64_t k = i; k <= std::min (i + r.rangeFrames, lastConfirmed); ++k)
                    {
                        const auto& q = record (k);
                        if (! q.confirmed || q.run != r.run || q.position < 0)
                            continue;
                        const std::int64_t h = q.position / hop;
                        if (h < hopCounter && h > hopCounter - recordCount)
                            peak = std::max (peak, hopPeaks[(size_t) (h & recordMask)]);
                    }
                    const double peakDb = 20.0 * std::log10 (peak + 1e-30);
                    if (r.sMin > peakDb)
                        runRejected = true;
                    else
                        runGain = std::min (std::pow (10.0, (r.sMax - peakDb) / 20.0), 1.0);
                }
            }
            r.active = ! runRejected;
        }
        else
        {
            r.active = false;
        }
        r.gain = runGain;
        lastFinished = i;
    }
}

double Sx1Engine::nonSLevelAt (std::int64_t position) noexcept
{
    if (lastPushed < 0)
        return nonSNow;
    const std::int64_t half = hop / 2;
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    levelCursor = std::clamp (levelCursor, oldest, lastPushed);
    while (levelCursor < lastPushed && position >= record (levelCursor + 1).position - half)
        ++levelCursor;
    while (levelCursor > oldest && position < record (levelCursor).position - half)
        --levelCursor;
    const auto& r = record (levelCursor);
    return position >= r.position + half ? nonSNow : r.nonS;
}

double Sx1Engine::undecidedLevelAt (std::int64_t position) noexcept
{
    const double nonS = nonSLevelAt (position);   // moves levelCursor to the frame over it
    if (lastPushed < 0 || position >= record (levelCursor).position + hop / 2)
        return nonS;
    const auto& r = record (levelCursor);
    if (! r.isS)
        return nonS;
    if (! r.sRange)
        return std::min (nonS, r.level);

    // The passage's peak over its first frames, as far as they are pushed; a frame of the
    // passage already finished carries the gain the whole passage plays at.
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    std::int64_t first = levelCursor;
    while (first > oldest && record (first - 1).isS && record (first - 1).run == r.run)
    {
        --first;
        if (first <= lastFinished)
        {
            const auto& f = record (first);
            return std::min (nonS, f.active ? r.level * f.gain : nonS);
        }
    }
    float peak = 0.0f;
    for (std::int64_t k = first; k <= std::min (first + r.rangeFrames, lastPushed); ++k)
    {
        const auto& q = record (k);
        if (q.run != r.run || q.position < 0)
            continue;
        const std::int64_t h = q.position / hop;
        if (h < hopCounter && h > hopCounter - recordCount)
            peak = std::max (peak, hopPeaks[(size_t) (h & recordMask)]);
    }
    const double peakDb = 20.0 * std::log10 (peak + 1e-30);
    return std::min (nonS, r.level * std::min (std::pow (10.0, (r.sMax - peakDb) / 20.0), 1.0));
}

void Sx1Engine::membership (std::int64_t position, double& weight, double& gain, double& level) noexcept
{
    weight = 0.0;
    gain = 1.0;
    level = sTarget;
    if (lastFinished < 0)
        return;

    const std::int64_t half = hop / 2;
    readCursor = std::max (readCursor, lastFinished - 16380);
    while (readCursor < lastFinished && position >= record (readCursor + 1).position - half)
        ++readCursor;
    // A longer delay moves the read position back: the cursor follows it to the frame
    // that covers it.
    while (readCursor > lastFinished - 16380 && readCursor > 0 && position < record (readCursor).position - half)
        --readCursor;

    if (readCursor >= 0)
    {
        const auto& c = record (readCursor);
        if (c.active && position >= c.position - half && position < c.position + half)
        {
            weight = 1.0;
            gain = c.gain;
            level = c.level;
            return;
        }
    }

    // Raised-cosine edges: after the end of the nearest earlier passage, before the start
    // of the nearest later one; the larger weight wins. Each passage's edges are of the
    // crossfade of the settings that analysed it: a shorter crossfade come later would
    // open the gaps its own settings had bridged, at their non-S level.
    const int reach = (int) std::ceil (std::max (crossfadeSamples, reachCrossfade) / hop) + 2;
    const std::int64_t oldest = std::max<std::int64_t> (0, lastPushed - recordCount + 1);
    for (std::int64_t k = readCursor, steps = 0; k >= oldest && steps < reach; --k, ++steps)
    {
        const auto& r = record (k);
        if (! r.active)
            continue;
        const double d = (double) (position - half - r.position), e = r.crossfade;
        if (d >= 0.0 && d < e)
        {
            weight = 0.5 + 0.5 * std::cos (pi * d / e);
            gain = r.gain;
            level = r.level;
        }
        break;
    }
    for (std::int64_t k = readCursor + 1, steps = 0; k <= lastFinished && steps < reach; ++k, ++steps)
    {
        const auto& r = record (k);
        if (! r.active)
            continue;
        const double d = (double) (r.position - half - position), e = r.crossfade;
        if (d >= 0.0 && d < e)
        {
            const double w = 0.5 + 0.5 * std::cos (pi * d / e);
            if (w > weight)
            {
                weight = w;
                gain = r.gain;
                level = r.level;
            }
        }
        break;
    }
}

void Sx1Engine::process (float* const* channels, int numChannels, int numSamples, const Sx1Params& params,
                         const float* inRamp, double sampleRate, float& inPeak, float& outPeak) noexcept
{
    if (! (sampleRate > 0.0) || numSamples < 1 || channels == nullptr)
        return;
    if (sampleRate != rate)
        prepare (sampleRate);

    const int n = std::clamp (numChannels, 1, 2);
    applyParams (params);
    if (firstBlock)
    {
        nonSGain = nonSTarget;   // nothing analysed yet: the block's own level
        sGain = sTarget;
        firstBlock = false;
    }
    const double k = 1.0 - std::exp (-1.0 / (rate * 0.015));
    const double gapStep = 1.0 / (gapFadeSeconds * rate);
    if (readLatency < 0 || zeroLatency)
        readLatency = latency;

    const int taps = (int) decimationTaps.size();
    const double* h = decimationTaps.data();
    double* ring = decimationRing.data();
    activity = 0.0;

    for (int j = 0; j < numSamples; ++j)
    {
        const float l = channels[0][j];
        const float r = n == 2 ? channels[1][j] : l;
        inPeak = std::max ({ inPeak, std::abs (l), std::abs (r) });
        double m = 0.5 * ((double) l + (double) r);
        if (! std::isfinite (m))
            m = 0.0;   // keeps a stray NaN out of the analysis rings

        runningPeak = std::max (runningPeak, (float) std::abs (m));
        if (++peakSamples >= hop)
        {
            hopPeaks[(size_t) (hopCounter & recordMask)] = runningPeak;
            ++hopCounter;
            runningPeak = 0.0f;
            peakSamples = 0;
        }

        ring[decimationPos] = m;
        ring[decimationPos + taps] = m;
        if (++decimationCounter >= decimation)
        {
            decimationCounter = 0;
            const double* newest = ring + decimationPos + taps;
            double y = 0.0;
            for (int t = 0; t < taps; ++t)
                y += h[t] * newest[-t];
            frameRing[framePos] = y;
            framePos = (framePos + 1) & (frameSize - 1);
            if (++frameCounter >= 32)
            {
                frameCounter = 0;
                pushFrame (classifyFrame());
            }
        }
        decimationPos = decimationPos + 1 == taps ? 0 : decimationPos + 1;

        ++hostCount;
        delay[0][(size_t) delayWrite] = l;
        delay[1][(size_t) delayWrite] = r;

        if (readLatency != latency)
        {
            gapLevel = std::max (gapLevel - gapStep, 0.0);
            if (gapLevel == 0.0)
                readLatency = latency;
        }
        const std::int64_t position = hostCount - 1 - readLatency;
        if (readLatency == latency && position > heardUpTo)
            gapLevel = std::min (gapLevel + gapStep, 1.0);

        // Without the audio delay the audio heard is the newest: its own settings' level.
        // The read fading out at an old, shorter delay runs on over frames the new settings
        // have analysed but not decided yet (their longer window or range keeps them
        // waiting): read as undecided, they played at once at the new non-S level, on audio
        // the new settings may hold far down as S (-47 dBFS over silence on both sides).
        // There it plays the lowest level those frames may be decided at.
        const bool fadingOverUndecided
            = readLatency < latency && (lastFinished < 0 || position >= record (lastFinished).position + hop / 2);
        if (zeroLatency)
            nonSTarget = nonSNow;
        else
            nonSTarget = fadingOverUndecided ? undecidedLevelAt (position) : nonSLevelAt (position);

        double c = 0.0, g = 1.0, level = sTarget;
        membership (position, c, g, level);
        // A level glides while it is heard and takes its new value at once while it is not.
        // The S level glides with the passage's range gain: a passage that meets another
        // within a crossfade, with another range gain, moves between them on the glide
        // (taken at once under a gliding S level, a range raised 12 dB played at the old
        // level).
        if (lastWeight < 1.0)
            nonSGain += k * (nonSTarget - nonSGain);
        else
            nonSGain = nonSTarget;
        if (lastWeight > 0.0)
            sGain += k * (level * g - sGain);
        else
            sGain = level * g;
        lastWeight = c;
        const double gain = sGain * c + (1.0 - c) * nonSGain;

        const int readPos = (delayWrite - readLatency) & delayMask;
        const float gap = (float) gapLevel;
        if (gap > 0.0f)
            heardUpTo = std::max (heardUpTo, position);
        for (int ch = 0; ch < n; ++ch)
        {
            const float x = zeroLatency ? (ch == 0 ? l : r) : delay[ch][(size_t) readPos];
            const float y = (float) (x * gain);
            const float out = gap * (x + inRamp[j] * (y - x));
            channels[ch][j] = std::isfinite (out) ? out : 0.0f;
            if (std::isfinite (y))
                outPeak = std::max (outPeak, std::abs (y));
        }
        delayWrite = (delayWrite + 1) & delayMask;
        activity = std::max (activity, c);
    }
}
