#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Where the editor takes the time and the live keyboard and mouse-button state from.
    Empty functions mean the real sources (JUCE's high-resolution millisecond counter,
    the real-time modifier flags, KeyPress::isKeyCurrentlyDown and the click counter); tests fill them so
    that frames advance on a clock they step and keys read as they say. Message thread. */
struct EditorSeams
{
    std::function<double()> nowMs;
    std::function<juce::ModifierKeys()> modifiers;
    std::function<bool (int keyCode)> keyDown;
    /** The number of presses so far (JUCE's mouse-button click counter when empty): one
        press is told from the next by it. */
    std::function<int()> pressCount;

    double now() const { return nowMs ? nowMs() : juce::Time::getMillisecondCounterHiRes(); }
    juce::ModifierKeys currentModifiers() const
    {
        return modifiers ? modifiers() : juce::ModifierKeys::getCurrentModifiersRealtime();
    }
    bool isKeyDown (int keyCode) const
    {
        return keyDown ? keyDown (keyCode) : juce::KeyPress::isKeyCurrentlyDown (keyCode);
    }
    int pressCounter() const
    {
        return pressCount ? pressCount() : juce::Desktop::getInstance().getMouseButtonClickCounter();
    }
};

/** The seams every editor of the process reads (message thread). */
EditorSeams& editorSeams() noexcept;

/** Puts other seams in place for its lifetime and restores the ones before it: a test's
    clock and keys, gone with the test. */
struct ScopedEditorSeams
{
    explicit ScopedEditorSeams (EditorSeams replacement) : previous (editorSeams())
    {
        editorSeams() = std::move (replacement);
    }
    ~ScopedEditorSeams() { editorSeams() = std::move (previous); }

    ScopedEditorSeams (const ScopedEditorSeams&) = delete;
    ScopedEditorSeams& operator= (const ScopedEditorSeams&) = delete;

private:
    EditorSeams previous;
};
