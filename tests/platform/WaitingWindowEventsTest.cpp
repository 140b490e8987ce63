// Events that the X client library has read into its queue while the connection itself has
// nothing left to read: the plain event loop leaves them waiting; the frame pump hands them out.

// gtest first: the X headers' macros (None among them) would break its own names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/WaitingWindowEvents.h"

namespace juce
{
    // The event loop's own step (one pass over the connections with data, no waiting).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    struct ClickTarget : juce::Component
    {
        int downs = 0, ups = 0;
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
    };

    ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    /** Waits for the server's reply, which reads every event sent before it into the queue. */
    void roundTrip() { juce::X11Symbols::getInstance()->xSync (display(), False); }

    /** Runs what the message loop would run now, without waiting for anything new. */
    void runMessageLoopOnce()
    {
        for (int i = 0; i < 4; ++i)
            juce::dispatchNextMessageOnSystemQueue (true);
    }

    void sendButton (juce::Component& c, int type)
    {
        XEvent e {};
        auto& b = e.xbutton;
        b.type = type;
        b.display = display();
        b.window = (::Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
        b.x = 20;
        b.y = 20;
        b.button = Button1;
        b.state = type == ButtonRelease ? Button1Mask : 0;
        b.same_screen = True;
        juce::X11Symbols::getInstance()->xSendEvent (display(), b.window, False,
                                                      type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
}

TEST (WaitingWindowEvents, AClickReadDuringARoundTripWaitsUntilThePumpHandsItOut)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    // A bare display has no window manager: JUCE's requests for its hints fail harmlessly.
    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });

    ClickTarget target;
    target.setBounds (100, 100, 120, 80);
    target.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    target.setVisible (true);
    roundTrip();
    dispatchWaitingWindowEvents();   // the window's own mapping and exposure
    runMessageLoopOnce();
    ASSERT_EQ (waitingWindowEvents(), 0);

    sendButton (target, ButtonPress);
    sendButton (target, ButtonRelease);
    roundTrip();
    EXPECT_GE (waitingWindowEvents(), 2);

    // The connection is empty, so the event loop alone never gets to the click.
    runMessageLoopOnce();
    EXPECT_EQ (target.downs, 0);
    EXPECT_GE (waitingWindowEvents(), 2);

    // One frame's look posts one hand-out, however often it looks before that runs.
    EXPECT_TRUE (WaitingWindowEventPump::check());
    EXPECT_FALSE (WaitingWindowEventPump::check());
    EXPECT_EQ (target.downs, 0);   // never from inside the frame callback itself
    runMessageLoopOnce();
    EXPECT_EQ (target.downs, 1);
    EXPECT_EQ (target.ups, 1);
    EXPECT_EQ (waitingWindowEvents(), 0);
    EXPECT_FALSE (WaitingWindowEventPump::check());
}
