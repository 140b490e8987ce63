#include "editor/shell/OutputMeterFeed.h"

#include <algorithm>
#include <cmath>

namespace meterfeed
{
    float gainToDecibels (float magnitude) noexcept
    {
        return magnitude <= 1.0e-6f ? -120.0f : 20.0f * std::log10 (magnitude);
    }

    void holdPeak (float peakDb, float& holdDb, float& timer, float frameDt) noexcept
    {
        if (peakDb >= holdDb)
        {
            holdDb = peakDb;
            timer = 2.5f;
            return;
        }
        timer -= frameDt;
        if (timer <= 0.0f)
            holdDb = std::max (holdDb - 14.0f * frameDt, peakDb);
    }

    void smoothMeterLevel (float& shown, float target, float frameDt, float riseSeconds, float fallSeconds) noexcept
    {
        if (shown < -100.0f && target > -100.0f)
            shown = std::max (target - 20.0f, -70.0f);
        const float tau = target > shown ? riseSeconds : fallSeconds;
        shown += (1.0f - std::exp (-frameDt / tau)) * (target - shown);
    }
}

float OutputMeterFeed::step (const MeterSource& source, double sampleRate, bool ms, float frameDt, double nowMs)
{
    using namespace meterfeed;

    // 1. The peaks since the last frame: taken, so none between two frames is lost.
    std::array<float, 4> peakDb {};
    for (size_t i = 0; i < 4; ++i)
        peakDb[i] = source.peaks[i] != nullptr ? gainToDecibels (source.peaks[i]->exchange (0.0f)) : -120.0f;

    // 2. A view switch restarts the meter.
    midSideChanged = ms != midSide;
    if (midSideChanged)
    {
        midSide = ms;
        peakFallDb = { -90.0f, -90.0f };
        peakHoldDb = { -120.0f, -120.0f };
        peakHoldTimer = { 0.0f, 0.0f };
        meterShown = { -120.0f, -120.0f, -120.0f, -120.0f };
    }

    // 3.-5. Channel A is mid or left, B side or right.
    const size_t channelIndex[2] = { ms ? 2u : 0u, ms ? 3u : 1u };
    for (size_t c = 0; c < 2; ++c)
    {
        const float p = peakDb[channelIndex[c]];
        peakFallDb[c] = std::max (peakFallDb[c] - 26.5f * frameDt, p);
        holdPeak (p, peakHoldDb[c], peakHoldTimer[c], frameDt);
    }

    // 6. This frame's energy. A smaller count means the processor started its totals
    //    again: the history is re-based there, never a negative step.
    const std::int64_t count = source.count != nullptr ? source.count->load (std::memory_order_acquire) : 0;
    std::array<double, 4> sums {};
    for (size_t i = 0; i < 4; ++i)
        sums[i] = source.sums[i] != nullptr ? source.sums[i]->load() : 0.0;
    if (count < rmsPrevCount)
    {
        rmsPrevSums = sums;
        rmsPrevCount = count;
    }
    Record& record = rmsRing[(size_t) rmsRingIndex];
    for (size_t i = 0; i < 4; ++i)
    {
        record.sums[i] = std::max (sums[i] - rmsPrevSums[i], 0.0);
        rmsPrevSums[i] = sums[i];
    }
    record.count = count - rmsPrevCount;
    record.timeMs = nowMs;
    rmsPrevCount = count;
    rmsRingIndex = (rmsRingIndex + 1) % ringSize;
    rmsRingFill = std::min (rmsRingFill + 1, ringSize);

    // 7. RMS over the last quarter second of samples, from the newest record back.
    const std::int64_t window = (std::int64_t) (0.25 * (sampleRate > 0.0 ? sampleRate : 48000.0));
    std::array<double, 4> total {};
    std::int64_t taken = 0;
    for (int k = 0; k < rmsRingFill; ++k)
    {
        const Record& r = rmsRing[(size_t) ((rmsRingIndex - 1 - k + ringSize) % ringSize)];
        if (nowMs - r.timeMs > 400.0)
            break;
        // A frame in which no audio block arrived holds no samples: it is passed over
        // rather than ending the walk, so the RMS does not drop out between blocks.
        if (r.count < 1)
            continue;
        const std::int64_t take = std::min (window - taken, r.count);
        if (take <= 0)
            break;
        const double weight = (double) take / (double) r.count;
        for (size_t i = 0; i < 4; ++i)
            total[i] += weight * r.sums[i];
        taken += take;
    }
    for (size_t i = 0; i < 4; ++i)
        rmsDb[i] = taken > 0 ? gainToDecibels ((float) std::sqrt (total[i] / (double) std::max (taken, window))) : -120.0f;

    // 8. The shown values: RMS rises in 60 ms and falls in 160 ms, peaks follow in 16 ms.
    smoothMeterLevel (meterShown[0], rmsDb[channelIndex[0]], frameDt, 0.06f, 0.16f);
    smoothMeterLevel (meterShown[1], rmsDb[channelIndex[1]], frameDt, 0.06f, 0.16f);
    smoothMeterLevel (meterShown[2], peakFallDb[0], frameDt, 0.016f, 0.016f);
    smoothMeterLevel (meterShown[3], peakFallDb[1], frameDt, 0.016f, 0.016f);

    return std::max (peakDb[0], peakDb[1]);
}
