// Four-at-a-time blends against the pixels' own: every source alpha with dark, middle and
// full channels, over grounds from black to white, at every extra alpha.

#include "editor/look/PixelBlend.h"

#include <gtest/gtest.h>

#include <cstring>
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

#if TAVI_PIXELBLEND_AVX2
TEST (PixelBlend, EightAtATimeGiveThePixelsOwnBlend)
{
    if (! pixelblend::hasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    const auto sources = premultipliedSources();
    const auto under = grounds();
    for (const int extra : { -1, 0, 1, 77, 128, 254, 255 })
    {
        SCOPED_TRACE (extra);
        int wrong = 0;
        for (const auto& ground : under)
            for (size_t i = 0; i + 8 <= sources.size(); i += 8)
            {
                juce::PixelARGB dest[8];
                std::fill (dest, dest + 8, ground);
                [&]() __attribute__ ((target ("avx2")))
                {
                    __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (sources.data() + i));
                    if (extra >= 0)
                        s = pixelblend::scaleEight (s, extra);
                    _mm256_storeu_si256 (
                        reinterpret_cast<__m256i*> (dest),
                        pixelblend::blendEight (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (dest)), s));
                }
                ();
                for (size_t k = 0; k < 8; ++k)
                {
                    auto want = ground;
                    if (extra >= 0)
                        want.blend (sources[i + k], (juce::uint32) extra);
                    else
                        want.blend (sources[i + k]);
                    wrong += want.getNativeARGB() != dest[k].getNativeARGB() ? 1 : 0;
                }
            }
        EXPECT_EQ (wrong, 0);
    }
}
#endif

TEST (PixelBlend, ARowGivesThePixelsOwnBlendAtAnyLength)
{
    // Rows of every length up to a few dozen pixels, with runs of clear pixels the row skips.
    juce::Random random (7);
    for (int n = 0; n < 70; ++n)
    {
        std::vector<juce::PixelARGB> src ((size_t) n), dest ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const auto a = (juce::uint8) ((i / 9) % 3 == 1 ? 0 : random.nextInt (256));
            src[(size_t) i] = juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1),
                                               (juce::uint8) random.nextInt (a + 1));
            dest[(size_t) i] = juce::PixelARGB ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
        }
        auto want = dest;
        for (int i = 0; i < n; ++i)
            if (src[(size_t) i].getNativeARGB() != 0)
                want[(size_t) i].blend (src[(size_t) i]);
        pixelblend::blendRow (dest.data(), src.data(), n);
        int wrong = 0;
        for (int i = 0; i < n; ++i)
            wrong += want[(size_t) i].getNativeARGB() != dest[(size_t) i].getNativeARGB() ? 1 : 0;
        EXPECT_EQ (wrong, 0) << n << " pixels";
    }
}

TEST (PixelBlend, ARowOverPackedRgbGivesThePixelsOwnBlendAndWritesNothingPast)
{
    // Packed RGB rows (a window's image) of every length up to a few dozen pixels, with runs
    // of clear source pixels; the bytes after the row stay as they were.
    juce::Random random (13);
    constexpr int guard = 8;
    for (int n = 0; n < 70; ++n)
    {
        std::vector<juce::PixelARGB> src ((size_t) n);
        std::vector<juce::PixelRGB> dest ((size_t) (n + guard));
        for (int i = 0; i < n; ++i)
        {
            const auto a = (juce::uint8) ((i / 12) % 3 == 1 ? 0 : random.nextInt (256));   // clear runs of eight and more
            src[(size_t) i] = juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1),
                                               (juce::uint8) random.nextInt (a + 1));
        }
        for (auto& p : dest)
            p.setARGB (255, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                       (juce::uint8) random.nextInt (256));
        auto want = dest;
        for (int i = 0; i < n; ++i)
            want[(size_t) i].blend (src[(size_t) i]);
        pixelblend::blendRow (dest.data(), src.data(), n);
        int wrong = 0;
        for (size_t i = 0; i < dest.size(); ++i)
            wrong += std::memcmp (&want[i], &dest[i], sizeof (juce::PixelRGB)) != 0 ? 1 : 0;
        EXPECT_EQ (wrong, 0) << n << " pixels";
    }
}

TEST (PixelBlend, TheCoveredAreasHoldEveryPixelThatIsNotClearAndNoneTwice)
{
    // A layer laid only within its covered areas gives what laying it whole gives: every
    // pixel that is not clear lies in exactly one of them, at sizes that cut the squares at
    // the edges, for scattered dots, a filled run and a clear layer; the areas stay well
    // short of the whole layer where it is mostly clear.
    struct Case
    {
        int width, height, dots;
        bool band;
    };
    const Case cases[] = { { 980, 158, 40, false }, { 61, 19, 5, true }, { 8, 8, 1, false }, { 33, 70, 0, false } };
    juce::Random random (11);
    for (const auto& c : cases)
    {
        juce::Image layer (juce::Image::ARGB, c.width, c.height, true, juce::SoftwareImageType());
        for (int i = 0; i < c.dots; ++i)
            layer.setPixelAt (random.nextInt (c.width), random.nextInt (c.height),
                              juce::Colours::white.withAlpha ((juce::uint8) 1));
        if (c.band)
        {
            juce::Graphics g (layer);
            g.setColour (juce::Colours::red.withAlpha (0.5f));
            g.fillRect (3, 9, c.width - 5, 7);
        }
        const auto areas = pixelblend::coveredAreas (layer);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        int covered = 0, missed = 0, twice = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                int in = 0;
                for (const auto& r : areas)
                    in += r.contains (x, y) ? 1 : 0;
                covered += in > 0 ? 1 : 0;
                twice += in > 1 ? 1 : 0;
                missed += in == 0 && layer.getPixelAt (x, y).getARGB() != 0 ? 1 : 0;
            }
        EXPECT_EQ (missed, 0);
        EXPECT_EQ (twice, 0);
        for (const auto& r : areas)
            EXPECT_TRUE (layer.getBounds().contains (r)) << r.toString();
        if (c.dots == 0 && ! c.band)
            EXPECT_TRUE (areas.isEmpty());
        if (c.dots > 0 && ! c.band && c.width * c.height > 1000)
            EXPECT_LT (covered, c.width * c.height / 4);
    }
}

TEST (PixelBlend, ARowAtAnOpacityLaysWhatTheRenderersImageDrawLays)
{
    // The renderer lays an image at an opacity byte with the first pixel of each row at one
    // extra alpha and the rest at another (blending the source as it is where that reaches
    // 0xfe). A row laid at the byte must leave exactly the bytes of setOpacity and
    // drawImageAt, over a partly clear picture, at low, middle and high bytes and on both
    // sides of that edge.
    juce::Random random (11);
    const int w = 37, h = 3;
    auto premultiplied = [&random] (bool mayBeClear)
    {
        const auto a = (juce::uint8) (mayBeClear && random.nextInt (4) == 0 ? 0 : random.nextInt (256));
        return juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1),
                                (juce::uint8) random.nextInt (a + 1));
    };
    juce::Image source (juce::Image::ARGB, w, h, true), ground (juce::Image::ARGB, w, h, true);
    {
        const juce::Image::BitmapData s (source, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData d (ground, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                *reinterpret_cast<juce::PixelARGB*> (s.getPixelPointer (x, y)) = premultiplied (true);
                *reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y)) = premultiplied (x % 5 == 0);
            }
    }
    for (const int opacityByte : { 0, 1, 40, 87, 128, 200, 251, 252, 253, 254, 255 })
    {
        auto want = ground.createCopy();
        {
            juce::Graphics g (want);
            g.setOpacity ((float) opacityByte / 255.0f);
            g.drawImageAt (source, 0, 0);
        }
        auto laid = ground.createCopy();
        {
            const juce::Image::BitmapData d (laid, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData s (source, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < h; ++y)
                pixelblend::layImageRow (reinterpret_cast<juce::PixelARGB*> (d.getLinePointer (y)),
                                         reinterpret_cast<const juce::PixelARGB*> (s.getLinePointer (y)), w, opacityByte, true);
        }
        const juce::Image::BitmapData a (want, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (laid, juce::Image::BitmapData::readOnly);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            wrong += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) w * 4) != 0 ? 1 : 0;
        EXPECT_EQ (wrong, 0) << "rows differ at opacity byte " << opacityByte;
    }
}
