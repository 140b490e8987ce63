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
        // The queue's length is a plain field the library keeps on the display: reading it
        // takes neither the display lock nor the server, and it is what a frame with nothing
        // waiting (nearly every frame) needs. Events are read off the connection on this
        // thread only, so a length read while another thread sends a request is at worst one
        // frame late. Only a queue that looks non-empty is counted again under the lock.
        if (QLength (display) == 0)
            return 0;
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
