#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/RackLatency.h"

#include <gtest/gtest.h>

struct LatencyCase
{
    int kind;
    double rate;
    int samples;
};

class KindLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (KindLatency, SamplesAtRate)
{
    const auto c = GetParam();
    EXPECT_EQ (rackKindLatencySamples (c.kind, c.rate, Sx1Params {}), c.samples) << "kind " << c.kind << " at " << c.rate;
}

INSTANTIATE_TEST_SUITE_P (Table, KindLatency, ::testing::Values (
    LatencyCase { 16, 48000, 4 }, LatencyCase { 16, 96000, 0 },
    LatencyCase { 20, 44100, 59 }, LatencyCase { 20, 96000, 55 },
    LatencyCase { 21, 48000, 47 }, LatencyCase { 21, 88200, 43 },
    LatencyCase { 22, 48000, 86 }, LatencyCase { 22, 60000, 118 },
    LatencyCase { 24, 48000, 86 }, LatencyCase { 24, 96000, 82 }, LatencyCase { 24, 192000, 39 },
    LatencyCase { 29, 44100, 60 }, LatencyCase { 29, 96000, 56 },
    LatencyCase { 31, 44100, 66 }, LatencyCase { 31, 192000, 66 },
    LatencyCase { 32, 48000, 363 }, LatencyCase { 32, 44100, 373 }, LatencyCase { 32, 96000, 120 },
    LatencyCase { 32, 88200, 120 }, LatencyCase { 32, 150000, 0 },
    LatencyCase { 33, 48000, 31 },
    LatencyCase { 34, 44100, 32 }, LatencyCase { 34, 48000, 32 }, LatencyCase { 34, 96000, 16 }, LatencyCase { 34, 192000, 0 },
    LatencyCase { 35, 44100, 3743 }, LatencyCase { 35, 48000, 4028 }, LatencyCase { 35, 88200, 6972 },
    LatencyCase { 35, 96000, 7544 }, LatencyCase { 35, 192000, 14576 },
    LatencyCase { 36, 44100, 24 }, LatencyCase { 36, 48000, 24 }, LatencyCase { 36, 96000, 48 },
    LatencyCase { 36, 192000, 96 }, LatencyCase { 36, 0, 24 },
    LatencyCase { 37, 48000, 69 }, LatencyCase { 37, 96000, 63 }, LatencyCase { 37, 192000, 0 },
    LatencyCase { 38, 48000, 720 }, LatencyCase { 38, 44100, 662 },
    LatencyCase { 41, 96000, 74 }, LatencyCase { 41, 192000, 49 },
    LatencyCase { 43, 44100, 29 }, LatencyCase { 43, 48000, 32 }, LatencyCase { 43, 50000, 32 },
    LatencyCase { 43, 88200, 59 }, LatencyCase { 43, 96000, 64 }, LatencyCase { 43, 176400, 118 },
    LatencyCase { 43, 192000, 128 }, LatencyCase { 43, -1, 32 },
    // Kinds without latency.
    LatencyCase { 0, 48000, 0 }, LatencyCase { 1, 48000, 0 }, LatencyCase { 2, 48000, 0 }, LatencyCase { 3, 48000, 0 },
    LatencyCase { 27, 48000, 0 }, LatencyCase { 40, 48000, 0 }));

TEST (RackLatency, MaximiserLookAhead)
{
    EXPECT_EQ (mm1LookaheadSamples (48000.0), 2304);
    EXPECT_EQ (mm1LookaheadSamples (0.0), 2304);
    EXPECT_EQ (mm1LatencySamples (-5.0), 4028);
}

TEST (RackLatency, SumOverBaysLeavesLatencyKindsOutWithRackZero)
{
    const Sx1Params sx1[8] {};
    const int kinds[8] { 31, 24, 40, 1, 0, 43, 27, 31 };
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, false, sx1), 66 + 86 + 0 + 0 + 0 + 32 + 0 + 66);
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, true, sx1), 0);
}
