// The embedded data files as the build generated them: sizes, the generator's output
// byte for byte, and the values the DL-88 and OX-15 rely on.

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/EmbeddedData.h"
#include "tools/EmbeddedDataGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
    // The floor keeps the logarithm finite: a zero input gives -600 dB instead of minus infinity.
    double dB (double v) { return 20.0 * std::log10 (std::max (v, 1e-30)); }

    // Evaluates the spectrum at one exact frequency, which need not fall on an FFT bin. The phasor
    // z turns by one fixed step per sample, so sine and cosine are computed once and not n times.
    std::complex<double> dtft (const float* h, int n, double f, double fs)
    {
        std::complex<double> s {};
        const auto step = std::polar (1.0, -2.0 * M_PI * f / fs);
        std::complex<double> z = 1.0;
        for (int i = 0; i < n; ++i)
        {
            s += (double) h[i] * z;
            z *= step;
        }
        return s;
    }

    /** Cubic Hermite through the table rows, as the OX-15's input path reads it. */
    double tableCurve (const OxtbIndex& t, double v)
    {
        // Finds the last row at or below v. The loop ends one row early so that l + 1 stays inside
        // the table: at v = 12 with 14 rows, l is 12 and u is 1, which returns the last row's
        // value. The rows must ascend.
        int l = 0;
        for (int i = 0; i < t.tableRows - 1; ++i)
            if (t.tableX[i] <= v)
                l = i;
        const double x0 = t.tableX[l], x1 = t.tableX[l + 1], d = x1 - x0, u = (v - x0) / d;
        // The slopes are per unit of x while the basis polynomials run over u from 0 to 1, hence
        // the factor d on both slope terms.
        return (2 * u * u * u - 3 * u * u + 1) * t.tableY[l] + (u * u * u - 2 * u * u + u) * d * t.tableSlope[l]
             + (-2 * u * u * u + 3 * u * u) * t.tableY[l + 1] + (u * u * u - u * u) * d * t.tableSlope[l + 1];
    }

    /** de Boor evaluation of a clamped cubic B-spline. */
    double spline (const OxtbCurve& c, double x)
    {
        const float* t = c.knots;
        const int n = c.coefficientCount;
        // Outside the knots' domain the curve holds its end value, because x is clamped before the
        // span search.
        x = std::clamp (x, (double) t[3], (double) c.domainEnd);
        int k = 3;
        // Stopping at n - 1 keeps x = domainEnd in the last real span. With 24 coefficients k ends
        // at 23, and the search does not walk into the repeated end knots.
        while (k < n - 1 && x >= t[k + 1])
            ++k;
        double d[4];
        for (int j = 0; j < 4; ++j)
            d[j] = c.coefficients[std::clamp (j + k - 3, 0, n - 1)];
        // Each round blends neighbouring coefficients, and after three rounds d[3] is the value. j
        // runs downwards because d[j] needs d[j - 1] from the previous round; counting up would
        // overwrite it first.
        for (int r = 1; r <= 3; ++r)
            for (int j = 3; j >= r; --j)
            {
                const double lo = t[j + k - 3], hi = t[j + 1 + k - r];
                // Repeated knots can make an interval of zero width; the weight is then 0 instead
                // of a division by zero.
                const double a = hi == lo ? 0.0 : (x - lo) / (hi - lo);
                d[j] = (1.0 - a) * d[j - 1] + a * d[j];
            }
        return d[3];
    }
}

TEST (EmbeddedData, SizesAreThoseOfTheDeliveredLayouts)
{
    // A 20-byte header plus 1536000 frames of 8 bytes (two loops, two channels, 16 bits) gives
    // 12288020.
    EXPECT_EQ (dl88_noise_bin_size, 12288020u);
    EXPECT_EQ (ox_tables_bin_size, 3606580u);
    // The fields of the table file are four bytes wide, so its size must be a whole number of
    // words.
    EXPECT_EQ (ox_tables_bin_size / 4, 901645u);
    EXPECT_GT (dl88_ir_bin_size, 20000000u);

    const auto& lib = dlirLibrary();
    ASSERT_EQ (lib.setCount, 4);
    const double rates[4] = { 44100, 48000, 88200, 96000 };
    int shortest = 1 << 30, longest = 0, mono = 0, stereo = 0;
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (lib.rate[s], rates[s]);
        for (const auto& r : lib.ir[s])
        {
            // A single empty slot means the parse stopped early, so this also proves that the
            // library was read to its last record.
            ASSERT_GT (r.length, 0);
            shortest = std::min (shortest, r.length);
            longest = std::max (longest, r.length);
            (r.channels == 2 ? stereo : mono) += 1;
        }
    }
    EXPECT_EQ (shortest, 6107);
    EXPECT_EQ (longest, 24373);
    EXPECT_GT (mono, 0);
    EXPECT_GT (stereo, 0);

    const auto& nz = dl88NoiseLoops();
    EXPECT_EQ (nz.nativeRate, 48000.0);
    EXPECT_EQ (nz.frames, 1536000);
    EXPECT_TRUE (oxtbTables().valid);
}

// Two runs of the generator give the same bytes: the arrays the build embedded equal what
// the generator makes now, in this process.
TEST (EmbeddedData, GeneratorRebuildsTheEmbeddedBytesExactly)
{
    // The generator runs again here, so a result that depended on uninitialised memory or an
    // unseeded random source would show up as a difference.
    const auto dlir = embedded_data_gen::makeDlir();
    const auto dlnz = embedded_data_gen::makeDlnz();
    const auto oxtb = embedded_data_gen::makeOxtb();
    // The sizes must match before the comparisons below: memcmp reads the given number of bytes
    // from both sides and would run past a shorter array.
    ASSERT_EQ (dlir.size(), dl88_ir_bin_size);
    ASSERT_EQ (dlnz.size(), dl88_noise_bin_size);
    ASSERT_EQ (oxtb.size(), ox_tables_bin_size);
    EXPECT_EQ (std::memcmp (dlir.data(), dl88_ir_bin, dlir.size()), 0);
    EXPECT_EQ (std::memcmp (dlnz.data(), dl88_noise_bin, dlnz.size()), 0);
    EXPECT_EQ (std::memcmp (oxtb.data(), ox_tables_bin, oxtb.size()), 0);
}

// Gain here means the root of the summed squared samples, which is the gain for white noise. Every
// fifth response is measured, starting with IR 1, to keep the run short.
TEST (EmbeddedData, ResponsesHaveAboutUnityGainAtEveryRate)
{
    const auto& lib = dlirLibrary();
    for (int s = 0; s < lib.setCount; ++s)
        for (int n = 0; n < dlirMaxResponses; n += 5)
        {
            const auto& r = lib.ir[s][n];
            double e = 0.0;
            for (int c = 0; c < r.channels; ++c)
                for (int k = 0; k < r.length; ++k)
                    e += (double) dlirSample (r, c, k) * dlirSample (r, c, k);
            // Dividing by the channel count averages the energy of the sides; otherwise a stereo
            // response would read about 3 dB higher than a mono one.
            EXPECT_NEAR (dB (std::sqrt (e / r.channels)), 0.0, 0.1) << "set " << s << " IR " << n + 1;
        }
}

TEST (EmbeddedData, NoiseLoopsJoinSeamlesslyAtLowLevels)
{
    const auto& nz = dl88NoiseLoops();
    const int N = nz.frames;
    for (const int16_t* loop : { nz.hum, nz.hiss })
        for (int c = 0; c < 2; ++c)
        {
            // The channels are stored one after the other, not interleaved, so the second starts N
            // samples into the loop.
            const int16_t* x = loop + (size_t) c * (size_t) N;
            int largestStep = 0;
            for (int i = 1; i < N; ++i)
                largestStep = std::max (largestStep, std::abs (x[i] - x[i - 1]));
            // The jump from the last sample back to the first may be no larger than the largest
            // step found inside the loop, so the wrap does not stand out as a click.
            EXPECT_LE (std::abs (x[0] - x[N - 1]), largestStep);
        }
    // Hum: a whole number of 50 Hz periods in the loop, so the wrap continues the wave.
    for (int c = 0; c < 2; ++c)
    {
        const int16_t* h = nz.hum + (size_t) c * (size_t) N;
        // Extends the line through the last two samples by one step and expects the first sample
        // there, within 40 counts. This also catches a break in slope, which the step check above
        // would miss. The loop's 1536000 frames at 48 kHz are 32 s, or 1600 periods.
        EXPECT_NEAR (h[0], 2 * h[N - 1] - h[N - 2], 40);
    }
    // Both sums run over the first N samples only, so the levels are those of the first channel.
    double humPeak = 0.0, hissPower = 0.0;
    for (int i = 0; i < N; ++i)
    {
        humPeak = std::max (humPeak, std::abs (nz.hum[i] * (double) nz.humScale));
        hissPower += std::pow (nz.hiss[i] * (double) nz.hissScale, 2.0);
    }
    // -60 dB is a peak of 0.001 after the stored 16-bit values are multiplied by the loop's scale.
    EXPECT_NEAR (dB (humPeak), -60.0, 1.0);
    const double hissRms = dB (std::sqrt (hissPower / N));
    EXPECT_GT (hissRms, -90.0);
    EXPECT_LT (hissRms, -70.0);
}

TEST (EmbeddedData, TapeKernelsAndTable)
{
    const auto& t = oxtbTables();
    ASSERT_TRUE (t.valid);
    ASSERT_EQ (t.kernelALength, 127);
    ASSERT_EQ (t.kernelBLength, 65);
    double sa = 0.0, sb = 0.0;
    for (int i = 0; i < 127; ++i)
    {
        sa += t.kernelA[i];
        // Compared exactly and not within a tolerance: mirrored taps must be the same float, which
        // gives a delay of exactly 63 samples at all frequencies.
        EXPECT_EQ (t.kernelA[i], t.kernelA[126 - i]) << i;    // linear phase about 63
    }
    EXPECT_EQ (*std::max_element (t.kernelA, t.kernelA + 127), t.kernelA[63]);
    for (int i = 0; i < 65; ++i)
    {
        sb += t.kernelB[i];
        // Taps at an even distance from the centre at 32 are zero, the centre excepted. That is
        // the defining property of a half-band filter, and it lets a convolution skip those taps.
        if (i != 32 && (i - 32) % 2 == 0)
            EXPECT_EQ (t.kernelB[i], 0.0f) << i;               // half-band zeros
    }
    EXPECT_EQ (t.kernelB[32], 1.0f);
    // The taps sum to the gain at DC. A gain of 2 is what interpolation by two needs, since
    // inserting a zero after each sample halves the level.
    EXPECT_NEAR (sa, 2.0, 1e-5);
    EXPECT_NEAR (sb, 2.0, 1e-5);

    ASSERT_EQ (t.tableRows, 14);
    EXPECT_EQ (t.tableX[0], 0.0f);
    EXPECT_EQ (t.tableX[13], 12.0f);
    // Strictly ascending, because tableCurve divides by the distance between neighbouring rows and
    // its search relies on their order.
    for (int i = 1; i < 14; ++i)
        EXPECT_GT (t.tableX[i], t.tableX[i - 1]);
    // At 1.2 the curve is still within 1 percent of a straight line; at the end of the table the
    // output lies below the input.
    EXPECT_NEAR (tableCurve (t, 1.2), 1.2, 0.012);
    EXPECT_LT (tableCurve (t, 12.0), 12.0);
}

TEST (EmbeddedData, TapeRateSetsAndResponses)
{
    const auto& t = oxtbTables();
    ASSERT_TRUE (t.valid);
    ASSERT_EQ (t.rateSetCount, 4);
    struct Expected { double rate; int factor, length; };
    // Factor and length change together with the rate: 44100 x 4 and 88200 x 2 both run at 176400
    // Hz, and 16384 samples at 44100 Hz last as long as 32768 at 88200 Hz.
    const Expected expected[4] = { { 44100, 4, 16384 }, { 48000, 4, 16384 }, { 88200, 2, 32768 }, { 96000, 2, 32768 } };
    for (int s = 0; s < 4; ++s)
    {
        const auto& set = t.sets[s];
        EXPECT_EQ (set.rate, expected[s].rate);
        EXPECT_EQ (set.oversamplingFactor, expected[s].factor);
        EXPECT_EQ (set.irLength, expected[s].length);
        EXPECT_EQ (set.bulkDelay, 64);
        std::vector<const float*> all (set.firstIr, set.firstIr + 5);
        all.insert (all.end(), set.secondIr, set.secondIr + 4);
        // The leading zeros are the bulk delay itself: nothing may sound before sample 64. The
        // assert ends the test at the first bad sample instead of reporting thousands.
        for (const float* r : all)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (r[i], 0.0f) << "set " << s << ", sample " << i;
        for (const auto& g : set.noise)
        {
            EXPECT_EQ (g.length, 1024);
            // With squares that sum to 1, mixing two uncorrelated signals of equal power keeps
            // that power.
            EXPECT_NEAR (g.mixA * g.mixA + g.mixB * g.mixB, 1.0, 1e-6);
        }
        // Record and playback emphasis cancel: flat in the midrange, where neither the
        // head bump nor the top-end loss acts, while the record side alone is not.
        for (int v = 0; v < 4; ++v)
        {
            for (const double f : { 1000.0, 2000.0 })
            {
                const auto rec = dtft (set.firstIr[v], set.irLength, f, set.rate);
                const auto play = dtft (set.secondIr[v], set.irLength, f, set.rate);
                // Multiplying the two spectra equals running the filters in series. The delay of
                // each affects only the phase, so the magnitude needs no correction for it.
                EXPECT_NEAR (dB (std::abs (rec * play)), 0.0, 0.35) << "variant " << v << " at " << f;
            }
            EXPECT_GT (dB (std::abs (dtft (set.firstIr[v], set.irLength, 8000.0, set.rate))), 3.0);
        }
    }
    // The response display reads the second set: 48 kHz.
    EXPECT_EQ (t.sets[1].rate, 48000.0);
    // The last field is the last group's mixB: the parse ends at the end of the array.
    const auto& last = t.sets[3].noise[3];
    // Two floats, mixA and mixB, follow the last response. Ending exactly at the array's end shows
    // that no field was skipped or read twice on the way.
    EXPECT_EQ (reinterpret_cast<const unsigned char*> (last.response + last.length + 2), ox_tables_bin + ox_tables_bin_size);
}

// Each response is a minimum-phase design delayed by the bulk delay: its minimum-phase
// version (what the zero-latency mode switches to) is the undelayed design.
TEST (EmbeddedData, TapeResponsesAreDelayedMinimumPhaseDesigns)
{
    const auto& t = oxtbTables();
    ASSERT_TRUE (t.valid);
    // Sets 1 and 3 cover both response lengths, 16384 and 32768, without the cost of converting
    // all four sets.
    for (const int s : { 1, 3 })
    {
        const auto& set = t.sets[s];
        std::vector<const float*> all (set.firstIr, set.firstIr + 5);
        all.insert (all.end(), set.secondIr, set.secondIr + 4);
        for (size_t r = 0; r < all.size(); ++r)
        {
            const int n = set.irLength;
            const auto minimum = makeMinimumPhaseFloat (all[r], n, 4);
            double err = 0.0, ref = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // The design is the stored response read 64 samples later; the last 64 places have
                // no stored sample and count as zero.
                const double design = i + 64 < n ? all[r][i + 64] : 0.0;
                err += std::pow (minimum[(size_t) i] - design, 2.0);
                ref += design * design;
            }
            // This is a ratio of energies, so the factor is 10 and not 20: the error may hold at
            // most a millionth of the design's energy.
            EXPECT_LT (10.0 * std::log10 (err / ref), -60.0) << "set " << s << ", response " << r;
        }
    }
}

TEST (EmbeddedData, SaturationCurvesAreTheirAnchors)
{
    const auto& t = oxtbTables();
    ASSERT_TRUE (t.valid);
    for (const auto& c : t.curves)
    {
        // A cubic spline has four more knots than coefficients: 24 + 4 = 28. The first four and
        // the last four coincide, which pins the curve to its first and last coefficient.
        ASSERT_EQ (c.knotCount, 28);
        ASSERT_EQ (c.coefficientCount, 24);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (c.knots[i], 0.0f);
            EXPECT_EQ (c.knots[24 + i], c.domainEnd);
        }
        EXPECT_NEAR (spline (c, 0.0), 0.0, 1e-7);
        // Close to zero the output divided by the input is the slope, so quiet signals pass with a
        // gain within 2 percent of 1.
        EXPECT_NEAR (spline (c, 1e-3) / 1e-3, 1.0, 0.02);
        // The curve may touch but not exceed the straight line, so it does not amplify at any
        // tested input. At the end of its domain it gives less than half the input.
        for (double a = 0.01; a <= c.domainEnd; a += 0.01)
            ASSERT_LE (spline (c, a), a + 1e-6) << a;
        EXPECT_LT (spline (c, c.domainEnd), 0.5 * c.domainEnd);
    }
}

// ------------------------------------------------------------------ fetching

TEST (EmbeddedData, FetchAtASetsOwnRateCopiesExactly)
{
    const auto& lib = dlirLibrary();
    // Sizing the buffers by this call is the pattern for users of the fetch: it covers the longest
    // record of the set.
    const int longest = dlirMaxIrLength (lib, 48000.0);
    std::vector<float> l ((size_t) longest), r ((size_t) longest);
    for (const int n : { 1, 2, 45, 126 })
    {
        // IR numbers start at 1 and the record array at 0. The picked numbers include both ends of
        // the range.
        const auto& rec = lib.ir[1][n - 1];
        bool stereo = true;
        ASSERT_EQ (fetchDl88Ir (lib, n, 48000.0, l.data(), r.data(), longest, stereo), rec.length);
        EXPECT_EQ (stereo, rec.channels == 2);
        for (int k = 0; k < rec.length; ++k)
        {
            ASSERT_EQ (l[(size_t) k], dlirSample (rec, 0, k));
            // For a mono record the right output is compared with channel 0, as there is no second
            // channel to read.
            ASSERT_EQ (r[(size_t) k], dlirSample (rec, stereo ? 1 : 0, k));
        }
    }
    // A mono response fills both sides with the same samples.
    int monoIr = 1;
    while (lib.ir[1][monoIr - 1].channels != 1)
        ++monoIr;
    bool stereo = true;
    const int count = fetchDl88Ir (lib, monoIr, 48000.0, l.data(), r.data(), longest, stereo);
    EXPECT_FALSE (stereo);
    EXPECT_TRUE (std::equal (l.begin(), l.begin() + count, r.begin()));
}

TEST (EmbeddedData, FetchResamplesFromTheNearestSet)
{
    const auto& lib = dlirLibrary();
    EXPECT_EQ (dlirNearestSet (lib, 192000.0), 3);
    EXPECT_EQ (dlirNearestSet (lib, 22050.0), 0);
    // 60000 is 12000 away from 48000 and 28200 away from 88200, so set 1 wins. Rates beyond either
    // end take the outermost set.
    EXPECT_EQ (dlirNearestSet (lib, 60000.0), 1);
    EXPECT_EQ (dlirNearestSet (lib, 44100.0), 0);

    std::vector<float> l (60000), r (60000);
    bool stereo = false;
    {
        const auto& rec = lib.ir[3][9];
        const int count = fetchDl88Ir (lib, 10, 192000.0, l.data(), r.data(), 60000, stereo);
        ASSERT_EQ (count, 2 * rec.length);
        // At twice the set's rate the even outputs fall on stored samples and must match exactly,
        // while the odd ones lie midway and are the mean of their neighbours. The loop leaves out
        // the last sample, which has no neighbour after it.
        for (int k = 0; k + 1 < rec.length; ++k)
        {
            ASSERT_EQ (l[(size_t) (2 * k)], dlirSample (rec, 0, k));
            ASSERT_NEAR (l[(size_t) (2 * k + 1)], 0.5f * (dlirSample (rec, 0, k) + dlirSample (rec, 0, k + 1)), 1e-8);
        }
    }
    {
        const auto& rec = lib.ir[0][9];
        const int count = fetchDl88Ir (lib, 10, 22050.0, l.data(), r.data(), 60000, stereo);
        // Half the rate keeps samples 0, 2, 4 and so on, and the count rounds up: 5 stored samples
        // would give 3. The values are picked unchanged, with no filter before them.
        ASSERT_EQ (count, (rec.length + 1) / 2);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (l[(size_t) i], dlirSample (rec, 0, 2 * i));
    }
    {
        // 60 kHz stretches the 48 kHz set; a short maxLength truncates.
        const auto& rec = lib.ir[1][9];
        // The ratio is 1.25, so a record of 1001 samples would give 1251.25, rounded up to 1252.
        EXPECT_EQ (fetchDl88Ir (lib, 10, 60000.0, l.data(), r.data(), 60000, stereo),
                   (int) std::ceil (rec.length * 60000.0 / 48000.0));
        EXPECT_EQ (fetchDl88Ir (lib, 10, 60000.0, l.data(), r.data(), 1000, stereo), 1000);
    }
}

TEST (EmbeddedData, IrNumbersClampAndMaxLengthCoversTheLongest)
{
    const auto& lib = dlirLibrary();
    std::vector<float> a (30000), b (30000), c (30000), d (30000);
    bool stereo = false;
    // 0 and 127 lie just outside the valid numbers 1 to 126 and must deliver the same response as
    // the nearest valid one.
    const int n0 = fetchDl88Ir (lib, 0, 48000.0, a.data(), b.data(), 30000, stereo);
    const int n1 = fetchDl88Ir (lib, 1, 48000.0, c.data(), d.data(), 30000, stereo);
    ASSERT_EQ (n0, n1);
    EXPECT_TRUE (std::equal (a.begin(), a.begin() + n0, c.begin()));
    const int n127 = fetchDl88Ir (lib, 127, 48000.0, a.data(), b.data(), 30000, stereo);
    const int n126 = fetchDl88Ir (lib, 126, 48000.0, c.data(), d.data(), 30000, stereo);
    ASSERT_EQ (n127, n126);
    EXPECT_TRUE (std::equal (a.begin(), a.begin() + n127, c.begin()));

    for (int s = 0; s < lib.setCount; ++s)
    {
        int longest = 0;
        for (const auto& rec : lib.ir[s])
            longest = std::max (longest, rec.length);
        // At a set's own rate the result is two more than its longest record, so a buffer of this
        // size has two samples to spare.
        EXPECT_EQ (dlirMaxIrLength (lib, lib.rate[s]), longest + 2);
    }
}
