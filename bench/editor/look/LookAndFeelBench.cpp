// Paint time of each control family of the look and feel, and of the logo, which
// repaints every 33 ms while the editor shows it.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    /** An image to paint into and a look and feel to paint with, on a drawing clock that
        moves a frame each iteration so that the animated parts really animate. */
    struct Canvas
    {
        explicit Canvas (int w, int h) : image (juce::Image::ARGB, w, h, true)
        {
            // The clock callback holds this Canvas's address, so a Canvas must stay where it was
            // built. The callback is shared by all drawing code, so only one Canvas may be alive
            // at a time.
            setDrawingClock ([this] { return seconds; });
        }
        // Takes the callback away before the seconds it reads are gone.
        ~Canvas() { setDrawingClock ({}); }

        void tick() { seconds += 1.0 / 60.0; }

        juce::Image image;
        EqLookAndFeel lf;
        double seconds = 100.0;
    };

    // Calls the look and feel directly, without a parent component or a window, so only the two
    // drawing calls, the Graphics set-up and the clock step are timed. The properties are set once
    // and hold still while the clock runs.
    void paintButton (benchmark::State& state, std::initializer_list<std::pair<const char*, juce::var>> props, bool toggled,
                      int w, int h)
    {
        Canvas canvas (w, h);
        juce::TextButton button ("Bypass & gain");
        button.setSize (w, h);
        button.setToggleState (toggled, juce::dontSendNotification);
        for (const auto& p : props)
            button.getProperties().set (p.first, p.second);
        for (auto _ : state)
        {
            // A new context per iteration keeps clip, colour and font from carrying over. The
            // image is not cleared, so translucent drawing lands on the previous result.
            juce::Graphics g (canvas.image);
            // The last two arguments are JUCE's highlighted and down flags. Both stay false, so a
            // hover state can only come from the properties.
            canvas.lf.drawButtonBackground (g, button, {}, false, false);
            canvas.lf.drawButtonText (g, button, false, false);
            canvas.tick();
        }
    }
}

static void ButtonPlain (benchmark::State& s) { paintButton (s, {}, false, 110, 28); }
static void ButtonLit (benchmark::State& s) { paintButton (s, { { "hover", 0.0 } }, true, 110, 28); }
static void ButtonGhostChevron (benchmark::State& s)
{
    paintButton (s, { { "ghost", true }, { "keepDark", true }, { "glowPad", 4 }, { "chevron", 0.3 }, { "hover", 1.0 } }, false, 148, 28);
}
// A switch position of 0.4 holds the thumb between its ends rather than at rest.
static void ButtonSwitch (benchmark::State& s) { paintButton (s, { { "onoff", true }, { "swPos", 0.4 }, { "valueText", "42" } }, true, 170, 28); }
static void ButtonSignout (benchmark::State& s) { paintButton (s, { { "signout", true }, { "hover", 1.0 } }, false, 150, 28); }
static void ButtonDelete (benchmark::State& s) { paintButton (s, { { "ctxDelete", true }, { "hover", 0.5 } }, false, 110, 28); }

static void Knob (benchmark::State& state)
{
    Canvas canvas (60, 60);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (60, 60);
    knob.getProperties().set ("hover", 0.6);
    knob.getProperties().set ("knobGap", 4);
    // Takes the slider's own start and end angles, so the arc matches what the component would
    // pass when painting itself.
    const auto r = knob.getRotaryParameters();
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        // 0.37 is the proportion along the arc and is passed directly; the knob's own value stays
        // at its default. The clock is not advanced here, so each iteration draws the same moment.
        canvas.lf.drawRotarySlider (g, 0, 0, 60, 60, 0.37f, r.startAngleRadians, r.endAngleRadians, knob);
    }
}

static void ValueField (benchmark::State& state)
{
    Canvas canvas (150, 20);
    juce::Slider field (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    field.setRange (0.0, 100.0, 0.1);
    // 62 in a range of 0 to 100 is the 0.62 passed to the draw call below; keep the two in step.
    field.setValue (62.0, juce::dontSendNotification);
    field.setSize (150, 20);
    field.getProperties().set ("valueField", true);
    field.getProperties().set ("fieldLabel", "DRIVE");
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        canvas.lf.drawRotarySlider (g, 0, 0, 150, 20, 0.62f, 0.0f, 1.0f, field);
    }
}

static void Combo (benchmark::State& state)
{
    Canvas canvas (118, 28);
    juce::ComboBox box;
    box.setSize (118, 28);
    box.getProperties().set ("glowPad", 4);
    box.getProperties().set ("ghost", true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        // In JUCE a combo box's text is painted by its child label, so this covers the box itself
        // and not its text.
        canvas.lf.drawComboBox (g, 118, 28, false, 0, 0, 0, 0, box);
        canvas.tick();
    }
}

static void PopupItem (benchmark::State& state)
{
    Canvas canvas (180, 22);
    // A static shared with the next benchmark, in milliseconds while the canvas clock is in
    // seconds. The clock stands at 100 s, so the menu counts as opened 100000 ms ago.
    EqLookAndFeel::menuOpenTime = 0.0;   // entrance long over
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        canvas.lf.drawPopupMenuItem (g, { 0, 0, 180, 22 }, false, true, true, true, false, "Natural phase", {}, nullptr, nullptr);
    }
}

static void PopupItemEntering (benchmark::State& state)
{
    Canvas canvas (180, 22);
    for (auto _ : state)
    {
        // Set from the canvas clock, which isn't advanced here: 100000 - 100 = 99900 on each pass,
        // so the entrance stays at the same point however many iterations run.
        EqLookAndFeel::menuOpenTime = canvas.seconds * 1000.0 - 100.0;   // mid-entrance: a transparency layer
        juce::Graphics g (canvas.image);
        // The item is unticked here but ticked in PopupItem, so the two timings differ by the tick
        // mark as well as the entrance.
        canvas.lf.drawPopupMenuItem (g, { 0, 0, 180, 22 }, false, true, true, false, false, "Natural phase", {}, nullptr, nullptr);
    }
}

static void Card148x100 (benchmark::State& state)
{
    Canvas canvas (148, 100);
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        // Starts at 0.5 and ends at 147.5 x 99.5, half a pixel inside the image on each side, so a
        // one-pixel outline along it would cover whole pixels.
        drawCardBackground (g, { 0.5f, 0.5f, 147.0f, 99.0f }, 8.0f);
        canvas.tick();
    }
}

static void Logo96 (benchmark::State& state)
{
    Canvas canvas (96, 96);
    juce::TextButton logo;
    logo.setSize (96, 96);
    // The button has no text; the glyph property is the only thing that sets it apart from a plain
    // one.
    logo.getProperties().set ("glyph", "menu");
    for (auto _ : state)
    {
        juce::Graphics g (canvas.image);
        canvas.lf.drawButtonBackground (g, logo, {}, false, false);
        canvas.lf.drawButtonText (g, logo, false, false);
        canvas.tick();
    }
}

// Times are shown in microseconds, since one control is a small part of a frame, while the
// whole-display paints use milliseconds.
BENCHMARK (ButtonPlain)->Unit (benchmark::kMicrosecond);
BENCHMARK (ButtonLit)->Unit (benchmark::kMicrosecond);
BENCHMARK (ButtonGhostChevron)->Unit (benchmark::kMicrosecond);
BENCHMARK (ButtonSwitch)->Unit (benchmark::kMicrosecond);
BENCHMARK (ButtonSignout)->Unit (benchmark::kMicrosecond);
BENCHMARK (ButtonDelete)->Unit (benchmark::kMicrosecond);
BENCHMARK (Knob)->Unit (benchmark::kMicrosecond);
BENCHMARK (ValueField)->Unit (benchmark::kMicrosecond);
BENCHMARK (Combo)->Unit (benchmark::kMicrosecond);
BENCHMARK (PopupItem)->Unit (benchmark::kMicrosecond);
BENCHMARK (PopupItemEntering)->Unit (benchmark::kMicrosecond);
BENCHMARK (Card148x100)->Unit (benchmark::kMicrosecond);
BENCHMARK (Logo96)->Unit (benchmark::kMicrosecond);
