// Four-at-a-time blends against the pixels' own: every source alpha with dark, middle and
// full channels, over grounds from black to white, at every extra alpha.

#include "editor/look/PixelBlend.h"

#include <gtest/gtest.h>

#include <vector>

#if defined(__SSE2__)
namespace
{
    std::vector<juce::PixelARGB> premultipliedSources()
    {
        std::vector<juce::PixelARGB> out;
        for (int a = 0; a < 256; ++a)
            for (const int share : { 0, 1, 2 })
            {
                const auto c = (juce::uint8) (a * share / 2);
                out.emplace_back ((juce::uint8) a, c, (juce::uint8) (a - c), (juce::uint8) (a / 3));
            }
        return out;
    }

    std::vector<juce::PixelARGB> grounds()
    {
        std::vector<juce::PixelARGB> out;
        for (const int v : { 0, 1, 17, 128, 200, 254, 255 })
            out.emplace_back ((juce::uint8) 255, (juce::uint8) v, (juce::uint8) (255 - v), (juce::uint8) (v / 2));
        out.emplace_back ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0);
        out.emplace_back ((juce::uint8) 90, (juce::uint8) 90, (juce::uint8) 40, (juce::uint8) 7);
        return out;
    }

    /** Blends each source over each ground four at a time, against PixelARGB::blend. */
    template<typename Four, typename One>
    int mismatches (Four four, One one)
    {
        const auto sources = premultipliedSources();
        const auto under = grounds();
        int wrong = 0;
        for (const auto& ground : under)
            for (size_t i = 0; i + 4 <= sources.size(); i += 4)
            {
                alignas (16) juce::PixelARGB dest[4] = { ground, ground, ground, ground };
                const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sources.data() + i));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest),
                                  four (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (dest)), s));
                for (size_t k = 0; k < 4; ++k)
                {
                    auto want = ground;
                    one (want, sources[i + k]);
                    wrong += want.getNativeARGB() != dest[k].getNativeARGB() ? 1 : 0;
                }
            }
        return wrong;
    }
}

TEST (PixelBlend, FourAtATimeGiveThePixelsOwnBlend)
{
    EXPECT_EQ (mismatches ([] (__m128i d, __m128i s) { return pixelblend::blendFour (d, s); },
                           [] (juce::PixelARGB& d, const juce::PixelARGB& s) { d.blend (s); }),
               0);
}

TEST (PixelBlend, FourAtATimeAtAnExtraAlphaGiveThePixelsOwnBlend)
{
    for (int extra = 0; extra < 256; ++extra)
    {
        SCOPED_TRACE (extra);
        EXPECT_EQ (mismatches ([extra] (__m128i d, __m128i s)
                               { return pixelblend::blendFour (d, pixelblend::scaleFour (s, extra)); },
                               [extra] (juce::PixelARGB& d, const juce::PixelARGB& s) { d.blend (s, (juce::uint32) extra); }),
                   0);
    }
}
#endif
