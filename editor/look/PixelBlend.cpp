/*
 * Blends rows of premultiplied pixels in the widest steps the processor offers, and finds which
 * parts of a layer need blending at all. The header's blendRow sends rows of 16 pixels or more to
 * blendRowWide, which picks the eight-pixel loop after asking hasAvx2, or else the four-pixel one.
 * The eight-pixel loops pass their leftover pixels to blendRowFour, which finishes singly.
 * coveredAreas stands apart: it reads a layer and returns rectangles, keeping no state between
 * calls.
 */
#include "editor/look/PixelBlend.h"

#include <algorithm>
#include <vector>

namespace pixelblend
{
#if TAVI_PIXELBLEND_AVX2
    bool hasAvx2() noexcept
    {
        // The processor is asked once, on the first call; later calls read the stored answer.
        static const bool has = __builtin_cpu_supports ("avx2");
        return has;
    }

    namespace
    {
        // The target attribute lets this function use AVX2 whatever the build's flags, so it must
        // be reached only after hasAvx2 returns true. A row of 21 takes two steps of eight, then
        // blendRowFour does four and one.
        __attribute__ ((target ("avx2"))) void blendRowEight (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
        {
            int i = 0;
            for (; i + 8 <= n; i += 8)
            {
                const __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (src + i));
                // Zero source pixels would give dest x 256 >> 8, which is dest again, so skipping
                // the store changes nothing.
                if (_mm256_testz_si256 (s, s) != 0)
                    continue;
                auto* d = reinterpret_cast<__m256i*> (dest + i);
                _mm256_storeu_si256 (d, blendEight (_mm256_loadu_si256 (d), s));
            }
            blendRowFour (dest + i, src + i, n - i);
        }

        __attribute__ ((target ("avx2"))) void blendRgbRowEight (juce::PixelRGB* dest, const juce::PixelARGB* src, int n) noexcept
        {
            int i = 0;
            // Where the byte orders differ, i stays 0 and blendRowFour takes the whole row.
            if constexpr (rgbBytesAreArgbOrder && sizeof (juce::PixelRGB) == 3)
            {
                auto* bytes = reinterpret_cast<juce::uint8*> (dest);
                // With AVX2 comes a byte shuffle: four packed pixels (12 bytes) open into
                // four ARGB ones of full alpha in one step, and close again in one. The
                // second half's 16-byte store ends with the 4 bytes it loaded after its
                // pixels, unchanged.
                const __m128i open = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
                const __m128i close = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
                const __m128i opaque = _mm_set1_epi32 ((int) 0xff000000u), after = _mm_setr_epi32 (0, 0, 0, -1);
                // The second load covers bytes 12 to 27 from the step's start. Ten pixels are 30
                // bytes and hold it; nine are 27, one byte short.
                for (; i + 10 <= n; i += 8)   // the second load reads two pixels on
                {
                    const __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (src + i));
                    if (_mm256_testz_si256 (s, s) != 0)
                        continue;
                    auto* first = reinterpret_cast<__m128i*> (bytes + 3 * i);
                    auto* second = reinterpret_cast<__m128i*> (bytes + 3 * (i + 4));
                    // Both halves are loaded before either store, because the first store
                    // overwrites the start of the second half.
                    const __m128i low = _mm_loadu_si128 (first), high = _mm_loadu_si128 (second);
                    const __m256i d = _mm256_set_m128i (_mm_or_si128 (_mm_shuffle_epi8 (high, open), opaque),
                                                        _mm_or_si128 (_mm_shuffle_epi8 (low, open), opaque));
                    const __m256i out = blendEight (d, s);
                    // This store writes 16 bytes, the last four of them zero, over the second
                    // half's first pixels. The store after it puts the blended bytes there, so the
                    // two must keep this order.
                    _mm_storeu_si128 (first, _mm_shuffle_epi8 (_mm256_castsi256_si128 (out), close));
                    _mm_storeu_si128 (second, _mm_or_si128 (_mm_shuffle_epi8 (_mm256_extracti128_si256 (out, 1), close),
                                                            _mm_and_si128 (high, after)));
                }
            }
            blendRowFour (dest + i, src + i, n - i);
        }
    }
#endif

    void blendRowWide (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
#if TAVI_PIXELBLEND_AVX2
        if (hasAvx2())
        {
            blendRowEight (dest, src, n);
            return;
        }
#endif
        blendRowFour (dest, src, n);
    }

    void blendRowWide (juce::PixelRGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
#if TAVI_PIXELBLEND_AVX2
        if (hasAvx2())
        {
            blendRgbRowEight (dest, src, n);
            return;
        }
#endif
        blendRowFour (dest, src, n);
    }

    juce::RectangleList<int> coveredAreas (const juce::Image& layer)
    {
        juce::RectangleList<int> out;
        // An unusable layer gives the same empty list as a wholly clear one.
        if (! layer.isValid() || layer.getFormat() != juce::Image::ARGB)
            return out;
        constexpr int side = 8;
        const int w = layer.getWidth(), h = layer.getHeight();
        // Rounded up so a partial last column counts: a width of 20 gives 3 columns, the last
        // covering 16 to 20.
        const int across = (w + side - 1) / side;
        const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);
        std::vector<char> used ((size_t) across);
        // `open` holds the rectangles that reach the bottom of the previous row of squares and may
        // still grow; `next` collects those that reach the bottom of the current one.
        std::vector<juce::Rectangle<int>> open, next;
        auto close = [&out] (const std::vector<juce::Rectangle<int>>& list)
        {
            for (const auto& r : list)
                if (! r.isEmpty())
                    out.addWithoutMerging (r);
        };
        for (int top = 0; top < h; top += side)
        {
            const int bottom = juce::jmin (top + side, h);
            std::fill (used.begin(), used.end(), 0);
            for (int y = top; y < bottom; ++y)
            {
                const auto* row = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
                // A square already marked is not read again on later lines, and the scan of a line
                // stops at its first pixel that is not 0.
                for (int c = 0; c < across; ++c)
                    if (used[(size_t) c] == 0)
                        for (int x = c * side, end = juce::jmin (x + side, w); x < end; ++x)
                            if (row[x] != 0)
                            {
                                used[(size_t) c] = 1;
                                break;
                            }
            }
            // After the swap below, this list still holds the rectangles closed last time round.
            next.clear();
            for (int c = 0; c < across;)
            {
                if (used[(size_t) c] == 0)
                {
                    ++c;
                    continue;
                }
                const int first = c;
                while (c < across && used[(size_t) c] != 0)
                    ++c;
                const int left = first * side, right = juce::jmin (c * side, w);
                // Both edges must match exactly. Under a rectangle spanning 0 to 16, a run from 0
                // to 24 starts a new one, since growing the old one would cover the wrong columns.
                auto above
                    = std::find_if (open.begin(), open.end(),
                                    [=] (const juce::Rectangle<int>& r) { return r.getX() == left && r.getRight() == right; });
                if (above != open.end())
                {
                    // The grown copy keeps its top and moves to `next`. The old entry is then
                    // emptied so that close passes over it; otherwise the list would hold two
                    // overlapping rectangles.
                    next.push_back (above->withBottom (bottom));
                    *above = {};
                }
                else
                    next.push_back (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
            }
            // What is left in `open` found no match in this row, so it is final and goes out
            // before the swap.
            close (open);
            std::swap (open, next);
        }
        // Rectangles that reach the layer's last row have no later row to close them.
        close (open);
        return out;
    }
}
