// Stretching a small premultiplied image over a large one.
//
// Each pixel is the exact integer sum of its four neighbours weighted in 1/256 steps
// across and down, rounded once. The sum does not depend on the order it is taken in, so
// the source rows are stretched across first (a few dozen rows), and every row of the
// large image is then one straight mix of two stretched rows.

#include "editor/modules/StretchImage.h"

#include <cstdint>
#include <vector>

namespace
{
    struct Tap { int i0, i1, w; };

    Tap tapFor (int d, int size, int sourceSize)
    {
        const float f = juce::jlimit (0.0f, (float) (sourceSize - 1), ((float) d + 0.5f) * (float) sourceSize / (float) size - 0.5f);
        const int i0 = (int) f;
        return Tap { i0, juce::jmin (i0 + 1, sourceSize - 1), juce::roundToInt ((f - (float) i0) * 256.0f) };
    }
}

void upscaleBilinear (const juce::Image& from, juce::Image& to, const juce::PixelARGB* ground)
{
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
    const int sw = from.getWidth(), sh = from.getHeight(), dw = to.getWidth(), dh = to.getHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;

    // The source rows stretched across: per pixel its four channels (a, r, g, b), x256.
    // Message thread: the buffers are kept between calls.
    static thread_local std::vector<std::int32_t> stretched;
    static thread_local std::vector<std::int32_t> mixedRow;
    static thread_local std::vector<Tap> columns;
    stretched.resize ((size_t) sh * (size_t) dw * 4);
    mixedRow.resize ((size_t) dw * 4);
    columns.resize ((size_t) dw);
    for (int x = 0; x < dw; ++x)
        columns[(size_t) x] = tapFor (x, dw, sw);

    for (int sy = 0; sy < sh; ++sy)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (sy));
        std::int32_t* out = stretched.data() + (size_t) sy * (size_t) dw * 4;
        for (int x = 0; x < dw; ++x)
        {
            const auto& c = columns[(size_t) x];
            const auto& p = line[c.i0];
            const auto& q = line[c.i1];
            const int wl = 256 - c.w, wr = c.w;
            out[4 * x + 0] = p.getAlpha() * wl + q.getAlpha() * wr;
            out[4 * x + 1] = p.getRed() * wl + q.getRed() * wr;
            out[4 * x + 2] = p.getGreen() * wl + q.getGreen() * wr;
            out[4 * x + 3] = p.getBlue() * wl + q.getBlue() * wr;
        }
    }

    const int n = dw * 4;
    for (int y = 0; y < dh; ++y)
    {
        const auto row = tapFor (y, dh, sh);
        const std::int32_t* a = stretched.data() + (size_t) row.i0 * (size_t) dw * 4;
        const std::int32_t* b = stretched.data() + (size_t) row.i1 * (size_t) dw * 4;
        const std::int32_t wu = 256 - row.w, wd = row.w;
        std::int32_t* m = mixedRow.data();
        for (int k = 0; k < n; ++k)
            m[k] = (a[k] * wu + b[k] * wd + 32768) >> 16;

        auto* out = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
        for (int x = 0; x < dw; ++x)
        {
            juce::PixelARGB px;
            px.setARGB ((juce::uint8) m[4 * x], (juce::uint8) m[4 * x + 1], (juce::uint8) m[4 * x + 2], (juce::uint8) m[4 * x + 3]);
            if (ground != nullptr)
            {
                out[x] = *ground;
                out[x].blend (px);
            }
            else
            {
                out[x] = px;
            }
        }
    }
}
