#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SlotDispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
    /** The address of every record the bay-wide walks reach, by the kind they report. */
    std::map<int, const void*> recordsByKind (RackSlotState& bay, int& visits)
    {
        std::map<int, const void*> seen;
        visits = 0;
        const auto note = [&] (auto& engine, int kind)
        {
            ++visits;
            seen[kind] = &engine;
        };
        forEachRecordEngine (bay, note);
        if (bay.tone)
            forEachToneEngine (*bay.tone, note);
        return seen;
    }
}

TEST (RackUnit, EveryRunKindHasOneRecordReachedAlikeByTheWalksAndByItsEngineType)
{
    // The walks that reset, prepare and release a bay and the dispatch's switch are all
    // expanded from the kind list: each must reach the same record for a kind, once.
    auto bay = std::make_unique<RackSlotState>();
    int visits = 0;
    const auto seen = recordsByKind (*bay, visits);

    int kindsWithRecords = 0;
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const bool channelMode = isDispatchedKind (kind) && moduleKindToDspType (kind) <= EngineType::variMuCompressor;
        const void* byType = nullptr;
        const bool found = isDispatchedKind (kind)
                           && visitEngineOfType (*bay, moduleKindToDspType (kind), [&] (auto& engine) { byType = &engine; });

        SCOPED_TRACE (moduleKindInfo (kind).choiceText);
        if (! isDispatchedKind (kind) || channelMode)
        {
            EXPECT_FALSE (found);
            EXPECT_EQ (seen.count (kind), 0u);
            continue;
        }
        ++kindsWithRecords;
        ASSERT_TRUE (found);
        ASSERT_EQ (seen.count (kind), 1u);
        EXPECT_EQ (seen.at (kind), byType);
    }
    EXPECT_EQ (visits, kindsWithRecords);
    EXPECT_EQ ((int) seen.size(), kindsWithRecords);
}

TEST (RackUnit, ToneRecordsAreReachedOnlyWhileTheBayHoldsItsToneEngines)
{
    auto bay = std::make_unique<RackSlotState> (RackSlotState::WithoutToneEngines {});
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        if (! isDispatchedKind (kind) || moduleKindToDspType (kind) <= EngineType::variMuCompressor)
            continue;
        const int type = moduleKindToDspType (kind);
        SCOPED_TRACE (moduleKindInfo (kind).choiceText);
        const bool found = visitEngineOfType (*bay, type, [] (auto&) {});
        EXPECT_EQ (found, ! isToneEngineType (type));
    }

    // Preparing a bay for a tone kind makes its tone engines; a kind kept in the record
    // gives them back.
    prepareSlotEnginesForKind (*bay, ModuleKind::nv73, 48000.0);
    EXPECT_TRUE (visitEngineOfType (*bay, EngineType::nv73, [] (auto&) {}));
    prepareSlotEnginesForKind (*bay, ModuleKind::fet76, 48000.0);
    EXPECT_FALSE ((bool) bay->tone);
}

TEST (RackUnit, ZeroDelayReachesExactlyTheEnginesWithAZeroDelayPath)
{
    // The hand-over of "Rack Zero Delay" finds each engine's own flag or setter: one
    // block with the setting on, then off, leaves every flag as the setting was.
    auto bay = std::make_unique<RackSlotState>();
    prepareSlotDelay (*bay, 48000.0);
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = EngineType::vcaCompressor;
    float left[16] {}, right[16] {};
    float* channels[] { left, right };
    const float ramp[16] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

    for (const bool on : { true, false })
    {
        params.zeroLatency = on;
        runSlotEngine (*bay, channels, 2, 16, params, ramp);
        EXPECT_EQ (bay->gb4k.zeroLatency, on);
        EXPECT_EQ (bay->cl13.zeroLatency, on);
        EXPECT_EQ (bay->ds1.zeroLatency, on);
        EXPECT_EQ (bay->cm5511.zeroLatency, on);
        EXPECT_EQ (bay->mm1.zeroLatency, on);
        EXPECT_EQ (bay->tone->nv73.zeroLatency, on);
        EXPECT_EQ (bay->tone->ar4.zeroLatency, on);
        EXPECT_EQ (bay->tone->ox15.zeroLatency, on);   // through its setter
    }
}
