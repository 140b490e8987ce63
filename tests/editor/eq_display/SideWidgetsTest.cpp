// The widgets beside the display: the level meter, the band panel and the gain list.

#include "DisplayTestSupport.h"
#include "editor/eq_display/BandPanel.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/GainList.h"
#include "editor/eq_display/LevelMeter.h"
#include "editor/support/EditorHarness.h"

using namespace displaytest;
using Kind = editortest::GestureRecorder::Kind;

// --- Level meter ------------------------------------------------------------------------------

TEST (LevelMeter, ScaleAndRepaintRule)
{
    LevelMeter m;
    m.setSize (76, 422);
    EXPECT_FLOAT_EQ (m.levelToY (0.0f), 18.0f);
    // At a height of 422 the scale runs from y 18 for 0 dB to y 402 for -60 dB; a level above 0 dB
    // is held at the top.
    EXPECT_FLOAT_EQ (m.levelToY (-60.0f), 422.0f - 20.0f);
    EXPECT_FLOAT_EQ (m.levelToY (6.0f), 18.0f);

    m.setLevels (-20.0f, -20.0f, -15.0f, -15.0f, -10.0f, -10.0f);
    const int asked = m.repaintRequests;
    // Each value moves by 0.009 dB, too little to ask for a repaint. The next call has a single
    // value 0.02 dB from its first setting, and that is enough, so the limit lies between the two.
    m.setLevels (-20.009f, -19.991f, -15.009f, -14.991f, -10.009f, -9.991f);
    EXPECT_EQ (m.repaintRequests, asked);
    m.setLevels (-20.0f, -20.0f, -15.0f, -15.0f, -10.0f, -9.98f);
    EXPECT_EQ (m.repaintRequests, asked + 1);

    EXPECT_EQ (LevelMeter::holdText (-100.0f), "-INF");
    EXPECT_EQ (LevelMeter::holdText (-130.0f), "-INF");
    // Still a number. At one decimal -99.95 may round to either neighbour, so the test asks for
    // the decimal point and leaves the digits open.
    EXPECT_TRUE (LevelMeter::holdText (-99.95f).containsChar ('.'));
    EXPECT_EQ (LevelMeter::holdText (-3.24f), "-3.2");
}

TEST (LevelMeter, LaidStraightInGivesTheRenderersPixels)
{
    // The meter's cached parts go straight into the target's pixels where they can: over a
    // picture, in the window's RGB and in ARGB, at an offset and through a cut clip, quiet
    // and loud, the same bytes as through the renderer.
    LevelMeter m;
    m.setSize (76, 422);
    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        juce::Point<int> origin;
        bool cutClip;
    };
    const Case cases[] = {
        { "RGB", juce::Image::RGB, {}, false },
        { "ARGB", juce::Image::ARGB, {}, false },
        { "RGB at an offset, cut clip", juce::Image::RGB, { 9, 5 }, true },
    };
    // The quiet round has to come first: the levels set for the loud one stay in the meter.
    for (const bool loud : { false, true })
    {
        if (loud)
            m.setLevels (-30.0f, -8.0f, -25.0f, -4.0f, -20.0f, -2.0f);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (loud ? ", loud" : ", quiet"));
            auto paint = [&] (bool direct)
            {
                juce::Image image (c.format, 90, 432, true, juce::SoftwareImageType());
                juce::Graphics g (image);
                // Over a gradient, a blend with the wrong background pixel changes bytes that a
                // plain colour could hide.
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff182430), 0.0f, 0.0f, juce::Colour (0xff402818), 90.0f,
                                                         432.0f, false));
                g.fillAll();
                if (c.cutClip)
                {
                    // In image coordinates, since the origin moves later. The two pieces form no
                    // rectangle: rows 200 to 259 and, below them, the columns left of 30 are cut,
                    // so a direct copy has to honour a clip list.
                    juce::RectangleList<int> clip ({ 0, 0, 90, 200 });
                    clip.add ({ 30, 260, 60, 172 });
                    g.reduceClipRegion (clip);
                }
                g.setOrigin (c.origin);
                // A global switch, put back to true after the paint because later paints in the
                // program read it too.
                directraster::enabled = direct;
                m.paint (g);
                directraster::enabled = true;
                return image;
            };
            const auto through = paint (false), direct = paint (true);
            int differing = 0;
            for (int y = 0; y < through.getHeight(); ++y)
                for (int x = 0; x < through.getWidth(); ++x)
                    differing += direct.getPixelAt (x, y) != through.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (LevelMeter, ColumnVisibilityAndCache)
{
    LevelMeter m;
    m.setSize (76, 422);
    const auto silent = editortest::render (m);
    // The loudest value, -64 dB, lies below the scale's end at -60 dB, so the column must look
    // like that of a meter which got no levels.
    m.setLevels (-64.0f, -64.0f, -90.0f, -90.0f, -120.0f, -120.0f);
    const auto quiet = editortest::render (m);
    const int x0 = (76 - 12) / 2 - 21;
    for (int y = 18; y < 402; y += 3)
        ASSERT_EQ (quiet.getPixelAt (x0 + 8, y), silent.getPixelAt (x0 + 8, y)) << y;   // no column at -64 dB

    m.setLevels (-58.0f, -6.0f, -58.0f, -3.0f, -58.0f, -1.0f);
    const auto loud = editortest::render (m);
    EXPECT_GT (loud.getPixelAt (x0 + 8, 398).getBrightness(), 0.3f);      // fully visible at -58
    editortest::saveScreenshot (loud, "meter-levels.png");

    // Three renders with different levels share one build, so levels are drawn over the cache and
    // are not part of it.
    EXPECT_EQ (m.cacheBuilds, 1);                // built once for the size and scale
    juce::Image target (juce::Image::ARGB, 76, 422, true);
    {
        juce::Graphics g (target);
        m.paint (g);
    }
    // Read again after a paint into this image, so that a build for its scale, should it differ
    // from the harness's, isn't counted against the colour.
    const int first = m.cacheBuilds;
    m.setColour (0xff40c0ff);
    {
        juce::Graphics g (target);
        m.paint (g);
    }
    EXPECT_EQ (m.cacheBuilds, first);            // the colour is not in the cache
    m.setMidSide (true);
    {
        juce::Graphics g (target);
        m.paint (g);
    }
    EXPECT_EQ (m.cacheBuilds, first + 1);        // the letters are
}

// --- Band panel -------------------------------------------------------------------------------

TEST (BandPanel, SmallCardsGetHalfHeightCorners)
{
    // Half of 20 is 10, so the two left corners meet at y = 14 + 10 = 24, and 0.3 px in from the
    // edge is inside at that height.
    const auto small = BandPanel::cardOutline ({ 14.0f, 14.0f, 200.0f, 20.0f });
    EXPECT_TRUE (small.contains (14.3f, 24.0f));     // radius 10: the side reaches its middle
    const auto tall = BandPanel::cardOutline ({ 14.0f, 14.0f, 200.0f, 48.0f });
    // 6 px below the top a round corner of radius 12 has its edge at 14 + 12 - sqrt (144 - 36) =
    // 15.6, so x = 14.3 is outside.
    EXPECT_FALSE (tall.contains (14.3f, 20.0f));     // radius 12 at most
    EXPECT_TRUE (tall.contains (14.3f, 38.0f));
}

TEST (BandPanel, GlassOnlyOverNineByNinePixels)
{
    juce::Component parent;
    parent.setSize (400, 200);
    struct Red : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); } } source;
    source.setBounds (0, 0, 100, 100);
    BandPanel panel;
    parent.addAndMakeVisible (source);
    parent.addAndMakeVisible (panel);
    panel.glassSource = &source;

    // The card starts 14 px inside the panel. With the panel at x = 78 it starts at 92 and
    // overlaps the source, which ends at 100, by 8 px; at x = 76 the overlap is 10 px.
    panel.setBounds (100 - 14 - 8, 0, 120, 80);      // 8 px of the card over the source
    const auto opaque = editortest::render (panel);
    EXPECT_FALSE (panel.glassDrawn);
    // 4 px into the card, within the overlap both times. Nearly equal red and green mean that no
    // source colour comes through.
    const auto p = opaque.getPixelAt (14 + 4, 40);
    EXPECT_LE (std::abs (p.getRed() - p.getGreen()), 3);

    panel.setBounds (100 - 14 - 10, 0, 120, 80);     // 10 px
    const auto glass = editortest::render (panel);
    EXPECT_TRUE (panel.glassDrawn);
    const auto q = glass.getPixelAt (14 + 4, 40);
    EXPECT_GT (q.getRed() - q.getGreen(), 20);

    panel.glassSource = nullptr;
    editortest::render (panel);
    EXPECT_FALSE (panel.glassDrawn);
}

// --- Gain list --------------------------------------------------------------------------------

namespace
{
    // The processor is declared before the list because the list is built from it: members are
    // made in this order and destroyed in reverse, so the list goes before the processor.
    struct ListRig
    {
        ListRig() : processor (std::make_unique<TAVIAudioProcessor>()), list (*processor) { list.setSize (148, 100); }
        // The parameter holds its value as 0 to 1; this gives it in the parameter's own unit, such
        // as dB.
        float plain (const char* id) { return processor->parameters.getParameter (id)->convertFrom0to1 (processor->parameters.getParameter (id)->getValue()); }
        std::unique_ptr<TAVIAudioProcessor> processor;
        GainList list;
    };
    // Rows are 22 px high from y = 6 on, so row 1 has its centre at 6 + 22 + 11 = 39.
    juce::Point<float> rowCentre (int r) { return { 70.0f, 6.0f + 22.0f * (float) r + 11.0f }; }
}

TEST (GainList, BypassClickIsOneGestureAndOutputReadsBypassed)
{
    ListRig rig;
    const auto before = editortest::render (rig.list);
    editortest::GestureRecorder recorder (*rig.processor);
    editortest::click (rig.list, rowCentre (0));
    EXPECT_EQ (recorder.count (Kind::begin), 1);
    EXPECT_EQ (recorder.count (Kind::end), 1);
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_GT (rig.plain ("bypass"), 0.5f);
    const auto after = editortest::render (rig.list);
    int changed = 0;
    // y 50 to 71 is row 2, the output gain: a click on row 0 changes what another row reads.
    for (int y = 50; y < 72; ++y)
        for (int x = 90; x < 136; ++x)
            changed += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 20);                          // "BYPASSED" where the gain was

    recorder.clear();
    rig.list.mouseDoubleClick (editortest::mouseEvent (rig.list, rowCentre (0), { juce::ModifierKeys::leftButtonModifier, 2 }));
    EXPECT_TRUE (recorder.events().empty());          // a double-click on a switch adds nothing
}

TEST (GainList, DragsWheelAndDoubleClick)
{
    ListRig rig;
    editortest::GestureRecorder recorder (*rig.processor);
    // 120 px upwards for 12 dB, so 0.1 dB per pixel. With shift the same way gives 1.2 dB, a tenth
    // of that.
    editortest::drag (rig.list, rowCentre (1), rowCentre (1) + juce::Point<float> (0.0f, -120.0f));
    EXPECT_NEAR (rig.plain ("in_gain"), 12.0f, 0.051f);
    EXPECT_EQ (recorder.count (Kind::begin), 1);
    EXPECT_TRUE (recorder.balanced());

    editortest::Click shift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    rig.list.mouseDoubleClick (editortest::mouseEvent (rig.list, rowCentre (2)));
    editortest::drag (rig.list, rowCentre (2), rowCentre (2) + juce::Point<float> (0.0f, -120.0f), 8, shift);
    EXPECT_NEAR (rig.plain ("out_gain"), 1.2f, 0.051f);

    recorder.clear();
    rig.list.mouseDown (editortest::mouseEvent (rig.list, rowCentre (1)));
    rig.list.mouseDrag (editortest::mouseEvent (rig.list, rowCentre (1), { juce::ModifierKeys::leftButtonModifier, 1, true }));
    rig.list.mouseUp (editortest::mouseEvent (rig.list, rowCentre (1)));
    EXPECT_TRUE (recorder.events().empty());          // a still drag opens no gesture

    rig.list.mouseDoubleClick (editortest::mouseEvent (rig.list, rowCentre (1)));
    EXPECT_NEAR (rig.plain ("in_gain"), 0.0f, 1e-4f);
    EXPECT_EQ (recorder.count (Kind::begin), 1);

    editortest::wheel (rig.list, rowCentre (1), 0.2f);
    EXPECT_NEAR (rig.plain ("in_gain"), 0.5f, 1e-4f);
    editortest::wheel (rig.list, rowCentre (1), -0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (rig.plain ("in_gain"), 0.4f, 1e-4f);
    // The double-click and the two wheel steps, each a gesture of its own, counted since the
    // clear.
    EXPECT_EQ (recorder.count (Kind::begin), 3);
    EXPECT_TRUE (recorder.balanced());

    // -0.04 rounds to zero. gainText then drops the sign, while autoGainText writes a plus.
    EXPECT_EQ (GainList::gainText (-0.04f), "0.0 dB");
    EXPECT_EQ (GainList::gainText (1.26f), "+1.3 dB");
    EXPECT_EQ (GainList::autoGainText (-0.04f), "+0.0");
}

TEST (GainList, Screenshot)
{
    ListRig rig;
    LevelMeter meter;
    meter.setSize (76, 422);
    meter.setColour (0xffeeeeee);
    meter.setLevels (-14.0f, -17.0f, -8.0f, -11.0f, -4.2f, -6.8f);
    rig.processor->parameters.getParameter ("auto_gain")->setValueNotifyingHost (1.0f);
    rig.processor->parameters.getParameter ("in_gain")->setValueNotifyingHost (rig.processor->parameters.getParameter ("in_gain")->convertTo0to1 (2.5f));
    rig.list.hoverRow = 2;
    juce::Image sheet (juce::Image::ARGB, 260, 430, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff0b0b0c));
        g.drawImageAt (editortest::render (rig.list), 8, 8);
        g.drawImageAt (editortest::render (meter), 176, 4);
    }
    editortest::saveScreenshot (sheet, "meter-gainlist.png");
}
