#include "FittedBay.h"

#include "dsp/rack/StardriftEngine.h"

#include <gtest/gtest.h>

using namespace fittedtest;

namespace
{
    Bay stardriftBay (int ratio)
    {
        Bay bay (ModuleKind::stardrift);
        bay.params.stardrift.e_ratio = ratio;
        return bay;
    }
}

TEST (StardriftTables, PinnedValues)
{
    EXPECT_EQ (stardrift::inputTaper[0], -48.77571f);
    EXPECT_EQ (stardrift::inputTaper[40], 21.21967f);
    EXPECT_EQ (stardrift::outputTaper[0], -79.74105f);
    EXPECT_EQ (stardrift::outputTaper[20], -0.1847929f);
    EXPECT_EQ (stardrift::attackTimes[0], 0.09682015f);
    EXPECT_EQ (stardrift::releaseTimes[10], 673.3524f);
    EXPECT_EQ (stardriftDistortionFits[0].cubic, 0.03238308f);
    EXPECT_EQ (stardriftDistortionFits[2].softClipLevelDb, -6.049098f);
    EXPECT_EQ (stardriftRatioFits[0].threshold, -17.57904f);
    EXPECT_EQ (stardriftRatioFits[5].knee[0], 5.729959e-15f);
    EXPECT_EQ (stardriftRatioFits[6].blend, 0.1396367f);
    EXPECT_EQ (stardriftRatioFits[4].envelopeBRise, 10.02561f);
    EXPECT_EQ (stardriftRatioFits[3].knee[8], 14.88608f);
    // The drive part of the output starts where the taper crosses its middle value.
    EXPECT_NEAR (stardrift::outputTaper[20], -0.1847929060459137, 1e-7);
}

TEST (StardriftCurves, KneeAndDistortion)
{
    const auto& fit = stardriftRatioFits[3];
    EXPECT_EQ (stardriftKneeCurve (fit, -12.0), 0.0);
    EXPECT_NEAR (stardriftKneeCurve (fit, 14.0), fit.knee[8] + 2.0, 1e-6);

    // "Dist 2" and "Dist 3" hold the polynomial's input at the cubic's turning point;
    // "Norm", whose cubic rises, does not.
    for (int d : { 1, 2 })
    {
        const auto shape = stardriftShapeFor (d);
        const double limit = 1.0 / std::sqrt (-3.0 * (double) stardriftDistortionFits[d].cubic);
        EXPECT_NEAR (shape.limit, limit, 1e-12);
        EXPECT_EQ (stardriftDistort (shape, 1.5 * limit, 1.0), stardriftDistort (shape, limit, 1.0)) << d;
        EXPECT_EQ (stardriftDistort (shape, -4.0 * limit, 1.0), stardriftDistort (shape, -limit, 1.0)) << d;
        EXPECT_NE (stardriftDistort (shape, 0.5 * limit, 1.0), stardriftDistort (shape, limit, 1.0)) << d;
    }
    const auto norm = stardriftShapeFor (0);
    EXPECT_LT (stardriftDistort (norm, 2.0, 1.0), stardriftDistort (norm, 3.0, 1.0));

    // The "Dist 2" square term is 0 without reduction and grows with it, on the unlimited input.
    const auto dist2 = stardriftShapeFor (1);
    for (double x : { 0.3, 1.0, 4.0 })
    {
        auto noSquare = dist2;
        noSquare.squareWithReduction = false;
        EXPECT_EQ (stardriftDistort (dist2, x, 1.0), stardriftDistort (noSquare, x, 1.0));
        EXPECT_NEAR (stardriftDistort (dist2, x, 0.5) - stardriftDistort (noSquare, x, 0.5), 0.5 * 0.1391458958387375 * x * x, 1e-12);
    }
}

TEST (StardriftEngine, OneToOneNeverReducesYetShapes)
{
    auto run = [] (double amplitude)
    {
        auto bay = stardriftBay (0);
        auto left = sine (1000.0, amplitude, 9600), right = left;
        bay.run (left, right);
        EXPECT_EQ (bay.state->gainReduction.load(), 0.0f);
        EXPECT_EQ (bay.state->stardrift.channel[0].envelopeA, 0.0);
        return peakOf (left, 4800);
    };
    // Eight times the input is not eight times the output.
    EXPECT_LT (run (0.8) / run (0.1), 7.0);
}

TEST (StardriftEngine, NegativePeaksPassFurtherThanPositive)
{
    auto bay = stardriftBay (0);
    bay.params.stardrift.e_in = 10.5f;
    bay.params.stardrift.e_out = 10.5f;
    auto left = sine (100.0, 0.5, 9600), right = left;
    bay.run (left, right);
    double high = 0.0, low = 0.0;
    for (size_t i = 4800; i < left.size(); ++i)
    {
        high = std::max (high, (double) left[i]);
        low = std::min (low, (double) left[i]);
    }
    EXPECT_NEAR (dbOf (-low) - dbOf (high), 2.4905929565429688 - 1.7323399782180786, 0.02);
}

TEST (StardriftEngine, LinkAveragesTheDetectorsAndIsInertInMono)
{
    auto run = [] (bool link)
    {
        auto bay = stardriftBay (4);
        bay.params.stardrift.e_link = link;
        auto left = sine (1000.0, 0.5, 4800);
        std::vector<float> right (left.size(), 0.0f);
        bay.run (left, right);
        return std::pair { bay.state->stardrift.channel[0].envelopeA, bay.state->stardrift.channel[1].envelopeA };
    };
    const auto [freeLeft, freeRight] = run (false);
    const auto [linkedLeft, linkedRight] = run (true);
    EXPECT_GT (freeLeft, 3.0);
    EXPECT_EQ (freeRight, 0.0);
    EXPECT_EQ (linkedLeft, linkedRight);
    EXPECT_GT (linkedRight, 1.0);
    EXPECT_LT (linkedLeft, freeLeft);   // the mean of a loud and a silent channel

    auto mono = [] (bool link)
    {
        auto bay = stardriftBay (4);
        bay.params.stardrift.e_link = link;
        auto signal = sine (1000.0, 0.5, 4800);
        bay.runMono (signal);
        return signal;
    };
    EXPECT_EQ (mono (true), mono (false));
}

TEST (StardriftEngine, OutputAtOrBelowTheMiddleActsAfterTheClipper)
{
    // At or below 5.25 the output knob only scales what leaves the clipper; above it it
    // drives the clipper.
    auto run = [] (float output)
    {
        auto bay = stardriftBay (4);
        bay.params.stardrift.e_out = output;
        auto left = sine (1000.0, 0.9, 4800), right = left;
        bay.run (left, right);
        return left;
    };
    auto taperAt = [] (double knob) { return fitted::taper (stardrift::outputTaper, 41, knob / 10.5 * 40.0); };
    const auto middle = run (5.25f);
    const auto low = run (3.0f);
    const auto high = run (8.0f);
    const double ratio = std::pow (10.0, (taperAt (3.0) - taperAt (5.25)) / 20.0);
    const double highRatio = std::pow (10.0, (taperAt (8.0) - taperAt (5.25)) / 20.0);
    bool highProportional = true;
    for (size_t i = 0; i < middle.size(); i += 13)
    {
        ASSERT_NEAR (low[i], middle[i] * ratio, 1e-6);
        highProportional = highProportional && std::abs (high[i] - middle[i] * highRatio) < 1e-3;
    }
    EXPECT_FALSE (highProportional);
}

TEST (StardriftEngine, HeadroomDrivesHarderAndTakesItBack)
{
    // "28 dB" with input a plays like "16 dB" with input 4 a (12 dB), 12 dB quieter.
    const double headGain = std::pow (10.0, 12.0 / 20.0);
    auto run = [] (int head, double amplitude)
    {
        auto bay = stardriftBay (4);
        bay.params.stardrift.e_head = head;
        auto left = sine (1000.0, amplitude, 4800), right = left;
        bay.run (left, right);
        return std::pair { left, bay.state->gainReduction.load() };
    };
    const auto [hot, hotReduction] = run (6, 0.1);
    const auto [unity, unityReduction] = run (3, 0.1 * headGain);
    EXPECT_NEAR (hotReduction, unityReduction, 1e-3);
    for (size_t i = 0; i < hot.size(); i += 7)
        ASSERT_NEAR (hot[i], unity[i] / headGain, 2e-6);
}

TEST (StardriftEngine, OutputHighPassSwitchedInStartsFromRest)
{
    // The high-pass played a loud program, then rested switched out; switched in again
    // under a quiet one, it starts from rest instead of replaying the loud past.
    auto bay = stardriftBay (0);
    auto& p = bay.params.stardrift;
    p.e_ahp = true;
    auto loud = sine (30.0, 0.9, 2400), loudRight = loud;
    bay.run (loud, loudRight, 480);
    p.e_ahp = false;
    auto quiet = sine (1000.0, 0.001, 960), quietRight = quiet;
    bay.run (quiet, quietRight, 480);
    const float level = *std::max_element (quiet.begin() + 480, quiet.end());
    p.e_ahp = true;
    auto again = sine (1000.0, 0.001, 960), againRight = again;
    bay.run (again, againRight, 480);
    float peak = 0.0f;
    for (float v : again)
        peak = std::max (peak, std::abs (v));
    EXPECT_LT (peak, 2.0f * level);
}

// A STARDRIFT that a kind change starts inside playing program catches the program's
// reduction at once, as the rack's other compressors do: started at rest, at the slowest
// attack its reduction climbed for some 100 ms while the hot drive passed the noise 8 to
// 11 dB over the level it settles at. Brought in by a kind change in a phase-mode switch's
// silence, it catches the program as the switch's fade-in brings it back.
TEST (StardriftEngine, AKindChangeInsidePlayingProgramCatchesItsReduction)
{
    const auto noise = jumpNoise (31);
    for (float attack : { 0.0f, 10.5f })
    {
        const auto peaks = kindStartPeaks (
            ModuleKind::stardrift,
            [attack] (RackSlotParams& params)
            {
                params.stardrift.e_att = attack;
                params.stardrift.e_in = 10.5f;
            },
            noise);
        EXPECT_LE (peaks.inProgram, 2.0 * peaks.steady) << "attack " << attack << " in playing program, steady " << peaks.steady;
        EXPECT_LE (peaks.afterSilence, 2.0 * peaks.steady)
            << "attack " << attack << " after a switch's silence, steady " << peaks.steady;
    }
}
