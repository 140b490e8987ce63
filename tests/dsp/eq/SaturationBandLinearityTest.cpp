// Band saturation: the linear part of what the band does. At low drive the band passes the
// signal at unity; when the clipper compresses, the band's gain at every frequency follows
// the compression and never rises above the output compensation, so hot bands in series
// settle instead of growing.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/SaturationBand.h"

#include <gtest/gtest.h>

using namespace stereotest;

namespace
{
    /** The models without a colour equaliser: their linear path is the region signal itself,
    so with the output compensation at 1 the band's linear gain is the clipper's alone. */
    constexpr int plainModels[] { 0, 2, 4, 5, 6, 7, 9 };

    /** Settings at the given drive whose output compensation k is exactly 1. */
    SaturationBandParams unityAt (int model, float driveDb)
    {
        const auto& m = saturationModel (model);
        SaturationBandParams p;
        p.model = model;
        p.driveDb = driveDb;
        p.mix = 1.0f;
        p.outputDb = (float) -(m.makeupPerDriveDb * driveDb + m.makeupOffsetDb);
        return p;
    }

    void runMono (SaturationBand& s, std::vector<float>& x, const SaturationBandParams& p, double* energy = nullptr)
    {
        for (size_t i = 0; i < x.size(); i += 512)
        {
            const int n = (int) std::min<size_t> (512, x.size() - i);
            float* ch[1] { x.data() + i };
            s.process (ch, 1, n, p, p, nullptr, energy);
        }
    }

    /** Gain of the band at hz for a sine of the given amplitude, over the second half of a
    half-second run (the DC blocks and emphasis have settled). */
    double gainAt (int model, int region, double bandHz, const SaturationBandParams& p, double hz, double amplitude,
                   double fs = 48000)
    {
        SaturationBand s;
        s.prepare (model, fs, region, bandHz, 1.0);
        const int n = (int) (fs / 2);
        const auto in = sine (hz, fs, n, amplitude);
        auto out = in;
        runMono (s, out, p);
        return measureTone (out.data(), n / 2, n, hz, fs).amplitude / measureTone (in.data(), n / 2, n, hz, fs).amplitude;
    }

    double dB (double gain)
    {
        return 20.0 * std::log10 (gain);
    }
}   // namespace

TEST (SaturationBandLinearity, LowDriveIsUnityAcrossTheSpectrum)
{
    // With k = 1 and the clipper in its linear range, the band (whole signal, band-pass and
    // high-pass regions) is within 0.01 dB of unity from 50 Hz to 20 kHz.
    for (int model : plainModels)
        for (int region : { 0, 1, 3 })
            for (double hz : { 50.0, 1000.0, 5000.0, 11000.0, 17000.0, 20000.0 })
            {
                const double g = gainAt (model, region, 5000, unityAt (model, -30), hz, 0.1);
                EXPECT_NEAR (dB (g), 0.0, 0.01) << saturationModel (model).name << " region " << region << " at " << hz;
            }
}

TEST (SaturationBandLinearity, ResidualOfALinearRangeInputIsNegligible)
{
    // Deep in the clipper's linear range the residual the band adds is more than 80 dB below
    // its region signal, for every model and region (noise, so every frequency takes part).
    for (int model = 0; model < numSaturationModels; ++model)
        for (int region : { 0, 1, 2 })
        {
            SaturationBand s;
            s.prepare (model, 48000, region, 3000, 0.7);
            auto x = noise (24000, 0.5, 7);
            double energy[2] {};
            runMono (s, x, unityAt (model, -60), energy);
            ASSERT_GT (energy[1], 0.0);
            EXPECT_LT (10.0 * std::log10 (energy[0] / energy[1]), -80.0) << saturationModel (model).name << " region " << region;
        }
}

TEST (SaturationBandLinearity, HotDriveNeverLiftsAboveTheCompensation)
{
    // A loud sine into a hot band: the clipper compresses, so the tone comes out below its
    // input level with k = 1, at high frequencies as at 1 kHz. Before, the compressed part
    // came back delayed against the undelayed signal and the two added up above 6 kHz: up
    // to +5 dB at 12 kHz, 15 dB above the 1 kHz figure.
    struct Case
    {
        float driveDb;
        double amplitude;
    };
    for (int model : plainModels)
        for (auto c : { Case { 30, 0.5 }, Case { 40, 0.5 }, Case { 45, 1.0 } })
        {
            const auto p = unityAt (model, c.driveDb);
            const double mid = gainAt (model, 0, 1000, p, 1000, c.amplitude);
            for (double hz : { 1000.0, 4000.0, 7000.0, 10000.0, 13000.0, 17000.0 })
            {
                const double g = gainAt (model, 0, 1000, p, hz, c.amplitude);
                EXPECT_LT (dB (g), 0.5) << saturationModel (model).name << " drive " << c.driveDb << " at " << hz;
                EXPECT_LT (dB (g / mid), 6.0) << saturationModel (model).name << " drive " << c.driveDb << " at " << hz;
            }
        }
}

TEST (SaturationBandLinearity, HotBandsInSeriesSettle)
{
    // Loud noise through 24 identical hot bands with their own output compensation (k > 1
    // at this drive): each band compresses the level towards where its compression meets
    // its compensation, so the chain settles within a few dB of where the first bands put
    // it. Before, the chain grew by 5 to 8 dB per band (over 120 dB after 24).
    const double fs = 48000;
    const int n = 24000;
    auto rmsTail = [&] (const std::vector<float>& v) { return rms (v.data(), n / 2, n); };
    for (int model : plainModels)
    {
        // "Vintage" sits so far off centre (bias -0.65) that its clipper, normalised to
        // unit slope there, is steeper than that on one side: it expands what swings that
        // way, and a chain of it climbs by its own curve.
        if (saturationModel (model).bias < -0.5)
            continue;
        for (int region : { 0, 1 })
        {
            auto x = noise (n, 1.0, 3);
            const double in = rmsTail (x);
            SaturationBandParams p;
            p.model = model;
            p.driveDb = 36.0f;
            p.mix = 1.0f;
            p.outputDb = 0.0f;
            std::vector<double> level;
            for (int b = 0; b < 24; ++b)
            {
                SaturationBand s;
                s.prepare (model, fs, region, 6000, 1.0);
                runMono (s, x, p);
                level.push_back (dB (rmsTail (x) / in));
            }
            ASSERT_TRUE (clean (x.data(), n));
            const double firstFour = *std::max_element (level.begin(), level.begin() + 4);
            EXPECT_LT (level.back(), std::max (firstFour, 0.0) + 3.0) << saturationModel (model).name << " region " << region;
            EXPECT_LT (level[23] - level[19], 1.0) << saturationModel (model).name << " region " << region;
        }
    }
}

TEST (SaturationBandLinearity, SilenceStaysSilentAndExtremesStayClean)
{
    for (int model = 0; model < numSaturationModels; ++model)
    {
        SaturationBand s;
        s.prepare (model, 48000, 1, 2000, 1.0);
        const auto p = unityAt (model, 40);

        std::vector<float> zeros (4096, 0.0f);
        runMono (s, zeros, p);
        EXPECT_EQ (peak (zeros.data(), 0, 4096), 0.0) << saturationModel (model).name;

        // Huge, then tiny, then nothing: every sample finite and no denormal anywhere.
        auto huge = noise (4096, 1.0e15, 11);
        runMono (s, huge, p);
        EXPECT_TRUE (clean (huge.data(), 4096)) << saturationModel (model).name;
        auto tiny = noise (4096, 1.0e-30, 12);
        runMono (s, tiny, p);
        EXPECT_TRUE (clean (tiny.data(), 4096)) << saturationModel (model).name;
        std::vector<float> after (48000, 0.0f);
        runMono (s, after, p);
        EXPECT_TRUE (clean (after.data(), 48000)) << saturationModel (model).name;
        for (const auto& ch : s.channels)
            for (const Biquad* b : { &ch.plainDown[1], &ch.compressedColour[0], &ch.residualDcBlock, &ch.deEmphasis })
                EXPECT_TRUE (cleanDouble (b->s1) && cleanDouble (b->s2)) << saturationModel (model).name;
        EXPECT_TRUE (cleanDouble (s.channels[0].linearCross) && cleanDouble (s.channels[0].linearPower))
            << saturationModel (model).name;
    }
}
