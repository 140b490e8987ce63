// The strip cards' rows: one per module id, each full (facts, places, bindings), every
// automation lane on a parameter, and every link target kind that has a knob on exactly
// one card's control.

#include "editor/modules/LinkTargets.h"
#include "editor/modules/ModuleAutomationTargets.h"
#include "editor/modules/ModuleControlBinder.h"
#include "processor/LinkSlots.h"
#include "processor/ModulationSources.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
    // Each test builds its own rig, so the rows it reads come from a fresh processor and a binder
    // whose build() has already run.
    struct CardRig
    {
        CardRig()
        {
            controls = std::make_unique<ModuleCardControls>();
            binder = std::make_unique<ModuleControlBinder> (*controls, processor, phase);
            binder->build();
        }

        ~CardRig()
        {
            // The binder was built on *controls, so it goes first. The processor and the button
            // are members declared earlier, so they outlive both.
            binder.reset();
            controls.reset();
        }

        TAVIAudioProcessor processor;
        juce::TextButton phase { "Phase shift" };
        std::unique_ptr<ModuleCardControls> controls;
        std::unique_ptr<ModuleControlBinder> binder;
    };
}

TEST (StripCardRows, EveryModuleIdHasAFullRow)
{
    CardRig rig;
    const auto& rows = rig.controls->rows;
    // Fatal, like the catalogue check below, because the loop indexes both by id up to
    // stripCardCount and a shorter list would be read past its end.
    ASSERT_EQ ((int) rows.size(), stripCardCount);
    const auto catalogue = rig.controls->buildCatalogue (rig.phase);
    ASSERT_EQ ((int) catalogue.size(), stripCardCount);

    std::set<juce::String> titles;
    for (int id = 0; id < stripCardCount; ++id)
    {
        const auto& facts = stripCardFacts (id);
        const auto& row = rows[(size_t) id];
        SCOPED_TRACE (facts.title);
        EXPECT_EQ (facts.id, id);
        EXPECT_EQ (row.id, id);
        EXPECT_GT (juce::String (facts.title).length(), 0);
        EXPECT_TRUE (titles.insert (facts.title).second) << "title used twice";
        EXPECT_GT (facts.width, 0);
        EXPECT_EQ (catalogue[(size_t) id].title, juce::String (facts.title));

        // Every control a card places is bound by the same card's row, and no other row's.
        std::set<const juce::Component*> bound;
        // The set serves two checks: each placed control must be in it, and no control bound by
        // another row may be.
        for (const auto& b : row.bindings)
            bound.insert (b.control);
        for (const auto& placed : row.layout)
        {
            EXPECT_EQ (bound.count (placed.component), 1u) << "a placed control without its binding";
            EXPECT_GT (placed.width, 0);
            // Touching the right edge is allowed: on a card 100 wide, x 10 with width 90 passes
            // and width 91 fails.
            EXPECT_LE (placed.x + placed.width, facts.width);
        }
        for (int other = 0; other < stripCardCount; ++other)
            if (other != id)
                for (const auto& b : rows[(size_t) other].bindings)
                    EXPECT_EQ (bound.count (b.control), 0u) << "bound by " << stripCardFacts (other).title;
    }
}

TEST (StripCardRows, EveryLaneReachesAnAutomatableParameter)
{
    CardRig rig;
    for (int id = 0; id < stripCardCount; ++id)
    {
        const auto& lanes = rig.controls->rows[(size_t) id].lanes;
        SCOPED_TRACE (stripCardFacts (id).title);
        const auto targets = moduleAutomationTargets (id, *rig.controls, rig.processor, nullptr);
        // The sizes must match before the loop, which reads targets by lane index. The names then
        // show that the targets keep the order of the lanes.
        ASSERT_EQ (targets.size(), lanes.size()) << "a lane on a knob or ID that has no parameter";
        for (size_t i = 0; i < lanes.size(); ++i)
            EXPECT_EQ (targets[i].name, juce::String (lanes[i].name));
    }
}

TEST (StripCardRows, EveryLinkTargetWithAKnobIsOnOneCard)
{
    CardRig rig;
    std::map<int, int> cardOf;
    for (const auto& row : rig.controls->rows)
        for (const auto& link : row.links)
        {
            // emplace leaves an existing entry alone and returns false, so a kind listed twice
            // fails here, even when both links are in one row.
            EXPECT_TRUE (cardOf.emplace (link.kind, row.id).second) << "target " << link.kind << " on two cards";
            ASSERT_NE (link.control, nullptr);
            // The jack sits on a control the card places, or one in a holder it places.
            bool placed = false;
            // Only the direct parent is looked at, so a control nested two levels below a placed
            // holder would not count.
            for (const auto& p : row.layout)
                placed = placed || p.component == link.control
                         || (p.component != nullptr && link.control->getParentComponent() == p.component);
            EXPECT_TRUE (placed) << "target " << link.kind;
        }
    for (int kind = 0; kind < links::numTargetKinds; ++kind)
    {
        // These two kinds are expected on no card, so the map must lack them and the lookup must
        // return null. Any other kind must have both an entry and a control.
        const bool none = kind == modtarget::phaseInvert || kind == modtarget::linkDrive;
        EXPECT_EQ (cardOf.count (kind), none ? 0u : 1u) << "target " << kind;
        EXPECT_EQ (linkTargetControl (*rig.controls, kind) == nullptr, none) << "target " << kind;
    }
    // Valid kinds run from 0 to numTargetKinds - 1; the values just outside either end must give
    // null.
    EXPECT_EQ (linkTargetControl (*rig.controls, -1), nullptr);
    EXPECT_EQ (linkTargetControl (*rig.controls, links::numTargetKinds), nullptr);
}
