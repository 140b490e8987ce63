#pragma once

// A module strip of its own for the tests: the sixteen built-in cards with their (plain)
// controls, 980 wide at the editor's strip place inside a 980 x 618 host, the default
// order placed, on a fake clock.

#include "editor/look/EditorSeams.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/support/EditorHarness.h"

#include <algorithm>

namespace editortest
{
    struct StripRig
    {
        explicit StripRig (const juce::String& layout = {})
        {
            host.setBounds (0, 0, 980, 618);
            host.addAndMakeVisible (strip);
            strip.catalogue = controls.buildCatalogue (phase);
            strip.defaultOrder = ModuleCardControls::defaultOrder();
            strip.visibleWidth = 980;
            strip.setBounds (0, 460, 980, 158);
            strip.attachRow();
            strip.restoreLayout (layout);
            strip.placeCardsAtSlots();
        }

        ~StripRig() { strip.row.removeAllChildren(); }

        /** n frames of 16 ms; returns how many of them moved something. */
        int settle (int n = 300)
        {
            int moved = 0;
            for (int i = 0; i < n; ++i)
            {
                clock.advance (16.0);
                moved += strip.tick (0.016f) ? 1 : 0;
            }
            return moved;
        }

        juce::Point<float> headerPoint (int id, float dx = 30.0f) const
        {
            return { strip.catalogue[(size_t) id].x - strip.drawnScroll + dx, (float) strip.cardTop + 10.0f };
        }

        juce::Point<float> closePoint (int id) const
        {
            const auto& spec = strip.catalogue[(size_t) id];
            return { (float) (spec.width + juce::roundToInt (spec.x - strip.drawnScroll) - 45) + 10.0f, (float) strip.cardTop + 12.0f };
        }

        std::vector<int> placed() const { return strip.placedModules(); }

        FakeClock clock;
        juce::ModifierKeys held;   // the buttons the live state says are down
        ScopedEditorSeams seams { { [this] { return clock.ms; }, [this] { return held; }, {}, {} } };
        juce::Component host;
        juce::TextButton phase { "Phase shift" };
        ModuleCardControls controls;
        DevicePanel strip;
    };
}
