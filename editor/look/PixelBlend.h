#pragma once

// Premultiplied ARGB pixels blended over others with the software renderer's own integer
// steps, so a layer written straight into a target's pixels leaves the bytes its own
// drawing would: each channel becomes src + (dest x (256 - src alpha)) >> 8, held at 255.

#include <juce_graphics/juce_graphics.h>

#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVI_PIXELBLEND_AVX2 1
#endif

namespace pixelblend
{
   #if defined (__SSE2__)
    /** Four ARGB pixels over four others. */
    inline __m128i blendFour (__m128i dest, __m128i src) noexcept
    {
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256);
        const __m128i sLo = _mm_unpacklo_epi8 (src, zero), sHi = _mm_unpackhi_epi8 (src, zero);
        // Each pixel's alpha (its highest 16-bit lane) in all four of its lanes.
        const __m128i aLo = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sLo, 0xff), 0xff));
        const __m128i aHi = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sHi, 0xff), 0xff));
        const __m128i dLo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dest, zero), aLo), 8);
        const __m128i dHi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dest, zero), aHi), 8);
        return _mm_packus_epi16 (_mm_add_epi16 (sLo, dLo), _mm_add_epi16 (sHi, dHi));
    }

    /** Four ARGB pixels each of whose channels is taken times extra / 256 (0..255), as the
        renderer takes a source before blending it at an extra alpha: blendFour of the
        result is PixelARGB::blend (src, extra). */
    inline __m128i scaleFour (__m128i src, int extra) noexcept
    {
        const __m128i zero = _mm_setzero_si128(), e = _mm_set1_epi16 ((short) extra);
        const __m128i lo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (src, zero), e), 8);
        const __m128i hi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (src, zero), e), 8);
        return _mm_packus_epi16 (lo, hi);
    }
#endif

#if TAVI_PIXELBLEND_AVX2
    /** Whether the processor runs the eight-at-a-time blends (AVX2). */
    bool hasAvx2() noexcept;

    /** Eight ARGB pixels over eight others, as blendFour (callers check hasAvx2 first). */
    __attribute__ ((target ("avx2"))) inline __m256i blendEight (__m256i dest, __m256i src) noexcept
    {
        const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16 (256);
        const __m256i sLo = _mm256_unpacklo_epi8 (src, zero), sHi = _mm256_unpackhi_epi8 (src, zero);
        const __m256i aLo = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sLo, 0xff), 0xff));
        const __m256i aHi = _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sHi, 0xff), 0xff));
        const __m256i dLo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dest, zero), aLo), 8);
        const __m256i dHi = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dest, zero), aHi), 8);
        return _mm256_packus_epi16 (_mm256_add_epi16 (sLo, dLo), _mm256_add_epi16 (sHi, dHi));
    }

    /** Eight ARGB pixels each taken times extra / 256, as scaleFour. */
    __attribute__ ((target ("avx2"))) inline __m256i scaleEight (__m256i src, int extra) noexcept
    {
        const __m256i zero = _mm256_setzero_si256(), e = _mm256_set1_epi16 ((short) extra);
        const __m256i lo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (src, zero), e), 8);
        const __m256i hi = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (src, zero), e), 8);
        return _mm256_packus_epi16 (lo, hi);
    }
#endif

    /** The ARGB row blend, eight pixels at a time where the processor has AVX2. */
    void blendRowWide (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept;

    /** One row of ARGB source pixels over ARGB pixels, four at a time where SSE2 is there;
        clear source pixels leave the target as it is (as their blend would). */
    inline void blendRowFour (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
        int i = 0;
       #if defined (__SSE2__)
        for (; i + 4 <= n; i += 4)
        {
            const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, _mm_setzero_si128())) == 0xffff)
                continue;
            auto* d = reinterpret_cast<__m128i*> (dest + i);
            _mm_storeu_si128 (d, blendFour (_mm_loadu_si128 (d), s));
        }
       #endif
        for (; i < n; ++i)
            if (src[i].getNativeARGB() != 0)
                dest[i].blend (src[i]);
    }

    /** One row of ARGB source pixels over ARGB pixels (eight or four at a time where the
        processor allows); clear source pixels leave the target as it is. */
    inline void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
        if (n >= 16)
            blendRowWide (dest, src, n);
        else
            blendRowFour (dest, src, n);
    }

    /** One row of ARGB source pixels over ARGB pixels at an extra alpha: below 0xfe each
        source pixel is taken times level / 256 first (PixelARGB::blend (src, level)), from
        0xfe on it goes on as it is. */
    inline void blendRowAt (juce::PixelARGB* dest, const juce::PixelARGB* src, int n, int level) noexcept
    {
        if (level >= 0xfe)
        {
            blendRow (dest, src, n);
            return;
        }
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
        {
            const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, _mm_setzero_si128())) == 0xffff)
                continue;
            auto* d = reinterpret_cast<__m128i*> (dest + i);
            _mm_storeu_si128 (d, blendFour (_mm_loadu_si128 (d), scaleFour (s, level)));
        }
#endif
        for (; i < n; ++i)
            if (src[i].getNativeARGB() != 0)
                dest[i].blend (src[i], (juce::uint32) level);
    }

    /** One row of an ARGB image laid over ARGB pixels at an opacity byte as the renderer's
        image fill lays it (Graphics::setOpacity, then drawImageAt at a whole pixel): the
        first pixel of each row of the drawn area at byte + 1, the rest at
        (255 x (byte + 1)) >> 8. rowStart: the row begins at the drawn area's left edge. */
    inline void layImageRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int n, int opacityByte, bool rowStart) noexcept
    {
        const int extra = opacityByte + 1;
        if (n <= 0)
            return;
        if (rowStart)
        {
            dest[0].blend (src[0], (juce::uint32) extra);
            ++dest;
            ++src;
            --n;
        }
        blendRowAt (dest, src, n, (255 * extra) >> 8);
    }

    /** Where an ARGB layer is not wholly clear: the squares of 8 x 8 pixels (cut at the
        image's edges) holding any pixel that is not 0, side by side in a row of squares
        joined, and joined down where a row of squares repeats the columns of the one
        above. The rectangles do not overlap. A layer laid over others changes nothing
        outside them, so laying it only there gives the same pixels. */
    juce::RectangleList<int> coveredAreas (const juce::Image& layer);

    /** Whether an RGB pixel's three bytes are an ARGB pixel's first three. */
#if JUCE_LITTLE_ENDIAN && ! JUCE_MAC && ! JUCE_ANDROID
    constexpr bool rgbBytesAreArgbOrder
        = juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2;
#else
    constexpr bool rgbBytesAreArgbOrder = false;
#endif

#if defined(__SSE2__)
    /** Four RGB pixels (12 bytes in a row) as ARGB pixels of full alpha, and back: an RGB
        pixel's blend of an ARGB one is the ARGB blend of its colour bytes. The load
        reads 16 bytes (the four pixels and 4 after them); the store writes 12. */
    inline __m128i loadFourRgb (const juce::uint8* p) noexcept
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        const __m128i first = _mm_unpacklo_epi32 (x, _mm_srli_si128 (x, 3));
        const __m128i second = _mm_unpacklo_epi32 (_mm_srli_si128 (x, 6), _mm_srli_si128 (x, 9));
        return _mm_or_si128 (_mm_unpacklo_epi64 (first, second), _mm_set1_epi32 ((int) 0xff000000u));
    }

    inline void storeFourRgb (juce::uint8* p, __m128i pixels) noexcept
    {
        // Each 64-bit half (pixel a | pixel b << 32) becomes a | b << 24, six bytes, and
        // the upper half moves down two bytes to follow the lower one.
        const __m128i colours = _mm_and_si128 (pixels, _mm_set1_epi32 (0x00ffffff));
        const __m128i pairs = _mm_or_si128 (
            _mm_and_si128 (colours, _mm_set_epi32 (0, -1, 0, -1)),
            _mm_and_si128 (_mm_srli_epi64 (colours, 8), _mm_set_epi32 (-1, (int) 0xff000000u, -1, (int) 0xff000000u)));
        const __m128i packed = _mm_or_si128 (_mm_and_si128 (pairs, _mm_set_epi32 (0, 0, -1, -1)),
                                             _mm_srli_si128 (_mm_and_si128 (pairs, _mm_set_epi32 (-1, -1, 0, 0)), 2));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), packed);
        const auto last = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (packed, 8));
        std::memcpy (p + 8, &last, 4);
    }
#endif

    /** The packed RGB row blend, the clear test and the blend eight pixels at a time where
        the processor has AVX2. */
    void blendRowWide (juce::PixelRGB* dest, const juce::PixelARGB* src, int n) noexcept;

    /** One row of ARGB source pixels over packed RGB pixels, four at a time where SSE2 is
        there (reading no byte past the row's last pixel); clear source pixels leave the
        target as it is. */
    inline void blendRowFour (juce::PixelRGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        if constexpr (rgbBytesAreArgbOrder && sizeof (juce::PixelRGB) == 3)
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (dest);
            for (; i + 6 <= n; i += 4)   // the load reads two pixels on
            {
                const __m128i four = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
                if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (four, _mm_setzero_si128())) == 0xffff)
                    continue;
                storeFourRgb (bytes + 3 * i, blendFour (loadFourRgb (bytes + 3 * i), four));
            }
        }
#endif
        for (; i < n; ++i)
            if (src[i].getNativeARGB() != 0)
                dest[i].blend (src[i]);
    }

    /** One row of ARGB source pixels over packed RGB pixels (eight or four at a time where
        the processor allows); clear source pixels leave the target as it is. */
    inline void blendRow (juce::PixelRGB* dest, const juce::PixelARGB* src, int n) noexcept
    {
        if (n >= 16)
            blendRowWide (dest, src, n);
        else
            blendRowFour (dest, src, n);
    }
}
