#include "dsp/eq/BandDetector.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CookbookPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVI_DETECTOR_FMA 1
#else
#define TAVI_DETECTOR_FMA 0
#endif

namespace
{
    constexpr double sqrtTwo = 1.4142135623730951;
    constexpr double lnTen = 2.302585092994045684017991454684364208;
    constexpr double powerDbPerNeper = 10.0 / lnTen;   // dB of a power ratio per natural-log unit
    constexpr double twoPi = static_cast<double> (2 * 3.141592653589793238L);

    // The series' coefficients 1/21 down to 1/3, after 1/23 (summed from the smallest term).
    constexpr double atanhTerms[] { 1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0,
                                    1.0 / 11.0, 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0 };
    constexpr double ln2High = 6.93147180369123816490e-01;   // ln 2 in a double ending in zeros: e·ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;    // and the rest of it

    /** The natural logarithm of a positive normal x within two units in its last place,
        without the library's tables or branches: x as 2^e m with m in [1/sqrt 2, sqrt 2),
        and ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172, summed to s^23. */
    double naturalLog (double x) noexcept
    {
        // Zero, below the normal range, infinite or not a number: the library's.
        if (! (x >= 2.2250738585072014e-308 && x <= 1.7976931348623157e308))
            return std::log (x);
        constexpr std::uint64_t rootHalfBits = 0x3FE6A09E667F3BCDull;   // sqrt (1/2)
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto e = (std::int64_t) (bits - rootHalfBits) >> 52;
        const std::uint64_t mantissaBits = bits - ((std::uint64_t) e << 52);
        double m;
        std::memcpy (&m, &mantissaBits, sizeof (m));
        const double s = (m - 1.0) / (m + 1.0), z = s * s;   // m - 1 is exact
        double p = 1.0 / 23.0;
        for (const double k : atanhTerms)
            p = k + z * p;
        const double twoS = s + s, exponent = (double) e;
        return exponent * ln2High + (twoS + (twoS * (z * p) + exponent * ln2Low));
    }

#if TAVI_DETECTOR_FMA
    /** naturalLog of two values at once, each lane's operations those of naturalLog (so
        the same results); false, with nothing written, when either lies outside its range. */
    bool naturalLogPair (__m128d x, __m128d& out) noexcept
    {
        const __m128d low = _mm_set1_pd (2.2250738585072014e-308), high = _mm_set1_pd (1.7976931348623157e308);
        if (_mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (x, low), _mm_cmple_pd (x, high))) != 3)
            return false;
        // e + 1024 in the top bits, then e's double through the mantissa of 2^52.
        const __m128i bits = _mm_castpd_si128 (x);
        const __m128i biasedTop = _mm_set1_epi64x ((long long) (1024ull << 52));
        const __m128i shifted = _mm_add_epi64 (_mm_sub_epi64 (bits, _mm_set1_epi64x (0x3FE6A09E667F3BCDll)), biasedTop);
        const __m128i biasedE = _mm_srli_epi64 (shifted, 52);
        const __m128i mantissaBits = _mm_add_epi64 (_mm_sub_epi64 (bits, _mm_slli_epi64 (biasedE, 52)), biasedTop);
        const __m128d twoTo52 = _mm_set1_pd (4503599627370496.0);
        const __m128d exponent = _mm_sub_pd (
            _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (biasedE, _mm_castpd_si128 (twoTo52))), twoTo52), _mm_set1_pd (1024.0));
        const __m128d m = _mm_castsi128_pd (mantissaBits), one = _mm_set1_pd (1.0);
        const __m128d sv = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one)), z = _mm_mul_pd (sv, sv);
        __m128d p = _mm_set1_pd (1.0 / 23.0);
        for (const double k : atanhTerms)
            p = _mm_add_pd (_mm_set1_pd (k), _mm_mul_pd (z, p));
        const __m128d twoS = _mm_add_pd (sv, sv);
        const __m128d rest = _mm_add_pd (_mm_mul_pd (twoS, _mm_mul_pd (z, p)), _mm_mul_pd (exponent, _mm_set1_pd (ln2Low)));
        out = _mm_add_pd (_mm_mul_pd (exponent, _mm_set1_pd (ln2High)), _mm_add_pd (twoS, rest));
        return true;
    }
#endif

    /** A power (a mean square doubled, or a programme level) in dB: 10·log10 through the
        natural logarithm. */
    double powerDb (double power) noexcept
    {
        return powerDbPerNeper * naturalLog (power + 1.0e-20);
    }

    double clampFrequency (double f, double lowest, double rate) noexcept
    {
        return std::clamp (f, lowest, 0.45 * rate);
    }

    /** Second-order low- or high-pass with the given alpha design. */
    BiquadCoeffs designPass (bool highPass, double rate, double f, double q) noexcept
    {
        return designCookbookPass (highPass, rate, f, q);
    }

    BiquadCoeffs designUnitBandPass (double rate, double f, double q) noexcept
    {
        const double w = twoPi * f / rate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        return { alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
    }
}

namespace
{
    /** A stereo band's detector sees the louder of its two channels. Both channels'
        filters run side by side in the two lanes of one vector, each lane doing the
        scalar step's operations in its order (so the same results), which halves the
        wait on each sample's recursion. */
    typedef double Pair __attribute__ ((vector_size (16)));

    /** A section's coefficients in both lanes. */
    struct PairCoeffs
    {
        Pair b0, b1, b2, a1, a2;
    };

    struct PairStep
    {
        PairCoeffs c;
        Df1State<Pair> s;

        PairStep (const BiquadCoeffs& k, const std::array<Df1State<double>, 2>& states) noexcept
            : c { { k.b0, k.b0 }, { k.b1, k.b1 }, { k.b2, k.b2 }, { k.a1, k.a1 }, { k.a2, k.a2 } },
              s { { states[0].x1, states[1].x1 },
                  { states[0].x2, states[1].x2 },
                  { states[0].y1, states[1].y1 },
                  { states[0].y2, states[1].y2 } }
        {
        }

        Pair operator() (Pair x) noexcept { return s.run (c, x); }

        void store (std::array<Df1State<double>, 2>& states) const noexcept
        {
            for (size_t k = 0; k < 2; ++k)
                states[k] = { s.x1[k], s.x2[k], s.y1[k], s.y2[k] };
        }
    };

    bool isSingleSignalPlace (int place) noexcept
    {
        return place == BandPlace::left || place == BandPlace::right || place == BandPlace::mid || place == BandPlace::side;
    }

    /** One signal's detection (one channel, mid or side, or a mono band): the state held
        in registers over the sub-block and the placement chosen once, each sample doing
        the operations of the one-sample form in its order (so the same results). */
    template<typename Input>
    void detectSingle (LevelFollower& f, int channel, int m, double c, Input input) noexcept
    {
        Df1State<double> first = f.detectorStates[(size_t) channel], second = f.secondStates[(size_t) channel];
        const BiquadCoeffs d = f.detector, s = f.second;
        double meanSquare = f.meanSquare;
        const double share = 1.0 - c;
        if (f.freeMode)
            for (int i = 0; i < m; ++i)
            {
                const double y = df1Step (s, second, df1Step (d, first, input (i)));
                meanSquare += share * (y * y - meanSquare);
            }
        else
            for (int i = 0; i < m; ++i)
            {
                const double y = df1Step (d, first, input (i));
                meanSquare += share * (y * y - meanSquare);
            }
        f.meanSquare = meanSquare;
        f.detectorStates[(size_t) channel] = first;
        if (f.freeMode)
            f.secondStates[(size_t) channel] = second;
    }

    void detectSingleSignal (LevelFollower& f, const float* a, const float* b, int numChannels, int place, int m,
                             double c) noexcept
    {
        if (numChannels < 2 || place == BandPlace::left)
            detectSingle (f, 0, m, c, [a] (int i) { return (double) a[i]; });
        else if (place == BandPlace::right)
            detectSingle (f, 1, m, c, [b] (int i) { return (double) b[i]; });
        else if (place == BandPlace::mid)
            detectSingle (f, 0, m, c, [a, b] (int i) { return (a[i] + b[i]) * 0.5; });
        else
            detectSingle (f, 0, m, c, [a, b] (int i) { return (a[i] - b[i]) * 0.5; });
    }

    void detectStereo (LevelFollower& f, const float* a, const float* b, int m, double c) noexcept
    {
        PairStep first (f.detector, f.detectorStates), second (f.second, f.secondStates);
        double meanSquare = f.meanSquare;
        const double share = 1.0 - c;
        for (int i = 0; i < m; ++i)
        {
            Pair y = first (Pair { a[i], b[i] });
            if (f.freeMode)
                y = second (y);
            const double l = y[0] * y[0], r = y[1] * y[1];
            meanSquare += share * (std::max (l, r) - meanSquare);
        }
        f.meanSquare = meanSquare;
        first.store (f.detectorStates);
        if (f.freeMode)
            second.store (f.secondStates);
    }
}

#if TAVI_DETECTOR_FMA
namespace
{
    bool detectorFmaAvailable() noexcept
    {
        static const bool has = __builtin_cpu_supports ("fma") != 0;
        return has;
    }

    /** One section in direct form I with fused multiply-adds, both lanes at once: the
        input terms and the older output's first, so that a sample waits on the last
        output through one multiply-add only. */
    struct FusedPair
    {
        __m128d b0, b1, b2, na1, na2;
        Df1State<Pair> s;   // the same lanes as __m128d

        __attribute__ ((target ("fma"))) FusedPair (const BiquadCoeffs& c, const std::array<Df1State<double>, 2>& states) noexcept
            : b0 (_mm_set1_pd (c.b0)),
              b1 (_mm_set1_pd (c.b1)),
              b2 (_mm_set1_pd (c.b2)),
              na1 (_mm_set1_pd (-c.a1)),
              na2 (_mm_set1_pd (-c.a2)),
              s { { states[0].x1, states[1].x1 },
                  { states[0].x2, states[1].x2 },
                  { states[0].y1, states[1].y1 },
                  { states[0].y2, states[1].y2 } }
        {
        }

        __attribute__ ((target ("fma"), always_inline)) inline __m128d operator() (__m128d x) noexcept
        {
            const __m128d ahead = _mm_fmadd_pd (
                na2, (__m128d) s.y2, _mm_fmadd_pd (b2, (__m128d) s.x2, _mm_fmadd_pd (b1, (__m128d) s.x1, _mm_mul_pd (b0, x))));
            const __m128d y = _mm_fmadd_pd (na1, (__m128d) s.y1, ahead);
            s.advance ((Pair) x, (Pair) y);
            return y;
        }

        void store (std::array<Df1State<double>, 2>& states) const noexcept
        {
            for (size_t k = 0; k < 2; ++k)
                states[k] = { s.x1[k], s.x2[k], s.y1[k], s.y2[k] };
        }
    };

    /** The same for one signal. */
    struct FusedSingle
    {
        double b0, b1, b2, na1, na2;
        Df1State<double> s;

        FusedSingle (const BiquadCoeffs& c, const Df1State<double>& state) noexcept
            : b0 (c.b0),
              b1 (c.b1),
              b2 (c.b2),
              na1 (-c.a1),
              na2 (-c.a2),
              s (state)
        {
        }

        __attribute__ ((target ("fma"), always_inline)) inline double operator() (double x) noexcept
        {
            const double ahead = __builtin_fma (na2, s.y2, __builtin_fma (b2, s.x2, __builtin_fma (b1, s.x1, b0 * x)));
            const double y = __builtin_fma (na1, s.y1, ahead);
            s.advance (x, y);
            return y;
        }

        Df1State<double> state() const noexcept { return s; }
    };

    /** The mean square's window as keep * mean + share * power: one multiply-add on the
        running value per sample. */
    template<bool freeMode>
    __attribute__ ((target ("fma"))) void detectStereoFused (LevelFollower& f, const float* a, const float* b, int m,
                                                             double c) noexcept
    {
        FusedPair first (f.detector, f.detectorStates), second (f.second, f.secondStates);
        const double share = 1.0 - c;
        const __m128d shareV = _mm_set_sd (share), keep = _mm_set_sd (1.0 - share);
        __m128d meanSquare = _mm_set_sd (f.meanSquare);
        for (int i = 0; i < m; ++i)
        {
            __m128d y = first (_mm_set_pd ((double) b[i], (double) a[i]));
            if constexpr (freeMode)
                y = second (y);
            const __m128d squares = _mm_mul_pd (y, y);
            // r > l ? r : l, which is std::max (l, r) also where either is NaN.
            const __m128d louder = _mm_max_sd (_mm_unpackhi_pd (squares, squares), squares);
            meanSquare = _mm_fmadd_sd (keep, meanSquare, _mm_mul_sd (shareV, louder));
        }
        f.meanSquare = _mm_cvtsd_f64 (meanSquare);
        first.store (f.detectorStates);
        if constexpr (freeMode)
            second.store (f.secondStates);
    }

    template<bool freeMode, typename Input>
    __attribute__ ((target ("fma"))) void detectSingleFused (LevelFollower& f, int channel, int m, double c, Input input) noexcept
    {
        FusedSingle first (f.detector, f.detectorStates[(size_t) channel]), second (f.second, f.secondStates[(size_t) channel]);
        const double share = 1.0 - c, keep = 1.0 - share;
        double meanSquare = f.meanSquare;
        for (int i = 0; i < m; ++i)
        {
            double y = first (input (i));
            if constexpr (freeMode)
                y = second (y);
            meanSquare = __builtin_fma (keep, meanSquare, share * (y * y));
        }
        f.meanSquare = meanSquare;
        f.detectorStates[(size_t) channel] = first.state();
        if constexpr (freeMode)
            f.secondStates[(size_t) channel] = second.state();
    }

    /** The mean square's window after one output of both channels: the louder square
        (r > l ? r : l, which is std::max (l, r) also where either is NaN) joins it. */
    __attribute__ ((target ("fma"), always_inline)) inline __m128d meanSquareStep (__m128d meanSquare, __m128d y, __m128d share,
                                                                                   __m128d keep) noexcept
    {
        const __m128d squares = _mm_mul_pd (y, y);
        const __m128d louder = _mm_max_sd (_mm_unpackhi_pd (squares, squares), squares);
        return _mm_fmadd_sd (keep, meanSquare, _mm_mul_sd (share, louder));
    }

    /** detectStereoFused over the sub-blocks of `length` samples of `total` (free mode
        aside), the state kept in registers from one to the next: each sub-block's mean
        square and filter states, after the run-away restart of detectLevel, to `keep`. */
    template<typename Keep>
    __attribute__ ((target ("fma"))) void detectStereoStepsFused (const LevelFollower& f, const float* a, const float* b,
                                                                  int total, int length, double c, Keep keep) noexcept
    {
        FusedPair first (f.detector, f.detectorStates);
        const double share = 1.0 - c;
        const __m128d shareV = _mm_set_sd (share), keepV = _mm_set_sd (1.0 - share);
        __m128d meanSquare = _mm_set_sd (f.meanSquare);
        std::array<Df1State<double>, 2> states;
        for (int done = 0; done < total;)
        {
            const int m = std::min (length, total - done);
            const float* const x = a + done;
            const float* const y = b + done;
            // Four samples of both channels read and converted together, each sample's
            // arithmetic its own.
            int i = 0;
            for (; i + 4 <= m; i += 4)
            {
                const __m128 l = _mm_loadu_ps (x + i), r = _mm_loadu_ps (y + i);
                const __m128 low = _mm_unpacklo_ps (l, r), high = _mm_unpackhi_ps (l, r);   // l0 r0 l1 r1, l2 r2 l3 r3
                meanSquare = meanSquareStep (meanSquare, first (_mm_cvtps_pd (low)), shareV, keepV);
                meanSquare = meanSquareStep (meanSquare, first (_mm_cvtps_pd (_mm_movehl_ps (low, low))), shareV, keepV);
                meanSquare = meanSquareStep (meanSquare, first (_mm_cvtps_pd (high)), shareV, keepV);
                meanSquare = meanSquareStep (meanSquare, first (_mm_cvtps_pd (_mm_movehl_ps (high, high))), shareV, keepV);
            }
            for (; i < m; ++i)
                meanSquare = meanSquareStep (meanSquare, first (_mm_set_pd ((double) y[i], (double) x[i])), shareV, keepV);
            done += m;
            if (! std::isfinite (_mm_cvtsd_f64 (meanSquare)))
            {
                meanSquare = _mm_setzero_pd();
                first.s = {};
            }
            first.store (states);
            keep (_mm_cvtsd_f64 (meanSquare), states, m);
        }
    }

    /** The same for one signal (channel `channel` of the states); the other channel's
        state stands, but for the run-away restart, which clears both. */
    template<typename Input, typename Keep>
    __attribute__ ((target ("fma"))) void detectSingleStepsFused (const LevelFollower& f, int channel, int total, int length,
                                                                  double c, Input input, Keep keep) noexcept
    {
        FusedSingle first (f.detector, f.detectorStates[(size_t) channel]);
        const double share = 1.0 - c, keepShare = 1.0 - share;
        double meanSquare = f.meanSquare;
        std::array<Df1State<double>, 2> states = f.detectorStates;
        for (int done = 0; done < total;)
        {
            const int m = std::min (length, total - done);
            for (int i = 0; i < m; ++i)
            {
                const double y = first (input (done + i));
                meanSquare = __builtin_fma (keepShare, meanSquare, share * (y * y));
            }
            done += m;
            if (! std::isfinite (meanSquare))
            {
                meanSquare = 0.0;
                first.s = {};
                states = {};
            }
            states[(size_t) channel] = first.state();
            keep (meanSquare, states, m);
        }
    }

    template<typename Input>
    void detectSingleFusedAny (LevelFollower& f, int channel, int m, double c, Input input) noexcept
    {
        if (f.freeMode)
            detectSingleFused<true> (f, channel, m, c, input);
        else
            detectSingleFused<false> (f, channel, m, c, input);
    }
}
#endif

namespace
{
    bool detectsFused (const LevelFollower& f) noexcept
    {
#if TAVI_DETECTOR_FMA
        return ! f.plainArithmetic && detectorFmaAvailable();
#else
        (void) f;
        return false;
#endif
    }

    void detectSingleSignalFused (LevelFollower& f, const float* a, const float* b, int numChannels, int place, int m,
                                  double c) noexcept
    {
#if TAVI_DETECTOR_FMA
        if (numChannels < 2 || place == BandPlace::left)
            detectSingleFusedAny (f, 0, m, c, [a] (int i) { return (double) a[i]; });
        else if (place == BandPlace::right)
            detectSingleFusedAny (f, 1, m, c, [b] (int i) { return (double) b[i]; });
        else if (place == BandPlace::mid)
            detectSingleFusedAny (f, 0, m, c, [a, b] (int i) { return (a[i] + b[i]) * 0.5; });
        else
            detectSingleFusedAny (f, 0, m, c, [a, b] (int i) { return (a[i] - b[i]) * 0.5; });
#else
        (void) f, (void) a, (void) b, (void) numChannels, (void) place, (void) m, (void) c;
#endif
    }

    void detectStereoFusedAny (LevelFollower& f, const float* a, const float* b, int m, double c) noexcept
    {
#if TAVI_DETECTOR_FMA
        if (f.freeMode)
            detectStereoFused<true> (f, a, b, m, c);
        else
            detectStereoFused<false> (f, a, b, m, c);
#else
        (void) f, (void) a, (void) b, (void) m, (void) c;
#endif
    }
}

//==============================================================================
void resetLevelFollower (LevelFollower& f) noexcept
{
    const bool plain = f.plainArithmetic;
    f = LevelFollower {};
    f.plainArithmetic = plain;
    f.detector = BiquadCoeffs { 0.0, 0.0, 0.0, 0.0, 0.0 };
    f.second = BiquadCoeffs { 0.0, 0.0, 0.0, 0.0, 0.0 };
    f.levelDb = -120.0;
}

void detectorDesign (LevelFollower& f, int shapeCode, double sampleRate, double frequency, double q) noexcept
{
    f.freeMode = false;
    f.shape = shapeCode;
    f.frequency = frequency;
    f.q = q;

    if (shapeCode == BandShape::tiltShelf || shapeCode == BandShape::flatTilt)
    {
        f.detector = BiquadCoeffs {};
        return;
    }
    if (shapeCode == BandShape::lowShelf || shapeCode == BandShape::highShelf)
    {
        const double shelfQ = std::clamp (0.99 * std::pow (std::max (q, 0.025), 0.469), 0.3, 10.0);
        const double at = shapeCode == BandShape::lowShelf ? frequency * 1.065 : frequency * 0.9389671361502347;
        f.detector = designPass (shapeCode == BandShape::highShelf, sampleRate, clampFrequency (at, 10.0, sampleRate), shelfQ);
        return;
    }
    f.detector = designUnitBandPass (sampleRate, clampFrequency (frequency, 10.0, sampleRate), std::clamp (q * 1.08, 0.3, 13.0));
}

void detectorDesignFree (LevelFollower& f, double sampleRate, double low, double high) noexcept
{
    const double q = 1.0 / sqrtTwo;
    f.detector = designPass (true, sampleRate, clampFrequency (low, 5.0, sampleRate), q);
    f.second = designPass (false, sampleRate, clampFrequency (std::max (low * 1.01, high), 5.0, sampleRate), q);
    f.freeMode = true;
    f.freeLow = low;
    f.freeHigh = high;
    f.shape = -2;
}

void followBandShape (LevelFollower& f, int shapeCode, double sampleRate, double frequency, double q) noexcept
{
    if (f.freeMode || f.shape != shapeCode || movedBeyond (f.frequency, frequency, 0.002) || movedBeyond (f.q, q, 0.002))
        detectorDesign (f, shapeCode, sampleRate, frequency, q);
}

void followFreeRange (LevelFollower& f, double sampleRate, double low, double high) noexcept
{
    if (! f.freeMode || low != f.freeLow || high != f.freeHigh)
        detectorDesignFree (f, sampleRate, low, high);
}

namespace
{
    /** The mean-square window's coefficient, kept while its frequency and rate stay. */
    double windowCoefficientFor (LevelFollower& f, double frequency, double rate) noexcept
    {
        if (frequency != f.windowFrequency || rate != f.windowRate)
        {
            f.windowCoefficient = std::exp (-1.0 / (std::clamp (1.5 / frequency, 0.002, 0.04) * rate));
            f.windowFrequency = frequency;
            f.windowRate = rate;
        }
        return f.windowCoefficient;
    }

    /** The level of a mean square in dB, floored at -120 dB. */
    double levelOf (double meanSquare) noexcept
    {
        return std::max (-120.0, powerDb (2.0 * meanSquare));
    }
}

double detectLevel (LevelFollower& f, const float* a, const float* b, int numChannels, int place, int m, double frequency,
                    double rate) noexcept
{
    const double c = windowCoefficientFor (f, frequency, rate);
    const bool stereo = numChannels >= 2 && ! isSingleSignalPlace (place);
    if (detectsFused (f))
    {
        if (stereo)
            detectStereoFusedAny (f, a, b, m, c);
        else
            detectSingleSignalFused (f, a, b, numChannels, place, m, c);
    }
    else if (stereo)
        detectStereo (f, a, b, m, c);
    else
        detectSingleSignal (f, a, b, numChannels, place, m, c);

    // A detector that ran away starts again rather than holding the band hostage.
    if (! std::isfinite (f.meanSquare))
    {
        f.meanSquare = 0.0;
        for (auto& s : f.detectorStates) s = {};
        for (auto& s : f.secondStates) s = {};
    }
    f.levelDb = levelOf (f.meanSquare);
    return f.levelDb;
}

void detectLevelsAhead (LevelFollower& f, DetectionAhead& ahead, const float* a, const float* b, int numChannels, int place,
                        int start, int total, int length, double frequency, double rate) noexcept
{
    ahead.forget();
    if (length <= 0 || f.freeMode)   // free mode's second filter is not kept in a step
        return;
    total = std::min (total, DetectionAhead::most * length);

#if TAVI_DETECTOR_FMA
    if (detectsFused (f))
    {
        // One pass over the sub-blocks with the filter in registers, each sub-block's
        // operations those of detectLevel, and the levels taken after it.
        const double c = windowCoefficientFor (f, frequency, rate);
        int done = 0;
        auto keep = [&ahead, &done, start] (double meanSquare, const std::array<Df1State<double>, 2>& states, int m)
        {
            auto& step = ahead.steps[(size_t) ahead.count++];
            step.states = states;
            step.meanSquare = meanSquare;
            step.start = start + done;
            step.length = m;
            step.dynamics = false;
            done += m;
        };
        if (numChannels >= 2 && ! isSingleSignalPlace (place))
            detectStereoStepsFused (f, a, b, total, length, c, keep);
        else if (numChannels < 2 || place == BandPlace::left)
            detectSingleStepsFused (
                f, 0, total, length, c, [a] (int i) { return (double) a[i]; }, keep);
        else if (place == BandPlace::right)
            detectSingleStepsFused (
                f, 1, total, length, c, [b] (int i) { return (double) b[i]; }, keep);
        else if (place == BandPlace::mid)
            detectSingleStepsFused (
                f, 0, total, length, c, [a, b] (int i) { return (a[i] + b[i]) * 0.5; }, keep);
        else
            detectSingleStepsFused (
                f, 0, total, length, c, [a, b] (int i) { return (a[i] - b[i]) * 0.5; }, keep);
        int k = 0;
        for (; k + 2 <= ahead.count; k += 2)
        {
            auto& one = ahead.steps[(size_t) k];
            auto& two = ahead.steps[(size_t) k + 1];
            // levelOf of both, two at a time.
            const __m128d power
                = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (2.0), _mm_set_pd (two.meanSquare, one.meanSquare)), _mm_set1_pd (1.0e-20));
            __m128d logarithm;
            if (! naturalLogPair (power, logarithm))
                break;
            const __m128d levels = _mm_max_pd (_mm_mul_pd (_mm_set1_pd (powerDbPerNeper), logarithm), _mm_set1_pd (-120.0));
            one.levelDb = _mm_cvtsd_f64 (levels);
            two.levelDb = _mm_cvtsd_f64 (_mm_unpackhi_pd (levels, levels));
        }
        for (; k < ahead.count; ++k)
        {
            auto& step = ahead.steps[(size_t) k];
            step.levelDb = levelOf (step.meanSquare);
        }
        return;
    }
#endif

    LevelFollower work = f;
    for (int done = 0; done < total && ahead.count < DetectionAhead::most;)
    {
        const int m = std::min (length, total - done);
        auto& step = ahead.steps[(size_t) ahead.count++];
        step.levelDb = detectLevel (work, a + done, b + done, numChannels, place, m, frequency, rate);
        step.states = work.detectorStates;
        step.meanSquare = work.meanSquare;
        step.start = start + done;
        step.length = m;
        step.dynamics = false;
        done += m;
    }
    f.windowFrequency = work.windowFrequency;
    f.windowRate = work.windowRate;
    f.windowCoefficient = work.windowCoefficient;
}

bool takeDetectionStep (LevelFollower& f, DetectionAhead& ahead, int start, int length, double& levelDb, double* gainDb) noexcept
{
    if (ahead.next >= ahead.count)
        return false;
    const auto& step = ahead.steps[(size_t) ahead.next];
    if (step.start != start || step.length != length || (gainDb != nullptr && ! step.dynamics))
    {
        ahead.forget();
        return false;
    }
    ++ahead.next;
    f.detectorStates = step.states;
    f.meanSquare = step.meanSquare;
    f.levelDb = levelDb = step.levelDb;
    if (gainDb != nullptr)
    {
        f.fast = step.fast;
        f.slow = step.slow;
        f.programLevel = step.programLevel;
        f.gainSign = step.gainSign;
        *gainDb = step.gainDb;
    }
    return true;
}

//==============================================================================
double softKnee (double x, double width) noexcept
{
    if (x <= -width * 0.5) return 0.0;
    if (x >= width * 0.5)  return x;
    return (x + width * 0.5) * (x + width * 0.5) / (2.0 * width);
}

namespace
{
    /** a where the comparison's mask is set, else b: chosen rather than branched on, for
        comparisons a level's noise decides afresh each sub-block. */
#if TAVI_DETECTOR_FMA
    using Mask = __m128d;
    inline Mask lessOrEqual (double x, double y) noexcept
    {
        return _mm_cmple_sd (_mm_set_sd (x), _mm_set_sd (y));
    }
    inline Mask greaterOrEqual (double x, double y) noexcept
    {
        return _mm_cmpge_sd (_mm_set_sd (x), _mm_set_sd (y));
    }
    inline Mask greater (double x, double y) noexcept
    {
        return _mm_cmpgt_sd (_mm_set_sd (x), _mm_set_sd (y));
    }
    inline Mask less (double x, double y) noexcept
    {
        return _mm_cmplt_sd (_mm_set_sd (x), _mm_set_sd (y));
    }
    inline double choose (Mask mask, double a, double b) noexcept
    {
        return _mm_cvtsd_f64 (_mm_or_pd (_mm_and_pd (mask, _mm_set_sd (a)), _mm_andnot_pd (mask, _mm_set_sd (b))));
    }
#else
    using Mask = bool;
    inline Mask lessOrEqual (double x, double y) noexcept
    {
        return x <= y;
    }
    inline Mask greaterOrEqual (double x, double y) noexcept
    {
        return x >= y;
    }
    inline Mask greater (double x, double y) noexcept
    {
        return x > y;
    }
    inline Mask less (double x, double y) noexcept
    {
        return x < y;
    }
    inline double choose (Mask mask, double a, double b) noexcept
    {
        return mask ? a : b;
    }
#endif

    /** softKnee of a width given by its half and the reciprocal of twice itself. */
    inline double kneeOf (double x, double half, double perTwiceWidth) noexcept
    {
        const double inside = (x + half) * (x + half) * perTwiceWidth;
        return choose (lessOrEqual (x, -half), 0.0, choose (greaterOrEqual (x, half), x, inside));
    }

    /** dynGainComputer of one range, its knees' widths and their reciprocals taken once. */
    struct GainCurve
    {
        explicit GainCurve (double rangeDb) noexcept
            : range (rangeDb)
        {
            if (range <= 0.0)
                return;
            const double width = 4.0 + 0.04667 * range * range, limit = std::min (0.25 * range, 1.0);
            offset = 0.002 * range + 0.03;
            overHalf = width * 0.5;
            overPer = 1.0 / (2.0 * width);
            limitHalf = limit * 0.5;
            limitPer = 1.0 / (2.0 * limit);
        }

        double operator() (double level, double threshold) const noexcept
        {
            if (range <= 0.0)
                return 0.0;
            const double over = kneeOf (level - threshold - offset, overHalf, overPer);
            const double limited = range - kneeOf (range - over, limitHalf, limitPer);
            return std::clamp (limited, 0.0, range);
        }

        double range, offset = 0.0, overHalf = 0.0, overPer = 0.0, limitHalf = 0.0, limitPer = 0.0;
    };
}

double dynGainComputer (double level, double threshold, double range) noexcept
{
    return GainCurve (range) (level, threshold);
}

namespace
{
    /** The fast release's knots (release time to fast release time, in ms) and their
        logarithms, taken once when the library loads. */
    struct ReleaseKnots
    {
        std::array<double, 5> x { 111.3, 146.0, 239.1, 362.9, 538.7 };
        std::array<double, 5> y { 10.1, 24.5, 61.1, 109.9, 238.5 };
        std::array<double, 5> logX {}, logY {};

        ReleaseKnots() noexcept
        {
            for (size_t i = 0; i < x.size(); ++i)
            {
                logX[i] = std::log (x[i]);
                logY[i] = std::log (y[i]);
            }
        }
    };

    const ReleaseKnots releaseKnots;
}

double releaseFastTime (double x) noexcept
{
    const auto& xs = releaseKnots.x;
    const auto& ys = releaseKnots.y;
    if (x <= xs[0]) return x * ys[0] / xs[0];
    if (x >= xs[4]) return x * ys[4] / xs[4];
    size_t segment = 0;
    while (segment < 3 && xs[segment + 1] < x)
        ++segment;
    const auto& logX = releaseKnots.logX;
    const auto& logY = releaseKnots.logY;
    const double t = (std::log (x) - logX[segment]) / (logX[segment + 1] - logX[segment]);
    return std::exp (logY[segment] + t * (logY[segment + 1] - logY[segment]));
}

namespace
{
    /** The share of the way to its goal an envelope of this time covers in one step. */
    double envelopeShare (double seconds, double timeMs) noexcept
    {
        return 1.0 - std::exp (-seconds / (std::max (timeMs, 0.05) * 0.001));
    }

    /** The attack, fast and slow release of `dualRelease` with the shares taken once
        for a step and times (they move only with the parameters): the same values. */
    __attribute__ ((always_inline)) inline void followerRelease (LevelFollower& f, double target, double attackMs,
                                                                 double releaseMs, double seconds) noexcept
    {
        if (seconds != f.envelopeSeconds || attackMs != f.envelopeAttackMs || releaseMs != f.envelopeReleaseMs)
        {
            f.attackShare = envelopeShare (seconds, attackMs);
            f.fastShare = envelopeShare (seconds, releaseFastTime (releaseMs));
            f.slowShare = envelopeShare (seconds, releaseMs);
            f.envelopeSeconds = seconds;
            f.envelopeAttackMs = attackMs;
            f.envelopeReleaseMs = releaseMs;
        }
        // The attack takes both envelopes up together; the release lets the fast one go
        // and the slow one follow it.
        const double attacked = f.slow + f.attackShare * (target - f.slow);
        const double fast = f.fast + f.fastShare * (target - f.fast);
        const double slow = f.slow + f.slowShare * (fast - f.slow);
        const Mask attacks = greater (target, f.slow);
        f.fast = choose (attacks, attacked, fast);
        f.slow = choose (attacks, attacked, slow);
    }
}

void dualRelease (double& fast, double& slow, double target, double attackMs, double releaseMs, double seconds) noexcept
{
    auto approach
        = [seconds] (double& value, double goal, double timeMs) { value += envelopeShare (seconds, timeMs) * (goal - value); };
    if (target > slow)
    {
        double value = slow;
        approach (value, target, attackMs);
        fast = slow = value;
        return;
    }
    approach (fast, target, releaseFastTime (releaseMs));
    approach (slow, fast, releaseMs);
}

namespace
{
    /** bandDynamicsStep with the gain curve of the settings' range made. */
    __attribute__ ((always_inline)) inline double dynamicsStep (LevelFollower& follower, double level,
                                                                const BandDynamicsSettings& settings, const GainCurve& curve,
                                                                double seconds) noexcept
    {
        const double range = settings.rangeDb;
        const double magnitude = curve.range;

        double threshold;
        if (settings.autoThreshold)
        {
            // The threshold follows the programme level, quickly up and slowly down.
            if (seconds != follower.programSeconds)
            {
                follower.programRiseShare = 1.0 - std::exp (-seconds / 0.1);
                follower.programFallShare = 1.0 - std::exp (-seconds / 2.64);
                follower.programSeconds = seconds;
            }
            const double power = 2.0 * follower.meanSquare;
            const double share
                = choose (less (follower.programLevel, power), follower.programRiseShare, follower.programFallShare);
            follower.programLevel += share * (power - follower.programLevel);
            threshold = std::max (powerDb (follower.programLevel) - magnitude - 0.1, -40.0 - magnitude);
        }
        else
        {
            threshold = settings.thresholdDb;
        }

        const double reduction = curve (level, threshold);
        followerRelease (follower, reduction, settings.attackMs, settings.releaseMs, seconds);
        // A range of 0 lets the gain left by the last range go by its release on the same side.
        if (range != 0.0)
            follower.gainSign = range < 0.0 ? -1.0 : 1.0;
        return follower.gainSign * roundToHundredth (follower.slow);
    }
}

double bandDynamicsStep (LevelFollower& follower, double level, const BandDynamicsSettings& settings, double seconds) noexcept
{
    return dynamicsStep (follower, level, settings, GainCurve (std::abs (settings.rangeDb)), seconds);
}

void stepDynamicsAhead (LevelFollower& f, DetectionAhead& ahead, const BandDynamicsSettings& settings, double rate) noexcept
{
    LevelFollower work = f;
    const GainCurve curve (std::abs (settings.rangeDb));
    int length = -1;
    double seconds = 0.0;
    for (int k = ahead.next; k < ahead.count; ++k)
    {
        auto& step = ahead.steps[(size_t) k];
        work.meanSquare = step.meanSquare;   // the auto threshold reads it
        work.levelDb = step.levelDb;
        if (step.length != length)
        {
            length = step.length;
            seconds = length / rate;
        }
        step.gainDb = dynamicsStep (work, step.levelDb, settings, curve, seconds);
        step.fast = work.fast;
        step.slow = work.slow;
        step.programLevel = work.programLevel;
        step.gainSign = work.gainSign;
        step.dynamics = true;
    }
    // The shares taken for the steps' lengths and times, as the steps themselves take them.
    f.envelopeSeconds = work.envelopeSeconds;
    f.envelopeAttackMs = work.envelopeAttackMs;
    f.envelopeReleaseMs = work.envelopeReleaseMs;
    f.attackShare = work.attackShare;
    f.fastShare = work.fastShare;
    f.slowShare = work.slowShare;
    f.programSeconds = work.programSeconds;
    f.programRiseShare = work.programRiseShare;
    f.programFallShare = work.programFallShare;
}
