#include "RackTestSupport.h"
#include "StubProcessor.h"

#include "editor/rack/RackStyle.h"

using editortest::mouseEvent;
using racktest::Rig;
using racktest::ticks;

TEST (RackPaint, InLampShowsTheBaySwitch)
{
    Rig rig;
    rig.processor->specColA = 0xffff6020u;
    auto m = rig.faceplate (1);
    ticks (*m, 1);
    editortest::expectPixels (racktest::paintWhole (*m), { { "IN lamp, in", 16, 278, 0xffff6020u, 2 } });
    rig.set (0, "on", 0.0f);
    ticks (*m, 1);
    editortest::expectPixels (racktest::paintWhole (*m), { { "IN lamp, out", 16, 278, 0xff1e1e1eu, 2 } });

    // A browser picture, which never runs a frame, shows the same accent.
    rig.set (0, "on", 1.0f);
    auto preview = rig.faceplate (1, 0, true);
    editortest::expectPixels (preview->renderSnapshot (1.0f), { { "IN lamp, preview", 16, 278, 0xffff6020u, 2 } });
}

TEST (RackPaint, LedSegmentAtItsThresholdIsLit)
{
    // Kind 1's segments stand for 1, 2, 3, 4, 6, 8, 10 and 14 dB: at exactly 4 dB the
    // fourth is lit and the fifth is not.
    Rig rig;
    auto m = rig.faceplate (1);
    rig.slot (0).gainReduction = 4.0f;
    ticks (*m, 1);
    ASSERT_FLOAT_EQ (m->gr, 4.0f);
    const auto& db = m->displayBounds;
    const float cell = db.getWidth() / 8.0f;
    const auto image = racktest::paintWhole (*m);
    const auto at = [&] (int i) { return image.getPixelAt (juce::roundToInt (db.getX() + cell * ((float) i + 0.5f)), juce::roundToInt (db.getCentreY())); };
    EXPECT_GT (at (3).getBrightness(), 0.85f) << at (3).toDisplayString (true);
    EXPECT_GT (at (0).getBrightness(), 0.85f);
    editortest::expectPixels (image, { { "6 dB segment", juce::roundToInt (db.getX() + cell * 4.5f), juce::roundToInt (db.getCentreY()), 0xff1e1e1eu, 2 } });
}

TEST (RackPaint, RmsCompressorLamps)
{
    // BELOW: in, no reduction and a signal above -70 dB; ABOVE: in and reducing.
    struct Case { bool in; float gr, inDb; bool below, above; };
    for (const auto& c : { Case { true, 0, -20, true, false }, Case { true, 0, -80, false, false },
                           Case { true, 3, -20, false, true }, Case { false, 3, -20, false, false } })
    {
        Rig rig;
        auto m = rig.faceplate (7);
        rig.slot (0).gainReduction = c.gr;
        rig.slot (0).inputDb = c.inDb;
        rig.set (0, "on", c.in ? 1.0f : 0.0f);
        ticks (*m, 2);
        const auto& lb = m->lampBounds;
        const int y = juce::roundToInt (lb.getCentreY());
        const auto image = racktest::paintWhole (*m);
        const auto below = image.getPixelAt (juce::roundToInt (lb.getX() + 8.0f), y);
        const auto above = image.getPixelAt (juce::roundToInt (lb.getRight() - 8.0f), y);
        EXPECT_EQ (below.getBrightness() > 0.75f, c.below) << c.in << " " << c.gr << " " << c.inDb << ": 0x" << below.toDisplayString (true);
        EXPECT_EQ (above.getBrightness() > 0.9f, c.above) << c.in << " " << c.gr << " " << c.inDb << ": 0x" << above.toDisplayString (true);
        if (c.below)
            EXPECT_LE (editortest::channelDistance (below, juce::Colour (0xffcfcfcfu)), 2);
    }
}

TEST (RackPaint, WideBubblePinnedAtTheLeftEdge)
{
    // A value text wider than the faceplate: the bubble starts at x = 1.
    StubProcessor stub;
    auto* longText = new juce::AudioParameterFloat (juce::ParameterID { "long", 1 }, "Long", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f,
                                                    juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                                        [] (float, int) { return juce::String ("A VALUE TEXT FAR WIDER THAN THIS"); }));
    stub.addParameter (longText);

    Rig rig;
    auto m = rig.faceplate (1);
    auto* knob = m->addKnob ("c_thr", 40, 200, 24, "LONG", 0);
    knob->bindParameter (longText, false, {}, false);
    const int y = 200 + 12 + 2 + 1;   // the bubble's top row inside its outline, above the text
    const auto before = racktest::paintWhole (*m).getPixelAt (2, y);
    knob->mouseDown (mouseEvent (*knob, { 14, 14 }));
    const auto image = racktest::paintWhole (*m);
    knob->mouseUp (mouseEvent (*knob, { 14, 14 }));
    EXPECT_GT (before.getBrightness(), 0.15f);
    EXPECT_LT (image.getPixelAt (2, y).getBrightness(), 0.08f);
    EXPECT_LT (image.getPixelAt (77, y).getBrightness(), 0.08f);
    EXPECT_GT (image.getPixelAt (1, y).getBrightness(), 0.1f);   // the outline starts at x = 1.3
}

TEST (RackPaint, RendersAreRepeatable)
{
    Rig rig;
    for (int kind : { 1, 7, 9, 11, 16, 40 })
    {
        auto a = rig.faceplate (kind, 2);
        auto b = rig.faceplate (kind, 2);
        ticks (*a, 3);
        ticks (*b, 3);
        const auto first = a->renderSnapshot (2.0f);
        EXPECT_TRUE (racktest::sameImages (first, a->renderSnapshot (2.0f))) << kind;
        EXPECT_TRUE (racktest::sameImages (first, b->renderSnapshot (2.0f))) << kind;
    }
    // Another bay turns the screws.
    auto bay2 = rig.faceplate (1, 2), bay3 = rig.faceplate (1, 3);
    EXPECT_FALSE (racktest::sameImages (bay2->renderSnapshot (1.0f), bay3->renderSnapshot (1.0f)));
}

TEST (RackPaint, DisplayRepaintDrawsNoText)
{
    Rig rig;
    // A lamp's repaint reaches as far as its glow (12 px at full heat, and the margin).
    auto m = rig.faceplate (16);
    rig.slot (0).gainReduction = 6.0f;
    ticks (*m, 2);
    const auto& r = m->lastFrameRepaints();
    ASSERT_GE (r.count, 1);
    EXPECT_EQ (r.areas[0], m->displayBounds.expanded (14.0f).getSmallestIntegerContainer());
    EXPECT_GT (racktest::glyphsDrawnIn (*m, m->getLocalBounds()), 20);

    // The needle meters' scales are drawn once; repainting the meters then draws no text
    // there either (the repaint's margin may reach the category printed above them).
    for (int kind : { 4, 7, 11 })
    {
        auto needle = rig.faceplate (kind);
        racktest::paintWhole (*needle);
        for (auto meter : { needle->displayBounds, needle->display2Bounds })
            if (! meter.isEmpty())
                EXPECT_EQ (racktest::glyphsDrawnIn (*needle, meter.getSmallestIntegerContainer()), 0) << kind;
    }
}

TEST (RackPaint, StaticLayerCachedPerScale)
{
    Rig rig;
    auto m = rig.faceplate (1);
    m->renderSnapshot (1.0f);
    EXPECT_FLOAT_EQ (m->background.scale, 1.0f);
    const auto cached = m->background.image;
    m->renderSnapshot (1.005f);
    EXPECT_EQ (m->background.image, cached);   // within 0.01: the same picture
    m->renderSnapshot (2.0f);
    EXPECT_FLOAT_EQ (m->background.scale, 2.0f);
    EXPECT_EQ (m->background.image.getWidth(), 160);
}

TEST (RackPaint, NameplateOnlyOnTwoBayFaceplates)
{
    Rig rig;
    auto one = rig.faceplate (1), two = rig.faceplate (11);
    const juce::Rectangle<int> row (0, 274, 0, 8);
    const int oneGlyphs = racktest::glyphsDrawnIn (*one, row.withWidth (80));
    const int twoGlyphs = racktest::glyphsDrawnIn (*two, row.withWidth (160));
    EXPECT_EQ (oneGlyphs, 6);               // "IN", "EDIT"
    EXPECT_EQ (twoGlyphs - oneGlyphs, 7);   // "TAVI  500"
}

// --- Screenshots ------------------------------------------------------------------------------

namespace
{
    juce::Image canvas (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff2a2a2eu));
        return image;
    }

    void place (juce::Image& target, const juce::Image& picture, int x, int y)
    {
        juce::Graphics g (target);
        g.drawImageAt (picture, x, y);
    }
}

TEST (RackScreenshots, KnobStyles)
{
    // Styles 0..5 across, positions 0, 0.5 and 1 down, at twice the size.
    auto image = canvas (6 * 100, 3 * 100);
    for (int style = 0; style < 6; ++style)
        for (int row = 0; row < 3; ++row)
        {
            RackKnob knob;
            knob.setSize (44, 44);
            knob.style = style;
            if (style == 3)
                knob.bodyColour = juce::Colour (0xff8a2a20u);
            knob.setValue (0.5 * row, juce::dontSendNotification);
            place (image, editortest::renderEntire (knob, 2.0f), style * 100 + 6, row * 100 + 6);
        }
    EXPECT_TRUE (editortest::saveScreenshot (image, "rack-knob-styles.png").existsAsFile());
}

TEST (RackScreenshots, SwitchStyles)
{
    // Styles 0..2 down; on, off, disabled (on), hovered (on) across; three times the size.
    auto image = canvas (4 * 80, 3 * 100);
    for (int style = 0; style < 3; ++style)
        for (int col = 0; col < 4; ++col)
        {
            bool state = col != 1;
            RackSwitch sw;
            sw.setSize (16, 24);
            sw.style = style;
            sw.colour = juce::Colour (0xffff6020u);
            sw.getter = [&state] { return state; };
            sw.setter = [&state] (bool v) { state = v; };
            sw.enabled = col != 2;
            if (col == 3)
                sw.mouseEnter (mouseEvent (sw, { 8, 12 }, { {} }));
            place (image, editortest::renderEntire (sw, 3.0f), col * 80 + 16, style * 100 + 14);
        }
    EXPECT_TRUE (editortest::saveScreenshot (image, "rack-switch-styles.png").existsAsFile());
}

TEST (RackScreenshots, FaceplateDisplays)
{
    // LED bars (VC-1 at 5 dB, XC-8 at 12 dB), needles at 0, 5 and 20 dB, the backlit
    // meter, a lamp, a model readout with a value bubble, and the multiband's bars.
    Rig rig;
    rig.processor->specColA = 0xffff8a30u;
    struct Shot { int kind, bay; float gr; };
    const std::vector<Shot> shots { { 1, 0, 5 }, { 15, 1, 12 }, { 4, 2, 0 }, { 4, 3, 5 }, { 4, 4, 20 }, { 7, 5, 4 }, { 16, 6, 6 }, { 8, 7, 3 } };
    auto image = canvas (9 * 170 + 10, 2 * 610 + 10);
    int x0 = 10;
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const auto& s = shots[i];
        rig.slot (s.bay).gainReduction = s.gr;
        rig.slot (s.bay).inputDb = -12.0f;
        auto m = rig.faceplate (s.kind, s.bay);
        ticks (*m, 240);
        RackKnob* held = nullptr;
        if (s.kind == 8 && ! m->knobs.isEmpty())
        {
            held = m->knobs.getFirst();
            held->mouseDown (mouseEvent (*held, { 14, 14 }));
        }
        place (image, m->renderSnapshot (2.0f), x0, 10);
        x0 += m->getWidth() * 2 + 10;
        if (held != nullptr)
            held->mouseUp (mouseEvent (*held, { 14, 14 }));
    }
    // Second row: the dual meter, the multiband's band bars, the tube limiter, the preamp
    // lamp at full heat, the passive equaliser (no display).
    rig.slot (0).dualReduction[0] = 6.0f;
    rig.slot (0).dualReduction[1] = 2.0f;
    for (int b = 0; b < 4; ++b)
        rig.processor->rack.bayUnits[2].bandReduction[b] = 1.5f * (float) (b + 1);
    rig.slot (4).gainReduction = 10.0f;
    int x = 10;
    for (const auto& s : std::vector<std::pair<int, int>> { { 11, 0 }, { 3, 2 }, { 23, 4 }, { 40, 6 } })
    {
        auto m = rig.faceplate (s.first, s.second);
        ticks (*m, 240);
        place (image, m->renderSnapshot (2.0f), x, 620);
        x += m->getWidth() * 2 + 10;
    }
    EXPECT_TRUE (editortest::saveScreenshot (image, "faceplate-displays.png").existsAsFile());
}
