// The X11 side of handing out window events that wait in the client library's queue.

#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "platform/WaitingWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
    // Message thread only: one hand-out at a time is enough, whatever number of windows look.
    bool handOutPosted = false;

   #if JUCE_LINUX || JUCE_BSD
    ::Display* openDisplay()
    {
        auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowing != nullptr ? windowing->getDisplay() : nullptr;
    }
   #endif
}

int waitingWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* display = openDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }
   #endif
    return 0;
}

void dispatchWaitingWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* display = openDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
   #endif
}

WaitingWindowEventPump::WaitingWindowEventPump (juce::Component* window)
    : vblank (window, [] { check(); })
{
}

bool WaitingWindowEventPump::check()
{
    if (handOutPosted || waitingWindowEvents() == 0)
        return false;
    handOutPosted = true;
    juce::MessageManager::callAsync ([]
    {
        handOutPosted = false;
        dispatchWaitingWindowEvents();
    });
    return true;
}
