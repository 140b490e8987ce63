/*
 * Pins the delay in samples that the rack reports for a module kind, as literal numbers at chosen
 * sample rates. The parameterised test asks for one kind at a time; the later tests check the mm1
 * helper functions and then the total over eight bays, whose expected terms repeat figures from
 * the table.
 */
#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/RackLatency.h"

#include <gtest/gtest.h>

using K = ModuleKind;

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
    // The message carries kind and rate because the generated test names hold just an index.
    EXPECT_EQ (rackKindLatencySamples (c.kind, c.rate, Sx1Params {}), c.samples) << "kind " << c.kind << " at " << c.rate;
}

// Delay does not simply scale with the rate. K::cm5511 gives 32 at both 48000 and 50000, where
// scaling would give 33, and K::pq1a falls from 363 at 48000 to 0 at 150000. K::ds1 is 15 ms
// rounded to whole samples: 661.5 becomes 662 at 44100. Rates of 0 or below give the 48000 figure,
// as the K::rm1 and K::cm5511 rows show.
INSTANTIATE_TEST_SUITE_P (Table, KindLatency, ::testing::Values (
    LatencyCase { K::sk1, 48000, 4 }, LatencyCase { K::sk1, 96000, 0 },
    LatencyCase { K::mg4, 44100, 59 }, LatencyCase { K::mg4, 96000, 55 },
    LatencyCase { K::vs212, 48000, 79 }, LatencyCase { K::vs212, 88200, 139 },
    LatencyCase { K::gb4k, 48000, 86 }, LatencyCase { K::gb4k, 60000, 118 },
    LatencyCase { K::tp610, 48000, 86 }, LatencyCase { K::tp610, 96000, 82 }, LatencyCase { K::tp610, 192000, 39 },
    LatencyCase { K::ax102, 44100, 60 }, LatencyCase { K::ax102, 96000, 56 },
    LatencyCase { K::cl13, 44100, 66 }, LatencyCase { K::cl13, 192000, 66 },
    LatencyCase { K::pq1a, 48000, 363 }, LatencyCase { K::pq1a, 44100, 373 }, LatencyCase { K::pq1a, 96000, 120 },
    LatencyCase { K::pq1a, 88200, 120 }, LatencyCase { K::pq1a, 150000, 0 },
    LatencyCase { K::tb252, 48000, 31 },
    LatencyCase { K::ar4, 44100, 32 }, LatencyCase { K::ar4, 48000, 32 }, LatencyCase { K::ar4, 96000, 16 }, LatencyCase { K::ar4, 192000, 0 },
    LatencyCase { K::mm1, 44100, 3743 }, LatencyCase { K::mm1, 48000, 4028 }, LatencyCase { K::mm1, 88200, 6972 },
    LatencyCase { K::mm1, 96000, 7544 }, LatencyCase { K::mm1, 192000, 14576 },
    LatencyCase { K::rm1, 44100, 24 }, LatencyCase { K::rm1, 48000, 24 }, LatencyCase { K::rm1, 96000, 48 },
    LatencyCase { K::rm1, 192000, 96 }, LatencyCase { K::rm1, 0, 24 },
    LatencyCase { K::te2, 48000, 69 }, LatencyCase { K::te2, 96000, 63 }, LatencyCase { K::te2, 192000, 0 },
    LatencyCase { K::ds1, 48000, 720 }, LatencyCase { K::ds1, 44100, 662 },
    LatencyCase { K::bt2, 96000, 74 }, LatencyCase { K::bt2, 192000, 49 },
    LatencyCase { K::cm5511, 44100, 29 }, LatencyCase { K::cm5511, 48000, 32 }, LatencyCase { K::cm5511, 50000, 32 },
    LatencyCase { K::cm5511, 88200, 59 }, LatencyCase { K::cm5511, 96000, 64 }, LatencyCase { K::cm5511, 176400, 118 },
    LatencyCase { K::cm5511, 192000, 128 }, LatencyCase { K::cm5511, -1, 32 },
    // Kinds without latency.
    LatencyCase { K::empty, 48000, 0 }, LatencyCase { K::compressor, 48000, 0 }, LatencyCase { K::saturation, 48000, 0 }, LatencyCase { K::multiband, 48000, 0 },
    LatencyCase { K::dl88, 48000, 0 }, LatencyCase { K::px5, 48000, 0 }));

TEST (RackLatency, MaximiserLookAhead)
{
    EXPECT_EQ (mm1LookaheadSamples (48000.0), 2304);
    // A zero or negative rate is treated as 48000 here too: 2304 samples is 48 ms at that rate,
    // and 4028 matches the K::mm1 row in the table.
    EXPECT_EQ (mm1LookaheadSamples (0.0), 2304);
    EXPECT_EQ (mm1LatencySamples (-5.0), 4028);
}

TEST (RackLatency, SumOverBaysLeavesLatencyKindsOutWithRackZero)
{
    const Sx1Params sx1[8] {};
    const int kinds[8] { K::cl13, K::tp610, K::px5, K::compressor, K::empty, K::cm5511, K::dl88, K::cl13 };
    // Bays add up in series and a repeated kind counts again, so K::cl13 adds 66 twice and the
    // total is 250. With the flag set, the three kinds that have latency drop out and nothing
    // remains.
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, false, sx1), 66 + 86 + 0 + 0 + 0 + 32 + 0 + 66);
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, true, sx1), 0);
}
