#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** Whether the editor's frame loop may rest. After a stretch of quiet frames (the display
    asks for no repaint, nothing is pressed, opened or moving, the pointer is elsewhere, no
    sound arrives) the loop works only once per shown step of the module strip's drift, a
    few times a second, and the editor's slow timer slows further. The next change wakes it at
    the next call: a pointer event on the editor or any of its parts, a key going down or up
    there, a parameter change or a new state (from any thread, the host's automation among
    them), or sound arriving. A change none of these report (a popup opened from code, say)
    shows at the next resting frame, which then finds the frame loud and wakes the loop.

    The pointer is heard through the editor's own mouse events, not the desktop's: JUCE asks
    the window system where the pointer is ten times a second for as long as anything
    listens to the whole desktop (every text field of JUCE 7 does, to tell its own clicks
    from others), which would keep an editor at rest busy for nothing. At rest that poll is
    stopped; JUCE starts it again with the next pointer event on any of the program's
    windows. Message thread, except where said. */
class FrameRest : private juce::MouseListener,
                  private juce::AudioProcessorListener
{
public:
    /** Quiet time before the loop rests (ms): every fade and glide the last input started
        ends within it. */
    static constexpr double quietBeforeRestMs = 1500.0;
    /** A resting frame this often (ms) while the strip's drift does not show. */
    static constexpr double restFrameMs = 250.0;

    /** Listens to the processor's parameters and states and to the pointer over the
        watched component and its children (the editor). */
    FrameRest (juce::AudioProcessor&, juce::Component& watched);
    ~FrameRest() override;

    /** Whether audio louder than silence arrived since the frame last took it (a host
        that stops still sends silence, which leaves the loop at rest). */
    std::function<bool()> audioHeard;
    /** The drift step the module strip shows at a time (ms) while it shows, else -1: a
        resting frame runs once per step, so each shown step is drawn. */
    std::function<std::int64_t (double nowMs)> driftStep;

    /** Whether the frame called at nowMs does its work: always while awake; at rest only on
        a wake (then the loop is awake again), a new drift step or the rest frame's time. */
    bool shouldWork (double nowMs);
    /** After a worked frame: whether it was quiet. A loud frame keeps the loop awake for
        the quiet time; enough quiet ones put it to rest. */
    void noteFrame (double nowMs, bool quiet);
    /** Wakes the loop at its next call. Any thread. */
    void wake() noexcept { woken.store (true, std::memory_order_release); }

    bool resting() const noexcept { return isResting; }

    /** Stops JUCE's desktop-wide pointer poll. It only tells desktop listeners of pointer
        moves outside any window of the program (the text fields listen for clicks, which
        reach them without it); JUCE starts it again with the next pointer event on any
        of the program's windows. */
    static void stopDesktopPointerPoll();
    /** Whether that poll runs (tests read it). */
    static bool desktopPointerPollRuns();
    /** Times the loop went to rest and woke (tests read them). */
    int rests = 0, wakes = 0;

private:
    void mouseMove (const juce::MouseEvent&) override { wake(); }
    void mouseEnter (const juce::MouseEvent&) override { wake(); }
    void mouseExit (const juce::MouseEvent&) override { wake(); }
    void mouseDown (const juce::MouseEvent&) override { wake(); }
    void mouseDrag (const juce::MouseEvent&) override { wake(); }
    void mouseUp (const juce::MouseEvent&) override { wake(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { wake(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { wake(); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { wake(); }

    void leaveRest (double nowMs);

    juce::AudioProcessor& processor;
    juce::Component::SafePointer<juce::Component> watched;
    std::atomic<bool> woken { false };
    bool isResting = false;
    double quietSinceMs = -1.0, lastRestFrameMs = 0.0;
    std::int64_t stepSeen = -1;

    JUCE_DECLARE_NON_COPYABLE (FrameRest)
};
