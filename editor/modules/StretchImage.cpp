// Stretching a small premultiplied image over a large one.

#include "editor/modules/StretchImage.h"

#include <vector>

void upscaleBilinear (const juce::Image& from, juce::Image& to, const juce::PixelARGB* ground)
{
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
    const int sw = from.getWidth(), sh = from.getHeight(), dw = to.getWidth(), dh = to.getHeight();

    struct Tap { int i0, i1, w; };
    auto tap = [] (int d, int size, int sourceSize) {
        const float f = juce::jlimit (0.0f, (float) (sourceSize - 1), ((float) d + 0.5f) * (float) sourceSize / (float) size - 0.5f);
        const int i0 = (int) f;
        return Tap { i0, juce::jmin (i0 + 1, sourceSize - 1), juce::roundToInt ((f - (float) i0) * 256.0f) };
    };
    std::vector<Tap> columns ((size_t) dw);
    for (int x = 0; x < dw; ++x)
        columns[(size_t) x] = tap (x, dw, sw);
    std::vector<int> mixed ((size_t) sw * 4);

    for (int y = 0; y < dh; ++y)
    {
        const auto row = tap (y, dh, sh);
        const auto* a = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (row.i0));
        const auto* b = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (row.i1));
        for (int x = 0; x < sw; ++x)
        {
            int* m = mixed.data() + 4 * x;
            m[0] = a[x].getAlpha() * (256 - row.w) + b[x].getAlpha() * row.w;
            m[1] = a[x].getRed() * (256 - row.w) + b[x].getRed() * row.w;
            m[2] = a[x].getGreen() * (256 - row.w) + b[x].getGreen() * row.w;
            m[3] = a[x].getBlue() * (256 - row.w) + b[x].getBlue() * row.w;
        }
        auto* out = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
        for (int x = 0; x < dw; ++x)
        {
            const auto& c = columns[(size_t) x];
            const int* p = mixed.data() + 4 * c.i0;
            const int* q = mixed.data() + 4 * c.i1;
            const int wl = 256 - c.w, wr = c.w;
            juce::PixelARGB stretched;
            stretched.setARGB ((juce::uint8) ((p[0] * wl + q[0] * wr + 32768) >> 16), (juce::uint8) ((p[1] * wl + q[1] * wr + 32768) >> 16),
                               (juce::uint8) ((p[2] * wl + q[2] * wr + 32768) >> 16), (juce::uint8) ((p[3] * wl + q[3] * wr + 32768) >> 16));
            if (ground != nullptr)
            {
                out[x] = *ground;
                out[x].blend (stretched);
            }
            else
            {
                out[x] = stretched;
            }
        }
    }
}
