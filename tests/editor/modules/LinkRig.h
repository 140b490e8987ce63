#pragma once

// A module strip with its cable overlay over a real processor, for the link tests: the
// sixteen cards with their controls bound (band 0 until a test binds another), a strip
// wide enough to show every placed card, the overlay's services answering from the rig
// (a selected band the test sets, the cards' knobs, adding a card), on a fake clock.

#include "editor/look/EditorSeams.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/LinkModel.h"
#include "editor/modules/LinkTargets.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/modules/ModuleControlBinder.h"
#include "editor/modules/StripLayoutText.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <memory>

namespace editortest
{
    struct LinkRig
    {
        /** placed: the cards in strip order (empty: the default cards); width: the strip's. */
        explicit LinkRig (const std::vector<int>& placed = {}, int width = 3600)
        {
            const auto layout = placed.empty() ? juce::String() : striplayout::write (placed, 16);
            host.setLookAndFeel (&look);
            host.setBounds (0, 0, width, 618);
            host.addAndMakeVisible (strip);
            binder.build();
            binder.bindModuleControls (0);
            strip.catalogue = controls.buildCatalogue (phase);
            strip.defaultOrder = ModuleCardControls::defaultOrder();
            strip.visibleWidth = width;
            strip.setBounds (0, 460, width, 158);
            strip.attachRow();
            strip.restoreLayout (layout);
            strip.placeCardsAtSlots();

            strip.addChildComponent (layer);
            layer.setVisible (true);
            layer.setBounds (0, 0, width, 158);
            layer.toFront (false);
            layer.selectedBand = [this] { return band; };
            layer.knobForTarget = [this] (int kind) { return linkTargetControl (controls, kind); };
            layer.addModule = [this] (int id) {
                ++modulesAdded;
                if (! strip.containsModule (id))
                    strip.addModule (id);
            };
            // Menus are caught instead of shown.
            layer.showMenu = [this] (juce::PopupMenu m, std::function<void (int)> result) {
                lastMenu = std::move (m);
                lastMenuResult = std::move (result);
            };
        }

        ~LinkRig()
        {
            strip.row.removeAllChildren();
            host.setLookAndFeel (nullptr);
        }

        /** Selects the band for the overlay and binds the cards to it; "used" is set on. */
        void selectBand (int b)
        {
            band = b;
            if (b >= 0)
            {
                setPlain (bandParamId (b, "used"), 1.0f);
                binder.bindModuleControls (b);
            }
        }

        void setPlain (const juce::String& id, float plain)
        {
            auto* p = processor->parameters.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        bool add (links::Link l) { return links::LinkModel (processor->linkSet).validateLink (l, nullptr); }
        std::vector<links::Link> list() const { return processor->linkSet.copyLinkList(); }

        juce::Point<float> out (int kind) const
        {
            const auto p = layer.jackPoint (true, kind);
            EXPECT_TRUE (p.has_value()) << "output jack " << kind;
            return p.value_or (juce::Point<float>());
        }

        juce::Point<float> in (int kind) const
        {
            const auto p = layer.jackPoint (false, kind);
            EXPECT_TRUE (p.has_value()) << "input jack " << kind;
            return p.value_or (juce::Point<float>());
        }

        juce::Point<float> badge (int cable = 0) const
        {
            const auto cables = layer.collectCables();
            EXPECT_LT ((size_t) cable, cables.size());
            return (size_t) cable < cables.size() ? cables[(size_t) cable].mid : juce::Point<float>();
        }

        void source (int row, int kind, float level)
        {
            processor->modulation.matrix.publishedSources[row][kind].store (level);
        }

        void offset (int row, int kind, float value)
        {
            processor->modulation.matrix.publishedLinkSums[row][kind].store (value);
        }

        juce::Image paint()
        {
            juce::Image image (juce::Image::ARGB, layer.getWidth(), layer.getHeight(), true);
            juce::Graphics g (image);
            layer.paint (g);
            return image;
        }

        /** The strip with its cards and the overlay over them, the first `width` px. */
        void screenshot (const juce::String& name, int width = 1200)
        {
            saveScreenshot (renderEntire (strip).getClippedImage ({ 0, 0, juce::jmin (width, strip.getWidth()), strip.getHeight() }), name);
        }

        FakeClock clock;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, {}, {}, {} } };
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        EqLookAndFeel look;
        juce::Component host;
        juce::TextButton phase { "Phase shift" };
        ModuleCardControls controls;
        ModuleControlBinder binder { controls, *processor, phase };
        DevicePanel strip;
        LinkLayer layer { *processor, strip };
        int band = -1;
        int modulesAdded = 0;
        juce::PopupMenu lastMenu;
        std::function<void (int)> lastMenuResult;
    };

    /** The top-level items of a menu and those of its submenus, in order. */
    struct MenuEntry
    {
        juce::String text;
        int id = 0;
        bool enabled = true, ticked = false, header = false, separator = false;
        std::vector<MenuEntry> sub;
    };

    inline std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> v;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            MenuEntry e { item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator, {} };
            if (item.subMenu != nullptr)
                e.sub = entries (*item.subMenu);
            v.push_back (std::move (e));
        }
        return v;
    }
}
