#pragma once

// Kept pixel operations of the software renderer's solid fills: what a fill of an edge table
// does to each pixel, recorded once, so the same fill can be drawn again without walking the
// table, byte for byte as the renderer draws it.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace links
{
/** The pixel operations the software renderer's solid fill of one coverage performs,
    kept so that the same fill can be made again without walking the coverage's edges:
    for each pixel it touches, how the colour is blended there (a part-covered pixel,
    a run at one level, a fully covered pixel or run). Two fills drawn one straight after
    the other (a cable's shadow and its line) are kept side by side, so each pixel is
    read and written once; every pixel still gets the first blend, then the second,
    through the renderer's own pixel operations, so the bytes come out the same. */
struct PixelCalls
{
    // A code per pixel and fill: the kind of blend in the high byte, the level in the low.
    enum : std::uint16_t { none = 0, part = 1 << 8, run = 2 << 8, full = 3 << 8, fullRun = 4 << 8 };

    struct Run { int y, x, n, first; };
    std::vector<Run> runs;
    std::vector<std::uint16_t> codes[2];
    int fills = 1;

    /** Records the calls the renderer's edge-table walk makes, in its order. */
    struct Recorder
    {
        struct Call { int y, x; std::uint16_t code; };
        std::vector<Call> calls;
        int y = 0;

        void setEdgeTableYPos (int row) noexcept { y = row; }
        void handleEdgeTablePixel (int x, int level) { calls.push_back ({ y, x, (std::uint16_t) (part | level) }); }
        void handleEdgeTablePixelFull (int x) { calls.push_back ({ y, x, full }); }
        void handleEdgeTableLine (int x, int width, int level)
        {
            for (int i = 0; i < width; ++i)
                calls.push_back ({ y, x + i, (std::uint16_t) (run | level) });
        }
        void handleEdgeTableLineFull (int x, int width)
        {
            for (int i = 0; i < width; ++i)
                calls.push_back ({ y, x + i, fullRun });
        }

        /** Whether every pixel comes once, row by row and left to right. */
        bool ordered() const
        {
            for (size_t i = 1; i < calls.size(); ++i)
                if (calls[i].y < calls[i - 1].y || (calls[i].y == calls[i - 1].y && calls[i].x <= calls[i - 1].x))
                    return false;
            return true;
        }
    };

    /** The calls of one fill, or of two fills one after the other (b may be null); none
        (fills 0) when a walk visits a pixel twice or out of order, which the merge
        cannot keep. */
    static std::shared_ptr<PixelCalls> record (const juce::EdgeTable& a, const juce::EdgeTable* b)
    {
        Recorder ra, rb;
        a.iterate (ra);
        if (b != nullptr)
            b->iterate (rb);
        auto pc = std::make_shared<PixelCalls>();
        if (! ra.ordered() || ! rb.ordered())
        {
            pc->fills = 0;   // not drawn from here: the renderer fills it
            return pc;
        }
        pc->fills = b != nullptr ? 2 : 1;
        const auto& ca = ra.calls;
        const auto& cb = rb.calls;
        pc->codes[0].reserve (ca.size() + cb.size());
        if (b != nullptr)
            pc->codes[1].reserve (ca.size() + cb.size());

        auto before = [] (const Recorder::Call& l, const Recorder::Call& r) { return l.y < r.y || (l.y == r.y && l.x < r.x); };
        size_t i = 0, j = 0;
        while (i < ca.size() || j < cb.size())
        {
            int y, x;
            std::uint16_t first = none, second = none;
            if (j >= cb.size() || (i < ca.size() && before (ca[i], cb[j])))
            {
                y = ca[i].y; x = ca[i].x; first = ca[i++].code;
            }
            else if (i >= ca.size() || before (cb[j], ca[i]))
            {
                y = cb[j].y; x = cb[j].x; second = cb[j++].code;
            }
            else
            {
                y = ca[i].y; x = ca[i].x; first = ca[i++].code; second = cb[j++].code;
            }

            auto& runs = pc->runs;
            if (runs.empty() || runs.back().y != y || runs.back().x + runs.back().n != x)
                runs.push_back ({ y, x, 0, (int) pc->codes[0].size() });
            ++runs.back().n;
            pc->codes[0].push_back (first);
            if (b != nullptr)
                pc->codes[1].push_back (second);
        }
        return pc;
    }

    /** What the renderer's solid fill of a colour blends onto a pixel for each code, as
        one premultiplied colour: the renderer's own operations on a clear pixel. A blend
        of it is the blend the fill makes (a clear one leaves the pixel as it is). */
    struct Blends
    {
        explicit Blends (juce::PixelARGB c) : colour (c)
        {
            const juce::PixelARGB clear (0, 0, 0, 0);
            std::fill (table.begin(), table.end(), clear);
            for (int level = 0; level < 256; ++level)
            {
                auto p = clear;
                p.blend (c, (juce::uint32) level);              // a part-covered pixel
                table[(size_t) (part | level)] = p;
                auto q = c;
                q.multiplyAlpha (level);                         // a run at one level
                table[(size_t) (run | level)] = q;               // (set where opaque: the same)
            }
            for (int level = 0; level < 256; ++level)
            {
                table[(size_t) (full | level)] = c;
                table[(size_t) (fullRun | level)] = c;
            }
        }

        /** The blends of a colour, from the few worked out last. */
        static std::shared_ptr<const Blends> of (juce::PixelARGB c)
        {
            thread_local std::vector<std::shared_ptr<const Blends>> kept;
            thread_local size_t nextOut = 0;
            for (const auto& b : kept)
                if (b->colour.getNativeARGB() == c.getNativeARGB())
                    return b;
            constexpr size_t most = 32;
            auto made = std::make_shared<const Blends> (c);
            if (kept.size() < most)
                kept.push_back (made);
            else
                kept[std::exchange (nextOut, (nextOut + 1) % most)] = made;
            return made;
        }

        juce::PixelARGB colour;
        std::array<juce::PixelARGB, (size_t) (fullRun | 0xff) + 1> table;
    };

   #if defined (__SSE2__)
    /** PixelARGB::blend of four neighbouring pixels at once, first with the colours of the
        first codes, then of the second: the same integer steps in 16-bit lanes. Each
        channel times 256 minus alpha stays under 65536 and each sum under 512, so no
        lane carries into the next and the clamp is a minimum with 255. */
    static forcedinline __m128i blendLanes (__m128i dst, __m128i src) noexcept
    {
        const auto mask = _mm_set1_epi32 (0x00ff00ff);
        const auto srcEven = _mm_and_si128 (src, mask);
        const auto srcOdd = _mm_and_si128 (_mm_srli_epi32 (src, 8), mask);
        auto alpha = _mm_sub_epi32 (_mm_set1_epi32 (0x100), _mm_srli_epi32 (srcOdd, 16));
        alpha = _mm_or_si128 (alpha, _mm_slli_epi32 (alpha, 16));
        const auto dstEven = _mm_and_si128 (dst, mask);
        const auto dstOdd = _mm_and_si128 (_mm_srli_epi32 (dst, 8), mask);
        const auto most = _mm_set1_epi16 (255);
        const auto even = _mm_min_epi16 (_mm_add_epi16 (srcEven, _mm_srli_epi16 (_mm_mullo_epi16 (dstEven, alpha), 8)), most);
        const auto odd = _mm_min_epi16 (_mm_add_epi16 (srcOdd, _mm_srli_epi16 (_mm_mullo_epi16 (dstOdd, alpha), 8)), most);
        return _mm_or_si128 (even, _mm_slli_epi32 (odd, 8));
    }

    static forcedinline void blendFour (juce::uint8* px, const juce::PixelARGB* t0, const std::uint16_t* c0,
                                        const juce::PixelARGB* t1, const std::uint16_t* c1) noexcept
    {
        const auto first = _mm_set_epi32 ((int) t0[c0[3]].getNativeARGB(), (int) t0[c0[2]].getNativeARGB(),
                                          (int) t0[c0[1]].getNativeARGB(), (int) t0[c0[0]].getNativeARGB());
        const auto second = _mm_set_epi32 ((int) t1[c1[3]].getNativeARGB(), (int) t1[c1[2]].getNativeARGB(),
                                           (int) t1[c1[1]].getNativeARGB(), (int) t1[c1[0]].getNativeARGB());
        auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (px));
        d = blendLanes (blendLanes (d, first), second);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (px), d);
    }
   #endif

    template <class Pixel>
    void replay (const juce::Image::BitmapData& data, const Blends& b0, const Blends* b1) const noexcept
    {
        const auto* first = codes[0].data();
        const auto* second = codes[1].data();
        const auto* t0 = b0.table.data();
        const int stride = data.pixelStride;
        for (const auto& r : runs)
        {
            auto* px = data.getPixelPointer (r.x, r.y);
            const auto* c0 = first + r.first;
            if (b1 != nullptr)
            {
                const auto* t1 = b1->table.data();
                const auto* c1 = second + r.first;
                int i = 0;
               #if defined (__SSE2__)
                if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
                    for (; i + 4 <= r.n; i += 4, px += 4 * stride)
                        blendFour (px, t0, c0 + i, t1, c1 + i);
               #endif
                for (; i < r.n; ++i, px += stride)
                {
                    auto& d = *reinterpret_cast<Pixel*> (px);
                    d.blend (t0[c0[i]]);
                    d.blend (t1[c1[i]]);
                }
            }
            else
            {
                for (int i = 0; i < r.n; ++i, px += stride)
                    reinterpret_cast<Pixel*> (px)->blend (t0[c0[i]]);
            }
        }
    }

    /** Draws the kept fills into the image, the first in c0 and the second in c1 (each
        as the renderer's solid fill of that colour); false where nothing was kept or the
        image is not of the two kinds a window or the overlay's tests paint into. */
    bool replay (const juce::Image::BitmapData& data, juce::PixelARGB c0, juce::PixelARGB c1) const
    {
        if (fills == 0)
            return false;
        const bool argb = data.pixelFormat == juce::Image::ARGB && data.pixelStride == (int) sizeof (juce::PixelARGB);
        const bool rgb = data.pixelFormat == juce::Image::RGB && data.pixelStride == (int) sizeof (juce::PixelRGB);
        if (! argb && ! rgb)
            return false;
        const auto b0 = Blends::of (c0);
        const auto b1 = fills == 2 ? Blends::of (c1) : nullptr;
        if (argb)
            replay<juce::PixelARGB> (data, *b0, b1.get());
        else
            replay<juce::PixelRGB> (data, *b0, b1.get());
        return true;
    }
};
}
