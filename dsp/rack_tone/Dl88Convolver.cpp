/*
 * Convolves up to two channels with a loaded response without adding delay. The first partition is
 * a direct dot product on each sample; the later ones are multiplied as spectra once per block,
 * and their sum waits in a tail that is read out sample by sample. Two slots hold responses so
 * that a new one can fade in over the old. After prepare, each sample needs processSample for the
 * channels in use and then one advance; load reads its response from staging.
 */
#include "dsp/rack_tone/Dl88Convolver.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Plain complex product: std::complex's operator* guards infinities through a library
    // call, which costs more than the whole butterfly.
    inline std::complex<float> mul (std::complex<float> a, std::complex<float> b) noexcept
    {
        return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
    }
}

void Dl88Convolver::prepare (int maxLengthIn)
{
    // At least one partition is kept, and the length is rounded up to whole partitions: with
    // partitions of 128, a request for 300 gives 3 partitions and room for 384 samples.
    const int maxLen = std::max (maxLengthIn, partitionLength);
    partitionCount = (maxLen + partitionLength - 1) / partitionLength;
    preparedLength = partitionCount * partitionLength;

    for (int k = 0; k < fftSize / 2; ++k)
    {
        const float a = (float) (-2.0 * M_PI * k / fftSize);
        twiddles[k] = { std::cos (a), std::sin (a) };
    }
    for (int i = 0; i < fftSize; ++i)
    {
        int r = 0;
        for (int b = 0; b < stageCount; ++b)
            r |= ((i >> b) & 1) << (stageCount - 1 - b);
        bitReverse[i] = r;
    }

    const size_t spectrumSize = (size_t) partitionCount * binCount;
    for (auto& s : slots)
    {
        for (int c = 0; c < 2; ++c)
        {
            s.reversedTaps[c].assign (partitionLength, 0.0f);
            s.spectraRe[c].assign (spectrumSize, 0.0f);
            s.spectraIm[c].assign (spectrumSize, 0.0f);
        }
        s.length = 0;
        s.stereo = false;
    }
    for (int c = 0; c < 2; ++c)
    {
        fdlRe[c].assign (spectrumSize, 0.0f);
        fdlIm[c].assign (spectrumSize, 0.0f);
        inputBlock[c].assign (fftSize, 0.0f);
        ring[c].assign (2 * partitionLength, 0.0f);
        tail[0][c].assign (partitionLength, 0.0f);
        tail[1][c].assign (partitionLength, 0.0f);
        staging[c].assign ((size_t) preparedLength, 0.0f);
    }
    work.assign (fftSize, {});
    accRe.assign (binCount, 0.0f);
    accIm.assign (binCount, 0.0f);
    currentSlot = 0;
    reset();
}

// Clears the signal history but leaves the loaded responses and currentSlot alone. A crossfade
// under way ends on the newer response, because load has already made that slot the current one.
void Dl88Convolver::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (fdlRe[c].begin(), fdlRe[c].end(), 0.0f);
        std::fill (fdlIm[c].begin(), fdlIm[c].end(), 0.0f);
        std::fill (inputBlock[c].begin(), inputBlock[c].end(), 0.0f);
        std::fill (ring[c].begin(), ring[c].end(), 0.0f);
        std::fill (tail[0][c].begin(), tail[0][c].end(), 0.0f);
        std::fill (tail[1][c].begin(), tail[1][c].end(), 0.0f);
    }
    fdlPosition = ringPosition = blockSample = 0;
    crossfading = false;
    fade = 1.0f;
}

// Convolution is linear, so scaling all the stored input, its spectra and the pending tails acts
// as if the past input had had that level. Leaving one of them out would put the direct part and
// the tail at different levels.
void Dl88Convolver::scaleHistory (float factor) noexcept
{
    auto scale = [factor] (std::vector<float>& v)
    {
        for (auto& x : v)
            x *= factor;
    };
    for (int c = 0; c < 2; ++c)
    {
        scale (fdlRe[c]);
        scale (fdlIm[c]);
        scale (inputBlock[c]);
        scale (ring[c]);
        scale (tail[0][c]);
        scale (tail[1][c]);
    }
}

void Dl88Convolver::transform (std::complex<float>* data, bool inverse) const noexcept
{
    for (int i = 0; i < fftSize; ++i)
        if (bitReverse[i] > i)
            std::swap (data[i], data[bitReverse[i]]);

    for (int s = 1; s <= stageCount; ++s)
    {
        const int span = 1 << s;
        const int half = span / 2;
        const int stride = fftSize / span;
        for (int g = 0; g < fftSize; g += span)
            for (int j = 0; j < half; ++j)
            {
                auto w = twiddles[j * stride];
                if (inverse)
                    w = { w.real(), -w.imag() };
                const auto t = mul (w, data[g + j + half]);
                data[g + j + half] = data[g + j] - t;
                data[g + j] = data[g + j] + t;
            }
    }
    if (inverse)
        for (int i = 0; i < fftSize; ++i)
            data[i] *= 1.0f / fftSize;
}

// The taps are stored in reverse, so a plain forward dot product pairs the newest sample with the
// first tap. The tail adds what the later partitions contribute at this position in the block.
float Dl88Convolver::directOutput (int slot, int channel) const noexcept
{
    const auto& s = slots[slot];
    const float* h = s.reversedTaps[s.stereo ? channel : 0].data();
    // Each sample is stored twice, one partition apart, so this run never has to wrap: at
    // ringPosition 5 it covers indices 6 to 133, and 133 is the second copy of the newest sample.
    const float* x = ring[channel].data() + ringPosition + 1; // x[n - 127] .. x[n]
    float sum = 0.0f;
    for (int i = 0; i < partitionLength; ++i)
        sum += h[i] * x[i];
    return sum + tail[slot][channel][(size_t) blockSample];
}

// Moves no position itself, so both channels can be run at the same ring and block position before
// advance steps them together.
float Dl88Convolver::processSample (int channel, float x) noexcept
{
    ring[channel][(size_t) ringPosition] = x;
    ring[channel][(size_t) ringPosition + partitionLength] = x;
    // The second half of the frame collects the current block; the first half holds the block
    // before it.
    inputBlock[channel][(size_t) blockSample + partitionLength] = x;

    float y = directOutput (currentSlot, channel);
    if (crossfading)
    {
        const float y0 = directOutput (1 - currentSlot, channel);
        // At fade 0 only the older slot is heard, at 1 only the current one.
        y = (y - y0) * fade + y0;
    }
    return y;
}

void Dl88Convolver::advance (int channels) noexcept
{
    ringPosition = (ringPosition + 1) % partitionLength;
    if (crossfading)
    {
        fade += fadeStep;
        if (fade >= 1.0f)
        {
            fade = 1.0f;
            crossfading = false;
        }
    }
    if (++blockSample < partitionLength)
        return;

    blockSample = 0;
    // The position steps backwards, so the spectrum i places ahead of it is i blocks older. With 3
    // partitions, going from 0 to 2 leaves the previous block at (2 + 1) % 3 = 0.
    fdlPosition = (fdlPosition + partitionCount - 1) % partitionCount;
    for (int c = 0; c < std::min (channels, 2); ++c)
    {
        auto& in = inputBlock[c];
        for (int i = 0; i < fftSize; ++i)
            work[(size_t) i] = { in[(size_t) i], 0.0f };
        transform (work.data(), false);
        float* re = fdlRe[c].data() + (size_t) fdlPosition * binCount;
        float* im = fdlIm[c].data() + (size_t) fdlPosition * binCount;
        for (int k = 0; k < binCount; ++k)
        {
            re[k] = work[(size_t) k].real();
            im[k] = work[(size_t) k].imag();
        }
        // The finished block becomes the first half of the next frame, the overlap that
        // computeTail's result depends on.
        std::copy (in.begin() + partitionLength, in.end(), in.begin());
        // Only a slot being heard needs a tail. The idle slot's tail goes stale, which does no
        // harm because load computes it again before that slot plays.
        if (currentSlot == 0 || crossfading)
            computeTail (0, c);
        if (currentSlot == 1 || crossfading)
            computeTail (1, c);
    }
}

// Works out what partitions 1 and up add to the coming block. Partition 0 is left out because
// directOutput applies it; a response of one partition or less gives a silent tail.
void Dl88Convolver::computeTail (int slot, int channel) noexcept
{
    const auto& s = slots[slot];
    const int sc = s.stereo ? channel : 0;
    float* __restrict ar = accRe.data();
    float* __restrict ai = accIm.data();
    std::fill (ar, ar + binCount, 0.0f);
    std::fill (ai, ai + binCount, 0.0f);

    const int used = std::min ((s.length + partitionLength - 1) / partitionLength, partitionCount);
    for (int i = 1; i < used; ++i)
    {
        // Partition 1 meets the newest spectrum, hence i - 1: during the coming block, the block
        // just finished is already one partition old.
        const size_t d = (size_t) ((fdlPosition + i - 1) % partitionCount) * binCount;
        const float* __restrict xr = fdlRe[channel].data() + d;
        const float* __restrict xi = fdlIm[channel].data() + d;
        const float* __restrict hr = s.spectraRe[sc].data() + (size_t) i * binCount;
        const float* __restrict hi = s.spectraIm[sc].data() + (size_t) i * binCount;
        for (int k = 0; k < binCount; ++k)
        {
            ar[k] += xr[k] * hr[k] - xi[k] * hi[k];
            ai[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }

    for (int k = 0; k < binCount; ++k)
        work[(size_t) k] = { ar[k], ai[k] };
    // The result is real, so the upper bins are the conjugates of the lower ones and need not be
    // accumulated.
    for (int k = 1; k < fftSize / 2; ++k)
        work[(size_t) (fftSize - k)] = { ar[k], -ai[k] };
    transform (work.data(), true);
    auto& t = tail[slot][channel];
    // Only the second half is kept; the first half contains the wrap-around of the circular
    // convolution.
    for (int j = 0; j < partitionLength; ++j)
        t[(size_t) j] = work[(size_t) (partitionLength + j)].real();
}

// Stores partition 0 as reversed taps and the later ones as spectra. Places past n are filled with
// zeros, so a shorter response leaves nothing of the slot's previous one in the partitions used.
void Dl88Convolver::loadChannel (Slot& s, int channel, const float* source, int n, int used) noexcept
{
    auto& taps = s.reversedTaps[channel];
    for (int j = 0; j < partitionLength; ++j)
        taps[(size_t) (partitionLength - 1 - j)] = j < n ? source[j] : 0.0f;

    for (int k = 1; k < used; ++k)
    {
        for (int j = 0; j < partitionLength; ++j)
        {
            const int idx = k * partitionLength + j;
            work[(size_t) j] = { idx < n ? source[idx] : 0.0f, 0.0f };
            // The zero half keeps the wrap-around out of the half that computeTail reads.
            work[(size_t) (j + partitionLength)] = {};
        }
        transform (work.data(), false);
        float* re = s.spectraRe[channel].data() + (size_t) k * binCount;
        float* im = s.spectraIm[channel].data() + (size_t) k * binCount;
        for (int b = 0; b < binCount; ++b)
        {
            re[b] = work[(size_t) b].real();
            im[b] = work[(size_t) b].imag();
        }
    }
}

void Dl88Convolver::load (int length, bool stereo, int crossfadeSamples)
{
    if (partitionCount == 0)
        return;
    // A fade still running is cut short at the newer response, which frees the older slot to be
    // overwritten below.
    if (crossfading)
    {
        crossfading = false;
        fade = 1.0f;
    }
    // Without a crossfade the response replaces the one in the playing slot; with one it goes to
    // the idle slot.
    const int target = crossfadeSamples > 0 ? 1 - currentSlot : currentSlot;
    auto& s = slots[target];
    const int n = std::clamp (length, 0, preparedLength);
    s.length = n;
    s.stereo = stereo;
    // Only the partitions this response fills are transformed; the rest of the slot is
    // never read (computeTail stops at the loaded length).
    const int used = std::min (partitionCount, (n + partitionLength - 1) / partitionLength);
    loadChannel (s, 0, staging[0].data(), n, used);
    if (stereo)
        loadChannel (s, 1, staging[1].data(), n, used);

    // The stored spectra already hold past input, so the tails for the current block can be
    // computed at once, even in mid-block. Channel 1 needs its own with a mono response too: its
    // history runs through channel 0's spectra.
    computeTail (target, 0);
    computeTail (target, 1);

    if (crossfadeSamples <= 0)
    {
        crossfading = false;
        fade = 1.0f;
    }
    else
    {
        currentSlot = target;
        // The first sample still plays the old response alone. With 256 samples, each advance adds
        // 1/256 and the 256th ends the fade.
        fade = 0.0f;
        fadeStep = 1.0f / (float) crossfadeSamples;
        crossfading = true;
    }
}
