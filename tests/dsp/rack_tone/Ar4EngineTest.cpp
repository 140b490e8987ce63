// The AR-4: the band sections against their stated levels (through the bilinear warp of
// the oversampled rate), their stability over the whole pot square, the switch cascades,
// the knob and output laws, and the engine's crossfades, EQ In fade and state clears.

#include "dsp/rack_tone/Ar4Engine.h"
#include "dsp/rack_tone/Ar4Tables.h"

#include <Eigen/Dense>
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using toneTest::rms;
    using toneTest::sine;

    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    double db (cd v) { return 20.0 * std::log10 (std::abs (v)); }

    /** H(z) = Dd + Cd (zI - Ad)^-1 Bd of a discrete section. */
    template <int N, typename Section>
    cd sectionResponse (const Section& s, cd z)
    {
        Eigen::Matrix<cd, N, N> m;
        Eigen::Matrix<cd, N, 1> b;
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
                m (r, c) = (r == c ? z : cd (0.0)) - s.Ad[r][c];
            b (r) = s.Bd[r];
        }
        const Eigen::Matrix<cd, N, 1> x = m.partialPivLu().solve (b);
        cd y = s.Dd;
        for (int r = 0; r < N; ++r)
            y += s.Cd[r] * x (r);
        return y;
    }

    constexpr double osRate = 192000.0;

    /** The digital frequency whose bilinear warp lands on the analog frequency f. */
    double warpedBack (double f) { return osRate / pi * std::atan (pi * f / osRate); }

    /** Level in dB of one section at an analog frequency, designed at the oversampled rate. */
    double sectionDb (bool sectionA, int code, double a, double b, double hz)
    {
        const cd z = std::polar (1.0, 2.0 * pi * warpedBack (hz) / osRate);
        if (sectionA)
        {
            Ar4SectionA s;
            ar4DesignSectionA (s, ar4SectionAFits[code], a, b, osRate);
            return db (sectionResponse<3> (s, z));
        }
        Ar4SectionB s;
        ar4DesignSectionB (s, ar4SectionBFits[code], a, b, osRate);
        return db (sectionResponse<4> (s, z));
    }

    /** One telling row: which band is at +15 dB, its switch index, and its levels (a peak
        or a dip is found by a scan). */
    struct BandRow
    {
        const char* name;
        int band;            // 0 LF, 1 HF, 2 LMF, 3 HMF
        int index;
        std::vector<std::pair<double, double>> levels;
        double extremumHz = 0.0, extremumDb = 0.0;   // a peak (LMF/HMF) or a dip (HF)
    };

    const std::vector<BandRow>& bandRows()
    {
        static const std::vector<BandRow> rows {
            { "LF 150", 0, 0, { { 20, 17.7 }, { 150, 16.6 }, { 1000, 11.3 } } },
            { "LF 100", 0, 1, { { 20, 18.3 }, { 100, 17.3 }, { 1000, 7.5 } } },
            { "LF 80", 0, 2, { { 20, 18.3 }, { 80, 16.9 }, { 1000, 4.1 } } },
            { "LF 50", 0, 3, { { 20, 18.0 }, { 50, 16.6 }, { 1000, 1.3 } } },
            { "HF 15k", 1, 0, { { 15000, 13.3 }, { 20000, 14.4 } }, 850, -1.0 },
            { "HF 12k", 1, 1, { { 12000, 14.7 }, { 20000, 15.8 } }, 450, -1.0 },
            { "HF 10k", 1, 2, { { 10000, 15.3 }, { 20000, 16.2 } }, 300, -1.0 },
            { "HF 8k", 1, 3, { { 8000, 15.7 }, { 20000, 16.3 } }, 200, -1.0 },
            { "LMF 2k", 2, 0, {}, 1830, 13.0 },
            { "LMF 1k", 2, 1, {}, 910, 14.4 },
            { "LMF 500", 2, 2, {}, 475, 14.9 },
            { "LMF 250", 2, 3, {}, 280, 15.0 },
            { "HMF 9k", 3, 0, {}, 8700, 15.0 },
            { "HMF 7k", 3, 1, {}, 7300, 14.9 },
            { "HMF 5k", 3, 2, {}, 5100, 14.7 },
            { "HMF 3k", 3, 3, {}, 3200, 14.2 },
        };
        return rows;
    }

    /** The section, code and pots of a row: its band at `pot`, the partner at 0.5 on its
        default switch (index 2 for all four bands). */
    struct Setting { bool sectionA; int code; double a, b; };

    Setting settingFor (const BandRow& r, double pot)
    {
        switch (r.band)
        {
            case 0:  return { true, 2 + 4 * r.index, pot, 0.5 };
            case 1:  return { true, r.index + 4 * 2, 0.5, pot };
            case 2:  return { false, 2 + 4 * r.index, pot, 0.5 };
            default: return { false, r.index + 4 * 2, 0.5, pot };
        }
    }

    /** Routh-Hurwitz: every root of c0 + c1 s + ... + cN s^N in the open left half-plane. */
    bool hurwitz (const double* c, int n)
    {
        for (int i = 0; i <= n; ++i)
            if (! (c[i] > 0.0))
                return false;
        if (n == 3)
            return c[2] * c[1] > c[3] * c[0];
        // n == 4
        return c[3] * c[2] > c[4] * c[1] && c[3] * c[2] * c[1] > c[4] * c[1] * c[1] + c[3] * c[3] * c[0];
    }

    double cascadeDb (int set, int highPass, int lowPass, double hz)
    {
        const double fs = set == 0 ? 192000.0 : 176400.0;
        const cd z1 = std::polar (1.0, -2.0 * pi * hz / fs);
        auto response = [&] (const Ar4Biquad& q) {
            return (q.b0 + q.b1 * z1 + q.b2 * z1 * z1) / (1.0 + q.a1 * z1 + q.a2 * z1 * z1);
        };
        const auto& h = ar4SwitchTables[set].hp[highPass];
        const auto& l = ar4SwitchTables[set].lp[lowPass];
        cd v = h.gain * l.gain;
        for (int i = 0; i < h.count; ++i)
            v *= response (h.s[i]);
        for (int i = 0; i < l.count; ++i)
            v *= response (l.s[i]);
        return db (v);
    }

    /** Runs the engine over a stereo buffer in blocks. */
    void run (Ar4Engine& e, std::vector<float>& left, std::vector<float>& right, const Ar4Params& p, int block = 256,
              float mix = 1.0f)
    {
        for (size_t at = 0; at < left.size(); at += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, left.size() - at);
            float* ch[] { left.data() + at, right.data() + at };
            e.process (ch, 2, n, p, nullptr, mix);
        }
    }

    std::unique_ptr<Ar4Engine> prepared (double fs)
    {
        auto e = std::make_unique<Ar4Engine>();
        e->prepare (fs);
        return e;
    }
}

//==============================================================================
TEST (Ar4Sections, EveryStatedBandLevelThroughTheWarpOfTheOversampledRate)
{
    for (const auto& r : bandRows())
        for (double sign : { 1.0, -1.0 })   // a band at -15 dB gives the same curve negated
        {
            const auto s = settingFor (r, sign > 0 ? 1.0 : 0.0);
            for (auto [hz, level] : r.levels)
                EXPECT_NEAR (sectionDb (s.sectionA, s.code, s.a, s.b, hz), sign * level, 0.3) << r.name << " at " << hz;

            if (r.extremumHz > 0.0)
            {
                // The peak (or the dip) over a fine log scan.
                const bool peak = r.band >= 2;
                const double lo = peak ? 100.0 : 20.0, hi = peak ? 20000.0 : 5000.0;
                double bestHz = lo, best = peak ? -1e9 : 1e9;
                for (double hz = lo; hz <= hi; hz *= 1.002)
                {
                    const double v = sign * sectionDb (s.sectionA, s.code, s.a, s.b, hz);
                    if (peak ? v > best : v < best)
                    {
                        best = v;
                        bestHz = hz;
                    }
                }
                EXPECT_NEAR (best, r.extremumDb, 0.3) << r.name;
                EXPECT_NEAR (bestHz / r.extremumHz, 1.0, 0.05) << r.name;
            }
        }
}

TEST (Ar4Sections, CentredPotsAreFlatAndMirroredPotsInvertExactly)
{
    for (int code = 0; code < 16; ++code)
    {
        EXPECT_NEAR (sectionDb (true, code, 0.5, 0.5, 1000.0), 0.0, 1e-9) << code;
        EXPECT_NEAR (sectionDb (false, code, 0.5, 0.5, 1000.0), 0.0, 1e-9) << code;
        for (auto [a, b] : { std::pair<double, double> { 1.0, 1.0 }, { 0.0, 0.7 }, { 0.83, 0.21 }, { 0.3, 0.95 } })
            for (double hz : { 20.0, 300.0, 3000.0, 18000.0 })
            {
                double numA[4], denA[4], numB[5], denB[5];
                ar4SurfaceFitA (ar4SectionAFits[code], a, b, numA, denA);
                ar4SurfaceFitB (ar4SectionBFits[code], a, b, numB, denB);
                double mNumA[4], mDenA[4], mNumB[5], mDenB[5];
                ar4SurfaceFitA (ar4SectionAFits[code], 1.0 - a, 1.0 - b, mNumA, mDenA);
                ar4SurfaceFitB (ar4SectionBFits[code], 1.0 - a, 1.0 - b, mNumB, mDenB);
                const cd s (0.0, hz / 1000.0);
                auto poly = [&] (const double* c, int n) {
                    cd v = 0.0;
                    for (int i = n; i >= 0; --i)
                        v = v * s + c[i];
                    return v;
                };
                const cd productA = poly (numA, 3) / poly (denA, 3) * poly (mNumA, 3) / poly (mDenA, 3);
                const cd productB = poly (numB, 4) / poly (denB, 4) * poly (mNumB, 4) / poly (mDenB, 4);
                EXPECT_NEAR (std::abs (productA - 1.0), 0.0, 1e-12) << code;
                EXPECT_NEAR (std::abs (productB - 1.0), 0.0, 1e-12) << code;
                // The digital sections too: H(a, b) + H(1 - a, 1 - b) = 0 dB.
                EXPECT_NEAR (sectionDb (true, code, a, b, hz) + sectionDb (true, code, 1.0 - a, 1.0 - b, hz), 0.0, 1e-7);
                EXPECT_NEAR (sectionDb (false, code, a, b, hz) + sectionDb (false, code, 1.0 - a, 1.0 - b, hz), 0.0, 1e-7);
            }
    }
}

TEST (Ar4Sections, NumeratorsAndDenominatorsAreHurwitzOverAFinePotGridAtEveryCode)
{
    // D at (a, b) is N at (1 - a, 1 - b): the numerator over the whole square covers both.
    constexpr int steps = 200;
    for (int code = 0; code < 16; ++code)
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j)
            {
                const double a = i / (double) steps, b = j / (double) steps;
                double numA[4], denA[4], numB[5], denB[5];
                ar4SurfaceFitA (ar4SectionAFits[code], a, b, numA, denA);
                ar4SurfaceFitB (ar4SectionBFits[code], a, b, numB, denB);
                ASSERT_TRUE (hurwitz (numA, 3)) << "A code " << code << " at " << a << ", " << b;
                ASSERT_TRUE (hurwitz (numB, 4)) << "B code " << code << " at " << a << ", " << b;
            }
}

TEST (Ar4Switches, StatedLevelsAtBothOversampledRates)
{
    struct Point { const char* name; int highPass, lowPass; double hz, level; };
    const Point points[] {
        { "none", 0, 0, 5.0, -0.66 },     { "none", 0, 0, 10000.0, 0.24 },
        { "HP 100", 1, 0, 100.0, -4.0 },  { "HP 50", 2, 0, 60.0, -3.2 },   { "HP 50", 2, 0, 50.0, -4.1 },
        { "HP 25", 4, 0, 25.0, -4.8 },    { "HP all", 7, 0, 100.0, -6.2 }, { "HP all", 7, 0, 20.0, -30.0 },
        { "LP 9", 0, 1, 9000.0, -3.0 },   { "LP 12", 0, 2, 12000.0, -2.9 }, { "LP 15", 0, 4, 15000.0, -3.1 },
        { "LP all", 0, 7, 10000.0, -18.8 },
    };
    for (int set = 0; set < 2; ++set)
        for (const auto& p : points)
            EXPECT_NEAR (cascadeDb (set, p.highPass, p.lowPass, p.hz), p.level, 0.3) << p.name << " at " << p.hz << " set " << set;

    // The fixed shaping is common to every high-pass code, and combinations cut deeper.
    for (int code = 0; code < 8; ++code)
    {
        EXPECT_NEAR (cascadeDb (0, code, 0, 10000.0), 0.24, 0.3) << code;
        EXPECT_NEAR (cascadeDb (0, 0, code, 1000.0), code == 0 ? 0.0 : -0.6, 0.15) << code;
    }
    EXPECT_LT (cascadeDb (0, 3, 0, 50.0), cascadeDb (0, 2, 0, 50.0));
    EXPECT_LT (cascadeDb (0, 3, 0, 50.0), cascadeDb (0, 1, 0, 50.0));
    EXPECT_LT (cascadeDb (0, 0, 3, 9000.0), cascadeDb (0, 0, 1, 9000.0));
}

//==============================================================================
TEST (Ar4Engine, KnobAndOutputLaws)
{
    EXPECT_EQ (ar4GainKnobPosition (15.0f), 1.0);
    EXPECT_EQ (ar4GainKnobPosition (-15.0f), 0.0);
    EXPECT_EQ (ar4GainKnobPosition (7.5f), 0.75);
    EXPECT_EQ (ar4GainKnobPosition (0.0f), 0.5);
    EXPECT_EQ (ar4GainKnobPosition (40.0f), 1.0);
    EXPECT_EQ (ar4GainKnobPosition (-40.0f), 0.0);
    EXPECT_EQ (std::fmod (ar4GainKnobPosition (3.3f) * 32768.0, 1.0), 0.0);   // steps of 1/32768

    EXPECT_EQ (ar4OutputGain (12.0f), 4.0);
    EXPECT_EQ (ar4OutputGain (-24.0f), 0.0625);
    EXPECT_NEAR (ar4OutputGain (0.0f), 1.0, 1e-4);   // its pot is quantised like the bands
    EXPECT_EQ (ar4OutputGain (30.0f), 4.0);
    EXPECT_NEAR (ar4OutputGain (6.0f), 2.0, 1e-3);   // a doubling per 6 dB
}

TEST (Ar4Engine, LatencyAndOversamplingByRate)
{
    struct Case { double fs; int factor, latency; double osRate; };
    for (const auto& c : { Case { 44100, 4, 32, 176400 }, Case { 48000, 4, 32, 192000 }, Case { 88200, 2, 16, 176400 },
                           Case { 96000, 2, 16, 192000 }, Case { 192000, 1, 0, 192000 }, Case { 0, 4, 32, 192000 } })
    {
        const auto e = prepared (c.fs);
        EXPECT_EQ (e->factor, c.factor) << c.fs;
        EXPECT_EQ (e->latency, c.latency) << c.fs;
        EXPECT_EQ (e->oversampledRate, c.osRate) << c.fs;
        EXPECT_EQ (e->tableSet, c.osRate == 192000 ? 0 : 1) << c.fs;
    }
}

TEST (Ar4Engine, InterpolationKernelsSumToTheirFactorAndHoldTheirBandEdges)
{
    struct Edge { double passHz, stopHz; };
    const Edge edges[4] { { 20700, 24300 }, { 20500, 23900 }, { 29300, 46600 }, { 26900, 42800 } };
    const double rates[4] { 192000, 176400, 192000, 176400 };
    for (int c = 0; c < 4; ++c)
    {
        const int n = ar4KernelTaps (c);
        const double* k = ar4InterpolationKernel (c);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += k[i];
            EXPECT_DOUBLE_EQ (k[i], k[n - 1 - i]);
        }
        const double factor = c <= 1 ? 4.0 : 2.0;
        EXPECT_NEAR (sum, factor, 1e-12) << c;
        auto levelAt = [&] (double hz) {
            cd v = 0.0;
            for (int i = 0; i < n; ++i)
                v += k[i] * std::polar (1.0, -2.0 * pi * hz / rates[c] * i);
            return db (v / factor);
        };
        EXPECT_NEAR (levelAt (edges[c].passHz), 0.0, 0.1) << c;
        EXPECT_LT (levelAt (edges[c].stopHz), -58.0) << c;
    }
}

TEST (Ar4Engine, TheEngineSoundsItsSectionsAndSwitches)
{
    // A steady tone through the whole engine (interpolation, switch cascades, sections)
    // against the sections' and cascades' own levels.
    struct Case { double fs; float lf, lmf, hmf, hf; int lff, lmff; bool hp50, lp12; double hz; };
    const Case cases[] {
        { 48000, 15, 0, 0, 0, 2, 2, false, false, 1000 },
        { 44100, 0, 15, 0, 0, 2, 1, false, false, 910 },
        { 96000, -15, 0, 0, 0, 1, 2, true, false, 100 },
        { 48000, 0, 0, 9, -6, 2, 2, false, true, 5000 },
        { 192000, 0, -12, 0, 0, 2, 3, false, false, 280 },
    };
    for (const auto& c : cases)
    {
        Ar4Params p;
        p.ar_lf = c.lf; p.ar_lmf = c.lmf; p.ar_hmf = c.hmf; p.ar_hf = c.hf;
        p.ar_lff = c.lff; p.ar_lmff = c.lmff; p.ar_hp50 = c.hp50; p.ar_lp12 = c.lp12;
        auto e = prepared (c.fs);
        auto left = sine ((size_t) (0.5 * c.fs), c.hz, c.fs, 0.1f), right = left;
        run (*e, left, right, p);

        const double os = e->oversampledRate;
        const double w = 2.0 * pi * c.hz / os;
        const cd z = std::polar (1.0, w);
        Ar4SectionA a;
        Ar4SectionB b;
        const int shelf = p.ar_hff + 4 * p.ar_lff, mid = p.ar_hmff + 4 * p.ar_lmff;
        ar4DesignSectionA (a, ar4SectionAFits[shelf], ar4GainKnobPosition (p.ar_lf), ar4GainKnobPosition (p.ar_hf), os);
        ar4DesignSectionB (b, ar4SectionBFits[mid], ar4GainKnobPosition (p.ar_lmf), ar4GainKnobPosition (p.ar_hmf), os);
        const double expected = db (sectionResponse<3> (a, z)) + db (sectionResponse<4> (b, z))
                                + cascadeDb (e->tableSet, c.hp50 ? 2 : 0, c.lp12 ? 2 : 0, c.hz);
        const size_t from = left.size() / 2;
        EXPECT_NEAR (20.0 * std::log10 (rms (left, from, left.size()) / (0.1 / std::sqrt (2.0))), expected, 0.05) << c.fs << " " << c.hz;
        EXPECT_EQ (left, right);
    }
}

TEST (Ar4Engine, OutputLevelAndPolarityGlideToTheirGains)
{
    Ar4Params p;
    p.ar_lmf = 6.0f;
    auto reference = prepared (48000.0), louder = prepared (48000.0);
    const auto input = sine (48000, 700.0, 48000.0, 0.05f);
    auto a = input, a2 = input, b = input, b2 = input;
    run (*reference, a, a2, p);
    Ar4Params q = p;
    q.ar_out = 12.0f;
    run (*louder, b, b2, q);
    Ar4Params r = p;
    // Polarity on arrives through a glide: switch it after the first half.
    auto inv = prepared (48000.0);
    std::vector<float> first (input.begin(), input.begin() + 24000), first2 = first;
    std::vector<float> second (input.begin() + 24000, input.end()), second2 = second;
    run (*inv, first, first2, p);
    r.ar_phase = true;
    run (*inv, second, second2, r);

    const size_t from = 40000;
    for (size_t i = from; i < input.size(); ++i)
    {
        ASSERT_NEAR (b[i], (float) (4.0 / ar4OutputGain (0.0f)) * a[i], 1e-5f) << i;
        ASSERT_NEAR (second[i - 24000], -a[i], 1e-6f) << i;
    }
    // No jump where the polarity starts to turn: its sign glides through zero.
    float maxStep = 0.0f, steady = 0.0f;
    for (size_t i = 1; i < 2000; ++i)
        maxStep = std::max (maxStep, std::abs (second[i] - second[i - 1]));
    for (size_t i = 20001; i < 24000; ++i)
        steady = std::max (steady, std::abs (first[i] - first[i - 1]));
    EXPECT_LE (maxStep, 1.05f * steady);
}

TEST (Ar4Engine, EqInOffGivesTheDelayedDryExactlyAfterTwentyMilliseconds)
{
    for (double fs : { 48000.0, 96000.0, 192000.0 })
    {
        Ar4Params p;
        p.ar_lf = 12.0f; p.ar_hmf = -9.0f; p.ar_out = -6.0f; p.ar_phase = true; p.ar_hp100 = true; p.ar_lp9 = true;
        auto e = prepared (fs);
        const auto input = sine ((size_t) (0.2 * fs), 440.0, fs, 0.3f);
        std::vector<float> head (input.begin(), input.begin() + (long) (0.1 * fs)), head2 = head;
        run (*e, head, head2, p);
        p.ar_in = false;
        std::vector<float> tail (input.begin() + (long) (0.1 * fs), input.end()), tail2 = tail;
        run (*e, tail, tail2, p, 64);
        const size_t start = (size_t) (0.1 * fs), fade = (size_t) std::ceil (0.02 * fs);
        EXPECT_NE (tail[fade / 2], input[start + fade / 2 - (size_t) e->latency]);   // still fading
        for (size_t i = fade; i < tail.size(); ++i)
            ASSERT_EQ (tail[i], input[start + i - (size_t) e->latency]) << fs << " at " << i;
    }
}

TEST (Ar4Engine, SwitchingAHighPassClearsOnlyTheNewSlotsHighPassStates)
{
    Ar4Params p;
    p.ar_lf = 10.0f; p.ar_hmf = 8.0f; p.ar_lp15 = true;
    auto e = prepared (48000.0);
    auto left = sine (4800, 60.0, 48000.0, 0.5f), right = left;
    run (*e, left, right, p);
    // Silence until the interpolator holds only zeros: the filters still ring.
    std::vector<float> quiet (256, 0.0f), quiet2 = quiet;
    run (*e, quiet, quiet2, p);

    const int before = e->active;
    p.ar_hp50 = true;
    std::vector<float> more (16, 0.0f), more2 = more;
    run (*e, more, more2, p);
    ASSERT_NE (e->active, before);
    const auto& fresh = e->channel[0].state[e->active];
    const auto& old = e->channel[0].state[before];
    for (const auto& z : fresh.hp)
    {
        EXPECT_EQ (z[0], 0.0);
        EXPECT_EQ (z[1], 0.0);
    }
    EXPECT_NE (old.hp[0][0], 0.0);                          // the old slot still rings
    EXPECT_NE (fresh.lp[0][0], 0.0);                        // low-pass states carried over
    EXPECT_NE (fresh.a[0], 0.0);                            // and the bands: they do not restart
    EXPECT_NE (fresh.b[0], 0.0);
    EXPECT_EQ (e->design[e->active].highPassCode, 2);
    EXPECT_EQ (e->design[before].highPassCode, 0);
}

TEST (Ar4Engine, ASecondCodeChangeWithinTheCrossfadeWaitsForItsEnd)
{
    const double fs = 48000.0;
    Ar4Params p;
    p.ar_lf = 12.0f;
    auto e = prepared (fs);
    auto chunk = [&] (int n) {
        auto l = sine ((size_t) n, 200.0, fs, 0.2f), r = l;
        run (*e, l, r, p, 16);
    };
    chunk (4800);
    p.ar_lff = 0;                          // first move: crossfade starts
    chunk (16);
    const int first = e->active;
    EXPECT_EQ (e->design[first].shelfCode, 2 + 4 * 0);
    EXPECT_LT (e->crossfade, 1.0);

    p.ar_hff = 3;                          // second move 10 ms later
    chunk ((int) (0.010 * fs));
    EXPECT_EQ (e->active, first);
    EXPECT_EQ (e->design[first].shelfCode, 2);
    chunk ((int) (0.012 * fs));            // 22 ms after the first: still waiting
    EXPECT_EQ (e->active, first);

    chunk ((int) (0.006 * fs));            // past 25 ms: the second move takes effect
    EXPECT_NE (e->active, first);
    EXPECT_EQ (e->design[e->active].shelfCode, 3 + 4 * 0);
}

TEST (Ar4Engine, AChannelWithNonFiniteStatesIsClearedAfterTheBlock)
{
    Ar4Params p;
    p.ar_lf = 6.0f;
    auto e = prepared (48000.0);
    auto left = sine (512, 300.0, 48000.0, 0.3f), right = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    run (*e, left, right, p, 512);
    for (float v : left)
        ASSERT_TRUE (std::isfinite (v));
    const auto& cleared = e->channel[0];
    for (const auto& s : cleared.state)
        for (double v : s.a)
            EXPECT_EQ (v, 0.0);
    for (double v : cleared.line)
        EXPECT_EQ (v, 0.0);
    for (float v : cleared.dry)
        EXPECT_EQ (v, 0.0f);
    EXPECT_NE (e->channel[1].state[e->active].a[0], 0.0);   // the healthy channel keeps going

    // The cleared channel restarts silent and then sounds like its partner again.
    auto l2 = sine (96000, 300.0, 48000.0, 0.3f), r2 = l2;
    run (*e, l2, r2, p);
    EXPECT_NEAR (rms (l2, 48000, 96000) / rms (r2, 48000, 96000), 1.0, 1e-5);
}

TEST (Ar4Engine, StereoBlocksSoundEachChannelAsAOneChannelBlockDoes)
{
    // The two channels run side by side in stereo blocks; each must match the one-channel
    // path sample for sample, also through a crossfade.
    for (double fs : { 48000.0, 96000.0, 192000.0 })
    {
        Ar4Params p;
        p.ar_lf = 9.0f; p.ar_lmf = -6.0f; p.ar_hmf = 4.0f; p.ar_hf = -3.0f; p.ar_hp25 = true; p.ar_lp12 = true;
        auto stereo = prepared (fs), mono = prepared (fs);
        auto l = sine ((size_t) (0.1 * fs), 330.0, fs, 0.4f), r = sine (l.size(), 2100.0, fs, 0.3f);
        auto m = l, unused = l;
        run (*stereo, l, r, p);
        for (size_t at = 0; at < m.size(); at += 256)
        {
            float* ch[] { m.data() + at, unused.data() + at };
            mono->process (ch, 1, (int) std::min ((size_t) 256, m.size() - at), p, nullptr, 1.0f);
        }
        p.ar_lff = 0;
        p.ar_hp100 = true;
        auto l2 = sine ((size_t) (0.05 * fs), 330.0, fs, 0.4f), r2 = l2, m2 = l2;
        run (*stereo, l2, r2, p, 64);
        for (size_t at = 0; at < m2.size(); at += 64)
        {
            float* ch[] { m2.data() + at, unused.data() };
            mono->process (ch, 1, (int) std::min ((size_t) 64, m2.size() - at), p, nullptr, 1.0f);
        }
        EXPECT_EQ (l, m) << fs;
        EXPECT_EQ (l2, m2) << fs;
    }
}

// "EQ In" switched off under an output raised 15 dB and a band raised 19 dB: the path fades
// out over 20 ms, and its output gain must not rise under it. The half second after the
// switch stands no more than 3 dB over the louder of the two settings' steady peaks.
TEST (Ar4Engine, EqInSwitchedOffUnderARaisedOutputStaysNearBothSettings)
{
    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    auto e = prepared (48000.0);
    Ar4Params from;
    from.ar_hmf = -5.1f;
    from.ar_out = -4.9f;
    from.ar_in = true;
    Ar4Params to = from;
    to.ar_hmf = 14.2f;
    to.ar_out = 9.8f;
    to.ar_in = false;

    auto before = toneTest::noise (setting, 0.5f, 3u), beforeRight = before;
    run (*e, before, beforeRight, from);
    auto after = toneTest::noise (setting, 0.5f, 4u), afterRight = after;
    run (*e, after, afterRight, to);
    const double steady
        = std::max (toneTest::peak (before, setting - half, setting), toneTest::peak (after, setting - half, setting));
    EXPECT_LT (20.0 * std::log10 (toneTest::peak (after, 0, half) / steady), 3.0);
}

TEST (Ar4Engine, PolarityFlippedUnderALoweredOutputStaysNearBothSettings)
{
    // The output lowered 30 dB with the polarity flipped, the mix raised from 22 % to 77 %,
    // the mid bands raised 13 to 23 dB and the switches moved, all at once: the old sign's
    // part falls in 2 ms, and the jump's first half second stays within 1 dB of the larger
    // steady peak. Glided as one plain gain through zero, the output stood at the old sign and
    // nearly its old size for some 30 ms under the rising mix and bands (3.9 dB over).
    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    auto e = prepared (48000.0);
    Ar4Params from;
    from.ar_lf = 6.7f;
    from.ar_lmf = -11.1f;
    from.ar_hmf = 1.8f;
    from.ar_hf = 8.1f;
    from.ar_hmff = 0;   // 9 kHz
    from.ar_hp25 = from.ar_hp50 = from.ar_hp100 = true;
    from.ar_lp15 = from.ar_lp9 = true;
    from.ar_out = 5.8f;
    Ar4Params to = from;
    to.ar_lf = 6.1f;
    to.ar_lmf = 11.8f;
    to.ar_hmf = 14.5f;
    to.ar_hf = 13.1f;
    to.ar_lff = 0;    // 150 Hz
    to.ar_lmff = 3;   // 250 Hz
    to.ar_hmff = 1;   // 7 kHz
    to.ar_hp25 = to.ar_hp50 = to.ar_lp15 = false;
    to.ar_out = -23.7f;
    to.ar_phase = true;

    auto before = toneTest::noise (setting, 0.5f, 3u), beforeRight = before;
    run (*e, before, beforeRight, from, 512, 0.224f);
    auto after = toneTest::noise (setting, 0.5f, 4u), afterRight = after;
    run (*e, after, afterRight, to, 512, 0.77f);
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, half), 1.0);
}
