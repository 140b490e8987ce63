#include "dsp/eq/TransientSplitBank.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int numBands = TransientSplitBank::numBands;
    constexpr double sectionQ = 2.5;
    constexpr double detectorDamping = 1.0 / 3.0;   // Q 3: the band-pass peaks at 3
    constexpr float stateBound = 1.0e15f;           // far beyond any programme level

    bool within (double v, double bound) noexcept { return std::abs (v) <= bound; }   // false for NaN
}

TransientSplitBank::Section TransientSplitBank::peakingSection (double gainDb, double g) const noexcept
{
    const double A = gainDb == 0.0 ? 1.0 : std::pow (10.0, gainDb / 40.0);
    const double k = 1.0 / (sectionQ * A);
    Section s;
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
    s.gain = (A * A - 1.0) * k;
    return s;
}

void TransientSplitBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const double fs = sampleRate;

    // 1. Bands geometric from 30 Hz to the top band.
    const double top = std::min (0.42 * fs, 16000.0);
    for (int i = 0; i < numBands; ++i)
    {
        centre[(size_t) i] = 30.0 * std::pow (top / 30.0, i / 31.0);
        warp[(size_t) i] = std::tan (pi * centre[(size_t) i] / fs);
    }

    // 2.-3. Envelope and detector coefficients.
    for (int i = 0; i < numBands; ++i)
    {
        const double fc = centre[(size_t) i];
        fastDecay[(size_t) i] = (float) std::exp (-1.0 / (std::max (1.0 / fc, 0.0015) * fs));
        slowRise[(size_t) i] = (float) (1.0 - std::exp (-1.0 / (std::max (4.0 / fc, 0.05) * fs)));
        slowFall[(size_t) i] = (float) (1.0 - std::exp (-1.0 / (std::max (6.0 / fc, 0.08) * fs)));

        const double g = warp[(size_t) i];
        const double a1 = 1.0 / (1.0 + g * (g + detectorDamping));
        for (int d : { i, i + numBands })
        {
            detA1[(size_t) d] = (float) a1;
            detA2[(size_t) d] = (float) (g * a1);
            detA3[(size_t) d] = (float) (g * g * a1);
        }
    }

    // 4. How much a -12 dB section at band j lowers the level at centre k, in units of 12 dB.
    const double A = std::pow (10.0, -0.3);
    double m[numBands][2 * numBands] {};
    for (int k = 0; k < numBands; ++k)
    {
        const auto z = std::polar (1.0, 2.0 * pi * centre[(size_t) k] / fs);
        for (int j = 0; j < numBands; ++j)
        {
            const auto s = (z - 1.0) / (warp[(size_t) j] * (z + 1.0));
            const auto h = (s * s + (A / sectionQ) * s + 1.0) / (s * s + (1.0 / (sectionQ * A)) * s + 1.0);
            m[k][j] = 20.0 * std::log10 (std::abs (h) + 1.0e-30) / -12.0;
        }
        m[k][numBands + k] = 1.0;
    }

    // 5. Inversion by row reduction beside an identity, with partial pivoting.
    for (int col = 0; col < numBands; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < numBands; ++r)
            if (std::abs (m[r][col]) > std::abs (m[pivot][col]))
                pivot = r;
        if (std::abs (m[pivot][col]) < 1.0e-12)
            continue;
        if (pivot != col)
            for (int c = 0; c < 2 * numBands; ++c)
                std::swap (m[pivot][c], m[col][c]);
        const double p = m[col][col];
        for (int c = 0; c < 2 * numBands; ++c)
            m[col][c] /= p;
        for (int r = 0; r < numBands; ++r)
        {
            if (r == col || m[r][col] == 0.0)
                continue;
            const double f = m[r][col];
            for (int c = 0; c < 2 * numBands; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    for (int r = 0; r < numBands; ++r)
        for (int c = 0; c < numBands; ++c)
        {
            const double v = m[r][numBands + c];
            inverse[(size_t) r][(size_t) c] = std::isfinite (v) ? v : 0.0;
        }

    // The map bins each band averages: half a band spacing either side of its centre.
    const double d = std::pow (2.0, std::log2 (centre[numBands - 1] / centre[0]) * 0.5 / 31.0);
    for (int a = 0; a < numBands; ++a)
    {
        const int first = std::max (1, (int) std::floor (centre[(size_t) a] / d * 1024.0 / fs));
        firstBin[(size_t) a] = first;
        lastBin[(size_t) a] = std::min (std::max (first, (int) std::ceil (centre[(size_t) a] * d * 1024.0 / fs)), mapBins - 1);
    }
    for (auto& v : lastMap)
        v.assign ((size_t) mapBins, 0.0f);

    reset();
}

void TransientSplitBank::reset() noexcept
{
    for (auto& s : channelState)
        clear (s);
    detIc1.fill (0.0f);
    detIc2.fill (0.0f);
    detMagnitude.fill (0.0f);
    fastEnvelope.fill (0.0f);
    slowEnvelope.fill (0.0f);
    onsetReference.fill (0.0f);
    maskHold.fill (0.0);
    smoothedMask.fill (0.0);
    for (int b = 0; b < numBands; ++b)
    {
        const auto transparent = peakingSection (0.0, warp[(size_t) b]);
        splitSections[(size_t) b] = transientSections[(size_t) b] = tonalSections[(size_t) b] = transparent;
    }
    transientGainsDb.fill (0.0);
    transientCount = tonalCount = 0;
    mapChecksum = { -1.0, -1.0 };
    lastMapPresent = { false, false };
    smoothedTransientGain = smoothedTonalGain = 1.0;
    controlCounter = 0;
    firstBlock = true;
    transientShare = 0.0f;
}

void TransientSplitBank::solveSectionGains (const double* targets, double* gains) const noexcept
{
    for (int c = 0; c < numBands; ++c)
    {
        double sum = 0.0;
        for (int j = 0; j < numBands; ++j)
            sum += inverse[(size_t) c][(size_t) j] * targets[j];
        gains[c] = std::clamp (sum, -72.0, 12.0);
    }
}

//==============================================================================
void TransientSplitBank::process (float* const* channels, int numChannels, int numSamples,
                                  const TransientSplitParams& rawParams,
                                  const float* transientMap, const float* tonalMap) noexcept
{
    if (sampleRate <= 0.0)
        return;
    numChannels = std::clamp (numChannels, 1, 2);
    const auto params = finiteSplitParams (rawParams);

    updateUserSections (transientMap, tonalMap);

    const double targetT = params.neutral ? 1.0 : params.transientGain;
    const double targetR = params.neutral ? 1.0 : params.tonalGain;
    if (firstBlock)
    {
        smoothedTransientGain = targetT;
        smoothedTonalGain = targetR;
        firstBlock = false;
    }

    const float* in0 = channels[0];
    const float* in1 = numChannels > 1 ? channels[1] : channels[0];

    int i = 0;
    while (i < numSamples)
    {
        if (controlCounter == 0)
        {
            updateMasks (params);
            smoothedTransientGain += (targetT - smoothedTransientGain) * 0.25;
            smoothedTonalGain += (targetR - smoothedTonalGain) * 0.25;
        }

        // Detection runs sample by sample up to the next control update; the sections then
        // filter that stretch with the coefficients it was heard with.
        const int start = i;
        float ic1[2 * numBands], ic2[2 * numBands], mag[2 * numBands];
        std::copy (detIc1.begin(), detIc1.end(), ic1);
        std::copy (detIc2.begin(), detIc2.end(), ic2);
        do
        {
            controlCounter = (controlCounter + 1) % controlPeriod;
            const float x0 = in0[i], x1 = in1[i];
            for (int d = 0; d < 2 * numBands; ++d)
            {
                const float x = d < numBands ? x0 : x1;
                const float v3 = x - ic2[d];
                const float v1 = detA1[(size_t) d] * ic1[d] + detA2[(size_t) d] * v3;
                const float v2 = ic2[d] + detA2[(size_t) d] * ic1[d] + detA3[(size_t) d] * v3;
                ic1[d] = 2.0f * v1 - ic1[d];
                ic2[d] = 2.0f * v2 - ic2[d];
                mag[d] = std::abs (v1);
            }

            bool onset = false;
            for (int b = 0; b < numBands; ++b)
            {
                const float m = std::max (mag[b], mag[b + numBands]);
                float& fast = fastEnvelope[(size_t) b];
                float& slow = slowEnvelope[(size_t) b];
                fast = std::max (fast * fastDecay[(size_t) b], m / 3.0f);
                slow += (fast - slow) * (fast > slow ? slowRise[(size_t) b] : slowFall[(size_t) b]);
                onset = onset || fast > 2.0f * onsetReference[(size_t) b] + 1.0e-6f;
            }
            if (onset && controlCounter > 1)
                controlCounter = 0;
            ++i;
        }
        while (controlCounter != 0 && i < numSamples);
        std::copy (ic1, ic1 + 2 * numBands, detIc1.begin());
        std::copy (ic2, ic2 + 2 * numBands, detIc2.begin());
        std::copy (mag, mag + 2 * numBands, detMagnitude.begin());

        filterSegment (channels, numChannels, start, i - start, params.neutral);
    }

    // A non-finite or overloaded state anywhere starts the engine again; the tables stay.
    if (! statesWithinBounds())
        reset();
}

void TransientSplitBank::filterSegment (float* const* channels, int numChannels, int start, int length,
                                        bool neutral) noexcept
{
    // T: the input through the split sections, both channels side by side.
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < length; ++n)
            partT[c][n] = channels[c][start + n];

    auto runSection = [length] (const Section& s, double& ic1, double& ic2, double* x)
    {
        const double a1 = s.a1, a2 = s.a2, a3 = s.a3, gain = s.gain;
        double i1 = ic1, i2 = ic2;
        for (int n = 0; n < length; ++n)
        {
            const double v3 = x[n] - i2;
            const double v1 = a1 * i1 + a2 * v3;
            const double v2 = i2 + a2 * i1 + a3 * v3;
            i1 = 2.0 * v1 - i1;
            i2 = 2.0 * v2 - i2;
            x[n] += gain * v1;
        }
        ic1 = i1;
        ic2 = i2;
    };

    for (int b = 0; b < numBands; ++b)
        for (int c = 0; c < numChannels; ++c)
        {
            auto& st = channelState[(size_t) c];
            runSection (splitSections[(size_t) b], st.split1[(size_t) b], st.split2[(size_t) b], partT[c]);
        }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& st = channelState[(size_t) c];
        for (int n = 0; n < length; ++n)
            partR[c][n] = (double) channels[c][start + n] - partT[c][n];
        for (int l = 0; l < transientCount; ++l)
        {
            const int b = sectionList[0][(size_t) l];
            runSection (transientSections[(size_t) b], st.transient1[(size_t) b], st.transient2[(size_t) b], partT[c]);
        }
        for (int l = 0; l < tonalCount; ++l)
        {
            const int b = sectionList[1][(size_t) l];
            runSection (tonalSections[(size_t) b], st.tonal1[(size_t) b], st.tonal2[(size_t) b], partR[c]);
        }
        if (neutral)
            continue;   // the parts run on, so that leaving neutral does not jump
        float* out = channels[c] + start;
        for (int n = 0; n < length; ++n)
        {
            const float y = (float) (partT[c][n] * smoothedTransientGain + partR[c][n] * smoothedTonalGain);
            out[n] = std::isfinite (y) ? y : 0.0f;
        }
    }
}

//==============================================================================
void TransientSplitBank::updateMasks (const TransientSplitParams& params) noexcept
{
    const double hopTime = controlPeriod / sampleRate;
    const double s = std::clamp ((double) params.separation, 0.0, 1.0);
    const double thresholdFactor = 2.0 * s + 1.0;
    const double tonalWeight = std::pow (std::pow (2.0, 2.0 * (s - 0.5)), 2.0);
    const double holdCoeff = std::exp (-hopTime / (0.25 * params.decay * params.decay + 0.004));
    const double releaseCoeff = params.smoothingMs > 0.05f ? 1.0 - std::exp (-hopTime / (params.smoothingMs / 1000.0)) : 1.0;

    double targets[numBands];
    bool allZero = true;
    double energy = 0.0, transientEnergy = 0.0;
    for (int i = 0; i < numBands; ++i)
    {
        // 1. Lower quartile of the fast envelopes 3 to 8 bands away.
        float scratch[12];
        int count = 0;
        for (int k = i - 8; k <= i + 8; ++k)
            if (k >= 0 && k < numBands && std::abs (k - i) >= 3)
                scratch[count++] = fastEnvelope[(size_t) k];
        double f = 0.0;
        if (count > 0)
        {
            std::nth_element (scratch, scratch + count / 4, scratch + count);
            f = scratch[count / 4];
        }

        // 2.-3. Mask from the fast (attack) and slow (tonal) envelopes.
        const double a = fastEnvelope[(size_t) i];
        onsetReference[(size_t) i] = fastEnvelope[(size_t) i];
        const float hf = slowEnvelope[(size_t) i];
        const double h = hf;
        double mask;
        if (h < 3.0e-5)
            mask = 1.0;
        else
        {
            const double d = std::max ({ a - h * thresholdFactor, 0.0, f });
            const double den = d * d + tonalWeight * h * h;
            mask = den > 1.0e-24 ? d * d / den : 0.0;
        }

        // 4. Hold, instant rise, smoothed release.
        double& hold = maskHold[(size_t) i];
        hold = std::max (hold * holdCoeff, mask);
        double& sm = smoothedMask[(size_t) i];
        sm = hold > sm ? hold : sm + (hold - sm) * releaseCoeff;

        // 5.-6. Band target and energies.
        const double g = std::clamp (sm, 0.001, 1.0);
        targets[i] = g >= 0.9999 ? 0.0 : 20.0 * std::log10 (g);
        allZero = allZero && targets[i] == 0.0;
        const double h2 = (double) (hf * hf);
        transientEnergy += g * g * h2;
        energy += h2;
    }

    double gains[numBands] {};
    if (! allZero)
        solveSectionGains (targets, gains);
    for (int c = 0; c < numBands; ++c)
    {
        const double gain = std::abs (gains[c]) < 1.0e-6 ? 0.0 : gains[c];
        splitSections[(size_t) c] = peakingSection (gain, warp[(size_t) c]);
    }

    if (energy > 1.0e-14 && std::isfinite (energy) && std::isfinite (transientEnergy))
        transientShare += (float) ((transientEnergy / energy - transientShare) * 0.05);
}

void TransientSplitBank::updateUserSections (const float* transientMap, const float* tonalMap) noexcept
{
    updateUserSet (0, transientMap);
    updateUserSet (1, tonalMap);
}

void TransientSplitBank::updateUserSet (int which, const float* map) noexcept
{
    // A map identical to the last one seen gives the same checksum: nothing to redo.
    auto& seen = lastMap[(size_t) which];
    const bool present = map != nullptr;
    if (present == lastMapPresent[(size_t) which] && mapChecksum[(size_t) which] != -1.0
        && (! present || std::equal (map, map + mapBins, seen.begin())))
        return;
    lastMapPresent[(size_t) which] = present;
    if (present)
        std::copy (map, map + mapBins, seen.begin());

    // 1. Band values: the mean level of the map's bins around each band.
    double values[numBands] {};
    if (present)
        for (int a = 0; a < numBands; ++a)
        {
            double sum = 0.0;
            const int first = firstBin[(size_t) a], last = lastBin[(size_t) a];
            for (int bin = first; bin <= last; ++bin)
                sum += 20.0 * std::log10 (std::max ((double) map[bin], 1.0e-6));
            values[a] = sum / (last - first + 1);
        }

    // 2. Checksum.
    double checksum = 0.0;
    for (int a = 0; a < numBands; ++a)
        checksum = values[a] * (a + 1) + checksum * 1.000003;
    if (checksum == mapChecksum[(size_t) which])
        return;
    mapChecksum[(size_t) which] = checksum;

    // 3. Section gains, when any band asks for more than 0.01 dB.
    double gains[numBands] {};
    bool any = false;
    for (double v : values)
        any = any || std::abs (v) > 0.01;
    if (any)
        solveSectionGains (values, gains);

    // 4. Sections and the list of those that run.
    auto& sections = which == 0 ? transientSections : tonalSections;
    auto& list = sectionList[(size_t) which];
    int& count = which == 0 ? transientCount : tonalCount;
    bool wasListed[numBands] {};
    for (int l = 0; l < count; ++l)
        wasListed[list[(size_t) l]] = true;

    int newCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        const double gain = std::abs (gains[b]) < 0.03 ? 0.0 : gains[b];
        sections[(size_t) b] = peakingSection (gain, warp[(size_t) b]);
        if (which == 0)
            transientGainsDb[(size_t) b] = gain;
        if (gain != 0.0)
        {
            list[(size_t) newCount++] = b;
            if (! wasListed[b])
                for (auto& st : channelState)
                {
                    auto& s1 = which == 0 ? st.transient1 : st.tonal1;
                    auto& s2 = which == 0 ? st.transient2 : st.tonal2;
                    s1[(size_t) b] = s2[(size_t) b] = 0.0;
                }
        }
    }
    count = newCount;
}

bool TransientSplitBank::statesWithinBounds() const noexcept
{
    bool ok = within (smoothedTransientGain, 1.0e6) && within (smoothedTonalGain, 1.0e6);
    for (int d = 0; d < 2 * numBands; ++d)
        ok = ok && within (detIc1[(size_t) d], stateBound) && within (detIc2[(size_t) d], stateBound);
    for (int b = 0; b < numBands; ++b)
        ok = ok && within (fastEnvelope[(size_t) b], stateBound) && within (slowEnvelope[(size_t) b], stateBound)
                && within (maskHold[(size_t) b], 2.0) && within (smoothedMask[(size_t) b], 2.0);
    for (const auto& st : channelState)
        for (const auto* a : { &st.split1, &st.split2, &st.transient1, &st.transient2, &st.tonal1, &st.tonal2 })
            for (double v : *a)
                ok = ok && within (v, stateBound);
    return ok;
}
