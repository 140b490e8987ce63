#pragma once

// A rack screen over a real processor, with helpers to fill bays, drag faceplates by mouse
// events and step frames of a fixed length.

#include "editor/look/EditorSeams.h"
#include "editor/rack/RackScreen.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/RackServices.h"
#include "processor/TAVIAudioProcessor.h"

#include <memory>

namespace rackscreentest
{
    constexpr int one = ModuleKind::rms160Compressor;    // one bay, "PELTRO"
    constexpr int otherOne = ModuleKind::saturation;     // one bay, "SC-1"
    constexpr int two = ModuleKind::fc670;               // two bays, "FC-670"

    struct Screen
    {
        explicit Screen (std::initializer_list<std::pair<int, int>> bays = {}, int rackBays = 1, bool fills = false,
                         int w = 980, int h = 460)
            : processor (std::make_unique<TAVIAudioProcessor>())
        {
            for (auto [bay, kind] : bays)
                EXPECT_EQ (processor->bayOperations.insertModuleWithDefaults (bay, kind), bay) << bay;
            setRackBays (*processor, rackBays);
            screen = std::make_unique<RackScreen> (*processor);
            screen->fillsEditor = fills;
            screen->inset = fills ? 0 : 76;
            screen->pointerInside = [this] { return pointerIn; };
            screen->setSize (w, h);
            screen->syncBaysWithProcessor();
            screen->resized();
        }

        Screen (const Screen&) = delete;
        Screen& operator= (const Screen&) = delete;

        int kind (int bay) const { return getBayKind (*processor, bay); }
        int rackBays() const { return (int) processor->parameters.state.getProperty ("rackBays", 1); }

        juce::RangedAudioParameter& param (int bay, const char* suffix)
        {
            return *processor->parameters.getParameter (bayParamId (bay, suffix));
        }
        void set (int bay, const char* suffix, float plain)
        {
            auto& p = param (bay, suffix);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        }
        float plain (int bay, const char* suffix) { auto& p = param (bay, suffix); return p.convertFrom0to1 (p.getValue()); }

        void ticks (int n, float dt = 1.0f / 60.0f)
        {
            for (int i = 0; i < n; ++i)
                screen->frameTick (dt);
        }

        /** Presses the faceplate of bay, drags it by the given number of bays (in steps),
            and leaves the button down. */
        RackModule& pressAndDrag (int bay, float baysAcross, float extraPx = 0.0f)
        {
            auto& m = *screen->bayModule (bay);
            // Screen coordinates, turned into the faceplate's own at every step, since the
            // dragged faceplate follows the pointer.
            const auto from = screen->getLocalPoint (&m, juce::Point<float> (40.0f, 150.0f));
            const auto to = from + juce::Point<float> (baysAcross * screen->bayPitch() + extraPx, 0.0f);
            const auto local = [&m, this] (juce::Point<float> p) { return m.getLocalPoint (screen.get(), p); };
            downLocal = local (from);
            m.mouseDown (editortest::mouseEvent (m, downLocal));
            editortest::Click moving;
            moving.dragged = true;
            for (int i = 1; i <= 6; ++i)
                m.mouseDrag (editortest::mouseEvent (m, local (from + (to - from) * ((float) i / 6.0f)), moving, downLocal));
            lastLocal = local (to);
            return m;
        }

        void release (RackModule& m)
        {
            editortest::Click up;
            up.modifiers = {};
            up.dragged = true;
            m.mouseUp (editortest::mouseEvent (m, lastLocal, up, downLocal));
        }

        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<RackScreen> screen;
        bool pointerIn = true;
        juce::Point<float> downLocal, lastLocal;
    };
}
