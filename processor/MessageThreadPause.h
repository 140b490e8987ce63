#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Holds JUCE's message thread still while a host builds or tears down an instance on a
    thread of its own. The parameter tree starts its copying timer before it has made the
    entries that timer walks, and frees them before its timer base stops; on the message
    thread that timer could walk the tree's table while the host's thread is still filling
    or emptying it (a torn table: crashes at teardown, or a loop that never ends). While the
    pause holds, the message thread waits inside one message of ours, so no timer of the
    instance runs.

    Nothing is held when the caller is the message thread or already holds its lock (a
    host that tears down under JUCE's message lock), or when the message thread does not
    answer within a short wait (no loop runs it yet): then no timer can run beside the
    caller, or none that waiting would stop. The message thread never waits longer than
    maxHold, so a caller that forgets to resume cannot stall the program. */
class MessageThreadPause
{
public:
    MessageThreadPause() = default;
    ~MessageThreadPause() { resume(); }

    MessageThreadPause (const MessageThreadPause&) = delete;
    MessageThreadPause& operator= (const MessageThreadPause&) = delete;

    /** Waits until the message thread rests in our message; true if it does. */
    bool pause();
    /** Lets the message thread go on. */
    void resume() noexcept;

    bool isHolding() const noexcept { return held != nullptr; }

    static constexpr int answerWaitMs = 500;
    static constexpr int maxHoldMs = 10000;

private:
    struct Hold
    {
        juce::WaitableEvent resting, released;
    };
    std::shared_ptr<Hold> held;
};

/** The pause a member takes in its constructor: declared before the parameter tree, it
    holds the message thread while the tree is built. */
struct HeldWhileBuilt
{
    HeldWhileBuilt() { pause.pause(); }
    MessageThreadPause pause;
};
