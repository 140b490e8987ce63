// A bare JUCE window the size of the standalone's, for measuring what JUCE itself costs at
// rest on a display (bench/standalone/idle_cpu.py runs it as it runs the standalone). The
// window is titled "TAVI" so that the script finds it; it draws one plain fill.
//
// usage: tavi_bare_window [part ...]   (or the parts in TAVI_BARE_PARTS, space-separated)
//   vblank  adds a frame callback that returns at once (as an editor's resting frames do)
//   mouse   adds a desktop-wide pointer listener (JUCE then polls the pointer 10 times a second)
//   timer   adds a 4 Hz timer that does nothing (as a resting editor's slow timer)
//   nowindow  shows no window at all (the message loop alone; the script cannot find it)
//   timer100  adds a 100 Hz timer that does nothing (as a window's own frame timer, for
//             comparison with nowindow)
// TAVI_BARE_SIZE="WxH" gives the content another size than the standalone's 980 x 618 (the
// rack product's windows, bench/standalone/rack_idle_cpu.py).

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    class Content : public juce::Component,
                    private juce::Timer
    {
    public:
        explicit Content (const juce::StringArray& parts)
        {
            setSize (980, 618);
            const auto size = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("TAVI_BARE_SIZE", {}), "x", {});
            if (size.size() == 2 && size[0].getIntValue() > 0 && size[1].getIntValue() > 0)
                setSize (size[0].getIntValue(), size[1].getIntValue());
            if (parts.contains ("vblank"))
                vblank = juce::VBlankAttachment (this, [this] { ++frames; });
            if (parts.contains ("mouse"))
                juce::Desktop::getInstance().addGlobalMouseListener (&pointer);
            if (parts.contains ("timer"))
                startTimerHz (4);
        }

        ~Content() override
        {
            juce::Desktop::getInstance().removeGlobalMouseListener (&pointer);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff101010)); }

    private:
        void timerCallback() override {}

        juce::MouseListener pointer;
        juce::VBlankAttachment vblank;
        int frames = 0;
    };

    class Ticker : public juce::Timer
    {
        void timerCallback() override {}
    };

    class Window : public juce::DocumentWindow
    {
    public:
        explicit Window (const juce::StringArray& parts)
            : juce::DocumentWindow ("TAVI", juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (false);
            setTitleBarHeight (30);
            setContentOwned (new Content (parts), true);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::quit(); }
    };

    class BareWindowApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return "tavi_bare_window"; }
        const juce::String getApplicationVersion() override { return "1"; }
        bool moreThanOneInstanceAllowed() override { return true; }

        void initialise (const juce::String&) override
        {
            auto parts = getCommandLineParameterArray();
            parts.addTokens (juce::SystemStats::getEnvironmentVariable ("TAVI_BARE_PARTS", {}), " ", {});
            if (! parts.contains ("nowindow"))
                window = std::make_unique<Window> (parts);
            if (parts.contains ("timer100"))
                ticker.startTimerHz (100);
        }

        void shutdown() override { window = nullptr; }

    private:
        std::unique_ptr<Window> window;
        Ticker ticker;
    };
}

START_JUCE_APPLICATION (BareWindowApp)
