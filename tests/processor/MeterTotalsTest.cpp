// The output energy totals start again before they lose the resolution of one frame.

#include "processor/AnalysisData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (MeterTotals, RestartPastTheLimitAndKeepCounting)
{
    auto owner = std::make_unique<AnalysisData>();   // several megabytes of rings
    auto& a = *owner;
    std::vector<float> left (480, 0.5f), right (480, 0.25f);
    const float* both[2] { left.data(), right.data() };
    const ChannelView view { both, 2, 480 };

    a.writeMeters (view);
    EXPECT_EQ (a.energySamples.load(), 480);
    EXPECT_NEAR (a.energyLeft.load(), 480 * 0.25, 1e-9);

    // Just below the limit the totals keep growing.
    a.energySamples.store (AnalysisData::energyRestartSamples - 1);
    a.energyLeft.store (1.0e9);
    a.writeMeters (view);
    EXPECT_EQ (a.energySamples.load(), AnalysisData::energyRestartSamples - 1 + 480);
    EXPECT_GT (a.energyLeft.load(), 1.0e9);

    // Past it, the next block starts them again with only its own energy.
    a.writeMeters (view);
    EXPECT_EQ (a.energySamples.load(), 480);
    EXPECT_NEAR (a.energyLeft.load(), 480 * 0.25, 1e-9);
    EXPECT_NEAR (a.energyRight.load(), 480 * 0.0625, 1e-9);
    EXPECT_NEAR (a.energyMid.load(), 480 * 0.375 * 0.375, 1e-9);
    EXPECT_NEAR (a.energySide.load(), 480 * 0.125 * 0.125, 1e-9);

    // At the limit a quiet frame's energy is still resolved (it would vanish in a total
    // grown for hours).
    const double limitTotal = (double) AnalysisData::energyRestartSamples * 16.0;   // every sample at +12 dB
    const double quietFrame = 480.0 * 1.0e-8;                                       // -80 dB
    EXPECT_NE (limitTotal + quietFrame, limitTotal);
}
