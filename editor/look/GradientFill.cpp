/*
 * Fills a path or a rectangle in an ARGB image with a colour gradient, touching only pixels inside
 * a given set of areas. fillPath and fillRect turn the shape into an edge table; fillWithGradient
 * then builds the colour lookup table and picks one of three colour sources by the kind of
 * gradient and transform. The table drives an AreaFiller row by row, which cuts each run to the
 * row's spans and blends in colours from the source. The sources share one interface, and setY
 * must come before any colour of a row is asked for. Vector code handles long runs, with single
 * pixels for the rest.
 */
#include "editor/look/GradientFill.h"

#include "editor/look/PixelBlend.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    namespace Pixels = juce::RenderingHelpers::GradientPixelIterators;

    /** The renderer's radial colours under a transform (its TransformedRadial, the same
        arithmetic step for step), with a run of them taken two at a time. */
    struct TransformedRadialColours
    {
        // numColours is the last valid index of the table, not its length, since fillWithGradient
        // passes entries - 1; table[numEntries] is therefore readable. The unused rectangle lets
        // fillTable construct every colour source in the same way.
        TransformedRadialColours (const juce::ColourGradient& gradient, const juce::AffineTransform& transform,
                                  const juce::PixelARGB* colours, int numColours, juce::Rectangle<int>)
            : table (colours),
              numEntries (numColours),
              gx1 (gradient.point1.x),
              gy1 (gradient.point1.y),
              inverse (transform.inverted())
        {
            const auto diff = gradient.point1 - gradient.point2;
            // Kept as a squared distance so that pixels past the end circle are found without a
            // square root. With the points 10 apart and a last index of 255, maxDist is 100 and
            // invScale 25.5, so a pixel at distance 4 takes entry 102.
            maxDist = diff.x * diff.x + diff.y * diff.y;
            invScale = numEntries / std::sqrt (maxDist);
            tM10 = inverse.mat10;
            tM00 = inverse.mat00;
        }

        void setY (int y) noexcept
        {
            const auto floatY = (float) y;
            // The row's constant share of the inverse transform, with the gradient's centre
            // already subtracted. Each pixel then needs only its x term; without this call a row
            // would get the colours of the row before it.
            lineYM01 = inverse.mat01 * floatY + inverse.mat02 - gx1;
            lineYM11 = inverse.mat11 * floatY + inverse.mat12 - gy1;
        }

        juce::PixelARGB at (int px) const noexcept
        {
            double x = px;
            // y has to be worked out first, because the next line overwrites x, which still holds
            // the pixel's column here.
            const auto y = tM10 * x + lineYM11;
            x = tM00 * x + lineYM01;
            x *= x;
            x += y * y;
            // Everything on or outside the end circle has the last colour, so the root and the
            // rounding are skipped.
            if (x >= maxDist)
                return table[numEntries];
            return table[juce::jmin (numEntries, juce::roundToInt (std::sqrt (x) * invScale))];
        }

        /** The colours of pixels from..from+3. */
        void four (int from, std::uint32_t* out) const noexcept
        {
#if defined(__SSE2__)
            // Rounding to the nearest even integer, as roundToInt's addition of 1.5 x 2^52.
            const __m128d m10 = _mm_set1_pd (tM10), m00 = _mm_set1_pd (tM00), ym11 = _mm_set1_pd (lineYM11),
                          ym01 = _mm_set1_pd (lineYM01), limit = _mm_set1_pd (maxDist), scale = _mm_set1_pd (invScale);
            alignas (16) std::int32_t index[4];
            // A register holds two doubles, so the four pixels are done as two pairs.
            for (int half = 0; half < 2; ++half)
            {
                const __m128d px = _mm_set_pd ((double) (from + 2 * half + 1), (double) (from + 2 * half));
                const __m128d y = _mm_add_pd (_mm_mul_pd (m10, px), ym11);
                const __m128d x = _mm_add_pd (_mm_mul_pd (m00, px), ym01);
                const __m128d d = _mm_add_pd (_mm_mul_pd (x, x), _mm_mul_pd (y, y));
                const __m128i i = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_sqrt_pd (d), scale));
                // One bit per pixel of the pair: bit 0 for the left one, bit 1 for the right one.
                const int beyond = _mm_movemask_pd (_mm_cmpge_pd (d, limit));
                const int i0 = _mm_cvtsi128_si32 (i), i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 0x55));
                // The test on distance is needed besides jmin: a product too large for an int
                // converts to the most negative one, which jmin would keep and use as an index.
                index[2 * half] = (beyond & 1) != 0 ? numEntries : juce::jmin (numEntries, i0);
                index[2 * half + 1] = (beyond & 2) != 0 ? numEntries : juce::jmin (numEntries, i1);
            }
            for (int k = 0; k < 4; ++k)
                out[k] = table[index[k]].getNativeARGB();
#else
            for (int k = 0; k < 4; ++k)
                out[k] = at (from + k).getNativeARGB();
#endif
        }

        /** Blends the colours of a run eight pixels at a time (AVX2) from `from` while eight
            fit; returns where it stopped. */
        int blendEight (juce::PixelARGB* line, int from, int to) const noexcept;

        // Not owned: it points into the lookup block held by fillWithGradient, which outlives the
        // fill.
        const juce::PixelARGB* table;
        int numEntries;
        double gx1, gy1;
        double maxDist = 0.0, invScale = 0.0;
        juce::AffineTransform inverse;
        // The two line values belong to the row last given to setY; the other two are fixed for
        // the whole fill.
        double tM10 = 0.0, tM00 = 0.0, lineYM01 = 0.0, lineYM11 = 0.0;
    };

#if TAVI_PIXELBLEND_AVX2
    // The attribute compiles this one function for AVX2 whatever the rest of the build targets, so
    // it may run only after a check of the processor. AreaFiller does that through its wide
    // member.
    __attribute__ ((target ("avx2"))) int TransformedRadialColours::blendEight (juce::PixelARGB* line, int from,
                                                                                int to) const noexcept
    {
        const __m256d m10 = _mm256_set1_pd (tM10), m00 = _mm256_set1_pd (tM00), ym11 = _mm256_set1_pd (lineYM11),
                      ym01 = _mm256_set1_pd (lineYM01), limit = _mm256_set1_pd (maxDist), scale = _mm256_set1_pd (invScale),
                      steps = _mm256_set_pd (3.0, 2.0, 1.0, 0.0);
        const __m128i entries = _mm_set1_epi32 (numEntries);
        // A comparison of doubles leaves a 64-bit mask per pixel, while the indices are 32 bits
        // wide. This order gathers the lower half of each mask into the low 128 bits, giving one
        // 32-bit mask per index.
        const __m256i evenLanes = _mm256_set_epi32 (7, 5, 3, 1, 6, 4, 2, 0);
        const auto* words = reinterpret_cast<const int*> (table);
        int i = from;
        // Stops as soon as fewer than eight pixels are left. From 3 to 22 it blends 3 to 18 and
        // returns 19, leaving three pixels to the caller.
        for (; i + 8 <= to; i += 8)
        {
            __m128i colours[2];
            for (int half = 0; half < 2; ++half)
            {
                const __m256d x0 = _mm256_add_pd (_mm256_set1_pd ((double) (i + 4 * half)), steps);
                const __m256d y = _mm256_add_pd (_mm256_mul_pd (m10, x0), ym11);
                const __m256d x = _mm256_add_pd (_mm256_mul_pd (m00, x0), ym01);
                const __m256d d = _mm256_add_pd (_mm256_mul_pd (x, x), _mm256_mul_pd (y, y));
                // The minimum only limits indices from above; one that overflowed in the
                // conversion is negative here. The blend below swaps in the last entry for such
                // pixels, and it must do so before the gather reads memory.
                const __m128i index = _mm_min_epi32 (entries, _mm256_cvtpd_epi32 (_mm256_mul_pd (_mm256_sqrt_pd (d), scale)));
                const __m128i beyond = _mm256_castsi256_si128 (
                    _mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (_mm256_cmp_pd (d, limit, _CMP_GE_OQ)), evenLanes));
                colours[half] = _mm_i32gather_epi32 (words, _mm_blendv_epi8 (index, entries, beyond), 4);
            }
            auto* d = reinterpret_cast<__m256i*> (line + i);
            // colours[1] goes into the upper half because it holds pixels i + 4 to i + 7. Loads
            // and stores are the unaligned kind, as a run may begin at any pixel.
            _mm256_storeu_si256 (d, pixelblend::blendEight (_mm256_loadu_si256 (d), _mm256_set_m128i (colours[1], colours[0])));
        }
        return i;
    }
#else
    int TransformedRadialColours::blendEight (juce::PixelARGB*, int from, int) const noexcept
    {
        // Returning from says that no pixel was done, so the caller carries on with its narrower
        // loops from the same place.
        return from;
    }
#endif

    /** One of the renderer's own iterators (linear, or radial without a transform). */
    template<typename Iterator>
    struct PlainColours
    {
        PlainColours (const juce::ColourGradient& gradient, const juce::AffineTransform& transform,
                      const juce::PixelARGB* colours, int numColours, juce::Rectangle<int>)
            : iterator (gradient, transform, colours, numColours)
        {
        }
        void setY (int y) noexcept { iterator.setY (y); }
        juce::PixelARGB at (int x) const noexcept { return iterator.getPixel (x); }
        void four (int from, std::uint32_t* out) const noexcept
        {
            for (int k = 0; k < 4; ++k)
                out[k] = iterator.getPixel (from + k).getNativeARGB();
        }
        // There is no eight-wide path for these iterators; their runs go through four and at
        // instead.
        int blendEight (juce::PixelARGB*, int from, int) const noexcept { return from; }
        Iterator iterator;
    };

#if TAVI_PIXELBLEND_AVX2
    /** Colours laid eight at a time over a run of pixels from `from` while eight fit;
        returns where it stopped. */
    __attribute__ ((target ("avx2"))) int blendEightFrom (juce::PixelARGB* line, const std::uint32_t* colours, int from,
                                                          int to) noexcept
    {
        int i = from;
        for (; i + 8 <= to; i += 8)
        {
            auto* d = reinterpret_cast<__m256i*> (line + i);
            // The colour array starts at the run's first pixel, not at column 0, hence i - from.
            _mm256_storeu_si256 (
                d, pixelblend::blendEight (_mm256_loadu_si256 (d),
                                           _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (colours + (i - from)))));
        }
        return i;
    }
#endif

    /** The renderer's linear colours; a gradient across (its colour a matter of the column
        alone) takes them from one row worked out for the areas' columns. */
    struct LinearColours
    {
        LinearColours (const juce::ColourGradient& gradient, const juce::AffineTransform& transform,
                       const juce::PixelARGB* colours, int numColours, juce::Rectangle<int> bounds)
            : iterator (gradient, transform, colours, numColours),
              rowX (bounds.getX())
        {
            // The row can be filled before any setY call because the colours of a purely
            // horizontal gradient do not depend on y. Every other direction leaves row empty, and
            // that emptiness is what four and blendEight test.
            if (iterator.horizontal && ! iterator.vertical)
            {
                row.resize ((size_t) bounds.getWidth());
                // Entry 0 belongs to the column bounds.getX(): with bounds starting at 100, pixel
                // 103 is row[3].
                for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                    row[(size_t) (x - rowX)] = iterator.getPixel (x).getNativeARGB();
            }
        }
        void setY (int y) noexcept { iterator.setY (y); }
        juce::PixelARGB at (int x) const noexcept { return iterator.getPixel (x); }
        void four (int from, std::uint32_t* out) const noexcept
        {
            // The copy has no range check. All four columns must lie within the bounds given to
            // the constructor, which holds because AreaFiller cuts its runs to the areas' spans
            // first.
            if (! row.empty())
                std::memcpy (out, row.data() + (from - rowX), 4 * sizeof (std::uint32_t));
            else
                for (int k = 0; k < 4; ++k)
                    out[k] = iterator.getPixel (from + k).getNativeARGB();
        }
        int blendEight (juce::PixelARGB* line, int from, int to) const noexcept
        {
#if TAVI_PIXELBLEND_AVX2
            if (! row.empty())
                return blendEightFrom (line, row.data() + (from - rowX), from, to);
#endif
            // Reached for gradients that are not horizontal, or where the AVX2 code is not built.
            juce::ignoreUnused (line, to);
            return from;
        }
        Pixels::Linear iterator;
        std::vector<std::uint32_t> row;
        int rowX;
    };

    /** The renderer's gradient filler, over the areas' pixels only. */
    template<typename Colours>
    struct AreaFiller
    {
        // The filler holds references only; the pixel data, the colour source and the areas must
        // all outlive the iteration, as they do in fillTable.
        const juce::Image::BitmapData& data;
        Colours& colours;
        const gradientfill::Areas& areas;
        // Null means that nothing in the current row may be painted; every handler checks it
        // directly or through inside.
        juce::PixelARGB* line = nullptr;
        // The current row's spans as a half-open range; meaningful only while line is set.
        const std::pair<int, int>*first = nullptr, *last = nullptr;
#if TAVI_PIXELBLEND_AVX2
        // Asked once per fill rather than once per run.
        const bool wide = pixelblend::hasAvx2();
#endif

        void setEdgeTableYPos (int y) noexcept
        {
            // Cleared first, so that a row outside the bounds or without spans cannot write into
            // the row before it. The bounds test also has to precede the span lookup, which is
            // indexed by row.
            line = nullptr;
            if (y < areas.bounds.getY() || y >= areas.bounds.getBottom())
                return;
            first = areas.spansBegin (y);
            last = areas.spansEnd (y);
            if (first == last)
                return;
            line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
            colours.setY (y);
        }
        // Spans are half-open: 15 to 25 includes column 15 but not 25.
        bool inside (int x) const noexcept
        {
            if (line != nullptr)
                for (auto* s = first; s != last; ++s)
                    if (x >= s->first && x < s->second)
                        return true;
            return false;
        }
        void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
        {
            if (inside (x))
                line[x].blend (colours.at (x), (juce::uint32) alphaLevel);
        }
        void handleEdgeTablePixelFull (int x) const noexcept
        {
            if (inside (x))
                line[x].blend (colours.at (x));
        }
        void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
        {
            // Full coverage needs no scaling of the colours and can use the vector code; partial
            // coverage goes pixel by pixel.
            if (alphaLevel >= 0xff)
            {
                handleEdgeTableLineFull (x, width);
                return;
            }
            if (line != nullptr)
                for (auto* s = first; s != last; ++s)
                    for (int i = juce::jmax (x, s->first), to = juce::jmin (x + width, s->second); i < to; ++i)
                        line[i].blend (colours.at (i), (juce::uint32) alphaLevel);
        }
        void handleEdgeTableLineFull (int x, int width) const noexcept
        {
            if (line != nullptr)
                for (auto* s = first; s != last; ++s)
                    blendRun (juce::jmax (x, s->first), juce::jmin (x + width, s->second));
        }
        // Takes the widest step first and hands the remainder down through the shared i. With AVX2
        // a run of 15 whose source has an eight-wide path goes as 8, 4 and 3 single pixels.
        void blendRun (int from, int to) const noexcept
        {
            int i = from;
#if TAVI_PIXELBLEND_AVX2
            if (wide)
                i = colours.blendEight (line, i, to);
#endif
#if defined(__SSE2__)
            alignas (16) std::uint32_t four[4];
            for (; i + 4 <= to; i += 4)
            {
                colours.four (i, four);
                auto* d = reinterpret_cast<__m128i*> (line + i);
                _mm_storeu_si128 (
                    d, pixelblend::blendFour (_mm_loadu_si128 (d), _mm_load_si128 (reinterpret_cast<const __m128i*> (four))));
            }
#endif
            for (; i < to; ++i)
                line[i].blend (colours.at (i));
        }
    };

    template<typename Colours>
    void fillTable (juce::Image& into, const juce::EdgeTable& table, const juce::ColourGradient& gradient,
                    const juce::AffineTransform& transform, const juce::PixelARGB* colours, int numColours,
                    const gradientfill::Areas& areas)
    {
        // Opened for reading as well as writing because blending needs the pixels already there.
        const juce::Image::BitmapData data (into, juce::Image::BitmapData::readWrite);
        Colours pixels (gradient, transform, colours, numColours, areas.bounds);
        AreaFiller<Colours> filler { data, pixels, areas };
        table.iterate (filler);
    }

    /** The renderer's gradient fill of an edge table made with the image as its clip. */
    void fillWithGradient (juce::Image& into, juce::EdgeTable& table, const juce::ColourGradient& gradient,
                           const juce::AffineTransform& transform, const gradientfill::Areas& areas)
    {
        // The filler treats each line as an array of four-byte PixelARGB values, so another format
        // would be misread.
        jassert (into.getFormat() == juce::Image::ARGB);
        if (table.isEmpty() || areas.bounds.isEmpty())
            return;
        auto g2 = gradient;
        g2.multiplyOpacity (1.0f);
        // Moves by half a pixel so that whole-number coordinates stand for pixel centres: the
        // centre of pixel 0, at 0.5, is sampled at 0.
        auto t = juce::AffineTransform().followedBy (transform).translated (-0.5f, -0.5f);
        const bool isIdentity = t.isOnlyTranslation();
        // A pure translation is folded into the gradient's two points and the transform is reset.
        // That lets a radial gradient use the plain iterator, which takes no transform; leaving t
        // as it was would move a linear one twice. The points are changed on a copy, so the
        // caller's gradient stays as it is.
        if (isIdentity)
        {
            g2.point1.applyTransform (t);
            g2.point2.applyTransform (t);
            t = {};
        }
        juce::HeapBlock<juce::PixelARGB> lookup;
        // createLookupTable returns the number of entries; the colour sources want the last index,
        // hence entries - 1 below.
        const int entries = g2.createLookupTable (t, lookup);
        if (! g2.isRadial)
            fillTable<LinearColours> (into, table, g2, t, lookup, entries - 1, areas);
        else if (isIdentity)
            fillTable<PlainColours<Pixels::Radial>> (into, table, g2, t, lookup, entries - 1, areas);
        else
            fillTable<TransformedRadialColours> (into, table, g2, t, lookup, entries - 1, areas);
    }
}

namespace gradientfill
{
    // Lists the areas' column spans row by row. rowStart has one entry more than there are rows,
    // and a row's spans lie between two successive entries. Areas covering rows 0 to 1 and rows 1
    // to 2 give 0, 1, 3, 4: the middle row owns spans 1 and 2. The rectangles must not overlap, or
    // the shared pixels would be blended twice.
    Areas::Areas (const juce::RectangleList<int>& areas, juce::Rectangle<int> within)
    {
        juce::RectangleList<int> inside (areas);
        inside.clipTo (within);
        bounds = inside.getBounds();
        rowStart.assign ((size_t) bounds.getHeight() + 1, 0);
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        {
            // Spans stay in the list's order and are not sorted by x, which is why the filler
            // visits every span of a row instead of stopping early.
            for (const auto& r : inside)
                if (y >= r.getY() && y < r.getBottom())
                    spans.emplace_back (r.getX(), r.getRight());
            rowStart[(size_t) (y - bounds.getY()) + 1] = (int) spans.size();
        }
    }

    // The areas must already be limited to the image: the edge table takes its rows from them and
    // only its columns from the image.
    void fillPath (juce::Image& into, const juce::Path& outline, const juce::AffineTransform& transform,
                   const juce::ColourGradient& gradient, const Areas& areas)
    {
        const auto clip = into.getBounds();
        const auto trans = juce::AffineTransform().followedBy (transform);
        // Leaves before the costly edge table is built if there is nothing to paint or the
        // transformed outline's box misses the image.
        if (areas.bounds.isEmpty() || ! outline.getBoundsTransformed (trans).getSmallestIntegerContainer().intersects (clip))
            return;
        // Only the areas' rows are made: a row's edges do not depend on the rows around it,
        // and each edge is stepped from row boundary to row boundary, so those rows come out
        // as they do in the table over the whole image.
        juce::EdgeTable table (clip.withTop (areas.bounds.getY()).withBottom (areas.bounds.getBottom()), outline, trans);
        fillWithGradient (into, table, gradient, transform, areas);
    }

    void fillRect (juce::Image& into, juce::Rectangle<float> area, const juce::AffineTransform& transform,
                   const juce::ColourGradient& gradient, const Areas& areas)
    {
        // Only scaling and moving are allowed. Under rotation or shear, transformedBy would return
        // the box around the shape and too much would be filled.
        jassert (transform.mat01 == 0.0f && transform.mat10 == 0.0f && transform.mat00 > 0.0f && transform.mat11 > 0.0f);
        // Clipped in floating point, so edges that fall between pixels keep their partial
        // coverage.
        const auto clipped = into.getBounds().toFloat().getIntersection (area.transformedBy (transform));
        if (clipped.isEmpty())
            return;
        // Unlike in fillPath the table covers the whole clipped rectangle; rows outside the areas
        // are dropped later, in setEdgeTableYPos.
        juce::EdgeTable table (clipped);
        fillWithGradient (into, table, gradient, transform, areas);
    }
}
