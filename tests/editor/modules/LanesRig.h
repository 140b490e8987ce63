#pragma once

// The module strip as the editor holds it, over a real processor, laid out in a 980 x 618
// host on a fake clock: a frame is the editor's frame work for the strip with a chosen
// selection.

#include "editor/look/EditorSeams.h"
#include "editor/shell/ModuleStripHost.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace editortest
{
    struct LanesRig
    {
        explicit LanesRig (std::function<void (LanesRig&)> beforeStrip = {})
        {
            processor = std::make_unique<TAVIAudioProcessor>();
            if (beforeStrip)
                beforeStrip (*this);
            host.setBounds (0, 0, 980, 618);
            strip = std::make_unique<ModuleStripHost> (ModuleStripHost::Services { *processor, nullptr, 1 });
            strip->buildModuleControls (host);
            strip->openAtStart (true);
            strip->readouts = [this] { return readouts; };
            strip->layoutModuleStrip (460, 980, 446, { 0, 0, 904, 460 });
        }

        ~LanesRig()
        {
            strip.reset();
            processor.reset();
        }

        void set (const juce::String& id, float plain)
        {
            auto* p = processor->parameters.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
        void setBand (int band, const char* suffix, float plain) { set (bandParamId (band, suffix), plain); }
        float plain (const juce::String& id) const
        {
            return processor->parameters.getRawParameterValue (id)->load();
        }

        /** The editor's selection of a band: the band controls follow it. */
        void select (int band)
        {
            selected = band;
            if (band >= 0)
                strip->bindModuleControls (band);
            frame();   // the strip learns the selection on the editor's next frame
        }

        void frame (int n = 1)
        {
            for (int i = 0; i < n; ++i)
            {
                clock.advance (16.0);
                strip->frame (0.016f, clock.ms, true, selected);
            }
        }

        /** The strip's order with these cards placed after the ones it shows. */
        void place (std::vector<int> ids)
        {
            auto order = strip->devicePanel.placedModules();
            for (int id : ids)
                if (std::find (order.begin(), order.end(), id) == order.end())
                    order.push_back (id);
            juce::StringArray on, off;
            for (int id : order)
                on.add (juce::String (id));
            for (int id = 0; id < (int) strip->devicePanel.catalogue.size(); ++id)
                if (std::find (order.begin(), order.end(), id) == order.end())
                    off.add (juce::String (id));
            strip->devicePanel.restoreLayout (on.joinIntoString (",") + "|" + off.joinIntoString (","));
            strip->devicePanel.placeCardsAtSlots();
        }

        ModuleCardControls& cards() { return strip->cardControls; }
        juce::String state (const char* key) const { return processor->parameters.state.getProperty (key).toString(); }

        FakeClock clock;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, {}, {}, {} } };
        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor;
        juce::Component host;
        std::unique_ptr<ModuleStripHost> strip;
        StripReadouts readouts;
        int selected = -1;
    };
}
