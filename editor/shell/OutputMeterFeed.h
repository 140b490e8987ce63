#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Where the meter feed reads the processor's output levels: four peaks (left, right,
    mid, side; linear magnitudes the audio thread raises and the feed takes by exchanging
    them with 0), the four running sums of squares of the same signals and the sample
    count behind them. The totals only grow; a smaller count means they started again. */
struct MeterSource
{
    std::array<std::atomic<float>*, 4> peaks {};
    std::array<std::atomic<double>*, 4> sums {};
    std::atomic<std::int64_t>* count = nullptr;
};

/** The output meter's per-frame arithmetic: falling and held peaks, a quarter-second RMS
    from a ring of per-frame energy records, and the smoothing of the four values the level
    meter shows. Channel A is mid or left, channel B side or right. Message thread only. */
class OutputMeterFeed
{
public:
    static constexpr int ringSize = 96;

    struct Record
    {
        std::array<double, 4> sums {};
        std::int64_t count = 0;
        double timeMs = 0.0;
    };

    /** One worked frame. Returns the left/right peak of this frame in dB (for the
        peak read-out, whatever the view). midSideChanged tells whether the view switch
        reset the meter. */
    float step (const MeterSource&, double sampleRate, bool midSide, float frameDt, double nowMs);

    bool midSide = false;
    bool midSideChanged = false;
    std::array<float, 2> peakFallDb { -90.0f, -90.0f };
    std::array<float, 2> peakHoldDb { -120.0f, -120.0f };
    std::array<float, 2> peakHoldTimer { 0.0f, 0.0f };
    std::array<Record, ringSize> rmsRing {};
    int rmsRingIndex = 0, rmsRingFill = 0;
    std::array<double, 4> rmsPrevSums {};
    std::int64_t rmsPrevCount = 0;
    /** RMS A, RMS B, peak A, peak B (dB), as handed to the level meter. */
    std::array<float, 4> meterShown { -120.0f, -120.0f, -120.0f, -120.0f };
    /** The unsmoothed quarter-second RMS of the four signals of the last step (dB). */
    std::array<float, 4> rmsDb { -120.0f, -120.0f, -120.0f, -120.0f };
};

namespace meterfeed
{
    /** -120 for magnitudes of 1e-6 or less, else 20 log10. */
    float gainToDecibels (float magnitude) noexcept;
    /** A held peak: caught at or above the hold for 2.5 s, then falling 14 dB/s down to
        the current peak. */
    void holdPeak (float peakDb, float& holdDb, float& timer, float frameDt) noexcept;
    /** One-pole smoothing with separate rise and fall times; a value coming up from
        below -100 first jumps to 20 dB under its target, and to no less than -70 dB. */
    void smoothMeterLevel (float& shown, float target, float frameDt, float riseSeconds, float fallSeconds) noexcept;
}
