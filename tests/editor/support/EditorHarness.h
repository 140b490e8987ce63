#pragma once

// Shared by the editor tests: render components into images, check pixels at named
// points, write screenshots, simulate mouse, wheel and key input, step a fake clock and
// record the parameter gestures that the editor writes. Header only, so every editor
// test area can include it without build changes.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "tests/editor/support/XErrors.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace editortest
{
    // --- Rendering and screenshots --------------------------------------------------------

    /** The component and its children painted into an ARGB image at the given scale. */
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    /** The component painted whole (children included, its alpha ignored) into a cleared
        ARGB image of its size times scale, through paintEntireComponent. */
    inline juce::Image renderEntire (juce::Component& c, float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        return image;
    }

    /** The build folder (the one holding CMakeCache.txt above the test program). */
    inline juce::File buildFolder()
    {
        auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        for (int i = 0; i < 6 && dir.exists(); ++i, dir = dir.getParentDirectory())
            if (dir.getChildFile ("CMakeCache.txt").existsAsFile())
                return dir;
        return juce::File::getCurrentWorkingDirectory();
    }

    /** Writes the image as <build>/screenshots/<name> (a .png name) and returns the file. */
    inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        auto folder = buildFolder().getChildFile ("screenshots");
        folder.createDirectory();
        auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
        return file;
    }

    /** A pixel that must hold a colour, named for the failure message. */
    struct PixelCheck
    {
        const char* name;
        int x, y;
        std::uint32_t argb;
        int tolerance = 2;   // per channel
    };

    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
    }

    inline void expectPixels (const juce::Image& image, std::initializer_list<PixelCheck> checks)
    {
        for (const auto& c : checks)
        {
            ASSERT_TRUE (image.getBounds().contains (c.x, c.y)) << c.name;
            const auto got = image.getPixelAt (c.x, c.y);
            EXPECT_LE (channelDistance (got, juce::Colour (c.argb)), c.tolerance)
                << c.name << " at (" << c.x << ", " << c.y << "): got 0x" << got.toDisplayString (true)
                << ", want 0x" << juce::Colour (c.argb).toDisplayString (true);
        }
    }

    /** Pixels of the area whose brightness is above the threshold. */
    inline int countBright (const juce::Image& image, juce::Rectangle<int> area, float threshold)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > threshold)
                    ++n;
        return n;
    }

    // --- The desktop --------------------------------------------------------------------------

    /** Puts a component on the desktop as a host window would show it. */
    inline void showOnDesktop (juce::Component& c)
    {
        tolerateXErrors();
        c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        c.setVisible (true);
    }

    // --- Input ------------------------------------------------------------------------------

    struct Click
    {
        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier;
        int clicks = 1;
        bool dragged = false;
    };

    /** A mouse event of the main mouse source at a position in c's coordinates. */
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, Click how = {},
                                        juce::Point<float> downAt = { -1.0f, -1.0f })
    {
        const auto now = juce::Time::getCurrentTime();
        if (downAt.x < 0.0f)
            downAt = at;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, how.modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, downAt, now, how.clicks, how.dragged);
    }

    /** A press and release at one point, delivered straight to the component. JUCE's
        buttons look at the real pointer to decide whether a release is a click, so use
        pressButton for them. */
    inline void click (juce::Component& c, juce::Point<float> at, Click how = {})
    {
        c.mouseDown (mouseEvent (c, at, how));
        auto up = how;
        up.modifiers = how.modifiers.withoutMouseButtons();
        c.mouseUp (mouseEvent (c, at, up));
    }

    /** A press at from, drags through steps, release at to. */
    inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8, Click how = {})
    {
        c.mouseDown (mouseEvent (c, from, how));
        auto moving = how;
        moving.dragged = true;
        for (int i = 1; i <= steps; ++i)
            c.mouseDrag (mouseEvent (c, from + (to - from) * ((float) i / (float) steps), moving, from));
        moving.modifiers = how.modifiers.withoutMouseButtons();
        c.mouseUp (mouseEvent (c, to, moving, from));
    }

    /** What a click on a button does, at once: the toggle flips when clicks toggle it,
        then its click handler runs. */
    inline void pressButton (juce::Button& b)
    {
        if (b.getClickingTogglesState())
            b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        if (b.onClick)
            b.onClick();
    }

    inline void wheel (juce::Component& c, juce::Point<float> at, float deltaY,
                       juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaX = 0.0f;
        w.deltaY = deltaY;
        w.isReversed = false;
        w.isSmooth = false;
        w.isInertial = false;
        Click how;
        how.modifiers = mods;
        c.mouseWheelMove (mouseEvent (c, at, how), w);
    }

    inline bool key (juce::Component& c, int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar ch = 0)
    {
        return c.keyPressed (juce::KeyPress (keyCode, mods, ch));
    }

    // --- Time -------------------------------------------------------------------------------

    /** A millisecond clock that only moves when the test moves it. */
    struct FakeClock
    {
        double ms = 100000.0;
        double operator()() const { return ms; }
        void advance (double deltaMs) { ms += deltaMs; }
    };

    // --- Parameter gestures -----------------------------------------------------------------

    /** Records every begin, value and end of every parameter of a processor, in order. */
    class GestureRecorder : private juce::AudioProcessorParameter::Listener
    {
    public:
        enum class Kind { begin, value, end };
        struct Event { int index; Kind kind; float value; };

        explicit GestureRecorder (juce::AudioProcessor& p) : processor (p)
        {
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }

        ~GestureRecorder() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        const std::vector<Event>& events() const { return log; }
        void clear() { log.clear(); }

        /** Every begin has its end and no end comes without a begin, per parameter. */
        bool balanced() const
        {
            std::vector<int> depth ((size_t) processor.getParameters().size(), 0);
            for (const auto& e : log)
            {
                if (e.kind == Kind::begin) ++depth[(size_t) e.index];
                if (e.kind == Kind::end && --depth[(size_t) e.index] < 0) return false;
            }
            for (auto d : depth)
                if (d != 0) return false;
            return true;
        }

        /** Every value write lies inside a gesture of its parameter. */
        bool valuesInsideGestures() const
        {
            std::vector<int> depth ((size_t) processor.getParameters().size(), 0);
            for (const auto& e : log)
            {
                if (e.kind == Kind::begin) ++depth[(size_t) e.index];
                else if (e.kind == Kind::end) --depth[(size_t) e.index];
                else if (depth[(size_t) e.index] <= 0) return false;
            }
            return true;
        }

        /** The parameter IDs in the order their first value was written. */
        juce::StringArray writeOrder() const
        {
            juce::StringArray ids;
            for (const auto& e : log)
                if (e.kind == Kind::value)
                    if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[e.index]))
                        ids.addIfNotAlreadyThere (p->paramID);
            return ids;
        }

        int count (Kind kind) const
        {
            int n = 0;
            for (const auto& e : log)
                n += e.kind == kind ? 1 : 0;
            return n;
        }

    private:
        void parameterValueChanged (int index, float v) override { log.push_back ({ index, Kind::value, v }); }
        void parameterGestureChanged (int index, bool starting) override
        {
            log.push_back ({ index, starting ? Kind::begin : Kind::end, 0.0f });
        }

        juce::AudioProcessor& processor;
        std::vector<Event> log;
    };
}
