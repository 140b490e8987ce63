#include "dsp/rack_tone/Cx3Engine.h"

#include "dsp/rack_tone/Cx3Tapers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr int kernelCrossfadeLength = 64;

    double rateOrDefault (double rate) noexcept { return rate > 0.0 ? rate : 48000.0; }

    float componentLevel (float amount) noexcept
    {
        return amount <= 0.0005f ? 0.0f : std::pow (10.0f, cx3AmountToDb (amount) / 20.0f);
    }

    template <typename T>
    bool allFinite (const std::vector<T>& v) noexcept
    {
        for (const T x : v)
            if (! std::isfinite (x))
                return false;
        return true;
    }

    /** Replaces what a stray non-finite sample left in a delay line by silence. */
    void scrub (std::vector<float>& line) noexcept
    {
        for (float& x : line)
            if (! std::isfinite (x))
                x = 0.0f;
    }

    bool analyserFinite (const Cx3Analyser& a) noexcept
    {
        if (! (allFinite (a.inputFrame) && allFinite (a.outputAccumulator) && allFinite (a.outputHop)
               && allFinite (a.power) && allFinite (a.smoothed) && allFinite (a.noiseFloor) && allFinite (a.logPower)
               && allFinite (a.runningMinimum) && allFinite (a.historyMinimum) && allFinite (a.voice)
               && allFinite (a.ambience) && allFinite (a.reverb) && allFinite (a.levelRing) && allFinite (a.noiseRing)))
            return false;
        for (const auto& v : a.minimumHistory)
            if (! allFinite (v))
                return false;
        for (const auto& v : a.powerHistory)
            if (! allFinite (v))
                return false;
        return std::isfinite (a.voiceHold + a.voiceAfterglow + a.decayStatistic + a.shortLevel + a.levelPeak + a.presence);
    }
}

int cx3LatencySamples (double sampleRate) noexcept
{
    static constexpr double fitted[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    static constexpr double base[] { 1636.0, 1726.0, 2764.0, 2942.0, 5378.0, 5758.0 };
    const double fs = rateOrDefault (sampleRate);
    int choice = std::abs (fs - fitted[1]) < std::abs (fs - fitted[0]) ? 1 : 0;
    for (int i = 2; i < 6; ++i)
        if (std::abs (fs - fitted[i]) < std::abs (fs - fitted[choice]))
            choice = i;
    const int scaled = (int) std::lround (base[choice] * fs / fitted[choice]);
    // Below about 27.6 kHz the scaled figure would undercut the transform's own delay.
    return std::max (scaled, cx3FrameSize (fs));
}

float cx3Dot (const float* a, const float* b, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // One vector of four partial sums: lane k sums the products at k, k + 4, k + 8, ...
    __m128 acc = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
        acc = _mm_add_ps (acc, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, acc);
#else
    float lanes[4] {};
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
            lanes[k] += a[i + k] * b[i + k];
#endif
    for (int k = 0; i < count; ++i, ++k)
        lanes[k] += a[i] * b[i];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void cx3ConfigureAnalyser (Cx3Analyser& analyser, double sampleRate, int frameSize, const Cx3Fft& fft)
{
    (void) frameSize;   // the analyser derives the same size from the rate
    cx3PrepareAnalyser (analyser, fft, sampleRate);
}

void Cx3Engine::prepare (double rate)
{
    // The wrapper compares this with the bay's rate: it keeps what it was given, and a
    // rate that is not positive leaves the engine unprepared, passing its input.
    sampleRate = rate;
    if (! (rate > 0.0))
        return;
    frameSize = cx3FrameSize (sampleRate);
    fft.prepare (frameSize);
    for (auto& a : analyser)
    {
        cx3ConfigureAnalyser (a, sampleRate, frameSize, fft);
        resetAnalysis (a);
    }

    latency = cx3LatencySamples (sampleRate);
    extraDelay = std::max (0, latency - frameSize);
    for (auto& line : wetLine)
        line.assign ((size_t) extraDelay + 1, 0.0f);
    wetIndex = 0;
    for (int c = 0; c < 2; ++c)
    {
        dryLine[c].assign ((size_t) std::max (latency, 1), 0.0f);
        dryIndex[c] = 0;
    }

    cx3PrepareKernels (kernels, frameSize);
    for (auto& line : firLine)
        line.assign (2 * (size_t) kernels.kernelLength, 0.0f);
    resetGains();
    readout = 0.0f;
    heldMix.assign ((size_t) latency + 1, 0.0f);
    mixLine.assign ((size_t) extraDelay + 1, 0.0f);
    heldIndex = 0;
    heldPrimed = false;
    analysedStereo = false;
    sidesTail.assign ((size_t) (extraDelay + frameSize + frameSize / 4), 0.0f);
    tailPosition = tailLeft = 0;
}

void Cx3Engine::reset() noexcept
{
    if (! (sampleRate > 0.0))
        return;
    for (auto& a : analyser)
        resetAnalysis (a);
    for (int c = 0; c < 2; ++c)
    {
        std::fill (wetLine[c].begin(), wetLine[c].end(), 0.0f);
        std::fill (dryLine[c].begin(), dryLine[c].end(), 0.0f);
        dryIndex[c] = 0;
    }
    wetIndex = 0;
    resetGains();
    readout = 0.0f;
    heldPrimed = false;
    analysedStereo = false;
    tailPosition = tailLeft = 0;
    kernelsFromAnalysis = false;
}

void Cx3Engine::restartUndelayed() noexcept
{
    if (! (sampleRate > 0.0))
        return;
    resetGains();
    tailPosition = tailLeft = 0;
    kernelsFromAnalysis = true;
}

int Cx3Engine::settingDelay() const noexcept
{
    // The FIR takes a frame's gains up a hop after the change, crossfaded.
    const int hop = frameSize / 4;
    return std::clamp (hop / 2, 0, (int) heldMix.size() - 1);
}

int Cx3Engine::settingGlide() const noexcept
{
    return std::max (1, frameSize / 4);
}

void Cx3Engine::advanceMix (float mix, int delay, int glide) noexcept
{
    const int size = (int) heldMix.size();
    heldMix[(size_t) heldIndex] = mix;
    int due = heldIndex - delay;
    if (due < 0)
        due += size;
    heldIndex = heldIndex + 1 == size ? 0 : heldIndex + 1;

    if (heldMix[(size_t) due] != mixAim)
    {
        mixAim = heldMix[(size_t) due];
        glideLeft = glide;
        mixStep = (mixAim - mixNow) / (float) glide;
    }
    if (glideLeft > 0)
        mixNow = --glideLeft == 0 ? mixAim : mixNow + mixStep;
}

float Cx3Engine::framesMix (const Cx3Analyser& a) const noexcept
{
    if (frameMix[0] == frameMix[1] && frameMix[0] == frameMix[2] && frameMix[0] == frameMix[3])
        return frameMix[0];
    // The newest frame is at the start of its window, each older one a hop further on;
    // the squared windows, halved, sum to one at this overlap.
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const size_t i = (size_t) (a.framePosition + k * a.hop);
        const double w = i < a.window.size() ? a.window[i] : 0.0;
        sum += 0.5 * w * w * (double) frameMix[k];
    }
    return (float) std::clamp (sum, 0.0, 1.0);
}

void Cx3Engine::resetAnalysis (Cx3Analyser& a) noexcept
{
    cx3ResetAnalyser (a);
    std::fill (a.power.begin(), a.power.end(), 0.0);
    std::fill (a.noiseFloor.begin(), a.noiseFloor.end(), 0.0);
}

void Cx3Engine::resetGains() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto& kernel : kernels.kernels[(size_t) c])
        {
            std::fill (kernel.begin(), kernel.end(), 0.0f);
            if (! kernel.empty())
                kernel[0] = 1.0f;
        }
        std::fill (firLine[c].begin(), firLine[c].end(), 0.0f);
        firPosition[c] = 0;
        kernels.kernelInUse[(size_t) c] = 0;
        kernels.crossfade[(size_t) c] = 0;
        kernelBuilt[c] = false;
    }
}

float Cx3Engine::firSample (int c, float x) noexcept
{
    const int L = kernels.kernelLength;
    int& pos = firPosition[c];
    pos = pos == 0 ? L - 1 : pos - 1;
    float* line = firLine[c].data();
    line[pos] = line[pos + L] = x;   // newest first from pos, L in a row

    const auto& bank = kernels.kernels[(size_t) c];
    const int active = kernels.kernelInUse[(size_t) c];
    float y = cx3Dot (bank[(size_t) active].data(), line + pos, L);
    int& fade = kernels.crossfade[(size_t) c];
    if (fade > 0)
    {
        const float old = cx3Dot (bank[(size_t) (1 - active)].data(), line + pos, L);
        const float t = (float) fade / (float) kernelCrossfadeLength;
        y = old * t + y * (1.0f - t);
        --fade;
    }
    return y;
}

template<bool ZeroLatency>
void Cx3Engine::run (float* const* channels, int numChannels, int numSamples, const Cx3Params& params, const Cx3Levels& levels,
                     const float* inRamp, float mix) noexcept
{
    const bool stereo = numChannels == 2 && params.cx_stereo;
    const int analysed = stereo ? 2 : 1;
    bool nonFinite = false;
    if (! heldPrimed)
    {
        // Nothing analysed yet under another mix: this one holds from the start.
        std::fill (heldMix.begin(), heldMix.end(), mix);
        std::fill (std::begin (frameMix), std::end (frameMix), mix);
        std::fill (mixLine.begin(), mixLine.end(), mix);
        mixNow = mixAim = mix;
        glideLeft = 0;
        heldPrimed = true;
    }
    const int delay = settingDelay(), glide = settingGlide();
    if (stereo && ! analysedStereo)
    {
        tailLeft = 0;
        continueRightFromLeft();
    }
    else if (! stereo && analysedStereo && numChannels == 2)
        continueMidFromBoth (! ZeroLatency);
    analysedStereo = stereo;
    if constexpr (ZeroLatency)
    {
        if (kernelsFromAnalysis)
            for (int c = 0; c < analysed; ++c)
                if (! analyser[c].firstFrame)
                {
                    cx3ApplyComponentGains (kernels, c, analyser[c], params, levels);
                    kernels.crossfade[(size_t) c] = 0;
                    kernelBuilt[c] = true;
                }
        kernelsFromAnalysis = false;
    }
    if constexpr (ZeroLatency)
        for (int c = 0; c < 2; ++c)
            if (! kernelBuilt[c])
                for (auto& kernel : kernels.kernels[(size_t) c])
                    if (! kernel.empty())
                        kernel[0] = levels.wet;

    for (int n = 0; n < numSamples; ++n)
    {
        float mixPlayed = 0.0f;
        if constexpr (ZeroLatency)
        {
            advanceMix (mix, delay, glide);
            mixPlayed = mixNow;
        }
        else
        {
            mixPlayed = framesMix (analyser[0]);
            if (extraDelay > 0)
            {
                float& slot = mixLine[(size_t) wetIndex];
                std::swap (slot, mixPlayed);
            }
        }
        const float x[2] { channels[0][n], numChannels == 2 ? channels[1][n] : channels[0][n] };
        const float in[2] { stereo ? x[0] : (numChannels == 2 ? 0.5f * (x[0] + x[1]) : x[0]), x[1] };
        float wet[2] {};

        for (int c = 0; c < analysed; ++c)
        {
            auto& a = analyser[c];
            if constexpr (ZeroLatency)
            {
                cx3FramePush (a, in[c], params, levels);
                if (a.frameReady)
                {
                    a.frameReady = false;
                    cx3ApplyComponentGains (kernels, c, a, params, levels);
                    kernelBuilt[c] = true;
                }
                wet[c] = firSample (c, in[c]);
            }
            else
            {
                float y = (float) cx3FramePush (a, in[c], params, levels);
                if (extraDelay > 0)
                {
                    float& slot = wetLine[c][(size_t) wetIndex];
                    const float delayed = slot;
                    slot = y;
                    y = delayed;
                }
                wet[c] = y;
            }
        }
        if (analyser[0].framePosition == 0)   // a frame analysed under this block's mix
        {
            for (int k = 3; k > 0; --k)
                frameMix[k] = frameMix[k - 1];
            frameMix[0] = mix;
        }
        if (! stereo)
        {
            wet[1] = wet[0];
            if (tailLeft > 0)
            {
                wet[1] += sidesTail[(size_t) tailPosition++];
                --tailLeft;
            }
        }
        if constexpr (! ZeroLatency)
            if (extraDelay > 0)
                wetIndex = wetIndex + 1 == extraDelay ? 0 : wetIndex + 1;

        const float ramp = inRamp != nullptr ? inRamp[n] : 1.0f;
        const float dryShare = 1.0f - ramp * mixPlayed;
        for (int c = 0; c < numChannels; ++c)
        {
            // The dry line runs undelayed too: a switch of "Stereo" reads both sides'
            // recent input from it.
            float dry = x[c];
            if (latency > 0)
            {
                auto& line = dryLine[c];
                int& i = dryIndex[c];
                if constexpr (! ZeroLatency)
                    dry = line[(size_t) i];
                line[(size_t) i] = x[c];
                i = i + 1 == (int) line.size() ? 0 : i + 1;
            }
            const float out = dryShare * dry + ramp * wet[c];   // the wet carries the mix and output gain
            if (std::isfinite (out))
                channels[c][n] = out;
            else
            {
                channels[c][n] = 0.0f;
                nonFinite = true;
            }
        }
        nonFinite = nonFinite || ! std::isfinite (x[0] + x[1]);
    }

    if (nonFinite)
        clearNonFinite();
}

namespace
{
    double sumOfSquares (const std::vector<double>& v, size_t count) noexcept
    {
        double sum = 0.0;
        for (size_t i = 0; i < count && i < v.size(); ++i)
            sum += v[i] * v[i];
        return sum;
    }

    /** How much more power `to` carries than `from`; 1 where either is silent. */
    double powerRatio (double to, double from) noexcept
    {
        constexpr double silent = 1.0e-20;
        return to > silent && from > silent ? std::clamp (to / from, 1.0e-6, 1.0e6) : 1.0;
    }
}

size_t Cx3Engine::framedSamples (const Cx3Analyser& a) noexcept
{
    // The frame's newest sample lies at N - H + position - 1; the rest of it is still to fill.
    return (size_t) std::clamp (a.frameSize - a.hop + a.framePosition, 0, a.frameSize);
}

void Cx3Engine::continueRightFromLeft() noexcept
{
    // Equal sizes throughout: every copy reuses the right channel's storage.
    analyser[1] = analyser[0];
    std::copy (wetLine[0].begin(), wetLine[0].end(), wetLine[1].begin());
    std::copy (firLine[0].begin(), firLine[0].end(), firLine[1].begin());
    firPosition[1] = firPosition[0];
    for (int k = 0; k < 2; ++k)
        std::copy (kernels.kernels[0][(size_t) k].begin(), kernels.kernels[0][(size_t) k].end(),
                   kernels.kernels[1][(size_t) k].begin());
    kernels.kernelInUse[1] = kernels.kernelInUse[0];
    kernels.crossfade[1] = kernels.crossfade[0];
    kernelBuilt[1] = kernelBuilt[0];

    // Each side's analysis frame takes that side's own recent input, and the mid's level
    // statistics move to that side's level: as they were, a side of uncorrelated content,
    // 3 dB above the mid, read as a rise of level for as long as the minima remember.
    const size_t framed = framedSamples (analyser[0]);
    const double midPower = sumOfSquares (analyser[0].inputFrame, framed);
    for (int c = 0; c < 2; ++c)
    {
        const auto& line = dryLine[c];
        const size_t size = line.size();
        if (size < framed)
            return;
        auto& frame = analyser[c].inputFrame;
        for (size_t k = 0; k < framed; ++k)   // k samples back from the newest
            frame[framed - 1 - k] = line[((size_t) dryIndex[c] + size - 1 - k) % size];
        cx3ScaleLevelStatistics (analyser[c], powerRatio (sumOfSquares (frame, framed), midPower));
    }
}

void Cx3Engine::continueMidFromBoth (bool delayedPath) noexcept
{
    // Switched to one analysis of the mid, the left channel's frames would go on from the
    // left input alone: the analysis goes on from the mid of the two, its statistics at
    // the mid's level (for uncorrelated sides 3 dB below either, which read as a decay
    // had the left channel's been kept).
    const size_t framed = framedSamples (analyser[0]);
    double mid = 0.0;
    for (size_t i = 0; i < framed; ++i)
    {
        const double m = 0.5 * (analyser[0].inputFrame[i] + analyser[1].inputFrame[i]);
        mid += m * m;
    }
    const double sides = 0.5 * (sumOfSquares (analyser[0].inputFrame, framed) + sumOfSquares (analyser[1].inputFrame, framed));
    cx3ContinueFromBoth (analyser[0], analyser[1], powerRatio (mid, sides));

    // The undelayed path's FIR goes on from the mid of both lines.
    for (size_t i = 0; i < firLine[0].size() && i < firLine[1].size(); ++i)
        firLine[0][i] = 0.5f * (firLine[0][i] + firLine[1][i]);

    // The delayed path's wet still under way, in the order it is due: the wet line, then
    // the rest of the hop, then the overlap-add sums. The right side plays the left's
    // plus the difference (the left's frames go on in the one analysis, the mid's added).
    tailPosition = tailLeft = 0;
    if (! delayedPath)
        return;
    const auto& left = analyser[0];
    const auto& right = analyser[1];
    size_t t = 0;
    const auto due = [&] (float l, float r)
    {
        if (t < sidesTail.size())
            sidesTail[t++] = r - l;
    };
    for (int k = 0; k < extraDelay; ++k)
    {
        const size_t i = (size_t) ((wetIndex + k) % extraDelay);
        due (wetLine[0][i], wetLine[1][i]);
    }
    for (int k = left.framePosition; k < left.hop; ++k)
        due ((float) left.outputHop[(size_t) k], (float) right.outputHop[(size_t) k]);
    for (int k = 0; k < left.frameSize; ++k)
        due ((float) left.outputAccumulator[(size_t) k], (float) right.outputAccumulator[(size_t) k]);
    tailLeft = (int) t;
}

void Cx3Engine::clearNonFinite() noexcept
{
    // One stray NaN would otherwise stay in the overlap-add sums and the FIR lines for good.
    for (auto& a : analyser)
        if (! analyserFinite (a))
            resetAnalysis (a);
    scrub (mixLine);
    for (int c = 0; c < 2; ++c)
    {
        scrub (wetLine[c]);
        scrub (dryLine[c]);
        scrub (firLine[c]);
        auto& bank = kernels.kernels[(size_t) c];
        if (! allFinite (bank[0]) || ! allFinite (bank[1]))
        {
            for (auto& kernel : bank)
            {
                std::fill (kernel.begin(), kernel.end(), 0.0f);
                if (! kernel.empty())
                    kernel[0] = 1.0f;
            }
            kernels.crossfade[(size_t) c] = 0;
            kernelBuilt[c] = false;
        }
    }
}

void Cx3Engine::process (float* const* channels, int numChannels, int numSamples, const Cx3Params& params,
                         const float* inRamp, float mix) noexcept
{
    if (! (sampleRate > 0.0) || channels == nullptr || numSamples <= 0)
        return;

    const int n = std::clamp (numChannels, 1, 2);
    mix = std::clamp (mix, 0.0f, 1.0f);
    const Cx3Levels levels { componentLevel (params.cx_amb), componentLevel (params.cx_voice), componentLevel (params.cx_rev),
                             mix * std::pow (10.0f, params.cx_out / 20.0f) };

    if (zeroLatency && kernels.kernelLength > 0)
        run<true> (channels, n, numSamples, params, levels, inRamp, mix);
    else
        run<false> (channels, n, numSamples, params, levels, inRamp, mix);

    // How far the ambience share lies below the whole power, in dB.
    const auto& a = analyser[0];
    double total = 0.0, ambient = 0.0;
    for (int k = 0; k < a.bins; ++k)
    {
        total += a.power[(size_t) k];
        ambient += a.power[(size_t) k] * a.ambience[(size_t) k];
    }
    readout = total > 1e-12 && std::isfinite (total + ambient)
                ? (float) std::clamp (-10.0 * std::log10 (std::max (1e-6, ambient / total)), 0.0, 60.0)
                : 0.0f;
}
