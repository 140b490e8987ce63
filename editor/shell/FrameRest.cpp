// When the frame loop rests and what wakes it.

#include "editor/shell/FrameRest.h"

FrameRest::FrameRest (juce::AudioProcessor& p, juce::Component& w) : processor (p), watched (&w)
{
    processor.addListener (this);
    w.addMouseListener (this, true);
}

FrameRest::~FrameRest()
{
    if (watched != nullptr)
        watched->removeMouseListener (this);
    processor.removeListener (this);
}

namespace
{
    // The desktop's pointer poll is a timer of its own, a private base: reached through the
    // base-class cast the language allows for it.
    juce::Timer& desktopPoll() { return (juce::Timer&) juce::Desktop::getInstance(); }
}

void FrameRest::stopDesktopPointerPoll()
{
    auto& poll = desktopPoll();
    if (poll.isTimerRunning())
        poll.stopTimer();
}

bool FrameRest::desktopPointerPollRuns()
{
    return desktopPoll().isTimerRunning();
}

void FrameRest::leaveRest (double nowMs)
{
    if (isResting)
        ++wakes;
    isResting = false;
    quietSinceMs = nowMs;
}

bool FrameRest::shouldWork (double nowMs)
{
    const bool wokenNow = woken.exchange (false, std::memory_order_acq_rel);
    if (wokenNow || (audioHeard && audioHeard()))
    {
        leaveRest (nowMs);
        return true;
    }
    if (! isResting)
        return true;

    const std::int64_t step = driftStep ? driftStep (nowMs) : -1;
    // The strip's drift steps, when it shows, are the resting frames (a few a second).
    if (step >= 0 ? step != stepSeen : nowMs - lastRestFrameMs >= restFrameMs)
    {
        stepSeen = step;
        lastRestFrameMs = nowMs;
        return true;
    }
    return false;
}

void FrameRest::noteFrame (double nowMs, bool quiet)
{
    if (! quiet || quietSinceMs < 0.0)
    {
        leaveRest (nowMs);
        return;
    }
    if (! isResting && nowMs - quietSinceMs >= quietBeforeRestMs)
    {
        isResting = true;
        ++rests;
        lastRestFrameMs = nowMs;
        stepSeen = driftStep ? driftStep (nowMs) : -1;
    }
}
