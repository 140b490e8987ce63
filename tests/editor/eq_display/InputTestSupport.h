#pragma once

// The display with its input under test: the editor clock the display stamps its input
// with is a fake one, frames are ticked on it, and presses, drags and releases are
// delivered with the modifiers and buttons a test names.

#include "DisplayTestSupport.h"
#include "editor/look/EditorSeams.h"
#include "editor/support/EditorHarness.h"

namespace displaytest
{
    using Mods = juce::ModifierKeys;
    inline const Mods left { Mods::leftButtonModifier };
    inline const Mods right { Mods::rightButtonModifier };

    struct InputRig : Rig
    {
        explicit InputRig (int view = 0)
        {
            processor->history.setClock ([this] { return clock.ms; });
            display->setView (view);
            display->tick (clock.ms);
        }

        EqDisplay& d() { return *display; }
        TAVIAudioProcessor& p() { return *processor; }

        void frame (double ms = 16.7)
        {
            clock.advance (ms);
            display->tick (clock.ms);
        }

        void frames (int n, double ms = 16.7)
        {
            for (int i = 0; i < n; ++i)
                frame (ms);
        }

        /** The point of a frequency and gain on the plot (the lane of a two-lane view). */
        juce::Point<float> at (float hz, float db, int lane = -1) { return { display->model().frequencyToX (hz), display->model().gainToY (db, lane) }; }

        juce::MouseEvent event (juce::Point<float> pos, Mods mods, bool dragged = false, juce::Point<float> pressedAt = { -1.0f, -1.0f })
        {
            editortest::Click how;
            how.modifiers = mods;
            how.dragged = dragged;
            return editortest::mouseEvent (*display, pos, how, pressedAt);
        }

        void press (juce::Point<float> pos, Mods mods = left) { display->mouseDown (event (pos, mods)); downAt = pos; }
        void moveTo (juce::Point<float> pos, Mods mods = left) { display->mouseDrag (event (pos, mods, true, downAt)); }
        void release (juce::Point<float> pos, bool dragged, Mods mods = {})
        {
            display->mouseUp (event (pos, mods.withoutMouseButtons(), dragged, downAt));
        }
        void click (juce::Point<float> pos, Mods mods = left)
        {
            press (pos, mods);
            release (pos, false, mods);
        }
        /** Press, n drag steps to the end point, release. */
        void dragTo (juce::Point<float> from, juce::Point<float> to, Mods mods = left, int steps = 8)
        {
            press (from, mods);
            for (int i = 1; i <= steps; ++i)
                moveTo (from + (to - from) * ((float) i / (float) steps), mods);
            release (to, true, mods);
        }
        void hover (juce::Point<float> pos) { display->mouseMove (event (pos, {})); }

        /** A wheel movement in the display's own units (one notch is wheelUnitsPerNotch),
            delivered as JUCE would report it on this platform. */
        void wheel (juce::Point<float> pos, float units, Mods mods = {}, float unitsX = 0.0f)
        {
            juce::MouseWheelDetails w {};
            const float perUnit = DisplayInput::platformWheelDeltaPerNotch() / DisplayInput::wheelUnitsPerNotch;
            w.deltaX = unitsX * perUnit;
            w.deltaY = units * perUnit;
            display->mouseWheelMove (event (pos, mods), w);
        }
        void notches (juce::Point<float> pos, float n, Mods mods = {}) { wheel (pos, n * DisplayInput::wheelUnitsPerNotch, mods); }

        bool key (int code, Mods mods = {}, juce::juce_wchar ch = 0) { return display->keyPressed (juce::KeyPress (code, mods, ch)); }

        float plain (int band, const char* suffix) { return processor->parameters.getRawParameterValue (bandParamId (band, suffix))->load(); }

        /** The history's records once every edit has had its quiet time. */
        size_t undoRecords()
        {
            clock.advance (500.0);
            processor->history.commitPending (false);
            return processor->history.getNumUndoRecords();
        }

        editortest::FakeClock clock;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, {}, {} } };
        juce::Point<float> downAt;
    };

    /** Settles the band nodes on their parameters. */
    inline void settle (InputRig& rig) { rig.frames (90); }
}
