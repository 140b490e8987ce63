/*
 * Convolves up to two channels in place with a response cut into 512-sample partitions, either
 * without delay or one partition late. Loading transforms a response into a free slot and
 * publishes its index; processing gathers input until a partition is full, and at that boundary
 * puts the input's spectrum into a ring of past ones and multiplies the ring with the response's
 * partitions. The order at a boundary matters: new response, longer history, input spectrum, then
 * the sums for the next 512 samples. Loader and audio thread share the slots, the grown history
 * lines and a few atomics, whose values tell which side may touch the buffers. prepare must come
 * first, as it creates the transforms both sides need.
 */
#include "ConvolutionEngine.h"
#include "dsp/eq/ConvolutionWide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
 #include <xmmintrin.h>
 // MSVC does not define __SSE__ for 64-bit x86 although SSE is always there, hence the two _M_
 // macros in the test.
 #define TAVI_CONV_SSE 1
#else
 #define TAVI_CONV_SSE 0
#endif

namespace
{
constexpr int L = ConvolutionEngine::partitionLength;
constexpr int B = ConvolutionEngine::binCount;

/** The first partition's sums over a run (see ConvolutionWide.h for the layout): the
    widest loop this CPU has, else a portable one whose inner loop runs over the outputs. */
inline void directSpan (const float* g, int begin, int end, const float* f, int count, float* y, bool add) noexcept
{
    if (convolutionwide::wideAvailableHere())
        return convolutionwide::directSpanWide (g, begin, end, f, count, y, add);
    if (convolutionwide::availableHere())
        return convolutionwide::directSpan (g, begin, end, f, count, y, add);
    // Without add, y may hold anything, so it is cleared before the sums build up; with add, the
    // sums of an earlier input stay in it.
    if (! add)
        std::fill (y, y + count, 0.0f);
    // Output u is the sum of g[j] x f[j + u]. As g holds the response reversed, this is a
    // convolution: j = 511 is the response's sample 0 and meets the newest input, while lower j
    // reach further back.
    for (int j = begin; j < end; ++j)
    {
        const float w = g[j];
        const float* x = f + j;
        for (int u = 0; u < count; ++u)
            y[u] += w * x[u];
    }
}

/** The same taps over two inputs (one response on both channels). */
inline void directSpanPair (const float* g, int begin, int end, const float* f0, const float* f1, int count, float* y0, float* y1,
                            bool add) noexcept
{
    if (convolutionwide::wideAvailableHere())
        return convolutionwide::directSpanPairWide (g, begin, end, f0, f1, count, y0, y1, add);
    if (convolutionwide::availableHere())
        return convolutionwide::directSpanPair (g, begin, end, f0, f1, count, y0, y1, add);
    directSpan (g, begin, end, f0, count, y0, add);
    directSpan (g, begin, end, f1, count, y1, add);
}

/** acc[k] += x[k] x h[k] for the 513 bins of one partition (interleaved complex floats). */
inline void multiplyAccumulate (float* acc, const float* x, const float* h) noexcept
{
    static_assert (B == 513, "the wide loop takes 513 bins");
    if (convolutionwide::availableHere())
        return convolutionwide::multiplyAccumulate (acc, x, h);
    int k = 0;
#if TAVI_CONV_SSE
    // The XOR flips the sign bit of the real lanes only, which gives the minus in xr hr - xi hi
    // and leaves the imaginary sum alone.
    const __m128 negateReal = _mm_setr_ps (-0.0f, 0.0f, -0.0f, 0.0f);
    // Two bins a step; as 513 is odd, bin 512 is left to the scalar loop.
    for (; k + 2 <= B; k += 2)
    {
        const __m128 xv = _mm_loadu_ps (x + 2 * k);                         // xr0 xi0 xr1 xi1
        const __m128 hv = _mm_loadu_ps (h + 2 * k);                         // hr0 hi0 hr1 hi1
        const __m128 hr = _mm_shuffle_ps (hv, hv, _MM_SHUFFLE (2, 2, 0, 0)); // hr0 hr0 hr1 hr1
        const __m128 hi = _mm_shuffle_ps (hv, hv, _MM_SHUFFLE (3, 3, 1, 1)); // hi0 hi0 hi1 hi1
        const __m128 xs = _mm_shuffle_ps (xv, xv, _MM_SHUFFLE (2, 3, 0, 1)); // xi0 xr0 xi1 xr1
        // For x = 1 + 2i and h = 3 + 4i, the first product is (3, 6), the second (8, 4) turned
        // into (-8, 4), and their sum (-5, 10) is the complex product.
        const __m128 p = _mm_add_ps (_mm_mul_ps (xv, hr), _mm_xor_ps (_mm_mul_ps (xs, hi), negateReal));
        _mm_storeu_ps (acc + 2 * k, _mm_add_ps (_mm_loadu_ps (acc + 2 * k), p));
    }
#endif
    // Takes up at the k where the SSE loop stopped, or does all the bins when that loop is not
    // built.
    for (; k < B; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k]     += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}

// One NaN or infinity in an input frame would spread over its whole spectrum and stay in the
// history until the ring overwrites it, so such samples become 0 before they get there.
inline float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

/** finiteOrZero by the exponent bits, in a form the compiler turns into vector code. */
inline float finiteBitsOrZero (float v) noexcept
{
    std::uint32_t bits;
    // The copy through memcpy reads the float's bits without breaking the aliasing rules.
    std::memcpy (&bits, &v, sizeof bits);
    // An exponent field of all ones means infinity or NaN; other values, zero and denormals
    // included, pass unchanged.
    return (bits & 0x7f800000u) != 0x7f800000u ? v : 0.0f;
}

// Overwrites the elements but keeps the size, so it allocates nothing and can run on the audio
// thread.
template <typename T>
void zeroVector (std::vector<T>& v) noexcept
{
    std::fill (v.begin(), v.end(), T {});
}
} // namespace

int irPathCount (int routing) noexcept
{
    return routing == 0 ? 1 : (routing == 1 ? 2 : 4);
}

int irPathFor (int routing, int out, int in) noexcept
{
    if (routing == 0)
        return out == in ? 0 : -1;
    if (routing == 1)
        return out == in ? out : -1;
    // Output 0 sums paths 0 and 1, output 1 paths 2 and 3: the right input reaches the left output
    // through 2 x 0 + 1 = path 1.
    return 2 * out + in;
}

//==============================================================================
ConvolutionEngine::ConvolutionEngine (bool zeroLatencyMode)
    : zeroLatency (zeroLatencyMode)
{
}

ConvolutionEngine::~ConvolutionEngine() = default;

void ConvolutionEngine::prepare (int maxImpulseLength, int historyLength)
{
    // Rounds up to whole partitions, in 64 bits so that adding 511 cannot overflow: 1000 samples
    // give 1511 / 512 = 2 partitions.
    const auto wanted = (static_cast<std::int64_t> (std::max (maxImpulseLength, 0)) + L - 1) / L;
    // At least one partition, and at most so many that partitionLength x partitions stays within
    // 2^30 and fits an int.
    partitions = static_cast<int> (std::clamp<std::int64_t> (wanted, 1, (1 << 30) / L));
    ring = historyLength < 0 ? partitions
                             : static_cast<int> (std::clamp<std::int64_t> ((static_cast<std::int64_t> (historyLength) + L - 1) / L, 1, partitions));
    // The loader's view, the audio thread's ring and the published count start equal, with no
    // exchange under way.
    reservedRing = ring;
    historyPartitions.store (ring);
    for (auto& lines : grownLines)
        lines.assign (0);
    grownRing = 0;
    historyState.store (historyIdle);
    channelCount = maxChannels;

    fft = std::make_unique<RealFft> (10);
    loaderFft = std::make_unique<RealFft> (10);

    for (auto& slot : slots)
    {
        slot.routing = slot.partitionCount = slot.length = 0;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        for (auto& v : slot.spectra)
            std::vector<std::complex<float>>().swap (v);
        for (auto& v : slot.firstPartition)
            std::vector<float>().swap (v);
        for (auto& v : slot.directTaps)
            std::vector<float>().swap (v);
        slot.directBegin.fill (0);
        slot.directEnd.fill (0);
    }

    for (auto& ch : channelStates)
    {
        ch.delayLine.assign (static_cast<size_t> (ring) * B);
        // Room for the frame's margins and for moving it to a 64-byte boundary.
        ch.frameStorage.assign ((size_t) (frameLead + transformSize + frameTrail + 16), 0.0f);
        {
            // Counts in floats how far the frame's start lies past a 64-byte boundary. A remainder
            // of 9 moves the pointer 7 floats on; the largest move, 15, fits in the 16 spare
            // floats. inputFrame points into frameStorage, which therefore must not be resized
            // without setting the pointer again.
            const auto address = reinterpret_cast<std::uintptr_t> (ch.frameStorage.data() + frameLead);
            const auto misalign = (address / sizeof (float)) & 15u;
            ch.inputFrame = ch.frameStorage.data() + frameLead + (misalign == 0 ? 0 : 16 - misalign);
        }
        ch.tailOutput.assign (L, 0.0f);
        ch.fadingTailOutput.assign (L, 0.0f);
        ch.delayedOutput.assign (L, 0.0f);
        ch.directOutput.assign (L, 0.0f);
        ch.fadingDirectOutput.assign (L, 0.0f);
    }

    // The transform's round-trip gain depends on the library; measure it rather than
    // assume it, so a response plays at exactly the level it was stored with.
    std::fill (fft->timeData(), fft->timeData() + transformSize, 0.0f);
    // A single 1 sent forward and back returns the transform's gain at sample 0. If 1024 came
    // back, outputScale would be 1 / 1024; the threshold below avoids a division by zero.
    fft->timeData()[0] = 1.0f;
    fft->forward();
    fft->inverse();
    const float roundTrip = fft->timeData()[0];
    outputScale = std::abs (roundTrip) > 1e-20f ? 1.0f / roundTrip : 1.0f;

    // No slot is playing, fading or loaded last, so the first load finds all three free.
    currentSlot = fadingSlot = lastLoadedSlot = -1;
    crossfadePosition = 0;
    pendingSlot.store (-1);
    inUseMask.store (0);
    activeLength.store (0);

    // Comes last because it copies currentSlot, now -1, into directCurrentSlot.
    reset();
}

// directOutput and fadingDirectOutput are not cleared: a run fills them before it reads them.
void ConvolutionEngine::reset() noexcept
{
    for (auto& ch : channelStates)
    {
        ch.delayLine.zero();
        zeroVector (ch.frameStorage);
        zeroVector (ch.delayedOutput);
        zeroVector (ch.tailOutput);
        zeroVector (ch.fadingTailOutput);
    }
    directCurrentSlot = currentSlot;
    blockPosition = delayLinePosition = rampPosition = 0;
    directFadingSlot = -1;
    directCrossfadePosition = 0;
}

//==============================================================================
bool ConvolutionEngine::loadImpulseResponse (int routing, const float* const* paths, int length)
{
    // With a response still pending the load stops here, so that the store at the end does not
    // replace an index the audio thread has yet to take.
    if (loaderFft == nullptr || paths == nullptr || pendingSlot.load() >= 0)
        return false;

    // One load at a time: a second loader is refused rather than sharing the slot.
    if (loadRunning.exchange (true))
        return false;

    // Lowers the flag on whichever way the function is left, an exception from an allocation
    // included; a flag left up would refuse later loads.
    struct ClearOnExit
    {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag.store (false); }
    } clearOnExit { loadRunning };

    // A length of 0 or less becomes 1, and anything beyond the capacity is cut.
    const int n = std::clamp (length, 1, partitionLength * partitions);
    // The input history it needs is there before the response is taken.
    if (! reserveRing ((n + L - 1) / L))
        return false;

    // The mask alone is not enough: between taking an index and publishing the mask, the audio
    // thread may already read a slot the mask does not show. Adding the slot loaded last closes
    // that gap.
    int busy = inUseMask.load();
    if (lastLoadedSlot >= 0)
        busy |= 1 << lastLoadedSlot;

    // Example: slot 1 plays and was loaded last while slot 0 fades out, so busy is 3 and slot 2 is
    // the one filled.
    int target = -1;
    for (int s = 0; s < slotCount; ++s)
        if ((busy & (1 << s)) == 0)
        {
            target = s;
            break;
        }
    if (target < 0)
        return false;

    lastLoadedSlot = target;
    auto& slot = slots[(size_t) target];
    slot.routing = routing;
    slot.length = n;
    slot.partitionCount = (n + L - 1) / L;

    const int pathCount = irPathCount (routing);
    // Both pointers lead into the loader transform's own buffers and serve for all partitions:
    // time is filled, forward() runs, and bins is copied out before the next round.
    float* time = loaderFft->timeData();
    const auto* bins = loaderFft->binData();

    for (int t = 0; t < 4; ++t)
    {
        auto& spectra = slot.spectra[(size_t) t];
        auto& first = slot.firstPartition[(size_t) t];
        auto& taps = slot.directTaps[(size_t) t];
        slot.directBegin[(size_t) t] = slot.directEnd[(size_t) t] = 0;
        if (t >= pathCount)
        {
            spectra.clear();
            first.clear();
            taps.clear();
            continue;
        }

        const float* src = paths[t];
        // A non-finite tap would silence the whole output; it is stored as 0 instead.
        auto sample = [src] (int i) noexcept { return src != nullptr ? finiteOrZero (src[i]) : 0.0f; };

        spectra.assign (static_cast<size_t> (slot.partitionCount) * B, {});
        first.assign (L, 0.0f);

        for (int u = 0; u < slot.partitionCount; ++u)
        {
            // The upper 512 samples stay zero. With 512 taps in a 1024-point transform,
            // wrap-around then touches only the first half of a result, and convolveSlot reads the
            // second.
            std::fill (time, time + transformSize, 0.0f);
            // The last partition may be short: for n = 700, partition 1 gets 188 samples and zeros
            // after them.
            for (int i = 0; i < L && u * L + i < n; ++i)
                time[i] = sample (u * L + i);
            loaderFft->forward();
            std::copy (bins, bins + B, spectra.begin() + static_cast<std::ptrdiff_t> (u) * B);
        }

        for (int i = 0; i < L && i < n; ++i)
            first[(size_t) i] = sample (i);

        // Reversed for the time-domain loop; the zero taps at either end are left out.
        taps.assign ((size_t) (L + 2 * IrSlot::directTapLead), 0.0f);
        // Response sample i lands at directTapLead + 511 - i, so sample 0 sits at index 527.
        std::copy (first.rbegin(), first.rend(), taps.begin() + IrSlot::directTapLead);
        const float* reversed = taps.data() + IrSlot::directTapLead;
        // A response of 100 non-zero samples fills reversed taps 412 to 511, which gives the span
        // [412, 512). For an all-zero partition begin runs up to end and the span is empty.
        int begin = 0, end = L;
        while (begin < end && reversed[begin] == 0.0f)
            ++begin;
        while (end > begin && reversed[end - 1] == 0.0f)
            --end;
        slot.directBegin[(size_t) t] = begin;
        slot.directEnd[(size_t) t] = end;
    }

    // This store must stay last: it makes the slot's contents visible to the audio thread that
    // takes the index.
    pendingSlot.store (target);
    return true;
}

bool ConvolutionEngine::reserveHistory (int length)
{
    // Uses the same flag as loadImpulseResponse, because both go through reserveRing, which
    // changes grownLines, grownRing and reservedRing, none of them atomic.
    if (loaderFft == nullptr || loadRunning.exchange (true))
        return false;
    // The product is held to the capacity before the narrowing to int; a length below 1 asks for
    // one partition.
    const bool done = reserveRing ((static_cast<int> (std::min<std::int64_t> (std::max (length, 1), (std::int64_t) partitionLength * partitions)) + L - 1) / L);
    loadRunning.store (false);
    return done;
}

bool ConvolutionEngine::reserveRing (int wanted)
{
    // Done first, so that a finished exchange is back at idle and a new growth can start within
    // the same call.
    freeRetiredHistory();
    wanted = std::clamp (wanted, 1, partitions);
    // Also true when the longer history is only handed over and not yet taken: takePendingSlot
    // adopts it before it switches to the new response.
    if (wanted <= reservedRing)
        return true;

    if (historyState.load (std::memory_order_acquire) == historyHanded)
    {
        // Not taken yet: withdrawn, and a longer one made in its place.
        int expected = historyHanded;
        // The audio thread may move the state from handed to adopting at this very moment. Only
        // one of the two exchanges succeeds, so the lines never have two owners.
        if (! historyState.compare_exchange_strong (expected, historyIdle, std::memory_order_acq_rel))
            return false;   // the audio thread is taking it now
        // Back to what the audio thread really has. With 4 partitions in use, 8 handed over and 12
        // wanted, the 8 must not count any longer.
        reservedRing = historyPartitions.load (std::memory_order_acquire);
    }
    // Adopting or retired here means the audio thread took the lines after the check at the top;
    // grownLines must not be touched until a later call has freed them.
    if (historyState.load (std::memory_order_acquire) != historyIdle)
        return false;

    for (auto& lines : grownLines)
        lines.assign (static_cast<size_t> (wanted) * B);
    grownRing = wanted;
    reservedRing = wanted;
    // The release order makes the new lines and grownRing visible to the audio thread, whose
    // exchange in takeGrownHistory acquires them.
    historyState.store (historyHanded, std::memory_order_release);
    return true;
}

void ConvolutionEngine::freeRetiredHistory() noexcept
{
    if (historyState.load (std::memory_order_acquire) != historyRetired)
        return;
    // Only the loader gives the old lines back, so the audio thread never frees memory. Idle is
    // stored afterwards, once grownLines is empty.
    for (auto& lines : grownLines)
        lines.assign (0);
    historyState.store (historyIdle, std::memory_order_release);
}

void ConvolutionEngine::takeGrownHistory() noexcept
{
    // A cheap first look for the usual case of nothing to take; the exchange below does the
    // synchronising.
    if (historyState.load (std::memory_order_relaxed) != historyHanded)
        return;
    int expected = historyHanded;
    if (! historyState.compare_exchange_strong (expected, historyAdopting, std::memory_order_acq_rel))
        return;

    // The history kept so far moves over, each spectrum at its age from the newest.
    const int longer = grownRing;
    for (size_t c = 0; c < (size_t) maxChannels; ++c)
    {
        auto& line = channelStates[c].delayLine;
        auto& grown = grownLines[c];
        if (line.isWritten())
        {
            const auto* from = static_cast<const ZeroedBuffer<std::complex<float>>&> (line).data();
            auto* to = grown.data();
            // delayLinePosition stays as it is, and older spectra are laid out backwards from it
            // in either ring. With ring 3, longer 5 and position 1, ages 0, 1 and 2 move from
            // blocks 1, 0, 2 to blocks 1, 0, 4.
            for (int age = 0; age < ring; ++age)
            {
                const int source = ((delayLinePosition - age) % ring + ring) % ring;
                const int target = ((delayLinePosition - age) % longer + longer) % longer;
                std::copy (from + static_cast<std::ptrdiff_t> (source) * B, from + static_cast<std::ptrdiff_t> (source + 1) * B,
                           to + static_cast<std::ptrdiff_t> (target) * B);
            }
        }
        line.swap (grown);   // the old lines wait in grownLines for the loader to free them
    }
    ring = longer;
    historyPartitions.store (ring, std::memory_order_release);
    // Retired is stored after the swaps; from here on the old lines belong to the loader, and the
    // audio thread leaves grownLines alone until another hand-over.
    historyState.store (historyRetired, std::memory_order_release);
}

//==============================================================================
float ConvolutionEngine::rampGain() const noexcept
{
    return rampPosition < rampLength ? static_cast<float> (rampPosition) / static_cast<float> (rampLength) : 1.0f;
}

// Builds the in-use mask: (0, 2, -1, -1) gives 1 | 4 = 5. Negative entries are skipped, and a slot
// named twice sets the same bit once.
int ConvolutionEngine::slotBits (int a, int b, int c, int d) noexcept
{
    int bits = 0;
    for (int s : { a, b, c, d })
        if (s >= 0)
            bits |= 1 << s;
    return bits;
}

// To be called only while fadingSlot is negative, as a slot still fading would be dropped in
// mid-fade.
void ConvolutionEngine::takePendingSlot() noexcept
{
    const int s = pendingSlot.exchange (-1);
    if (s < 0)
        return;
    // A longer response's history was handed over before the response itself.
    takeGrownHistory();
    // The first response has nothing to fade from and starts at full weight.
    if (currentSlot >= 0)
    {
        fadingSlot = currentSlot;
        crossfadePosition = 0;
    }
    currentSlot = s;
    activeLength.store (slots[(size_t) s].length);
}

void ConvolutionEngine::pushInputFrame (int numChannels) noexcept
{
    // Moves on before writing, so that delayLinePosition names the newest spectrum when
    // convolveSlot counts back from it.
    delayLinePosition = (delayLinePosition + 1) % ring;
    const auto blockOffset = static_cast<std::ptrdiff_t> (delayLinePosition) * B;

    for (int c = 0; c < maxChannels; ++c)
    {
        auto& ch = channelStates[(size_t) c];
        auto block = ch.delayLine.begin() + blockOffset;

        if (c >= numChannels)
        {
            // A channel that is not fed holds silence, so it starts clean if it returns.
            std::fill (block, block + B, std::complex<float> {});
            zeroVector (ch.frameStorage);
            continue;
        }

        // The transform covers the previous and the current partition together, which is what lets
        // the second half of the inverse be a plain linear convolution.
        std::copy (ch.inputFrame, ch.inputFrame + transformSize, fft->timeData());
        fft->forward();
        std::copy (fft->binData(), fft->binData() + B, block);
        // The current half becomes the previous one, and the next 512 inputs overwrite the upper
        // half. This must follow the copy into the transform.
        std::copy (ch.inputFrame + L, ch.inputFrame + transformSize, ch.inputFrame);
    }
}

bool ConvolutionEngine::convolveSlot (int slot, int outChannel, int numChannels, int first, float* out) noexcept
{
    const auto& s = slots[(size_t) slot];
    // The products are summed right in the transform's bin buffer, where inverse() finds them.
    // pushInputFrame leaves its last spectrum there, hence the clearing. The standard lets a
    // std::complex array be read as pairs of floats.
    auto* acc = reinterpret_cast<float*> (fft->binData());
    std::fill (acc, acc + 2 * B, 0.0f);

    bool any = false;
    for (int in = 0; in < numChannels; ++in)
    {
        const int p = irPathFor (s.routing, outChannel, in);
        // With first = 1, a response of a single partition has no tail and adds nothing here.
        if (p < 0 || s.partitionCount <= first)
            continue;

        const auto* spectra = reinterpret_cast<const float*> (s.spectra[(size_t) p].data());
        const auto* line = reinterpret_cast<const float*> (channelStates[(size_t) in].delayLine.data());
        // The history always holds every partition of a response taken (the load reserved it).
        const int last = std::min (s.partitionCount, ring + first);
        // The remainder of a negative number is negative in C++, hence the added ring: with ring
        // 4, position 1, first 0 and j = 3, -2 becomes block 2. With first = 1 the newest spectrum
        // meets partition 1, because the result is for the 512 samples that follow it.
        for (int j = first; j < last; ++j)
        {
            // Partition j meets the input spectrum j - first blocks older than the newest.
            const int block = ((delayLinePosition + first - j) % ring + ring) % ring;
            multiplyAccumulate (acc, line + 2 * static_cast<std::ptrdiff_t> (block) * B,
                                spectra + 2 * static_cast<std::ptrdiff_t> (j) * B);
        }
        any = true;
    }

    if (! any)
        return false;

    fft->inverse();
    const float* time = fft->timeData();
    // Only samples 512 to 1023 are kept; the first half holds the wrapped-around part of the
    // circular convolution.
    for (int j = 0; j < L; ++j)
        out[j] = time[L + j] * outputScale;
    return true;
}

//==============================================================================
void ConvolutionEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (fft == nullptr || channels == nullptr || numSamples <= 0 || numChannels <= 0)
        return;

    const int n = std::min (maxChannels, numChannels);
    // Checked for both channels before anything is written, so a null pointer leaves audio and
    // state untouched.
    for (int c = 0; c < n; ++c)
        if (channels[c] == nullptr)
            return;

    // Denormal input would slow the transforms down without being audible.
    juce::ScopedNoDenormals noDenormals;

    if (zeroLatency)
        processZeroLatency (channels, n, numSamples);
    else
        processBlockLatency (channels, n, numSamples);
}

void ConvolutionEngine::directSums (int slot, int numChannels, int count, bool fading) noexcept
{
    const auto& s = slots[(size_t) slot];
    // Output blockPosition + u reads the frame from blockPosition + u + 1 (511 samples
    // back) to L + blockPosition + u (itself).
    const float* frames[maxChannels] {};
    float* outs[maxChannels] {};
    for (int c = 0; c < numChannels; ++c)
    {
        auto& ch = channelStates[(size_t) c];
        frames[c] = ch.inputFrame + blockPosition + 1;
        outs[c] = (fading ? ch.fadingDirectOutput : ch.directOutput).data();
    }

    // With one response for both channels, the pair loop goes through the same taps for two inputs
    // in one call.
    if (s.routing == 0 && numChannels == 2)
    {
        directSpanPair (s.directTaps[0].data() + IrSlot::directTapLead, s.directBegin[0], s.directEnd[0], frames[0], frames[1],
                        count, outs[0], outs[1], false);
        return;
    }

    for (int k = 0; k < numChannels; ++k)
    {
        // The first path overwrites the output and later ones add to it: for left out in true
        // stereo, path 0 is written and path 1 added.
        bool written = false;
        for (int in = 0; in < numChannels; ++in)
        {
            const int p = irPathFor (s.routing, k, in);
            if (p < 0)
                continue;
            directSpan (s.directTaps[(size_t) p].data() + IrSlot::directTapLead, s.directBegin[(size_t) p],
                        s.directEnd[(size_t) p], frames[in], count, outs[k], written);
            written = true;
        }
        if (! written)
            std::fill (outs[k], outs[k] + count, 0.0f);
    }
}

void ConvolutionEngine::processZeroLatency (float* const* channels, int n, int numSamples) noexcept
{
    // Runs up to the next partition boundary: the run's inputs go into the frames first,
    // then the first partition sums each output of the run from the frames at once.
    int i = 0;
    while (i < numSamples)
    {
        // A run never crosses a boundary: at blockPosition 500, a call with 100 samples is split
        // into runs of 12 and 88.
        const int run = std::min (numSamples - i, L - blockPosition);

        // The inputs of both channels are stored before any output is written, since the buffers
        // are processed in place and true stereo needs both inputs for either output.
        for (int c = 0; c < n; ++c)
        {
            float* frame = channelStates[(size_t) c].inputFrame + L + blockPosition;
            const float* x = channels[c] + i;
            if (rampPosition >= rampLength)
            {
                for (int u = 0; u < run; ++u)
                    frame[u] = finiteBitsOrZero (x[u]);
            }
            else
            {
                for (int u = 0; u < run; ++u)
                {
                    // With a ramp of 480, the 240th sample after the first has gain 0.5; from 480
                    // on it is exactly 1.
                    const int step = std::min (rampPosition + u, rampLength);
                    const float g = step < rampLength ? static_cast<float> (step) / static_cast<float> (rampLength) : 1.0f;
                    frame[u] = finiteOrZero (g * x[u]);
                }
            }
        }
        // Advanced once, after the loop over the channels, so that both get the same gains.
        if (rampPosition < rampLength)
            rampPosition = std::min (rampLength, rampPosition + run);

        if (directCurrentSlot >= 0)
            directSums (directCurrentSlot, n, run, false);
        if (directFadingSlot >= 0)
            directSums (directFadingSlot, n, run, true);

        for (int k = 0; k < n; ++k)
        {
            const auto& ch = channelStates[(size_t) k];
            const float* tail = ch.tailOutput.data() + blockPosition;
            const float* direct = ch.directOutput.data();
            float* out = channels[k] + i;
            if (directFadingSlot < 0)
            {
                if (directCurrentSlot >= 0)
                    for (int u = 0; u < run; ++u)
                        out[u] = finiteBitsOrZero (tail[u] + direct[u]);
                else
                    for (int u = 0; u < run; ++u)
                        out[u] = finiteBitsOrZero (tail[u]);
                continue;
            }

            const float* fadingTail = ch.fadingTailOutput.data() + blockPosition;
            const float* fadingDirect = ch.fadingDirectOutput.data();
            const bool current = directCurrentSlot >= 0;
            // The weight runs on across blocks: at directCrossfadePosition 512 and the start of a
            // block it is 512 / 2048 = 0.25, a quarter new response and three quarters old.
            for (int u = 0; u < run; ++u)
            {
                const float w = std::clamp (static_cast<float> (directCrossfadePosition + blockPosition + u)
                                                / static_cast<float> (crossfadeLength),
                                            0.0f, 1.0f);
                const float a = current ? tail[u] + direct[u] : tail[u];
                const float b = fadingDirect[u] + fadingTail[u];
                out[u] = finiteBitsOrZero ((a - b) * w + b);
            }
        }

        i += run;
        blockPosition += run;
        if (blockPosition < L)
            continue;

        // Partition boundary.
        if (fadingSlot < 0)
            takePendingSlot();
        // Also called when no response was taken, so a history reserved ahead is adopted while the
        // old response plays. It must precede pushInputFrame, which picks its block by the ring's
        // length.
        takeGrownHistory();

        // These copies describe the coming 512 samples, whose tails are computed below. They are
        // taken before the crossfade advances, so direct part and tail use the same slots and
        // weights.
        directCurrentSlot = currentSlot;
        directFadingSlot = fadingSlot;
        directCrossfadePosition = crossfadePosition;

        pushInputFrame (n);

        for (int k = 0; k < maxChannels; ++k)
        {
            auto& ch = channelStates[(size_t) k];
            // Starts at partition 1, since directSums plays partition 0. A false return leaves the
            // buffer as it was, so the old tail has to be cleared.
            if (k >= n || currentSlot < 0 || ! convolveSlot (currentSlot, k, n, 1, ch.tailOutput.data()))
                zeroVector (ch.tailOutput);
            if (fadingSlot >= 0 && (k >= n || ! convolveSlot (fadingSlot, k, n, 1, ch.fadingTailOutput.data())))
                zeroVector (ch.fadingTailOutput);
        }

        if (fadingSlot >= 0)
        {
            // The fade covers four blocks, starting at 0, 512, 1024 and 1536. At the fourth,
            // fadingSlot is already given up, while directFadingSlot keeps playing it until the
            // next boundary.
            crossfadePosition += L;
            if (crossfadePosition >= crossfadeLength)
                fadingSlot = -1;
        }

        // directFadingSlot must be in the mask: in a fade's last block it is the only member still
        // naming the old slot, whose taps directSums goes on reading.
        inUseMask.exchange (slotBits (directFadingSlot, directCurrentSlot, currentSlot, fadingSlot));
        blockPosition = 0;
    }
}

void ConvolutionEngine::processBlockLatency (float* const* channels, int n, int numSamples) noexcept
{
    int i = 0;
    while (i < numSamples)
    {
        // Up to the next partition boundary nothing but copying happens.
        const int run = std::min (numSamples - i, L - blockPosition);
        for (int c = 0; c < n; ++c)
        {
            auto& ch = channelStates[(size_t) c];
            float* x = channels[c] + i;
            // A local copy, so the second channel starts its ramp at the same gain as the first;
            // the member moves on after the loop.
            int ramp = rampPosition;
            for (int j = 0; j < run; ++j)
            {
                const float g = ramp < rampLength ? static_cast<float> (ramp) / static_cast<float> (rampLength) : 1.0f;
                if (ramp < rampLength)
                    ++ramp;
                // The input has to be saved before the next line overwrites it with the output
                // computed at the last boundary.
                ch.inputFrame[L + blockPosition + j] = finiteOrZero (g * x[j]);
                x[j] = ch.delayedOutput[(size_t) (blockPosition + j)];
            }
        }
        rampPosition = rampPosition < rampLength ? std::min (rampLength, rampPosition + run) : rampPosition;
        blockPosition += run;
        i += run;

        if (blockPosition < L)
            break;

        // Partition boundary.
        if (fadingSlot < 0)
        {
            takePendingSlot();
            // Published only when a slot may have changed hands; during a crossfade the mask
            // already names both slots.
            inUseMask.exchange (slotBits (currentSlot, fadingSlot, -1, -1));
        }
        takeGrownHistory();

        pushInputFrame (n);

        for (int k = 0; k < maxChannels; ++k)
        {
            auto& ch = channelStates[(size_t) k];
            // Starts at partition 0, so the transform covers the whole response; its result is
            // played during the next 512 samples, which is where the delay comes from.
            if (k >= n || currentSlot < 0 || ! convolveSlot (currentSlot, k, n, 0, ch.tailOutput.data()))
                zeroVector (ch.tailOutput);

            if (fadingSlot < 0)
            {
                std::transform (ch.tailOutput.begin(), ch.tailOutput.end(), ch.delayedOutput.begin(), finiteOrZero);
                continue;
            }

            if (k >= n || ! convolveSlot (fadingSlot, k, n, 0, ch.fadingTailOutput.data()))
                zeroVector (ch.fadingTailOutput);
            for (int j = 0; j < L; ++j)
            {
                // Over a whole fade the weight goes from 0 to (1536 + 511) / 2048, just short of
                // 1, and the next block plays the new response alone.
                const float w = std::clamp (static_cast<float> (crossfadePosition + j) / static_cast<float> (crossfadeLength),
                                            0.0f, 1.0f);
                const float t = ch.tailOutput[(size_t) j], f = ch.fadingTailOutput[(size_t) j];
                ch.delayedOutput[(size_t) j] = finiteOrZero ((t - f) * w + f);
            }
        }

        if (fadingSlot >= 0)
        {
            crossfadePosition += L;
            if (crossfadePosition >= crossfadeLength)
            {
                fadingSlot = -1;
                // The old slot can be released at once here, because its last share is already
                // mixed into delayedOutput and its spectra are not read again.
                inUseMask.exchange (slotBits (currentSlot, -1, -1, -1));
            }
        }

        blockPosition = 0;
    }
}
