// The OX-15 tape recorder's zero-delay responses inside the processor: made the first time
// "Rack Zero Delay" meets an OX-15 bay, never by the audio thread. The timer has them made
// on a thread of their own (they take over a second, and the message thread must go on
// ticking), and the bay passes its input undelayed meanwhile; a prepare whose song needs
// them makes them itself, so the song's first block already plays them. Responses that
// arrive while the bay plays cross over from the undelayed input in 20 ms.

#include "RenderHelpers.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "parameters/ParameterLayout.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace render;

TEST (RackTapeZeroDelay, TheTimerMakesTheResponsesOnFirstNeedAndTheBayWaitsUndelayed)
{
    // The responses are made once per process: where an earlier test in this process has
    // made them already, their first need cannot be watched here.
    if (tapeResponses::ready())
        GTEST_SKIP() << "the responses were made by an earlier test in this process";

    auto p = makeProcessor (48000.0, 512);
    set (*p, bayParamId (1, "type"), (float) ModuleKind::ox15);
    p->prepareToPlay (48000.0, 512);
    runTimerTick (*p);
    EXPECT_EQ (ox15MinimumPhase(), nullptr);   // neither a prepare nor a tick without Rack Zero Delay

    set (*p, "rack_zero", 1.0f);
    const auto waiting = process (*p, impulse (2, 4096, 0.25f), 512);
    EXPECT_EQ (waiting[0][0], 0.25f);          // passed through as it came, no delay
    EXPECT_EQ (p->rack.latencySamples(), 0);

    // The tick only starts them: a tick that made them would hold the message thread for
    // over a second (the build takes that long, so it is still running when the tick has
    // returned).
    runTimerTick (*p);
    EXPECT_EQ (ox15MinimumPhase(), nullptr) << "the tick made the responses on the message thread";
    tapeResponses::waitUntilMade();
    ASSERT_NE (ox15MinimumPhase(), nullptr);
    const auto taped = process (*p, impulse (2, 4096, 0.25f), 512);
    size_t start = 0;
    while (start < taped[0].size() && taped[0][start] == 0.0f)
        ++start;
    EXPECT_LE (start, 1u);                     // the minimum-phase tape path answers at once
    EXPECT_NE (taped[0], waiting[0]);          // and colours the sound
}

namespace
{
    constexpr double takeUpRate = 48000.0;
    constexpr int tapeBay = 1;
    constexpr int takeUpAt = 15360;   // the responses arrive here (0.32 s in), between two blocks
    constexpr int takeUpLength = 2 * takeUpAt;
    constexpr int levelWindow = 96;   // 2 ms

    /** Noise through two one-pole low-passes at 120 Hz: white noise moves by its own
        amplitude from one sample to the next, which would hide a step. */
    Signal darkNoise (int length)
    {
        auto s = noise (2, length, 11, 1.0f);
        const double a = std::exp (-2.0 * juce::MathConstants<double>::pi * 120.0 / takeUpRate);
        for (auto& c : s)
        {
            double y1 = 0.0, y2 = 0.0;
            for (auto& v : c)
            {
                y1 = (1.0 - a) * v + a * y1;
                y2 = (1.0 - a) * y1 + a * y2;
                v = (float) (8.0 * y2);
            }
        }
        return s;
    }

    struct TakeUpCase
    {
        const char* name;
        std::function<Signal()> program;
        int block;   // the host's block: the crossover spans blocks, carried from one to the next
    };

    const TakeUpCase takeUpCases[] {
        { "Tone", [] { return sine (2, takeUpLength, 180.0, takeUpRate, 0.5f); }, 256 },
        { "DarkNoise", [] { return darkNoise (takeUpLength); }, 256 },
        { "DarkNoiseInShortBlocks", [] { return darkNoise (takeUpLength); }, 96 },
    };

    void PrintTo (const TakeUpCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    /** A tape recorder in a bay with "Rack Zero Delay" switched on once prepared (a prepare
        that meets both would make the responses itself). */
    std::unique_ptr<TAVIAudioProcessor> tapeWithoutDelay (int block)
    {
        auto p = makeProcessor (takeUpRate, block);
        set (*p, bayParamId (tapeBay, "type"), (float) ModuleKind::ox15);
        p->prepareToPlay (takeUpRate, block);
        set (*p, "rack_zero", 1.0f);
        return p;
    }

    Signal slice (const Signal& s, int from, int to)
    {
        Signal out;
        for (const auto& c : s)
            out.emplace_back (c.begin() + from, c.begin() + to);
        return out;
    }

    double windowRms (const std::vector<float>& x, int from)
    {
        double sum = 0.0;
        for (int i = from; i < from + levelWindow; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return std::sqrt (sum / levelWindow);
    }

    class TapeTakeUp : public ::testing::TestWithParam<TakeUpCase>
    {
    };
}

TEST_P (TapeTakeUp, ResponsesArrivingMidPlayCrossOverWithoutAStep)
{
    if (ox15MinimumPhase() != nullptr)
        GTEST_SKIP() << "the responses were made earlier in this process";

    const auto program = GetParam().program();
    const int block = GetParam().block;
    ASSERT_EQ (takeUpAt % block, 0);

    // The stand-in held alone: the responses never arrive while it plays.
    auto standInBay = tapeWithoutDelay (block);
    const auto standIn = process (*standInBay, program, block);

    // The bay under test: undelayed stand-in, then the responses arrive between two blocks.
    auto bay = tapeWithoutDelay (block);
    const auto head = process (*bay, slice (program, 0, takeUpAt), block);
    ASSERT_EQ (ox15MinimumPhase(), nullptr);
    tapeResponses::makeNow();
    ASSERT_NE (ox15MinimumPhase(), nullptr);
    const auto tail = process (*bay, slice (program, takeUpAt, takeUpLength), block);

    // The tape path held alone: the responses are there from the start.
    auto tapeBayAlone = tapeWithoutDelay (block);
    const auto tape = process (*tapeBayAlone, program, block);

    std::vector<float> out (head[0]);
    out.insert (out.end(), tail[0].begin(), tail[0].end());
    ASSERT_EQ (out.size(), (size_t) takeUpLength);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));

    // The two paths sound apart, or there is nothing to cross over.
    const size_t from = (size_t) takeUpAt - 480, to = (size_t) takeUpAt + 4800;   // 10 ms before, 100 ms after
    float apart = 0.0f;
    for (size_t i = from; i < to; ++i)
        apart = std::max (apart, std::abs (tape[0][i] - standIn[0][i]));
    ASSERT_GT (apart, 0.05f);

    const float step = maxStep (out, from, to);
    const float pathSteps = std::max (maxStep (standIn[0], from, to), maxStep (tape[0], from, to));
    EXPECT_LE (step, 1.1f * pathSteps) << "largest step around the take-up " << step << " against " << pathSteps
                                       << " through either path alone";

    // No level jump: every 2 ms of the take-up lies between the two paths' levels.
    double worstDb = 0.0;
    int worstAt = 0;
    for (int at = (int) from; at + levelWindow <= (int) to; at += levelWindow / 2)
    {
        const double a = windowRms (standIn[0], at), b = windowRms (tape[0], at), heard = windowRms (out, at);
        const double below = db (heard / std::min (a, b)), above = db (heard / std::max (a, b));
        const double off = below < 0.0 ? below : (above > 0.0 ? above : 0.0);
        if (std::abs (off) > std::abs (worstDb))
        {
            worstDb = off;
            worstAt = at;
        }
    }
    EXPECT_LE (std::abs (worstDb), 0.5) << "the level left both paths' by " << worstDb << " dB at sample " << worstAt
                                        << " (take-up at " << takeUpAt << ")";

    // And the crossover ends on the tape path: 100 ms on, the bay plays what it plays alone.
    float after = 0.0f;
    for (size_t i = to; i < out.size(); ++i)
        after = std::max (after, std::abs (out[i] - tape[0][i]));
    EXPECT_LE (after, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Programs, TapeTakeUp, ::testing::ValuesIn (takeUpCases),
                          [] (const ::testing::TestParamInfo<TakeUpCase>& info) { return std::string (info.param.name); });
