#include "dsp/eq/TransientSplitFft.h"

#include "dsp/eq/SmallOrderStatistics.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    constexpr int frequencyReach = 8;   // the frequency median looks 8 bins either side
}

void TransientSplitFft::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    transientGlide.prepare (sampleRate, DecibelGlide::gainSeconds);
    tonalGlide.prepare (sampleRate, DecibelGlide::gainSeconds);

    window.resize ((size_t) fftSize);
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = (float) std::sqrt (0.5 - 0.5 * std::cos (twoPi * n / fftSize));

    for (int c = 0; c < 2; ++c)
    {
        inputRing[(size_t) c].assign ((size_t) fftSize, 0.0f);
        outputBuffer[(size_t) c].assign ((size_t) fftSize, 0.0f);
        spectrum[(size_t) c].assign ((size_t) (2 * fftSize), 0.0f);
    }
    history.assign ((size_t) (historyFrames * numBins), 0.0f);
    magnitude.assign ((size_t) numBins, 0.0f);
    hold.assign ((size_t) numBins, 0.0f);
    smoothedMask.assign ((size_t) numBins, 0.0f);
    smoothedTransientGain.assign ((size_t) numBins, 1.0f);
    smoothedTonalGain.assign ((size_t) numBins, 1.0f);
    medianScratch.assign (26, 0.0f);

    // The transform's round trip sets the synthesis gain, whatever scaling it uses.
    std::vector<float> probe ((size_t) (2 * fftSize), 0.0f);
    probe[3] = 1.0f;
    fft.performRealOnlyForwardTransform (probe.data(), false);
    fft.performRealOnlyInverseTransform (probe.data());
    synthesisGain = std::abs (probe[3]) > 1.0e-9f ? 1.0f / probe[3] : 1.0f;

    reset();
}

void TransientSplitFft::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (inputRing[(size_t) c].begin(), inputRing[(size_t) c].end(), 0.0f);
        std::fill (outputBuffer[(size_t) c].begin(), outputBuffer[(size_t) c].end(), 0.0f);
    }
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (hold.begin(), hold.end(), 0.0f);
    std::fill (smoothedMask.begin(), smoothedMask.end(), 0.0f);
    std::fill (smoothedTransientGain.begin(), smoothedTransientGain.end(), 1.0f);
    std::fill (smoothedTonalGain.begin(), smoothedTonalGain.end(), 1.0f);
    writePos = hopCounter = readPos = historyPos = historyCount = 0;
    transientShare = 0.0f;
    firstFrame = true;
}

void TransientSplitFft::process (float* const* channels, int numChannels, int numSamples,
                                 const TransientSplitParams& rawParams,
                                 const float* transientMap, const float* tonalMap) noexcept
{
    if (window.empty())
        return;
    numChannels = std::clamp (numChannels, 1, 2);
    const auto params = finiteSplitParams (rawParams);

    int done = 0;
    while (done < numSamples)
    {
        // Up to the next frame boundary the ring takes the input and the output buffer gives
        // the finished samples.
        const int run = std::min (numSamples - done, hopSize - hopCounter);
        for (int c = 0; c < numChannels; ++c)
        {
            float* x = channels[c] + done;
            float* ring = inputRing[(size_t) c].data();
            const float* out = outputBuffer[(size_t) c].data() + readPos;
            int w = writePos;
            for (int i = 0; i < run; ++i)
            {
                const float in = x[i];
                ring[w] = std::isfinite (in) ? in : 0.0f;   // a bad sample must not poison the medians
                const float y = out[i];
                x[i] = std::isfinite (y) ? y : 0.0f;
                w = (w + 1) & (fftSize - 1);
            }
        }
        writePos = (writePos + run) & (fftSize - 1);
        readPos += run;
        hopCounter += run;
        done += run;

        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            processFrame (numChannels, params, transientMap, tonalMap);
            readPos = 0;
        }
    }
}

void TransientSplitFft::processFrame (int numChannels, const TransientSplitParams& params,
                                      const float* transientMap, const float* tonalMap) noexcept
{
    // 1. Analysis: the ring from its oldest sample, windowed.
    for (int c = 0; c < numChannels; ++c)
    {
        float* s = spectrum[(size_t) c].data();
        const float* ring = inputRing[(size_t) c].data();
        for (int m = 0; m < fftSize; ++m)
            s[m] = ring[(writePos + m) & (fftSize - 1)] * window[(size_t) m];
        std::fill (s + fftSize, s + 2 * fftSize, 0.0f);
        fft.performRealOnlyForwardTransform (s, false);
    }

    // 2. Magnitudes, averaged over the channels, into the history (bin by bin, the
    //    frames of a bin side by side). An overflowing transform counts as silence.
    const float channelScale = 1.0f / (float) numChannels;
    for (int k = 0; k < numBins; ++k)
    {
        float sum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float* s = spectrum[(size_t) c].data();
            sum += std::hypot (s[2 * k], s[2 * k + 1]);
        }
        const float m = sum * channelScale;
        magnitude[(size_t) k] = history[(size_t) (k * historyFrames + historyPos)] = std::isfinite (m) ? m : 0.0f;
    }
    historyPos = (historyPos + 1) % historyFrames;
    historyCount = std::min (historyCount + 1, historyFrames);

    // 3. Frame constants.
    const double hopTime = hopSize / sampleRate;
    const double s = std::clamp ((double) params.separation, 0.0, 1.0);
    const double thresholdFactor = 2.0 * s + 1.0;
    const double tonalWeight = std::pow (std::pow (2.0, 2.0 * (s - 0.5)), 2.0);
    const float holdCoeff = (float) std::exp (-hopTime / (0.25 * params.decay * params.decay + 0.004));
    const float smoothCoeff = params.smoothingMs > 0.05f
                                ? (float) (1.0 - std::exp (-hopTime / (params.smoothingMs / 1000.0))) : 1.0f;
    const bool neutral = params.neutral;
    if (firstFrame)
    {
        transientGlide.jumpTo (params.transientGain);
        tonalGlide.jumpTo (params.tonalGain);
        firstFrame = false;
    }
    transientGlide.setTarget (params.transientGain);
    tonalGlide.setTarget (params.tonalGain);
    const float transientGain = (float) transientGlide.gain(), tonalGain = (float) tonalGlide.gain();
    transientGlide.advance (hopSize);
    tonalGlide.advance (hopSize);

    double energy = 0.0, transientEnergy = 0.0;
    float* scratch = medianScratch.data();
    smallstats::SortedWindow<(std::size_t) (2 * frequencyReach + 1)> window17;
    for (int k = 0; k <= frequencyReach; ++k)
        window17.insert (magnitude[(size_t) k]);
    for (int k = 0; k < numBins; ++k)
    {
        // 4.1 Tonal estimate: the bin's median over the stored frames (upper median when
        //     even), as a partial sort would place it.
        const float* frames = history.data() + k * historyFrames;
        double tonal;
        if (historyCount == historyFrames)
            tonal = smallstats::medianOfNine (frames);
        else
        {
            std::copy (frames, frames + historyCount, scratch);
            std::nth_element (scratch, scratch + historyCount / 2, scratch + historyCount);
            tonal = scratch[historyCount / 2];
        }

        // 4.2 Frequency median of the current frame over bins k - 8 .. k + 8 (fewer at the
        //     edges), the window sliding along with k.
        const double frequencyMedian = window17.at (window17.count / 2);
        if (k - frequencyReach >= 0)
            window17.remove (magnitude[(size_t) (k - frequencyReach)]);
        if (k + frequencyReach + 1 < numBins)
            window17.insert (magnitude[(size_t) (k + frequencyReach + 1)]);

        // 4.3-4.5 Transient estimate, mask, hold and smoothing.
        const double mag = magnitude[(size_t) k];
        const double p = std::max ({ mag - tonal * thresholdFactor, 0.0, frequencyMedian });
        const double denominator = p * p + tonalWeight * tonal * tonal;
        const float mask = denominator > 1.0e-24 ? (float) (p * p / denominator) : 0.0f;
        float& h = hold[(size_t) k];
        h = std::max (h * holdCoeff, mask);
        float& sm = smoothedMask[(size_t) k];
        sm += (h - sm) * smoothCoeff;
        const float mt = std::clamp (sm, 0.0f, 1.0f);

        // 4.6-4.7 Gains of the two parts, glided per frame.
        const float gt = neutral ? 1.0f : (transientMap != nullptr ? transientMap[k] : 1.0f) * transientGain;
        const float gn = neutral ? 1.0f : (tonalMap != nullptr ? tonalMap[k] : 1.0f) * tonalGain;
        float& st = smoothedTransientGain[(size_t) k];
        float& sn = smoothedTonalGain[(size_t) k];
        st += (gt - st) * 0.5f;
        sn += (gn - sn) * 0.5f;
        const float g = neutral && std::abs (st - 1.0f) <= 1.0e-4f && std::abs (sn - 1.0f) <= 1.0e-4f
                          ? 1.0f : mt * st + (1.0f - mt) * sn;

        // 4.8 Both parts of the bin, and its mirror.
        for (int c = 0; c < numChannels; ++c)
        {
            float* sp = spectrum[(size_t) c].data();
            sp[2 * k] *= g;
            sp[2 * k + 1] *= g;
            if (k > 0 && k < fftSize / 2)
            {
                sp[2 * (fftSize - k)] *= g;
                sp[2 * (fftSize - k) + 1] *= g;
            }
        }

        energy += mag * mag;
        transientEnergy += (double) mt * mt * mag * mag;
    }

    // 5. The share of transient energy.
    if (energy > 1.0e-12 && std::isfinite (energy))
        transientShare += (float) (transientEnergy / energy - transientShare) * 0.2f;

    // 6. Synthesis by overlap-add; four overlapped Hann windows sum to 2.
    const float outScale = synthesisGain * 0.5f;
    for (int c = 0; c < numChannels; ++c)
    {
        float* sp = spectrum[(size_t) c].data();
        fft.performRealOnlyInverseTransform (sp);
        float* out = outputBuffer[(size_t) c].data();
        std::copy (out + hopSize, out + fftSize, out);
        std::fill (out + fftSize - hopSize, out + fftSize, 0.0f);
        for (int m = 0; m < fftSize; ++m)
            out[m] += sp[m] * window[(size_t) m] * outScale;
    }
}
