// What the unit screen paints: nothing but its background for an empty bay, the level dot
// only for a signal, the solo's dimming of the other bands; and a picture of each view.

#include "editor/shell/ScreenNavigation.h"
#include "editor/support/EditorFixture.h"
#include "editor/units/InstanceScreen.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::EditorFixture;

namespace
{
    // Takes the value in the parameter's own units and converts it to the 0 to 1 range the host
    // interface expects. A missing parameter fails the test, but the ASSERT returns only from this
    // helper, so the caller carries on.
    void setPlain (TAVIAudioProcessor& p, int bay, const char* suffix, float value)
    {
        auto* param = p.parameters.getParameter (bayParamId (bay, suffix));
        ASSERT_NE (param, nullptr) << suffix;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // An exact comparison with no tolerance. The right and bottom edges are exclusive, and an
    // empty area counts as the same.
    bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // The maximum finds a label's text against a dark background, where an average would mostly
    // measure the background. An empty area gives 0.
    float brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        float best = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    }

    /** A minute of a signal that breathes: input, output and reduction lanes. */
    void fillHistory (InstanceScreen& s)
    {
        for (int i = 0; i < 360; ++i)
        {
            // The call comes first because the made-up levels below must overwrite the entry
            // ringPos points to once it has returned.
            s.recordMeterHistory();
            const float t = (float) i / 360.0f;
            const float input = -30.0f + 18.0f * std::sin (t * 12.0f) * std::sin (t * 3.1f);
            // Takes off three quarters of whatever exceeds -24 dB, as a 4:1 ratio would. An input
            // of -12 dB gives 9 dB of reduction and an output of -21 dB; at or below -24 dB the
            // reduction is 0.
            const float reduction = juce::jmax (0.0f, (input + 24.0f) * 0.75f);
            s.meterRings[0][(size_t) s.ringPos] = input;
            s.meterRings[1][(size_t) s.ringPos] = input - reduction;
            s.meterRings[2][(size_t) s.ringPos] = reduction;
        }
    }

    struct Shown
    {
        // The type is set first, then the case's own settings, and the screen is opened last. The
        // fixture is a member, so it is already built when this body runs and lives as long as the
        // Shown; the reference from unit() must not outlast it.
        explicit Shown (int kind, int bay = 2, std::function<void (TAVIAudioProcessor&)> settings = {})
        {
            setPlain (*f.processor, bay, "type", (float) kind);
            if (settings)
                settings (*f.processor);
            f.editor->showScreen (bay);
        }

        InstanceScreen& unit() { return f.editor->screens.instanceScreen; }

        EditorFixture f { 0 };
    };
}

TEST (UnitPaint, AnEmptyBayPaintsTheGradientAlone)
{
    Shown shown (1);
    auto& unit = shown.unit();
    // The history is filled while the occupied bay is shown, so a trace carried over to the empty
    // bay would show as differing pixels.
    fillHistory (unit);
    unit.showSlot (5);          // nothing in bay 5
    ASSERT_EQ (unit.family, 0);

    juce::Image expected (juce::Image::ARGB, unit.getWidth(), unit.getHeight(), true);
    {
        juce::Graphics g (expected);
        // The match is exact, so these two colours and the top to bottom span have to follow any
        // change to the screen's background.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101011u), 0.0f, 0.0f, juce::Colour (0xff060606u), 0.0f,
                                                 (float) unit.getHeight(), false));
        g.fillRect (expected.getBounds());
    }
    EXPECT_TRUE (sameArea (editortest::render (unit), expected, expected.getBounds()));
}

TEST (UnitPaint, TheLevelDotNeedsASignalAboveTheFloor)
{
    Shown shown (1);
    auto& unit = shown.unit();
    const auto curve = unit.curveArea();
    // Rewrites the current ring entry without moving on, so successive pictures differ only in
    // that one input level.
    auto withInput = [&unit] (float db) {
        unit.meterRings[0][(size_t) unit.ringPos] = db;
        return editortest::render (unit);
    };
    // The three render in the order written. -60 and -90 dB must give the same plot and -59 dB a
    // different one, which puts the limit at -60 dB, itself still without a dot.
    const auto floor = withInput (-60.0f), below = withInput (-90.0f), signal = withInput (-59.0f);
    EXPECT_TRUE (sameArea (floor, below, curve));
    EXPECT_FALSE (sameArea (floor, signal, curve));
}

TEST (UnitPaint, ASoloDimsTheOtherBands)
{
    Shown shown (3, 2, [] (TAVIAudioProcessor& p) {
        setPlain (p, 2, "m_x1", 150.0f);
        setPlain (p, 2, "m_x2", 1500.0f);
        setPlain (p, 2, "m_x3", 6000.0f);
    });
    auto& unit = shown.unit();
    auto labelArea = [&unit] (float lo, float hi) {
        // The label is looked for at the geometric mean of the band's edges, the middle on a
        // logarithmic axis: about 55 Hz for 20 to 150 Hz, and 3000 Hz for 1500 to 6000 Hz.
        const float x = unit.frequencyToX (std::sqrt (lo * hi));
        return juce::Rectangle<int> ((int) x - 30, 88 + 14 + 2, 60, 12);
    };
    const auto band1 = labelArea (20.0f, 150.0f), band3 = labelArea (1500.0f, 6000.0f);
    const auto open = editortest::render (unit);
    setPlain (*shown.f.processor, 2, "m1_solo", 1.0f);
    const auto soloed = editortest::render (unit);

    EXPECT_NEAR (brightest (soloed, band1), brightest (open, band1), 0.01f);
    // The unsoloed label has to start out bright, otherwise the ratio below would say little. From
    // 0.9, for example, it must fall under 0.36.
    EXPECT_GT (brightest (open, band3), 0.8f);
    EXPECT_LT (brightest (soloed, band3), 0.4f * brightest (open, band3));
}

// --- Pictures ----------------------------------------------------------------------------------

TEST (UnitPaint, PicturesOfEachView)
{
    {
        // The pictures are saved for viewing and no pixel is checked. Each block has its own
        // Shown, so no settings carry over to the next view.
        Shown shown (1, 2, [] (TAVIAudioProcessor& p) {
            setPlain (p, 2, "c_thr", -24.0f);
            setPlain (p, 2, "c_ratio", 4.0f);
            setPlain (p, 2, "c_knee", 6.0f);
        });
        fillHistory (shown.unit());
        editortest::saveScreenshot (editortest::render (shown.unit()), "unit-transfer.png");
    }
    {
        Shown shown (32, 2, [] (TAVIAudioProcessor& p) {
            setPlain (p, 2, "pq_in", 1.0f);
            setPlain (p, 2, "pq_lfb", 6.0f);
            setPlain (p, 2, "pq_hfb", 5.0f);
            setPlain (p, 2, "pq_hfa", 3.0f);
        });
        fillHistory (shown.unit());
        editortest::saveScreenshot (editortest::render (shown.unit()), "unit-response-pq1a.png");
    }
    {
        Shown shown (26);
        fillHistory (shown.unit());
        editortest::saveScreenshot (editortest::render (shown.unit()), "unit-sx1.png");
    }
    {
        Shown shown (2, 2, [] (TAVIAudioProcessor& p) {
            setPlain (p, 2, "s_drive", 14.0f);
            setPlain (p, 2, "s_type", 1.0f);
        });
        auto& unit = shown.unit();
        for (int i = 0; i < 360; ++i)
        {
            unit.recordMeterHistory();
            // A steady -9 dB input fills the whole loop, and only the input lane is written.
            unit.meterRings[0][(size_t) unit.ringPos] = -9.0f;
        }
        editortest::saveScreenshot (editortest::render (unit), "unit-saturation.png");
    }
    {
        Shown shown (3, 2, [] (TAVIAudioProcessor& p) {
            setPlain (p, 2, "m_x1", 180.25f);
            setPlain (p, 2, "m_x2", 2500.0f);
            setPlain (p, 2, "m_x3", 8000.0f);
            setPlain (p, 2, "m2_gain", 3.0f);
            setPlain (p, 2, "m4_on", 0.0f);
            // No audio is processed in this test, so the reductions are put straight into the
            // rack's bay unit.
            p.rack.bayUnits[2].bandReduction[1] = 3.4f;
            p.rack.bayUnits[2].bandReduction[2] = 1.2f;
        });
        shown.unit().hoverMarker = 1;
        editortest::saveScreenshot (editortest::render (shown.unit()), "unit-multiband.png");
    }
}
