#include "editor/look/PixelBlend.h"

namespace pixelblend
{
#if TAVI_PIXELBLEND_AVX2
    bool hasAvx2() noexcept
    {
        static const bool has = __builtin_cpu_supports ("avx2");
        return has;
    }

    namespace
    {
        __attribute__ ((target ("avx2"))) void blendRowEight (juce::PixelARGB* dest, const juce::PixelARGB* src, int n) noexcept
        {
            int i = 0;
            for (; i + 8 <= n; i += 8)
            {
                const __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (src + i));
                if (_mm256_testz_si256 (s, s) != 0)
                    continue;
                auto* d = reinterpret_cast<__m256i*> (dest + i);
                _mm256_storeu_si256 (d, blendEight (_mm256_loadu_si256 (d), s));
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
}
