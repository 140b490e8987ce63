#include "processor/AnalysisData.h"

#include <algorithm>
#include <cmath>

namespace
{
    template <typename SampleAt>
    void pushWith (AnalysisRing& ring, int numSamples, SampleAt&& sampleAt) noexcept
    {
        int index = ring.writeIndex;
        for (int i = 0; i < numSamples; ++i)
        {
            ring.samples[(size_t) index] = sampleAt (i);
            index = (index + 1) & AnalysisRing::mask;
        }
        ring.writeIndex = index;
        ring.written.fetch_add (numSamples, std::memory_order_release);
    }

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    void atomicMax (std::atomic<float>& target, float value) noexcept
    {
        float current = target.load (std::memory_order_relaxed);
        while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
        {}
    }

    void atomicAdd (std::atomic<double>& target, double value) noexcept
    {
        double current = target.load (std::memory_order_relaxed);
        while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
        {}
    }
}

void ringClear (AnalysisRing& ring) noexcept
{
    ring.samples.fill (0.0f);
}

void ringPushMean (AnalysisRing& ring, const ChannelView& view) noexcept
{
    if (view.numChannels <= 0)
        return pushWith (ring, view.numSamples, [] (int) { return 0.0f; });

    const float scale = 1.0f / (float) view.numChannels;
    pushWith (ring, view.numSamples, [&] (int i)
    {
        float sum = 0.0f;
        for (int c = 0; c < view.numChannels; ++c)
            sum += view.channels[c][i];
        return finiteOrZero (sum * scale);
    });
}

void ringPushSide (AnalysisRing& ring, const ChannelView& view) noexcept
{
    if (view.numChannels < 2)
        return pushWith (ring, view.numSamples, [] (int) { return 0.0f; });

    pushWith (ring, view.numSamples, [&] (int i)
    {
        return finiteOrZero ((view.channels[0][i] - view.channels[1][i]) * 0.5f);
    });
}

void ringPushChannel (AnalysisRing& ring, const ChannelView& view, int channel) noexcept
{
    if (view.numChannels <= 0)
        return pushWith (ring, view.numSamples, [] (int) { return 0.0f; });

    const float* source = view.channels[view.numChannels > channel ? channel : 0];
    pushWith (ring, view.numSamples, [&] (int i) { return finiteOrZero (source[i]); });
}

void ringPush (AnalysisRing& ring, const float* samples, int numSamples) noexcept
{
    pushWith (ring, numSamples, [&] (int i) { return finiteOrZero (samples[i]); });
}

void AnalysisData::prepare (int maxBlock)
{
    const auto length = (size_t) std::max (1, maxBlock);
    for (auto* set : { harmonicCapture, unmaskCapture })
        for (int c = 0; c < 2; ++c)
            set[c].assign (length, 0.0f);
}

void AnalysisData::writePreEqualiser (const ChannelView& main) noexcept
{
    const bool on = analyserOn.load (std::memory_order_relaxed);
    const bool pre = analyserPre.load (std::memory_order_relaxed);

    // A set that starts receiving data again begins from silence, so the editor never
    // draws a stale spectrum from before the switch.
    if (on && (! lastAnalyserOn || pre != lastAnalyserPre))
        for (auto& ring : pre ? preRings : postRings)
            ringClear (ring);
    lastAnalyserOn = on;
    lastAnalyserPre = pre;

    const bool mono = inputMonoOn.load (std::memory_order_relaxed);
    if (mono && ! lastInputMonoOn)
        ringClear (inputMonoRing);
    lastInputMonoOn = mono;
    if (mono)
        ringPushMean (inputMonoRing, main);

    if (on && pre)
    {
        ringPushMean (preRings[0], main);
        ringPushSide (preRings[1], main);
        ringPushChannel (preRings[2], main, 0);
        ringPushChannel (preRings[3], main, 1);
    }
}

void AnalysisData::writePostRack (const ChannelView& main) noexcept
{
    const int n = main.numSamples;
    if (main.numChannels > 0)
    {
        const int start = monoScopeWritePos.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            float v = main.numChannels >= 2 ? (main.channels[0][i] + main.channels[1][i]) * 0.5f
                                            : main.channels[0][i];
            monoScopeRing[(size_t) ((start + i) & (monoScopeSize - 1))] = finiteOrZero (v);
        }
        monoScopeWritePos.store (start + n, std::memory_order_relaxed);
    }

    if (analyserOn.load (std::memory_order_relaxed) && ! analyserPre.load (std::memory_order_relaxed))
    {
        ringPushMean (postRings[0], main);
        ringPushSide (postRings[1], main);
        ringPushChannel (postRings[2], main, 0);
        ringPushChannel (postRings[3], main, 1);
    }
}

void AnalysisData::writeMeters (const ChannelView& main) noexcept
{
    if (main.numChannels <= 0 || main.numSamples <= 0)
        return;

    const float* left = main.channels[0];
    const float* right = main.numChannels >= 2 ? main.channels[1] : main.channels[0];

    float pl = 0.0f, pr = 0.0f, pm = 0.0f, ps = 0.0f;
    double el = 0.0, er = 0.0, em = 0.0, es = 0.0;
    for (int i = 0; i < main.numSamples; ++i)
    {
        const float l = finiteOrZero (left[i]);
        const float r = finiteOrZero (right[i]);
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f;
        pl = std::max (pl, std::abs (l));
        pr = std::max (pr, std::abs (r));
        pm = std::max (pm, std::abs (mid));
        ps = std::max (ps, std::abs (side));
        el += (double) l * l;
        er += (double) r * r;
        em += (double) mid * mid;
        es += (double) side * side;
    }

    atomicMax (peakLeft, pl);
    if (main.numChannels >= 2)
        atomicMax (peakRight, pr);
    else
        peakRight.store (peakLeft.load (std::memory_order_relaxed), std::memory_order_relaxed);
    atomicMax (peakMid, pm);
    atomicMax (peakSide, ps);

    // The totals restart before they grow so large that one frame's energy falls below
    // their resolution; the editor takes a smaller count as a restart and re-bases.
    if (energySamples.load (std::memory_order_relaxed) >= energyRestartSamples)
    {
        energyLeft.store (0.0, std::memory_order_relaxed);
        energyRight.store (0.0, std::memory_order_relaxed);
        energyMid.store (0.0, std::memory_order_relaxed);
        energySide.store (0.0, std::memory_order_relaxed);
        energySamples.store (0, std::memory_order_release);
    }

    atomicAdd (energyLeft, el);
    atomicAdd (energyRight, er);
    atomicAdd (energyMid, em);
    atomicAdd (energySide, es);
    energySamples.fetch_add (main.numSamples, std::memory_order_release);
}

void writeWidthScope (std::array<float, 4096>& ring, std::atomic<int>& writePos,
                      const float* left, const float* right, int numSamples) noexcept
{
    const int start = writePos.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto pair = (size_t) ((start + i) & 2047);
        ring[pair * 2] = finiteOrZero (left[i]);
        ring[pair * 2 + 1] = finiteOrZero (right[i]);
    }
    writePos.store (start + numSamples, std::memory_order_relaxed);
}
