#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/** A long ring of samples that the editor reads in place. The audio thread writes whole
    blocks and then adds their length to `written`; the editor compares `written` with the
    count it saw last to know whether new data arrived. */
/** The samples of one ring: zeroed storage the system commits page by page as it is
    first written, so a ring whose view never runs costs the process no memory. Indexed
    and filled like an array of `size` floats; made at construction, never reallocated. */
class RingSamples
{
public:
    static constexpr int size = 131072;

    RingSamples();
    ~RingSamples();
    RingSamples (const RingSamples&) = delete;
    RingSamples& operator= (const RingSamples&) = delete;

    float& operator[] (std::size_t i) noexcept            { written = true; return start[i]; }
    const float& operator[] (std::size_t i) const noexcept { return start[i]; }
    float* data() noexcept                                  { written = true; return start; }
    const float* data() const noexcept                      { return start; }

    /** Sets every sample; zeroes leave a ring that was never written untouched. */
    void fill (float value) noexcept;

private:
    void* block = nullptr;     // as the allocator gave it
    float* start = nullptr;    // 64-byte aligned within it
    bool written = false;
};

struct AnalysisRing
{
    static constexpr int size = RingSamples::size;
    static constexpr int mask = size - 1;

    RingSamples samples;
    int writeIndex = 0;
    std::atomic<int> written { 0 };
};

/** How many of the editor's views read a ring or scope now. The audio thread feeds a ring
    only while some view reads it, so a closed editor costs the block nothing; a view that
    opens finds the history it missed empty. Raised and lowered on the message thread, read
    (relaxed) on the audio thread. */
class ReaderCount
{
public:
    void raise() noexcept { count.fetch_add (1, std::memory_order_relaxed); }
    void lower() noexcept { count.fetch_sub (1, std::memory_order_relaxed); }
    bool anyone() const noexcept { return count.load (std::memory_order_relaxed) > 0; }

private:
    std::atomic<int> count { 0 };
};

/** One view's hold on a ReaderCount: raised while the view shows, lowered when it hides or
    goes. Message thread. */
class ReaderHold
{
public:
    ReaderHold() = default;
    explicit ReaderHold (ReaderCount& c) noexcept { hold (&c); }
    ~ReaderHold() { hold (nullptr); }
    ReaderHold (const ReaderHold&) = delete;
    ReaderHold& operator= (const ReaderHold&) = delete;

    /** Holds `c` (nullptr: none), lowering the count held before. */
    void hold (ReaderCount* c) noexcept
    {
        if (c == held)
            return;
        if (held != nullptr)
            held->lower();
        held = c;
        if (held != nullptr)
            held->raise();
    }

private:
    ReaderCount* held = nullptr;
};

/** A read-only view of up to two channels of one block. */
struct ChannelView
{
    const float* const* channels = nullptr;
    int numChannels = 0;
    int numSamples = 0;
};

void ringClear (AnalysisRing&) noexcept;
void ringPushMean (AnalysisRing&, const ChannelView&) noexcept;
void ringPushSide (AnalysisRing&, const ChannelView&) noexcept;
void ringPushChannel (AnalysisRing&, const ChannelView&, int channel) noexcept;
void ringPush (AnalysisRing&, const float* samples, int numSamples) noexcept;

/** The per-band values the equaliser display, the band modules and the link views draw. */
struct BandDisplayValues
{
    static constexpr int maxSpecParts = 8;

    std::atomic<float> dynGainDb { 0.0f };
    std::atomic<int> specCount { 0 };
    std::array<std::atomic<float>, maxSpecParts> specFreq {}, specReduction {}, specGain {};
    std::atomic<float> specQ { 0.0f };
    std::atomic<float> modFreqOct { 0.0f }, modGainDb { 0.0f }, modQOct { 0.0f };
    std::atomic<float> lfoPhase { 0.0f }, lfoValue { 0.0f };
};

/** Everything processBlock leaves for the editor to draw: analyser rings with their view
    switches, scopes, peak meters and energy totals, and the per-band display values.
    One writer (the audio thread) and one reader (the message thread) per member. */
struct AnalysisData
{
    static constexpr int numBands = 100;
    static constexpr int monoScopeSize = 8192;

    // View switches, set by the editor.
    std::atomic<bool> analyserOn { true }, analyserPre { false };
    std::atomic<bool> inputMonoOn { false }, satViewOn { false }, scViewOn { false };
    // The views that read the analyser sets and the mono scope now.
    ReaderCount analyserReaders, monoScopeReaders;

    std::array<AnalysisRing, 4> preRings;    // mean, side, left, right after the input stage
    std::array<AnalysisRing, 4> postRings;   // the same after the rack
    AnalysisRing inputMonoRing;
    std::array<AnalysisRing, 4> satRings;    // left, right before saturation; left, right harmonics
    std::array<AnalysisRing, 6> scRings;     // side chain L/R, main L/R before and after unmask

    std::atomic<bool> sideChainPresent { false };   // written by the audio thread

    /** The rack output (mean of the channels). The editor reads it while the audio thread
        writes it, so each sample is an atomic (relaxed: plain loads and stores on the
        platforms we build for); the write position is published with release. */
    std::array<std::atomic<float>, monoScopeSize> monoScopeRing {};
    std::atomic<int> monoScopeWritePos { 0 };

    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f }, peakMid { 0.0f }, peakSide { 0.0f };
    std::atomic<double> energyLeft { 0.0 }, energyRight { 0.0 }, energyMid { 0.0 }, energySide { 0.0 };
    std::atomic<std::int64_t> energySamples { 0 };
    /** The energy totals start again from 0 at the first block past this many samples
        (about 6 minutes at 48 kHz), while a frame's energy is still far above their
        resolution. */
    static constexpr std::int64_t energyRestartSamples = std::int64_t (1) << 24;

    std::array<BandDisplayValues, numBands> bands;

    // Capture vectors, sized by prepareToPlay.
    std::vector<float> harmonicCapture[2];
    std::vector<float> unmaskCapture[2];

    // What the audio thread saw of the switches in the previous block.
    bool lastAnalyserOn = false, lastAnalyserPre = false, lastInputMonoOn = false;

    /** Sizes the capture vectors for blocks of up to maxBlock samples (message thread). */
    void prepare (int maxBlock);

    /** Pre-equaliser views: the input analyser set and the mono input ring. */
    void writePreEqualiser (const ChannelView& main) noexcept;

    /** Post-rack views: the mono scope and, in post mode, the analyser set. */
    void writePostRack (const ChannelView& main) noexcept;

    /** Adds the block's peaks and energies to the meters. */
    void writeMeters (const ChannelView& main) noexcept;
};

/** The stereo scope's last 2048 (left, right) pairs of the equaliser output. The audio
    thread writes them while the editor reads them, so each sample is an atomic (relaxed:
    plain loads and stores on the platforms we build for). */
using WidthScopeRing = std::array<std::atomic<float>, 4096>;

/** Writes the stereo scope pairs of the equaliser output (two channels only). */
void writeWidthScope (WidthScopeRing& ring, std::atomic<std::uint32_t>& writePos,
                      const float* left, const float* right, int numSamples) noexcept;
