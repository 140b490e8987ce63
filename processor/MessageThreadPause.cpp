#include "processor/MessageThreadPause.h"

bool MessageThreadPause::pause()
{
    resume();
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return false;

    auto hold = std::make_shared<Hold>();
    const bool posted = juce::MessageManager::callAsync ([hold] {
        hold->resting.signal();
        hold->released.wait (maxHoldMs);
    });
    if (! posted)
        return false;
    if (! hold->resting.wait (answerWaitMs))
    {
        // The message thread does not answer: go on, and let the message return at once
        // whenever it is delivered.
        hold->released.signal();
        return false;
    }
    held = std::move (hold);
    return true;
}

void MessageThreadPause::resume() noexcept
{
    if (held != nullptr)
    {
        held->released.signal();
        held.reset();
    }
}
