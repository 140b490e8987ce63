// Stretching a small premultiplied image over a large one.
//
// Each pixel is the exact integer sum of its four neighbours weighted in 1/256 steps
// across and down, rounded once. The sum does not depend on the order it is taken in, so
// the source rows are stretched across first (a few dozen rows), and every row of the
// large image is then one straight mix of two stretched rows.

#include "editor/modules/StretchImage.h"

#include <algorithm>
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

    // The source rows stretched across, x256, one plane per channel (alpha, red, green,
    // blue), so that every later step is the same sum over a plain row of numbers.
    // Message thread: the buffers are kept between calls.
    static thread_local std::vector<std::int32_t> stretched, mixed;
    static thread_local std::vector<Tap> columns;
    const size_t plane = (size_t) dw, rowSize = plane * 4;
    stretched.resize ((size_t) sh * rowSize);
    mixed.resize (rowSize);
    columns.resize ((size_t) dw);
    for (int x = 0; x < dw; ++x)
        columns[(size_t) x] = tapFor (x, dw, sw);

    for (int sy = 0; sy < sh; ++sy)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (sy));
        std::int32_t* out = stretched.data() + (size_t) sy * rowSize;
        for (int x = 0; x < dw; ++x)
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
    }

    // Down: each row one mix of two stretched rows; over a ground each channel gets the
    // ground's times 256 - alpha, over 256, at most 255 (as JUCE lays a premultiplied
    // pixel over an opaque one).
    const std::int32_t ga = ground != nullptr ? ground->getAlpha() : 0, gr = ground != nullptr ? ground->getRed() : 0,
                       gg = ground != nullptr ? ground->getGreen() : 0, gb = ground != nullptr ? ground->getBlue() : 0;
    const int n = dw * 4;
    for (int y = 0; y < dh; ++y)
    {
        const auto row = tapFor (y, dh, sh);
        const std::int32_t* a = stretched.data() + (size_t) row.i0 * rowSize;
        const std::int32_t* b = stretched.data() + (size_t) row.i1 * rowSize;
        const std::int32_t wu = 256 - row.w, wd = row.w;
        std::int32_t* m = mixed.data();
        for (int k = 0; k < n; ++k)
            m[k] = (a[k] * wu + b[k] * wd + 32768) >> 16;

        const std::int32_t* va = m;
        std::int32_t* vr = m + plane;
        std::int32_t* vg = m + 2 * plane;
        std::int32_t* vb = m + 3 * plane;
        auto* out = reinterpret_cast<std::uint32_t*> (dst.getLinePointer (y));
        if (ground != nullptr)
        {
            for (int x = 0; x < dw; ++x)
            {
                const std::int32_t rest = 256 - va[x];
                const std::int32_t al = std::min (va[x] + ((ga * rest) >> 8), 255);
                const std::int32_t r = std::min (vr[x] + ((gr * rest) >> 8), 255);
                const std::int32_t g = std::min (vg[x] + ((gg * rest) >> 8), 255);
                const std::int32_t bl = std::min (vb[x] + ((gb * rest) >> 8), 255);
                out[x] = ((std::uint32_t) al << 24) | ((std::uint32_t) r << 16) | ((std::uint32_t) g << 8) | (std::uint32_t) bl;
            }
        }
        else
        {
            for (int x = 0; x < dw; ++x)
                out[x] = ((std::uint32_t) va[x] << 24) | ((std::uint32_t) vr[x] << 16) | ((std::uint32_t) vg[x] << 8) | (std::uint32_t) vb[x];
        }
    }
}
