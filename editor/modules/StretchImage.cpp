// Stretching a small premultiplied image over a large one, and copying an opaque one out.
//
// Each pixel is the exact integer sum of its four neighbours weighted in 1/256 steps
// across and down, rounded once. The sum does not depend on the order it is taken in, so
// the source rows are stretched across first (a few dozen rows), and every row of the
// large image is then one straight mix of two stretched rows, written out as it is made.

#include "editor/modules/StretchImage.h"

#include "editor/look/KeptCoverage.h"
#include "editor/look/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
    struct Tap { int i0, i1, w; };

    // The mix of two stretched rows into one row of pixels: every channel rounded once; over
    // a ground each channel gets the ground's times 256 - alpha, over 256, at most 255 (as
    // JUCE lays a premultiplied pixel over an opaque one). Plain sums over rows of numbers,
    // so the compiler does many pixels at a time (eight where the processor has AVX2).
    template <bool overGround>
    inline void mixRowsWith (const std::int32_t* a, const std::int32_t* b, std::int32_t wu, std::int32_t wd, size_t plane, int dw,
                             const std::int32_t* groundChannels, std::uint32_t* out)
    {
        const std::int32_t *aa = a, *ar = a + plane, *ag = a + 2 * plane, *ab = a + 3 * plane;
        const std::int32_t *ba = b, *br = b + plane, *bg = b + 2 * plane, *bb = b + 3 * plane;
        const std::int32_t ga = groundChannels[0], gr = groundChannels[1], gg = groundChannels[2], gb = groundChannels[3];
        for (int x = 0; x < dw; ++x)
        {
            std::int32_t va = (aa[x] * wu + ba[x] * wd + 32768) >> 16;
            std::int32_t vr = (ar[x] * wu + br[x] * wd + 32768) >> 16;
            std::int32_t vg = (ag[x] * wu + bg[x] * wd + 32768) >> 16;
            std::int32_t vb = (ab[x] * wu + bb[x] * wd + 32768) >> 16;
            if constexpr (overGround)
            {
                const std::int32_t rest = 256 - va;
                va = std::min (va + ((ga * rest) >> 8), 255);
                vr = std::min (vr + ((gr * rest) >> 8), 255);
                vg = std::min (vg + ((gg * rest) >> 8), 255);
                vb = std::min (vb + ((gb * rest) >> 8), 255);
            }
            out[x] = ((std::uint32_t) va << 24) | ((std::uint32_t) vr << 16) | ((std::uint32_t) vg << 8) | (std::uint32_t) vb;
        }
    }

    // The AVX2 copy is picked by the loader through an indirect function, whose resolver runs
    // before ThreadSanitizer's runtime is up and crashes a sanitized program at its start.
   #if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
    __attribute__ ((target_clones ("avx2", "default")))
   #endif
    void mixRows (const std::int32_t* a, const std::int32_t* b, std::int32_t wu, std::int32_t wd, size_t plane, int dw,
                  const juce::PixelARGB* ground, std::uint32_t* out)
    {
        const std::int32_t channels[4] = { ground != nullptr ? ground->getAlpha() : 0, ground != nullptr ? ground->getRed() : 0,
                                           ground != nullptr ? ground->getGreen() : 0, ground != nullptr ? ground->getBlue() : 0 };
        if (ground != nullptr)
            mixRowsWith<true> (a, b, wu, wd, plane, dw, channels, out);
        else
            mixRowsWith<false> (a, b, wu, wd, plane, dw, channels, out);
    }

#if TAVI_PIXELBLEND_AVX2
    /** A row stretched to exactly four times its width, for the area's columns from `from`
        (where a pixel's four columns start, at or after the row's column 2) on, eight at a
        time until `to` is reached or passed: the planes have room for eight columns before
        and after the area's. Column 4k + 2 + j (j = 0..3) mixes pixels k and k + 1 with
        weights 256 - w and w, w = 32 + 64 j (the taps tapFor gives at that ratio), so eight
        columns from 4k + 2 take pixels k, k + 1 and k + 2, read in one load (of four pixels:
        k + 3 must lie in the row). The same sums as one column at a time. Returns where it
        stopped. */
    __attribute__ ((target ("avx2"))) int stretchFourTimes (const juce::uint8* bytes, int sourceWidth, int x0, int from, int to,
                                                            size_t plane, std::int32_t* out) noexcept
    {
        int c = from;
        const __m256i weights = _mm256_setr_epi32 (32, 96, 160, 224, 32, 96, 160, 224);
        // Byte k's channel at offset `off` four times, then pixel k + 1's (and the same one on).
        auto mask = [] (int off, int first)
        {
            return _mm_setr_epi8 ((char) (first + off), (char) (first + off), (char) (first + off), (char) (first + off),
                                  (char) (first + 4 + off), (char) (first + 4 + off), (char) (first + 4 + off),
                                  (char) (first + 4 + off), -1, -1, -1, -1, -1, -1, -1, -1);
        };
        // Planes alpha, red, green, blue: bytes 3, 2, 1, 0 of a pixel.
        const __m128i left[4] = { mask (3, 0), mask (2, 0), mask (1, 0), mask (0, 0) };
        const __m128i right[4] = { mask (3, 4), mask (2, 4), mask (1, 4), mask (0, 4) };
        for (; c < to; c += 8)
        {
            const int k = (x0 + c - 2) >> 2;
            if (k + 3 >= sourceWidth)
                break;
            const __m128i four = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + 4 * k));
            for (int ch = 0; ch < 4; ++ch)
            {
                const __m256i p = _mm256_cvtepu8_epi32 (_mm_shuffle_epi8 (four, left[ch]));
                const __m256i q = _mm256_cvtepu8_epi32 (_mm_shuffle_epi8 (four, right[ch]));
                const __m256i v
                    = _mm256_add_epi32 (_mm256_slli_epi32 (p, 8), _mm256_mullo_epi32 (_mm256_sub_epi32 (q, p), weights));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + (std::ptrdiff_t) ((size_t) ch * plane) + c), v);
            }
        }
        return c;
    }
#endif

    Tap tapFor (int d, int size, int sourceSize)
    {
        const float f = juce::jlimit (0.0f, (float) (sourceSize - 1), ((float) d + 0.5f) * (float) sourceSize / (float) size - 0.5f);
        const int i0 = (int) f;
        return Tap { i0, juce::jmin (i0 + 1, sourceSize - 1), juce::roundToInt ((f - (float) i0) * 256.0f) };
    }
}

void upscaleBilinear (const juce::Image& from, juce::Image& to, const juce::PixelARGB* ground)
{
    upscaleBilinearIn (from, to, to.getBounds(), ground);
}

void upscaleBilinearIn (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area, const juce::PixelARGB* ground)
{
    const int sw = from.getWidth(), sh = from.getHeight(), dw = to.getWidth(), dh = to.getHeight();
    area = area.getIntersection (to.getBounds());
    if (sw <= 0 || sh <= 0 || area.isEmpty())
        return;
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::readWrite);
    const int x0 = area.getX(), aw = area.getWidth();

    // The source rows the area's rows mix, stretched across the area's columns, x256, one
    // plane per channel (alpha, red, green, blue), so that every later step is the same
    // sum over a plain row of numbers. Message thread: the buffers are kept between calls.
    static thread_local std::vector<std::int32_t> stretched;
    // The columns' taps (and their weights) depend only on the two widths: worked out for
    // every column once and kept while the widths stay.
    static thread_local std::vector<Tap> allColumns;
    static thread_local int columnsFor[2] = { -1, -1 };
    const int firstRow = tapFor (area.getY(), dh, sh).i0, lastRow = tapFor (area.getBottom() - 1, dh, sh).i1;
    // Each plane has room for eight columns either side of the area's (the stretch to four
    // times the width writes whole eights).
    constexpr int pad = 8;
    const size_t plane = (size_t) aw + 2 * pad, rowSize = plane * 4;
    // Grown only: every number a call reads it writes first, so what a shorter call left
    // beyond its rows needs no clearing (resizing down and up again zeroes the regrown part).
    if (const size_t need = (size_t) (lastRow - firstRow + 1) * rowSize; stretched.size() < need)
        stretched.resize (need);
#if defined(__SSE2__)
    // Each column's two weights, four 16-bit lanes each (its left and its right pixel's
    // channels), so that a column is one multiply of its two pixels side by side.
    struct Weights
    {
        alignas (16) std::int16_t lanes[8];
    };
    static thread_local std::vector<Weights> allWeights;
#endif
    if (columnsFor[0] != dw || columnsFor[1] != sw)
    {
        allColumns.resize ((size_t) dw);
        for (int x = 0; x < dw; ++x)
            allColumns[(size_t) x] = tapFor (x, dw, sw);
#if defined(__SSE2__)
        allWeights.resize ((size_t) dw);
        for (int x = 0; x < dw; ++x)
            for (int k = 0; k < 4; ++k)
            {
                allWeights[(size_t) x].lanes[k] = (std::int16_t) (256 - allColumns[(size_t) x].w);
                allWeights[(size_t) x].lanes[k + 4] = (std::int16_t) allColumns[(size_t) x].w;
            }
#endif
        columnsFor[0] = dw;
        columnsFor[1] = sw;
    }
    const Tap* columns = allColumns.data() + x0;
#if TAVI_PIXELBLEND_AVX2
    // Four times as wide (the strip's soft layers): the taps repeat every four columns.
    const bool fourTimes = dw == 4 * sw && pixelblend::hasAvx2();
#endif
#if defined(__SSE2__)
    const Weights* weights = allWeights.data() + x0;
#endif

    for (int sy = firstRow; sy <= lastRow; ++sy)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (sy));
        const auto* bytes = src.getLinePointer (sy);
        std::int32_t* out = stretched.data() + (size_t) (sy - firstRow) * rowSize + pad;
        // Columns [from, to): four at a time, then one by one.
        auto general = [&] (int begin, int end)
        {
            int x = begin;
#if defined(__SSE2__)
            // Four columns at a time: every channel's p x wl + q x wr is at most 255 x 256 and
            // fits a 16-bit lane whole; the four columns' channels are then turned into the
            // four planes.
            const __m128i zero = _mm_setzero_si128();
            auto pixel = [bytes] (int i)
            {
                std::int32_t v;
                std::memcpy (&v, bytes + 4 * i, 4);
                return _mm_cvtsi32_si128 (v);
            };
            auto column = [&] (int c)
            {
                const auto& tap = columns[(size_t) c];
                const __m128i pq = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (pixel (tap.i0), pixel (tap.i1)), zero);
                const __m128i both
                    = _mm_mullo_epi16 (pq, _mm_load_si128 (reinterpret_cast<const __m128i*> (weights[(size_t) c].lanes)));
                return _mm_add_epi16 (both, _mm_srli_si128 (both, 8));   // lanes 0-3: b, g, r, a
            };
            for (; x + 4 <= end; x += 4)
            {
                const __m128i c01 = _mm_unpacklo_epi64 (column (x), column (x + 1));   // b0 g0 r0 a0 b1 g1 r1 a1
                const __m128i c23 = _mm_unpacklo_epi64 (column (x + 2), column (x + 3));
                const __m128i t0 = _mm_unpacklo_epi16 (c01, c23), t1 = _mm_unpackhi_epi16 (c01, c23);
                const __m128i bg = _mm_unpacklo_epi16 (t0, t1), ra = _mm_unpackhi_epi16 (t0, t1);   // b0-3 g0-3, r0-3 a0-3
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_unpackhi_epi16 (ra, zero));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + plane + (size_t) x), _mm_unpacklo_epi16 (ra, zero));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 2 * plane + (size_t) x), _mm_unpackhi_epi16 (bg, zero));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * plane + (size_t) x), _mm_unpacklo_epi16 (bg, zero));
            }
#endif
            for (; x < end; ++x)
            {
                const auto& c = columns[(size_t) x];
                const auto& p = line[c.i0];
                const auto& q = line[c.i1];
                const int wl = 256 - c.w, wr = c.w;
                out[x] = p.getAlpha() * wl + q.getAlpha() * wr;
                out[plane + (size_t) x] = p.getRed() * wl + q.getRed() * wr;
                out[2 * plane + (size_t) x] = p.getGreen() * wl + q.getGreen() * wr;
                out[3 * plane + (size_t) x] = p.getBlue() * wl + q.getBlue() * wr;
            }
        };
#if TAVI_PIXELBLEND_AVX2
        if (fourTimes)
        {
            // Eights from where the four columns of the pixel under the area's first column
            // start (the row's first two columns, which mix no two pixels, one by one), and
            // the columns of the row's last pixels one by one.
            const int start = x0 >= 2 ? -((x0 - 2) & 3) : juce::jmin (2 - x0, aw);
            general (0, juce::jmax (start, 0));
            general (juce::jlimit (0, aw, stretchFourTimes (bytes, sw, x0, start, aw, plane, out)), aw);
            continue;
        }
#endif
        general (0, aw);
    }

    // Down: each row one mix of two stretched rows, written out at once.
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto row = tapFor (y, dh, sh);
        mixRows (stretched.data() + (size_t) (row.i0 - firstRow) * rowSize + pad,
                 stretched.data() + (size_t) (row.i1 - firstRow) * rowSize + pad, 256 - row.w, row.w, plane, aw, ground,
                 reinterpret_cast<std::uint32_t*> (dst.getPixelPointer (x0, y)));
    }
}

bool copyOpaqueImage (juce::Graphics& g, const juce::Image& opaque)
{
    auto* state = keptcoverage::softwareStateOf (g);
    if (state == nullptr || state->clip == nullptr || ! opaque.isValid() || opaque.getFormat() != juce::Image::ARGB
        || state->fillType.colour.getAlpha() != 255 || ! state->fillType.isColour())
        return false;
    const auto t = keptcoverage::deviceTransformOf (state);
    if (t.mat00 != 1.0f || t.mat11 != 1.0f || t.mat01 != 0.0f || t.mat10 != 0.0f
        || t.mat02 != std::floor (t.mat02) || t.mat12 != std::floor (t.mat12))
        return false;
    auto* rectangles = dynamic_cast<keptcoverage::SoftwareState::RectangleListRegionType*> (state->clip.get());
    auto& target = state->image;
    if (rectangles == nullptr || ! target.isValid()
        || (target.getFormat() != juce::Image::ARGB && target.getFormat() != juce::Image::RGB))
        return false;

    const int ox = (int) t.mat02, oy = (int) t.mat12;
    const auto area = juce::Rectangle<int> (ox, oy, opaque.getWidth(), opaque.getHeight()).getIntersection (target.getBounds());
    const juce::Image::BitmapData src (opaque, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (target, juce::Image::BitmapData::readWrite);
    const bool rgb = target.getFormat() == juce::Image::RGB;
    for (const auto& clipRect : rectangles->clip)
    {
        const auto r = clipRect.getIntersection (area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto* from = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y - oy)) + (r.getX() - ox);
            auto* line = dst.getLinePointer (y);
            if (rgb)
            {
                auto* to = reinterpret_cast<juce::PixelRGB*> (line + r.getX() * dst.pixelStride);
                for (int x = 0; x < r.getWidth(); ++x)
                    to[x].set (from[x]);
            }
            else
            {
                std::memcpy (line + r.getX() * dst.pixelStride, from, (size_t) r.getWidth() * sizeof (juce::PixelARGB));
            }
        }
    }
    return true;
}
