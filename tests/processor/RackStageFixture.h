#pragma once

#include "parameters/LayoutHost.h"
#include "parameters/ParameterLayout.h"
#include "processor/RackStage.h"

#include <gtest/gtest.h>

#include <memory>

/** A parameter tree with the full layout and a rack pass bound to it: every bay and the
    two global switches at their defaults. */
class RackStageFixture : public ::testing::Test
{
protected:
    layoutTest::LayoutHost& host = layoutTest::LayoutHost::forEdition (1);
    std::unique_ptr<RackStage> stage = std::make_unique<RackStage>();

    void SetUp() override
    {
        for (int bay = 0; bay < RackStage::numBays; ++bay)
            for (int i = 0; i < bayParamSuffixCount; ++i)
                if (auto* p = host.byId (bayParamId (bay, bayParamSuffixes[i])))
                    p->setValueNotifyingHost (p->getDefaultValue());
        set ("bypass", 0.0f);
        set ("rack_zero", 0.0f);
        stage->bind (host.state);
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = host.byId (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    void setBay (int bay, const char* suffix, float plain) { set (bayParamId (bay, suffix), plain); }
};
