// The curve snapshot the miniatures draw: band states under bypass and switched-off
// channels, the nodes of unused bands, small displays, the decade marks and the sum.

#include "DisplayTestSupport.h"

#include "dsp/eq/BandTypes.h"

namespace
{
    using namespace displaytest;

    /** Adds a band whose node already sits on its parameters. */
    void addSettled (Rig& rig, int band, int type, float freq, float gain, float q, int place = BandPlace::stereo)
    {
        // The 0 is the view the band belongs to. The band has to exist before its node is
        // initialised, since the node takes its place from the parameters.
        addBand (*rig.processor, band, type, freq, gain, q, 0, place);
        rig.display->model().initialiseNode (band);
    }
}

TEST (CurveSnapshot, BypassDimsEveryBandAndLeavesTheSumFlat)
{
    Rig rig;
    addSettled (rig, 0, BandShape::bell, 1000.0f, 9.0f, 1.0f);
    addSettled (rig, 3, BandShape::bell, 4000.0f, -6.0f, 2.0f);
    set (*rig.processor, "bypass", 1.0f);
    auto& d = *rig.display;
    d.captureCurveSnapshot();
    const auto& s = d.curveSnapshot;
    EXPECT_EQ (s.usedCount, 2);
    // 0 stands for an unused band, 1 for one that is heard and 2 for one that is in use but
    // dimmed.
    EXPECT_EQ (s.bandState[0], 2);
    EXPECT_EQ (s.bandState[3], 2);
    EXPECT_EQ (s.bandState[1], 0);
    for (int b = 0; b < 100; ++b)
        EXPECT_FALSE (d.painter().bandCurveValid[(size_t) b]);
    // Heights are fractions of 428 pixels. The dB range covers 414 of them below a margin of 14,
    // so 0 dB lies at 207 + 14 = 221.
    EXPECT_FLOAT_EQ (s.zeroDbY, 221.0f / 428.0f);
    for (float y : s.curveY)
        ASSERT_FLOAT_EQ (y, s.zeroDbY);
}

TEST (CurveSnapshot, ASwitchedOffChannelDimsItsBandAndLeavesItOutOfTheSum)
{
    Rig rig;
    addSettled (rig, 0, BandShape::bell, 1000.0f, 9.0f, 1.0f, BandPlace::left);
    auto& d = *rig.display;
    d.captureCurveSnapshot();
    EXPECT_EQ (d.curveSnapshot.bandState[0], 1);
    // y grows downwards, so a boost gives a smaller value. Column 200 is near 1350 Hz, on the
    // upper side of the 1 kHz Bell.
    EXPECT_LT (d.curveSnapshot.curveY[200], d.curveSnapshot.zeroDbY - 0.05f);   // the boost lifts the sum

    set (*rig.processor, "lr_left_off", 1.0f);
    d.captureCurveSnapshot();
    EXPECT_EQ (d.curveSnapshot.bandState[0], 2);
    EXPECT_GT (d.curveSnapshot.nodeX[0], 0.0f);                                  // its node is still reported
    for (float y : d.curveSnapshot.curveY)
        ASSERT_FLOAT_EQ (y, d.curveSnapshot.zeroDbY);
}

TEST (CurveSnapshot, UnusedBandsKeepTheirNodesAndSmallDisplaysChangeNothing)
{
    Rig rig;
    auto& d = *rig.display;
    // Planted positions: they come through unchanged only if the capture skips the nodes of unused
    // bands.
    d.curveSnapshot.nodeX[5] = 0.123f;
    d.curveSnapshot.nodeY[5] = 0.456f;
    d.captureCurveSnapshot();
    EXPECT_EQ (d.curveSnapshot.bandState[5], 0);
    EXPECT_EQ (d.curveSnapshot.nodeX[5], 0.123f);
    EXPECT_EQ (d.curveSnapshot.nodeY[5], 0.456f);
    // ln 100 / ln 2500 = 0.5886, a fraction of the axis from 10 Hz to 25 kHz.
    EXPECT_NEAR (d.curveSnapshot.x1kHz, 0.5886f, 1.0e-4f);
    EXPECT_NEAR (d.curveSnapshot.x10Hz, 0.0f, 1.0e-6f);
    EXPECT_EQ (d.curveSnapshot.snapshotRange, d.model().dbRange);

    // Each size is too small in one direction only, so width and height are both shown to stop the
    // capture.
    for (auto [w, h] : { std::pair { 125, 300 }, std::pair { 600, 33 } })
    {
        d.setSize (w, h);
        // Read after the resize, so a capture caused by the resize itself would not be counted.
        const auto before = d.curveSnapshot.generation;
        const auto zero = d.curveSnapshot.zeroDbY;
        d.captureCurveSnapshot();
        EXPECT_EQ (d.curveSnapshot.generation, before) << w << "x" << h;
        EXPECT_EQ (d.curveSnapshot.zeroDbY, zero);
    }
}

TEST (CurveSnapshot, TheSumIsTheSumOfTheBandsOwnCurves)
{
    Rig rig;
    auto& d = *rig.display;
    // Returns a copy, as the lambda's return type drops the reference; the next capture may then
    // overwrite the painter's own array.
    auto curveOf = [&] (int band)
    {
        d.captureCurveSnapshot();
        return d.painter().bandCurves[(size_t) band];
    };
    addSettled (rig, 0, BandShape::bell, 300.0f, 6.0f, 1.5f);
    const auto a = curveOf (0);
    // Takes band 0 out while band 1 is captured, and brings it back below for the capture of both.
    setBand (*rig.processor, 0, "used", 0.0f);
    addSettled (rig, 1, BandShape::highShelf, 5000.0f, -4.0f, 0.7f);
    const auto b = curveOf (1);
    setBand (*rig.processor, 0, "used", 1.0f);
    d.captureCurveSnapshot();
    const float R = d.model().dbRange;
    for (int k = 0; k < 320; k += 7)
    {
        // The decibels of both bands add up before they become a height. With R = 12 and a sum of
        // +6 dB this is (0.25 * 414 + 14) / 428 = 0.2745.
        const float y = ((1.0f - (R + a[(size_t) k] + b[(size_t) k]) / (2.0f * R)) * (460.0f - 46.0f) + 14.0f) / 428.0f;
        EXPECT_NEAR (d.curveSnapshot.curveY[(size_t) k], y, 1.0e-5f) << k;
    }
    // Both curves must differ clearly from zero, or the sum would prove nothing about adding.
    EXPECT_GT (std::abs (a[100]), 0.5f);
    EXPECT_GT (std::abs (b[300]), 0.5f);
}
