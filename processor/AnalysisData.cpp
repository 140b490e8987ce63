/*
 * Copies audio blocks into ring buffers and keeps peaks and running energy totals for a display to
 * read. The ring writers store samples first and then advance a counter with release order, so a
 * reader that acquires the counter sees the samples behind it. Write positions are loaded,
 * advanced and stored back without a lock, so a ring needs a single writer at a time. Within a
 * block writePreEqualiser must run before writePostRack, because it is the one that clears the
 * post rings when the analyser switches to them.
 */
#include "processor/AnalysisData.h"

#include "dsp/eq/ZeroedBuffer.h"
#include "processor/SampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
    /** Writes a block into the ring in at most two contiguous runs: fill (out, from, count)
        writes `count` samples starting at block sample `from`. */
    template <typename Fill>
    void pushWith (AnalysisRing& ring, int numSamples, Fill&& fill) noexcept
    {
        // Works on a local index and stores it back once the block is in. From 100 samples before
        // the end, a block of 256 becomes a run of 100 and, after the wrap to 0, one of 156.
        int index = ring.writeIndex;
        for (int done = 0; done < numSamples;)
        {
            const int run = std::min (numSamples - done, AnalysisRing::size - index);
            fill (ring.samples.data() + index, done, run);
            done += run;
            index = (index + run) & AnalysisRing::mask;
        }
        ring.writeIndex = index;
        // Called after the last run and before the count is raised, because the count is what
        // tells a reader that the samples are there.
        samplekernels::streamDone();
        ring.written.fetch_add (numSamples, std::memory_order_release);
    }

    // One NaN or infinity would spread through whatever sum or transform a reader runs over the
    // samples, so it is stored as silence.
    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    /** Streams one run of a ring from up to two sources: a * scale (one source) or
        (a + b) * scale / (a - b) * scale (two), non-finite results as 0. */
    void streamCombined (float* out, int count, const float* a, const float* b, float scale, bool difference) noexcept
    {
       #if defined(__SSE2__)
        // Each case gives streamWith a four-lane version and a one-sample version of the same
        // formula; they must stay equal, or results would depend on where a sample falls in a run.
        // The loads are unaligned because a run can start at any block offset.
        const __m128 k = _mm_set1_ps (scale);
        if (b == nullptr)
            return samplekernels::streamWith (out, count,
                [&] (int i) { return samplekernels::finiteLanes (_mm_mul_ps (_mm_loadu_ps (a + i), k)); },
                [&] (int i) { return finiteOrZero (a[i] * scale); });
        if (difference)
            return samplekernels::streamWith (out, count,
                [&] (int i) { return samplekernels::finiteLanes (_mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)), k)); },
                [&] (int i) { return finiteOrZero ((a[i] - b[i]) * scale); });
        return samplekernels::streamWith (out, count,
            [&] (int i) { return samplekernels::finiteLanes (_mm_mul_ps (_mm_add_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)), k)); },
            [&] (int i) { return finiteOrZero ((a[i] + b[i]) * scale); });
       #else
        // Adds or subtracts before scaling, in the same order as the vector path. The finite test
        // comes last, so a sum that overflows is caught too: 2e38 + 2e38 is infinite in a float
        // and is stored as 0.
        for (int i = 0; i < count; ++i)
            out[i] = finiteOrZero ((b == nullptr ? a[i] : (difference ? a[i] - b[i] : a[i] + b[i])) * scale);
       #endif
    }

    /** One run of the four views of a stereo block, on the widest loop the CPU runs. */
    void streamStereoViews (float* mean, float* side, float* left, float* right,
                            const float* l, const float* r, int count) noexcept
    {
        if (samplekernels::wideAvailable())
            return samplekernels::wide::streamStereoViews (mean, side, left, right, l, r, count);
        samplekernels::streamStereoViews (mean, side, left, right, l, r, count);
    }

    /** The analyser set's four pushes (mean, side, left, right) of one view. A stereo
        view whose four rings stand at one write index, as a set written only by this
        function does, is read once for all four. */
    void pushAnalyserSet (std::array<AnalysisRing, 4>& set, const ChannelView& view) noexcept
    {
        const int index = set[0].writeIndex;
        // The shared loop uses one index for four rings, so they must agree. The separate pushes
        // below each advance by the same number of samples, even for mono or no channels, so
        // aligned rings stay aligned and the fast path can resume with the next stereo block.
        if (view.numChannels != 2 || set[1].writeIndex != index || set[2].writeIndex != index || set[3].writeIndex != index)
        {
            ringPushMean (set[0], view);
            ringPushSide (set[1], view);
            ringPushChannel (set[2], view, 0);
            ringPushChannel (set[3], view, 1);
            return;
        }

        const int n = view.numSamples;
        int at = index;
        for (int done = 0; done < n;)
        {
            const int run = std::min (n - done, AnalysisRing::size - at);
            streamStereoViews (set[0].samples.data() + at, set[1].samples.data() + at, set[2].samples.data() + at,
                               set[3].samples.data() + at, view.channels[0] + done, view.channels[1] + done, run);
            done += run;
            at = (at + run) & AnalysisRing::mask;
        }
        // One call covers all four rings, since none of their counts is raised until every run has
        // been stored.
        samplekernels::streamDone();
        for (auto& ring : set)
        {
            ring.writeIndex = at;
            ring.written.fetch_add (n, std::memory_order_release);
        }
    }

    // Advances the ring like a real block, which keeps it in step with the other rings of its set.
    void pushZeros (AnalysisRing& ring, int numSamples) noexcept
    {
        pushWith (ring, numSamples, [] (float* out, int, int count) { std::fill (out, out + count, 0.0f); });
    }

    // A failed exchange reloads current, so the loop ends once the value is stored or the target
    // is already as large. A plain load and store could undo a change made by another thread in
    // between. A NaN value compares false and leaves the target alone.
    void atomicMax (std::atomic<float>& target, float value) noexcept
    {
        float current = target.load (std::memory_order_relaxed);
        while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
        {}
    }

    // The sum is recomputed from the reloaded value after each failed exchange, so a reset or
    // addition by another thread is not lost.
    void atomicAdd (std::atomic<double>& target, double value) noexcept
    {
        double current = target.load (std::memory_order_relaxed);
        while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
        {}
    }
}

RingSamples::RingSamples()
{
    // The system's zeroed pages stay uncommitted until written; they start on a page.
    block = zeroedpages::take ((std::size_t) size * sizeof (float));
    start = static_cast<float*> (block);
}

RingSamples::~RingSamples()
{
    // The byte count must be the one the constructor asked for.
    zeroedpages::give (block, (std::size_t) size * sizeof (float));
}

void RingSamples::fill (float value) noexcept
{
    // Fresh pages already read as zero, and writing zeros to them would only commit memory. This
    // holds as long as written is set once the samples have been touched.
    if (value == 0.0f && ! written)
        return;
    std::fill (start, start + size, value);
    written = true;
}

// Only the samples are cleared. The write index and count carry on, so rings that were aligned
// remain so and a reader's position stays valid.
void ringClear (AnalysisRing& ring) noexcept
{
    ring.samples.fill (0.0f);
}

void ringPushMean (AnalysisRing& ring, const ChannelView& view) noexcept
{
    if (view.numChannels <= 0)
        return pushZeros (ring, view.numSamples);

    // One channel is copied at scale 1; two are summed at scale 0.5.
    const float scale = 1.0f / (float) view.numChannels;
    pushWith (ring, view.numSamples, [&] (float* out, int from, int count)
    {
        streamCombined (out, count, view.channels[0] + from, view.numChannels == 1 ? nullptr : view.channels[1] + from,
                        scale, false);
    });
}

void ringPushSide (AnalysisRing& ring, const ChannelView& view) noexcept
{
    // A mono block has no side signal, so silence is pushed. For stereo the result is half the
    // difference: 1 and -1 give 1, equal channels give 0.
    if (view.numChannels < 2)
        return pushZeros (ring, view.numSamples);

    pushWith (ring, view.numSamples, [&] (float* out, int from, int count)
    {
        streamCombined (out, count, view.channels[0] + from, view.channels[1] + from, 0.5f, true);
    });
}

void ringPushChannel (AnalysisRing& ring, const ChannelView& view, int channel) noexcept
{
    if (view.numChannels <= 0)
        return pushZeros (ring, view.numSamples);

    // A channel the block lacks falls back to the first, so mono fills the left and right rings
    // alike.
    const float* source = view.channels[view.numChannels > channel ? channel : 0];
    pushWith (ring, view.numSamples, [&] (float* out, int from, int count) { streamCombined (out, count, source + from, nullptr, 1.0f, false); });
}

void ringPush (AnalysisRing& ring, const float* samples, int numSamples) noexcept
{
    pushWith (ring, numSamples, [&] (float* out, int from, int count) { streamCombined (out, count, samples + from, nullptr, 1.0f, false); });
}

// Allocates, so it belongs in setup and not in the audio callback. The length is at least 1 even
// for a block size of 0.
void AnalysisData::prepare (int maxBlock)
{
    const auto length = (size_t) std::max (1, maxBlock);
    for (auto* set : { harmonicCapture, unmaskCapture })
        for (int c = 0; c < 2; ++c)
            set[c].assign (length, 0.0f);
}

void AnalysisData::writePreEqualiser (const ChannelView& main) noexcept
{
    // With no reader registered the analyser counts as off, so a reader arriving later also
    // triggers the clear below.
    const bool on = analyserOn.load (std::memory_order_relaxed) && analyserReaders.anyone();
    const bool pre = analyserPre.load (std::memory_order_relaxed);

    // A set that starts receiving data again begins from silence, so the editor never
    // draws a stale spectrum from before the switch.
    if (on && (! lastAnalyserOn || pre != lastAnalyserPre))
        for (auto& ring : pre ? preRings : postRings)
            ringClear (ring);
    // Stored after the comparison above, which needs the previous block's state.
    lastAnalyserOn = on;
    lastAnalyserPre = pre;

    const bool mono = inputMonoOn.load (std::memory_order_relaxed);
    // Cleared only on the switch from off to on; doing it on each block would erase the history
    // just gathered.
    if (mono && ! lastInputMonoOn)
        ringClear (inputMonoRing);
    lastInputMonoOn = mono;
    if (mono)
        ringPushMean (inputMonoRing, main);

    if (on && pre)
        pushAnalyserSet (preRings, main);
}

void AnalysisData::writePostRack (const ChannelView& main) noexcept
{
    const int n = main.numSamples;
    if (main.numChannels > 0 && monoScopeReaders.anyone())
    {
        // The position counts samples without wrapping and is masked only for indexing, which
        // requires monoScopeSize to be a power of two.
        const int start = monoScopeWritePos.load (std::memory_order_relaxed);
        const float* a = main.channels[0];
        const float* b = main.numChannels >= 2 ? main.channels[1] : nullptr;
        for (int i = 0; i < n; ++i)
        {
            const float v = b != nullptr ? finiteOrZero ((a[i] + b[i]) * 0.5f) : finiteOrZero (a[i]);
            monoScopeRing[(size_t) ((start + i) & (monoScopeSize - 1))].store (v, std::memory_order_relaxed);
        }
        // The samples are stored relaxed; this release store is what makes them visible to a
        // reader that acquires the position.
        monoScopeWritePos.store (start + n, std::memory_order_release);
    }

    if (analyserOn.load (std::memory_order_relaxed) && ! analyserPre.load (std::memory_order_relaxed) && analyserReaders.anyone())
        pushAnalyserSet (postRings, main);
}

void AnalysisData::writeMeters (const ChannelView& main) noexcept
{
    if (main.numChannels <= 0 || main.numSamples <= 0)
        return;

    const float* left = main.channels[0];
    // Mono uses its one channel on both sides, so the level kernels need no case of their own.
    const float* right = main.numChannels >= 2 ? main.channels[1] : main.channels[0];

    const auto levels = samplekernels::wideAvailable() ? samplekernels::wide::stereoLevels (left, right, main.numSamples)
                                                       : samplekernels::stereoLevels (left, right, main.numSamples);
    const float pl = levels.peakLeft, pr = levels.peakRight, pm = levels.peakMid, ps = levels.peakSide;
    const double el = levels.energyLeft, er = levels.energyRight, em = levels.energyMid, es = levels.energySide;

    atomicMax (peakLeft, pl);
    // For mono the right peak copies the held left peak, not this block's, so both sides show the
    // same value.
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
        // The count goes to zero after the totals, and the additions below then start the new run
        // with this block, so it is not lost at a restart.
        energySamples.store (0, std::memory_order_release);
    }

    atomicAdd (energyLeft, el);
    atomicAdd (energyRight, er);
    atomicAdd (energyMid, em);
    atomicAdd (energySide, es);
    // Raised after the energies, so a reader that acquires this count finds at least the energy
    // belonging to it.
    energySamples.fetch_add (main.numSamples, std::memory_order_release);
}

// The ring holds 2048 interleaved pairs, left at 2 * pair and right after it, so it needs 4096
// floats. Starting at 2000, 100 samples are written as 48 up to the end and 52 from the beginning.
void writeWidthScope (WidthScopeRing& ring, std::atomic<std::uint32_t>& writePos,
                      const float* left, const float* right, int numSamples) noexcept
{
    // Unsigned, so the position may wrap: 2^32 is a multiple of 2048, and the masked index runs on
    // without a jump.
    const std::uint32_t start = writePos.load (std::memory_order_relaxed);
    for (int done = 0; done < numSamples;)
    {
        const int pair = (int) ((start + (std::uint32_t) done) & 2047u);
        const int count = std::min (numSamples - done, 2048 - pair);
        auto* out = ring.data() + 2 * pair;
        const float* a = left + done;
        const float* b = right + done;
        for (int i = 0; i < count; ++i)
        {
            out[2 * i].store (finiteOrZero (a[i]), std::memory_order_relaxed);
            out[2 * i + 1].store (finiteOrZero (b[i]), std::memory_order_relaxed);
        }
        done += count;
    }
    // A negative sample count skips the loop, and the max keeps it from moving the position
    // backwards.
    writePos.store (start + (std::uint32_t) std::max (numSamples, 0), std::memory_order_release);
}
