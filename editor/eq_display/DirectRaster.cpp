// Compositing and trace fills written straight into the software renderer's target.

#include "editor/eq_display/DirectRaster.h"

#include "editor/look/KeptCoverage.h"
#include "editor/look/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace directraster
{
    bool enabled = true;

    using State = keptcoverage::SoftwareState;

    bool targetOf (juce::Graphics& g, Target& target, bool opaque, bool rectangles)
    {
        auto* state = enabled ? keptcoverage::softwareStateOf (g) : nullptr;
        if (state == nullptr || state->clip == nullptr || ! state->transform.isOnlyTranslated)
            return false;
        if (opaque && state->fillType.colour.getAlpha() != 255)
            return false;
        auto* list = dynamic_cast<State::RectangleListRegionType*> (state->clip.get());
        if (rectangles && list == nullptr)
            return false;
        const auto format = state->image.getFormat();
        if (format != juce::Image::ARGB && format != juce::Image::RGB)
            return false;
        target.state = state;
        target.offset = state->transform.offset;
        target.clip = list != nullptr ? &list->clip : nullptr;
        return true;
    }

    namespace
    {
       #if defined (__SSE2__)
        using pixelblend::blendFour;
       #endif

        template <typename DestPixel, typename SrcPixel>
        void blendRowPlain (juce::uint8* dest, int destStride, const juce::uint8* src, int srcStride, int n) noexcept
        {
            for (int i = 0; i < n; ++i, dest += destStride, src += srcStride)
                reinterpret_cast<DestPixel*> (dest)->blend (*reinterpret_cast<const SrcPixel*> (src));
        }

        using pixelblend::rgbBytesAreArgbOrder;

        /** Bytes a pixel takes in the two formats a window and a kept layer are. */
        constexpr int rgbPixelBytes = (int) sizeof (juce::PixelRGB);
        constexpr int argbPixelBytes = (int) sizeof (juce::PixelARGB);

#if defined(__SSE2__)
        using pixelblend::loadFourRgb;
        using pixelblend::storeFourRgb;
#endif

        void blendArea (const juce::Image::BitmapData& d, const juce::Image::BitmapData& s, juce::Rectangle<int> destArea,
                        juce::Point<int> shift)
        {
            const int n = destArea.getWidth();
            for (int y = destArea.getY(); y < destArea.getBottom(); ++y)
            {
                auto* dest = d.getPixelPointer (destArea.getX(), y);
                const auto* src = s.getPixelPointer (destArea.getX() - shift.x, y - shift.y);
                if (s.pixelFormat == juce::Image::ARGB)
                {
                    if (d.pixelFormat == juce::Image::ARGB)
                        pixelblend::blendRow (reinterpret_cast<juce::PixelARGB*> (dest), reinterpret_cast<const juce::PixelARGB*> (src), n);
                    else if (d.pixelStride == rgbPixelBytes && s.pixelStride == argbPixelBytes)
                        // Four at a time into packed RGB pixels, skipping clear ones.
                        pixelblend::blendRow (reinterpret_cast<juce::PixelRGB*> (dest),
                                              reinterpret_cast<const juce::PixelARGB*> (src), n);
                    else
                    {
                        for (int i = 0; i < n; ++i)
                        {
                            const auto& p = *reinterpret_cast<const juce::PixelARGB*> (src + i * s.pixelStride);
                            if (p.getNativeARGB() != 0)
                                reinterpret_cast<juce::PixelRGB*> (dest + i * d.pixelStride)->blend (p);
                        }
                    }
                }
                else if (d.pixelFormat == juce::Image::RGB && d.pixelStride == s.pixelStride)
                    std::memcpy (dest, src, (size_t) (n * d.pixelStride));
                else if (d.pixelFormat == juce::Image::RGB)
                    blendRowPlain<juce::PixelRGB, juce::PixelRGB> (dest, d.pixelStride, src, s.pixelStride, n);
                else if (rgbBytesAreArgbOrder && d.pixelStride == argbPixelBytes && s.pixelStride == rgbPixelBytes && n > 0)
                {
                    // Opaque pixels over any: the colour with full alpha. Four bytes read at
                    // a time; the row's last pixel alone, so nothing past the row is read.
                    auto* out = reinterpret_cast<juce::uint32*> (dest);
                    for (int i = 0; i < n - 1; ++i)
                    {
                        juce::uint32 v;
                        std::memcpy (&v, src + 3 * i, 4);
                        out[i] = (v & 0x00ffffffu) | 0xff000000u;
                    }
                    reinterpret_cast<juce::PixelARGB*> (dest + 4 * (n - 1))->blend (*reinterpret_cast<const juce::PixelRGB*> (src + 3 * (n - 1)));
                }
                else
                    blendRowPlain<juce::PixelARGB, juce::PixelRGB> (dest, d.pixelStride, src, s.pixelStride, n);
            }
        }

#if defined(__SSE2__)
        constexpr int rgbRunPixels = 16, rgbRunBytes = 48;

        /** A translucent colour over whole runs of sixteen packed RGB pixels (three
            registers of bytes), the number of pixels done returned. An RGB pixel's blend
            treats every channel alike: the channel times 256 - alpha, shifted down 8, plus
            the colour's (premultiplied) channel, held at 255; so the bytes go through it
            in 16-bit lanes without regard to which channel each is, against the colour's
            bytes laid out as sixteen pixels. */
        int solidRgbRun (juce::uint8* bytes, juce::PixelARGB colour, int width) noexcept
        {
            if (width < rgbRunPixels)
                return 0;
            juce::PixelRGB pattern[rgbRunPixels];
            for (auto& p : pattern)
                p.set (colour);
            const auto* from = reinterpret_cast<const juce::uint8*> (pattern);
            const __m128i zero = _mm_setzero_si128();
            __m128i low[3], high[3];
            for (int k = 0; k < 3; ++k)
            {
                const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 16 * k));
                low[k] = _mm_unpacklo_epi8 (v, zero);
                high[k] = _mm_unpackhi_epi8 (v, zero);
            }
            const __m128i keep = _mm_set1_epi16 ((short) (0x100 - colour.getAlpha()));
            int i = 0;
            for (; i + rgbRunPixels <= width; i += rgbRunPixels)
            {
                auto* run = bytes + 3 * i;
                for (int k = 0; k < 3; ++k)
                {
                    auto* at = reinterpret_cast<__m128i*> (run + 16 * k);
                    const __m128i v = _mm_loadu_si128 (at);
                    const __m128i lo
                        = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (v, zero), keep), 8), low[k]);
                    const __m128i hi
                        = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (v, zero), keep), 8), high[k]);
                    _mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
                }
            }
            return i;
        }
#endif

        /** The renderer's gradient fill of an edge table for a gradient lying upright or
            flat: each row (upright) or each column (flat) takes one colour of the table, as
            the renderer picks it, and a run of fully covered pixels is blended four at a
            time. */
        template <typename Pixel>
        struct LinearGradientFill
        {
            const juce::Image::BitmapData& data;
            juce::RenderingHelpers::GradientPixelIterators::Linear* rows;   // upright: a colour per row
            const juce::PixelARGB* columns;                                 // flat: column x's at columns[x - first]
            int first = 0;
            juce::uint8* line = nullptr;
            juce::PixelARGB rowColour;

            Pixel* pixel (int x) const noexcept { return reinterpret_cast<Pixel*> (line + x * data.pixelStride); }
            const juce::PixelARGB& colour (int x) const noexcept { return rows != nullptr ? rowColour : columns[x - first]; }

            void setEdgeTableYPos (int y) noexcept
            {
                line = data.getLinePointer (y);
                if (rows != nullptr)
                {
                    rows->setY (y);
                    rowColour = rows->getPixel (0);
                }
            }
            void handleEdgeTablePixel (int x, int level) const noexcept { pixel (x)->blend (colour (x), (juce::uint32) level); }
            void handleEdgeTablePixelFull (int x) const noexcept { pixel (x)->blend (colour (x)); }
            void handleEdgeTableLine (int x, int width, int level) const noexcept
            {
                if (level < 0xff)
                    blendRun (x, width, level);
                else
                    handleEdgeTableLineFull (x, width);
            }
            void handleEdgeTableLineFull (int x, int width) const noexcept { blendRun (x, width, 0xff); }

            /** A run's colours at a level (0xff: full), four pixels at a time where SSE2 is
                there (an upright gradient's row on packed RGB sixteen), with the bytes of
                each pixel's own blend. */
            void blendRun (int x, int width, int level) const noexcept
            {
                int i = 0;
#if defined(__SSE2__)
                if constexpr (std::is_same_v<Pixel, juce::PixelRGB>)
                {
                    // An upright gradient's row is one colour: taken at the level as the
                    // pixel's blend at an extra alpha takes it, then sixteen at a time.
                    if (rows != nullptr && data.pixelStride == rgbPixelBytes && rgbPixelBytes * rgbRunPixels == rgbRunBytes)
                    {
                        auto source = rowColour;
                        if (level < 0xff)
                        {
                            const auto e = (juce::uint32) level;
                            source.setARGB (
                                (juce::uint8) ((source.getAlpha() * e) >> 8), (juce::uint8) ((source.getRed() * e) >> 8),
                                (juce::uint8) ((source.getGreen() * e) >> 8), (juce::uint8) ((source.getBlue() * e) >> 8));
                        }
                        i = solidRgbRun (line + x * rgbPixelBytes, source, width);
                    }
                }
#endif
#if defined(__SSE2__)
                const __m128i same = _mm_set1_epi32 ((int) rowColour.getNativeARGB());
                auto four = [&] (int at) noexcept
                {
                    const __m128i src = rows != nullptr
                                            ? same
                                            : _mm_loadu_si128 (reinterpret_cast<const __m128i*> (columns + (x + at - first)));
                    return level < 0xff ? pixelblend::scaleFour (src, level) : src;
                };
                if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
                {
                    for (; i + 4 <= width; i += 4)
                    {
                        auto* p = reinterpret_cast<__m128i*> (line + (x + i) * data.pixelStride);
                        _mm_storeu_si128 (p, blendFour (_mm_loadu_si128 (p), four (i)));
                    }
                }
                else if (rgbBytesAreArgbOrder && sizeof (Pixel) == rgbPixelBytes)
                {
                    if (data.pixelStride == rgbPixelBytes)
                        for (; i + 6 <= width; i += 4)   // the load reads two pixels on
                        {
                            auto* p = line + (x + i) * rgbPixelBytes;
                            storeFourRgb (p, blendFour (loadFourRgb (p), four (i)));
                        }
                }
#endif
                if (level < 0xff)
                    for (; i < width; ++i)
                        pixel (x + i)->blend (colour (x + i), (juce::uint32) level);
                else
                    for (; i < width; ++i)
                        pixel (x + i)->blend (colour (x + i));
            }
        };
    }

    namespace
    {
        /** A colour over a run of pixels as the renderer blends it: replaced where it is
            opaque, blended (four at a time on ARGB) where it is not. */

        template <typename Pixel>
        void solidRun (Pixel* dest, int stride, juce::PixelARGB colour, int width) noexcept
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (dest);
            if (colour.getAlpha() >= 0xff)
            {
                for (int i = 0; i < width; ++i)
                    reinterpret_cast<Pixel*> (bytes + i * stride)->set (colour);
                return;
            }
            int i = 0;
           #if defined (__SSE2__)
            if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
            {
                const __m128i src = _mm_set1_epi32 ((int) colour.getNativeARGB());
                for (; i + 4 <= width; i += 4)
                {
                    auto* p = reinterpret_cast<__m128i*> (bytes + i * stride);
                    _mm_storeu_si128 (p, blendFour (_mm_loadu_si128 (p), src));
                }
            }
            else if (stride == (int) sizeof (juce::PixelRGB) && sizeof (juce::PixelRGB) * rgbRunPixels == rgbRunBytes)
            {
                i = solidRgbRun (bytes, colour, width);
                if (rgbBytesAreArgbOrder)
                {
                    const __m128i src = _mm_set1_epi32 ((int) colour.getNativeARGB());
                    for (; i + 6 <= width; i += 4)   // the load reads two pixels on
                        storeFourRgb (bytes + 3 * i, blendFour (loadFourRgb (bytes + 3 * i), src));
                }
            }
#endif
            for (; i < width; ++i)
                reinterpret_cast<Pixel*> (bytes + i * stride)->blend (colour);
        }

        /** The renderer's solid colour fill of an edge table. */
        template <typename Pixel>
        struct SolidFill
        {
            const juce::Image::BitmapData& data;
            juce::PixelARGB colour;
            juce::uint8* line = nullptr;

            Pixel* pixel (int x) const noexcept { return reinterpret_cast<Pixel*> (line + x * data.pixelStride); }
            void setEdgeTableYPos (int y) noexcept { line = data.getLinePointer (y); }
            void handleEdgeTablePixel (int x, int level) const noexcept { pixel (x)->blend (colour, (juce::uint32) level); }
            void handleEdgeTablePixelFull (int x) const noexcept { pixel (x)->blend (colour); }
            void handleEdgeTableLine (int x, int width, int level) const noexcept
            {
                auto p = colour;
                p.multiplyAlpha (level);
                solidRun (pixel (x), data.pixelStride, p, width);
            }
            void handleEdgeTableLineFull (int x, int width) const noexcept { solidRun (pixel (x), data.pixelStride, colour, width); }
        };
    }

    bool fillPath (juce::Graphics& g, const juce::Path& path)
    {
        Target target;
        if (! targetOf (g, target, false, false) || ! target.state->fillType.isColour())
            return false;
        auto& state = *target.state;
        if (path.isEmpty())
            return true;
        const auto transform = juce::AffineTransform::translation (target.offset);
        const auto clipBounds = state.clip->getClipBounds();
        if (! path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
            return true;
        State::BaseRegionType::Ptr shape = *new State::EdgeTableRegionType (clipBounds, path, transform);
        shape = state.clip->applyClipTo (shape);
        if (shape == nullptr)
            return true;
        const auto colour = state.fillType.colour.getPixelARGB();
        auto* region = dynamic_cast<State::EdgeTableRegionType*> (shape.get());
        if (region == nullptr)
        {
            shape->fillAllWithColour (state, colour, false);
            return true;
        }
        const juce::Image::BitmapData data (state.image, juce::Image::BitmapData::readWrite);
        if (data.pixelFormat == juce::Image::ARGB)
        {
            SolidFill<juce::PixelARGB> fill { data, colour };
            region->edgeTable.iterate (fill);
        }
        else
        {
            SolidFill<juce::PixelRGB> fill { data, colour };
            region->edgeTable.iterate (fill);
        }
        return true;
    }

    bool fillRectangle (juce::Graphics& g, juce::Rectangle<float> area)
    {
        Target target;
        if (! targetOf (g, target, false, true) || ! target.state->fillType.isColour())
            return false;
        const auto moved = area + target.offset.toFloat();
        const auto whole = moved.toNearestInt();
        if (whole.toFloat() != moved)
            return false;
        const auto colour = target.state->fillType.colour.getPixelARGB();
        const auto inImage = whole.getIntersection (target.state->image.getBounds());
        if (inImage.isEmpty())
            return true;
        const juce::Image::BitmapData data (target.state->image, juce::Image::BitmapData::readWrite);
        for (const auto& r : *target.clip)
        {
            const auto part = r.getIntersection (inImage);
            for (int y = part.getY(); y < part.getBottom(); ++y)
            {
                auto* start = data.getPixelPointer (part.getX(), y);
                if (data.pixelFormat == juce::Image::ARGB)
                    solidRun (reinterpret_cast<juce::PixelARGB*> (start), data.pixelStride, colour, part.getWidth());
                else
                    solidRun (reinterpret_cast<juce::PixelRGB*> (start), data.pixelStride, colour, part.getWidth());
            }
        }
        return true;
    }

    bool blendImage (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> area, const juce::RectangleList<int>* parts,
                     bool anyOpacity)
    {
        Target target;
        if (! source.isValid() || ! targetOf (g, target, ! anyOpacity, true))
            return false;
        const auto sourceFormat = source.getFormat();
        if (sourceFormat != juce::Image::ARGB && sourceFormat != juce::Image::RGB)
            return false;
        area = area.getIntersection (source.getBounds());
        if (area.isEmpty())
            return true;
        const auto destArea = (area + target.offset).getIntersection (target.state->image.getBounds());
        const juce::Image::BitmapData d (target.state->image, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData s (source, juce::Image::BitmapData::readOnly);
        for (const auto& r : *target.clip)
        {
            const auto inClip = r.getIntersection (destArea);
            if (inClip.isEmpty())
                continue;
            if (parts == nullptr)
                blendArea (d, s, inClip, target.offset);
            else
                for (const auto& p : *parts)
                {
                    const auto part = inClip.getIntersection (p + target.offset);
                    if (! part.isEmpty())
                        blendArea (d, s, part, target.offset);
                }
        }
        return true;
    }

    namespace
    {
        using Linear = juce::RenderingHelpers::GradientPixelIterators::Linear;

        /** A gradient's points as the renderer places them: moved into the target and half a
            pixel up and left. */
        juce::ColourGradient movedGradient (const juce::ColourGradient& gradient, juce::Point<int> offset)
        {
            auto moved = gradient;
            const auto t = juce::AffineTransform::translation (offset).translated (-0.5f, -0.5f);
            moved.point1.applyTransform (t);
            moved.point2.applyTransform (t);
            return moved;
        }

        /** The renderer's iterator over its colour table for a moved gradient, three entries
            per pixel of its length. The table itself is made in full only for an upright
            gradient (a colour per row); a flat one keeps its stops and the end of each stop's
            run of entries, and columnColours works out the entries of the columns it needs. */
        Linear colourTable (const juce::ColourGradient& moved, GradientScratch& scratch)
        {
            const int entries = juce::jlimit (1, juce::jmax (1, (moved.getNumColours() - 1) << 8),
                                              3 * (int) moved.point1.getDistanceFrom (moved.point2));
            if (std::abs (moved.point1.x - moved.point2.x) < 0.001f)   // upright, as the iterator takes it
            {
                scratch.lookup.resize ((size_t) entries);
                moved.createLookupTable (scratch.lookup.data(), entries);
                return Linear (moved, {}, scratch.lookup.data(), entries - 1);
            }
            // The table's runs as createLookupTable lays them: stop j's run blends stop j - 1
            // into stop j and ends where stop j's position falls in the table, no earlier
            // than the run before it ends.
            const int stops = moved.getNumColours();
            scratch.stops.resize ((size_t) stops);
            scratch.runEnds.resize ((size_t) stops);
            int index = 0;
            for (int j = 0; j < stops; ++j)
            {
                scratch.stops[(size_t) j] = moved.getColour (j).getPixelARGB();
                if (j > 0)
                    index = std::max (index, juce::roundToInt (moved.getColourPosition (j) * (entries - 1)));
                scratch.runEnds[(size_t) j] = index;
            }
            return Linear (moved, {}, scratch.lookup.data(), entries - 1);
        }

        /** The colour of each column from `from` to `to` (a flat gradient's), into
            scratch.columns: the entry the renderer's iterator picks for it. */
        void columnColours (const Linear& rows, int from, int to, GradientScratch& scratch)
        {
            scratch.columns.resize ((size_t) std::max (to - from, 0));
            // Neighbouring columns fall in the same run or the next, so the run is followed
            // from column to column (either way) rather than searched for each: run j holds
            // the entries from runEnds[j - 1] up to runEnds[j], and j == runs the last stop.
            const auto& ends = scratch.runEnds;
            const int runs = (int) ends.size();
            int j = 1;
            for (int x = from; x < to; ++x)
            {
                const int k = juce::jlimit (0, rows.numEntries, (x * rows.scale - rows.start) >> (int) Linear::numScaleBits);
                while (j < runs && ends[(size_t) j] <= k)
                    ++j;
                while (j > 1 && ends[(size_t) (j - 1)] > k)
                    --j;
                auto& out = scratch.columns[(size_t) (x - from)];
                if (j >= runs)
                {
                    out = scratch.stops.back();
                    continue;
                }
                const int runStart = ends[(size_t) (j - 1)];
                out = scratch.stops[(size_t) (j - 1)];
                out.tween (scratch.stops[(size_t) j], (juce::uint32) (((k - runStart) << 8) / (ends[(size_t) j] - runStart)));
            }
        }
    }

    namespace
    {
        /** An upright or flat gradient over a coverage (the renderer's edge table or the
            kept one), covering `area`: a flat one takes one colour per column, looked up once. */
        template<typename Coverage>
        void fillCoverage (const juce::Image& image, Linear& rows, juce::Rectangle<int> area, const Coverage& coverage,
                           GradientScratch& scratch)
        {
            if (! rows.vertical)
                columnColours (rows, area.getX(), area.getRight(), scratch);
            auto* upright = rows.vertical ? &rows : nullptr;
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            if (data.pixelFormat == juce::Image::ARGB)
            {
                LinearGradientFill<juce::PixelARGB> fill { data, upright, scratch.columns.data(), area.getX(), nullptr, {} };
                coverage.iterate (fill);
            }
            else
            {
                LinearGradientFill<juce::PixelRGB> fill { data, upright, scratch.columns.data(), area.getX(), nullptr, {} };
                coverage.iterate (fill);
            }
        }
    }

    bool coverageFrame (juce::Graphics& g, juce::Rectangle<int>& clipBounds, juce::Point<int>& offset)
    {
        Target target;
        if (! targetOf (g, target, false, false))
            return false;
        clipBounds = target.state->clip->getClipBounds();
        offset = target.offset;
        return true;
    }

    bool fillWithGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                           GradientScratch& scratch)
    {
        return fillWithGradient (g, path, gradient, scratch, nullptr);
    }

    bool fillWithGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                           GradientScratch& scratch, const PathCoverage* made)
    {
        Target target;
        if (gradient.isRadial || gradient.getNumColours() < 2 || ! targetOf (g, target, false, false))
            return false;
        auto& state = *target.state;
        // The renderer's own coverage under its clip, as its path fill makes it.
        const auto transform = juce::AffineTransform::translation (target.offset);
        const auto clipBounds = state.clip->getClipBounds();
        if (! path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
            return true;
        auto moved = movedGradient (gradient, target.offset);
        if (target.clip != nullptr && target.clip->getNumRectangles() == 1)
        {
            // Under a clip of one rectangle, the renderer's coverage from storage kept
            // between fills: a long stroke's outline costs the renderer a large table per
            // fill and a sort of every row apart.
            auto rows = colourTable (moved, scratch);
            if (rows.vertical || rows.horizontal)
            {
                const PathCoverage* coverage = made;
                if (coverage == nullptr || ! coverage->isFor (clipBounds, transform))
                {
                    scratch.coverage.build (clipBounds, path, transform);
                    coverage = &scratch.coverage;
                }
                if (coverage->isEmpty())
                    return true;
                fillCoverage (state.image, rows, coverage->getBounds(), *coverage, scratch);
                return true;
            }
        }
        State::BaseRegionType::Ptr shape = *new State::EdgeTableRegionType (clipBounds, path, transform);
        shape = state.clip->applyClipTo (shape);
        if (shape == nullptr)
            return true;

        auto* region = dynamic_cast<State::EdgeTableRegionType*> (shape.get());
        if (region == nullptr)
        {
            shape->fillAllWithGradient (state, moved, {}, true);
            return true;
        }
        auto rows = colourTable (moved, scratch);
        if (! rows.vertical && ! rows.horizontal)
        {
            region->fillAllWithGradient (state, moved, {}, true);    // the renderer's own, slanted
            return true;
        }

        fillCoverage (state.image, rows, region->edgeTable.getMaximumBounds(), region->edgeTable, scratch);
        return true;
    }

    namespace
    {
        /** The area of row `row` (1 high) below the line f (x) = f0 + m x over 0 <= x <= w,
            the integral of clamp (f - row, 0, 1), exact for a straight edge; inverse: 1 / m,
            or 0 where the line is as good as level. */
        inline float rowArea (float f0, float m, float inverse, float w, float row) noexcept
        {
            auto ramp = [] (float u) { return u <= 0.0f ? 0.0f : u >= 1.0f ? u - 0.5f : 0.5f * u * u; };
            const float u0 = f0 - row, u1 = u0 + m * w;
            if (inverse == 0.0f)
                return std::clamp (0.5f * (u0 + u1), 0.0f, 1.0f) * w;
            return (ramp (u1) - ramp (u0)) * inverse;
        }

#if defined(__SSE2__)
        /** rowArea for four rows at once (row, row + 1, ...), lane by lane the same
            single-precision steps. */
        inline __m128 rowAreaFour (float f0, float m, float inverse, float w, __m128 rows) noexcept
        {
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
            const __m128 u0 = _mm_sub_ps (_mm_set1_ps (f0), rows);
            const __m128 u1 = _mm_add_ps (u0, _mm_set1_ps (m * w));
            if (inverse == 0.0f)
            {
                const __m128 mean = _mm_mul_ps (half, _mm_add_ps (u0, u1));
                return _mm_mul_ps (_mm_min_ps (_mm_max_ps (mean, zero), one), _mm_set1_ps (w));
            }
            auto ramp = [&] (__m128 u)
            {
                const __m128 square = _mm_mul_ps (_mm_mul_ps (half, u), u);
                const __m128 beyond = _mm_cmpge_ps (u, one);
                const __m128 r = _mm_or_ps (_mm_and_ps (beyond, _mm_sub_ps (u, half)), _mm_andnot_ps (beyond, square));
                return _mm_andnot_ps (_mm_cmple_ps (u, zero), r);
            };
            return _mm_mul_ps (_mm_sub_ps (ramp (u1), ramp (u0)), _mm_set1_ps (inverse));
        }
#endif

        /** Blends a level of `colour` into one pixel of a gentle stroke, within the clip. */
        template<typename Pixel>
        struct GentleBlend
        {
            const Target& target;
            const juce::Image::BitmapData& data;
            bool oneRectangle;

            void operator() (int c, int row, int level, juce::PixelARGB colour) const
            {
                if (level <= 0)
                    return;
                if (! oneRectangle && ! target.clip->containsPoint ({ c, row }))
                    return;
                auto* pixel = reinterpret_cast<Pixel*> (data.getPixelPointer (c, row));
                if (level >= 255)
                    pixel->blend (colour);
                else
                    pixel->blend (colour, (juce::uint32) level);
            }
        };

        /** The levels of a gentle stroke, column by column and each column's rows from the
            top, handed to `emit` (c, row, level, colours[c - firstColumn]); every row from a
            column's first to its last is handed on, at a level of 0 or less where none of it
            is covered. */
        template<typename Emit>
        void strokeColumns (juce::Rectangle<int> bounds, juce::Point<int> offset, const juce::Point<float>* p, int count,
                            float radius, const juce::PixelARGB* colours, int firstColumn, Emit&& blendAt)
        {
            const float ox = (float) offset.x, oy = (float) offset.y;
            const float start = p[0].x + ox, end = p[count - 1].x + ox;
            const int c0 = std::max ((int) std::floor (start), bounds.getX());
            const int c1 = std::min ((int) std::ceil (end), bounds.getRight());
            // floor of a finite value within int's range, as (int) std::floor gives it.
            auto floorOf = [] (float v) noexcept
            {
                const int t = (int) v;
                return (float) t > v ? t - 1 : t;
            };
            int k = 0, segment = -1;
            float slope = 0.0f, half = 0.0f, inverse = 0.0f;
            for (int c = c0; c < c1; ++c)
            {
                // The part of the column the graph spans, and the segment under its middle
                // (its slope and the band's half height across it made once per segment).
                const float from = std::max ((float) c, start), to = std::min ((float) c + 1.0f, end);
                const float w = to - from;
                if (w <= 0.0f)
                    continue;
                const float middle = 0.5f * (from + to) - ox;
                while (k + 2 < count && p[k + 1].x < middle)
                    ++k;
                if (k != segment)
                {
                    segment = k;
                    slope = (p[k + 1].y - p[k].y) / (p[k + 1].x - p[k].x);
                    half = radius * std::sqrt (1.0f + slope * slope);
                    inverse = std::abs (slope) < 1.0e-3f ? 0.0f : 1.0f / slope;
                }
                const float y = p[k].y + oy + slope * (middle - p[k].x) - slope * 0.5f * w;   // at `from`
                const float lo = y - half, hi = y + half, fall = slope * w;
                const int r0 = std::max (floorOf (std::min (lo, lo + fall)), bounds.getY());
                const int r1 = std::min (floorOf (std::max (hi, hi + fall)), bounds.getBottom() - 1);
                const auto colour = colours != nullptr ? colours[c - firstColumn] : juce::PixelARGB();
                // Rows wholly between the band's edges across the column are whole.
                const float wholeFrom = std::max (lo, lo + fall), wholeTo = std::min (hi, hi + fall);
                int row = r0;
#if defined(__SSE2__)
                // Four rows at a time, lane by lane the same steps as one at a time.
                const __m128 steps = _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f);
                for (; row <= r1; row += 4)
                {
                    const __m128 rows = _mm_add_ps (_mm_set1_ps ((float) row), steps);
                    const __m128 whole
                        = w >= 1.0f ? _mm_and_ps (_mm_cmpge_ps (rows, _mm_set1_ps (wholeFrom)),
                                                  _mm_cmple_ps (_mm_add_ps (rows, _mm_set1_ps (1.0f)), _mm_set1_ps (wholeTo)))
                                    : _mm_setzero_ps();
                    const __m128 part
                        = _mm_sub_ps (rowAreaFour (hi, slope, inverse, w, rows), rowAreaFour (lo, slope, inverse, w, rows));
                    const __m128 cover = _mm_or_ps (_mm_and_ps (whole, _mm_set1_ps (1.0f)), _mm_andnot_ps (whole, part));
                    alignas (16) std::int32_t levels[4];
                    _mm_store_si128 (
                        reinterpret_cast<__m128i*> (levels),
                        _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (cover, _mm_set1_ps (255.0f)), _mm_set1_ps (0.5f))));
                    const int n = std::min (4, r1 - row + 1);
                    for (int i = 0; i < n; ++i)
                        blendAt (c, row + i, std::min (255, levels[i]), colour);
                }
#endif
                for (; row <= r1; ++row)
                {
                    const bool whole = w >= 1.0f && (float) row >= wholeFrom && (float) row + 1.0f <= wholeTo;
                    const float cover = whole ? 1.0f : rowArea (hi, slope, inverse, w, (float) row) - rowArea (lo, slope, inverse, w, (float) row);
                    blendAt (c, row, std::min (255, (int) (cover * 255.0f + 0.5f)), colour);
                }
            }
        }
    }

    // A graph the gentle stroke draws: finite points, each at least a pixel right of the last
    // and rising or falling no more than it moves right.
    static bool isGentleGraph (const juce::Point<float>* points, int count) noexcept
    {
        for (int i = 1; i < count; ++i)
        {
            const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
            if (! (dx >= 1.0f) || ! (std::abs (dy) <= dx) || ! std::isfinite (points[i].y))
                return false;
        }
        return std::isfinite (points[0].x) && std::isfinite (points[0].y);
    }

    bool strokeGentleGraph (juce::Graphics& g, const juce::Point<float>* points, int count, float width,
                            const juce::ColourGradient& flatGradient, GradientScratch& scratch)
    {
        Target target;
        if (count < 2 || ! (width > 0.0f) || width > 4.0f || flatGradient.isRadial || flatGradient.getNumColours() < 2
            || ! targetOf (g, target, false, true))
            return false;
        if (! isGentleGraph (points, count))
            return false;
        const auto moved = movedGradient (flatGradient, target.offset);
        const auto rows = colourTable (moved, scratch);
        if (rows.vertical || ! rows.horizontal)
            return false;
        // The colours of the columns the graph spans, no more: a strand of a band's strip
        // covers a small part of the clip's width.
        const auto bounds = target.clip->getBounds();
        const float ox = (float) target.offset.x;
        const int from = std::max ((int) std::floor (points[0].x + ox), bounds.getX());
        const int to = std::min ((int) std::ceil (points[count - 1].x + ox), bounds.getRight());
        if (to <= from)
            return true;
        columnColours (rows, from, to, scratch);
        const juce::Image::BitmapData data (target.state->image, juce::Image::BitmapData::readWrite);
        const bool oneRectangle = target.clip->getNumRectangles() == 1;
        if (data.pixelFormat == juce::Image::ARGB)
            strokeColumns (bounds, target.offset, points, count, 0.5f * width, scratch.columns.data(), from,
                           GentleBlend<juce::PixelARGB> { target, data, oneRectangle });
        else
            strokeColumns (bounds, target.offset, points, count, 0.5f * width, scratch.columns.data(), from,
                           GentleBlend<juce::PixelRGB> { target, data, oneRectangle });
        return true;
    }

    bool gentleFrame (juce::Graphics& g, juce::Rectangle<int>& clipBounds, juce::Point<int>& offset)
    {
        Target target;
        if (! targetOf (g, target, false, true))
            return false;
        clipBounds = target.clip->getBounds();
        offset = target.offset;
        return true;
    }

    bool buildGentleStroke (const juce::Point<float>* points, int count, float width, juce::Rectangle<int> clipBounds,
                            juce::Point<int> offset, GentleCoverage& made)
    {
        // strokeGentleGraph's tests of the graph and width, then its columns' levels kept.
        made.gentle = false;
        made.clipBounds = clipBounds;
        made.offset = offset;
        made.from = made.to = 0;
        made.columns.clear();
        made.levels.clear();
        if (count < 2 || ! (width > 0.0f) || width > 4.0f)
            return false;
        if (! isGentleGraph (points, count))
            return false;
        made.gentle = true;
        const float ox = (float) offset.x;
        made.from = std::max ((int) std::floor (points[0].x + ox), clipBounds.getX());
        made.to = std::min ((int) std::ceil (points[count - 1].x + ox), clipBounds.getRight());
        if (made.to <= made.from)
            return true;
        auto keep = [&made] (int c, int row, int level, juce::PixelARGB)
        {
            if (made.columns.empty() || made.columns.back().x != c)
                made.columns.push_back ({ c, row, 0, (int) made.levels.size() });
            made.levels.push_back ((juce::uint8) std::clamp (level, 0, 255));
            ++made.columns.back().count;
        };
        strokeColumns (clipBounds, offset, points, count, 0.5f * width, nullptr, made.from, keep);
        return true;
    }

    bool drawGentleStroke (juce::Graphics& g, const GentleCoverage& made, const juce::ColourGradient& flatGradient,
                           GradientScratch& scratch)
    {
        Target target;
        if (! made.gentle || flatGradient.isRadial || flatGradient.getNumColours() < 2 || ! targetOf (g, target, false, true)
            || ! made.isFor (target.clip->getBounds(), target.offset))
            return false;
        const auto moved = movedGradient (flatGradient, target.offset);
        const auto rows = colourTable (moved, scratch);
        if (rows.vertical || ! rows.horizontal)
            return false;
        if (made.to <= made.from)
            return true;
        columnColours (rows, made.from, made.to, scratch);
        const juce::Image::BitmapData data (target.state->image, juce::Image::BitmapData::readWrite);
        const bool oneRectangle = target.clip->getNumRectangles() == 1;
        auto blendAll = [&] (auto&& blendAt)
        {
            const auto* colours = scratch.columns.data();
            for (const auto& column : made.columns)
            {
                const auto colour = colours[column.x - made.from];
                const auto* level = made.levels.data() + column.first;
                for (int i = 0; i < column.count; ++i)
                    blendAt (column.x, column.row + i, (int) level[i], colour);
            }
        };
        if (data.pixelFormat == juce::Image::ARGB)
            blendAll (GentleBlend<juce::PixelARGB> { target, data, oneRectangle });
        else
            blendAll (GentleBlend<juce::PixelRGB> { target, data, oneRectangle });
        return true;
    }
}
