// A component's showing state with the window's minimised state remembered for a moment.

#include "editor/look/Showing.h"

#include <array>

namespace
{
    // How long a remembered minimised state holds: while minimised it decides how soon the
    // frame work comes back; while shown, how long it runs on after the window goes away.
    constexpr juce::uint32 minimisedAskMs = 250;
    constexpr juce::uint32 shownAskMs = 1000;
}

bool minimisedStateDue (bool wasMinimised, juce::uint32 msSinceAsked)
{
    return msSinceAsked > (wasMinimised ? minimisedAskMs : shownAskMs);
}

bool isShownNow (const juce::Component& component)
{
    const juce::Component* c = &component;
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    if (! c->isVisible())
        return false;
    auto* peer = c->getPeer();
    if (peer == nullptr)
        return false;

    // A few windows at most (the editor, a tooltip, a card); the oldest entry goes first.
    struct Seen { const juce::ComponentPeer* peer = nullptr; juce::uint32 atMs = 0; bool minimised = false; };
    static std::array<Seen, 4> seen;
    static size_t next = 0;
    const auto now = juce::Time::getMillisecondCounter();
    for (auto& s : seen)
        if (s.peer == peer)
        {
            if (minimisedStateDue (s.minimised, now - s.atMs))
            {
                s.minimised = peer->isMinimised();
                s.atMs = now;
            }
            return ! s.minimised;
        }
    auto& s = seen[next];
    next = (next + 1) % seen.size();
    s = { peer, now, peer->isMinimised() };
    return ! s.minimised;
}
