// Test plots of every kind's curve, for a person to look at: the level curves, the
// responses (with the Multiband bands and the Saturation transfer and harmonics) at
// default settings, and a few curves over the levels their engines measure. Each panel
// must hold its curve.

#include "editor/support/EditorHarness.h"
#include "editor/units/UnitCurveSupport.h"
#include "editor/units/UnitResponses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace unitcurvetest;

namespace
{
    // The cell size and column count serve both the drawing and the pixel count at the end of
    // plot(), which finds a pixel's panel by dividing by them. Both places have to go on using the
    // same three constants.
    constexpr int panelW = 240, panelH = 170, columns = 6;
    // plot() recognises a curve by exact comparison with curveColour, so no other colour here may
    // equal it. The colours are opaque, as a pixel read back from an RGB image is.
    const juce::Colour background (0xff101418), gridColour (0xff2a3138), curveColour (0xff5ad1ff),
                       pointColour (0xffff9f43), textColour (0xffcfd6dd);

    // One cell of the image. The function is called after the loop that built the panel has ended,
    // so whatever it captures must still be alive when plot() runs.
    struct Panel
    {
        juce::String title;
        std::function<double (double)> curve;          // x in the panel's units -> y
        // Pairs of x and y in the same units as the curve. They are only drawn, never asserted, so
        // a point far from its curve does not fail a test.
        std::vector<std::pair<double, double>> points;  // measured
    };

    // The ranges shared by all panels of one image. With logX both x0 and x1 must be above zero,
    // since toPixel() takes the logarithm of their ratio; neither range may be empty, as its width
    // is a divisor.
    struct Axes
    {
        double x0, x1, y0, y1;
        bool logX;
    };

    // Maps a value to a fraction of each axis, then to the frame, with y turned round because
    // pixels count downwards. On axes of -60..0 by -60..12, the point (-30, -24) gives u = 30/60
    // and v = 36/72, the centre. On a log axis of 20..20000, 200 gives u = 1/3.
    juce::Point<float> toPixel (const Axes& a, juce::Rectangle<float> r, double x, double y)
    {
        const double u = a.logX ? std::log (x / a.x0) / std::log (a.x1 / a.x0) : (x - a.x0) / (a.x1 - a.x0);
        // Values off the scale stop 5 % outside the frame, where the clip in plot() hides them.
        // This also keeps an infinite y from reaching the path as a coordinate.
        const double v = std::clamp ((y - a.y0) / (a.y1 - a.y0), -0.05, 1.05);
        return { r.getX() + (float) u * r.getWidth(), r.getBottom() - (float) v * r.getHeight() };
    }

    /** Draws the panels in a grid; returns the image and, per panel, how many pixels of
        the curve's colour it holds. */
    juce::Image plot (const std::vector<Panel>& panels, const Axes& axes, std::vector<int>& curvePixels)
    {
        // Rounds up to whole rows: 22 panels give (22 + 5) / 6 = 4. The list must not be empty, or
        // the image would have no height.
        const int rows = ((int) panels.size() + columns - 1) / columns;
        juce::Image image (juce::Image::RGB, columns * panelW, rows * panelH, true);
        juce::Graphics g (image);
        g.fillAll (background);
        for (size_t i = 0; i < panels.size(); ++i)
        {
            // Panels fill the grid row by row: panel 8 lands in column 2, row 1, at pixel (480,
            // 170).
            const auto cell = juce::Rectangle<float> ((float) ((int) i % columns * panelW), (float) ((int) i / columns * panelH),
                                                      (float) panelW, (float) panelH);
            // Leaves a frame of 216 by 136 pixels that starts 24 pixels below the cell's top,
            // clear of the 22 pixel strip the title uses.
            const auto r = cell.reduced (12.0f, 10.0f).withTrimmedTop (14.0f);
            g.setColour (gridColour);
            g.drawRect (r, 1.0f);
            // Steps of a sixth of the range, 12 dB for the level plots and 6 dB for the responses.
            // If rounding in the sum drops the last line, nothing is lost: it falls on the frame's
            // top edge.
            for (double y = axes.y0; y <= axes.y1; y += (axes.y1 - axes.y0) / 6.0)
                g.drawHorizontalLine ((int) toPixel (axes, r, axes.x0, y).y, r.getX(), r.getRight());
            g.setColour (textColour);
            g.setFont (12.0f);
            g.drawText (panels[i].title, cell.withHeight (22.0f).reduced (12.0f, 2.0f), juce::Justification::centredLeft);

            juce::Path path;
            // 201 samples evenly spaced in pixels, about 1.08 apart. On a log axis that takes
            // equal ratios of x rather than equal differences, or the low end would be drawn
            // coarsely.
            for (int k = 0; k <= 200; ++k)
            {
                const double x = axes.logX ? axes.x0 * std::pow (axes.x1 / axes.x0, k / 200.0) : axes.x0 + (axes.x1 - axes.x0) * k / 200.0;
                const auto p = toPixel (axes, r, x, panels[i].curve (x));
                if (k == 0)
                    path.startNewSubPath (p);
                else
                    path.lineTo (p);
            }
            // The clip keeps an off-scale curve out of the neighbouring cells, where its pixels
            // would be counted for the wrong panel. Clip regions only shrink, so without the
            // restore the next panel would have nothing left to draw in.
            g.saveState();
            g.reduceClipRegion (r.toNearestInt());
            g.setColour (curveColour);
            g.strokePath (path, juce::PathStrokeType (2.0f));
            g.setColour (pointColour);
            for (const auto& [x, y] : panels[i].points)
                g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (toPixel (axes, r, x, y)));
            g.restoreState();
        }
        // Antialiased edge pixels differ from the pure colour and are not counted. Pixel (500,
        // 200) belongs to panel 200 / 170 * 6 + 500 / 240 = 8. Unused cells of the last row have
        // indices past the vector's end, but hold no curve pixels and so are not looked up.
        curvePixels.assign (panels.size(), 0);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == curveColour)
                    ++curvePixels[(size_t) (y / panelH * columns + x / panelW)];
        return image;
    }

    // A curve that lies wholly off the scale is clipped away and counts 0. The limit of 25 is far
    // below what a line across a 216 pixel frame leaves, so this proves presence, not shape.
    void expectEveryPanelDrawn (const std::vector<Panel>& panels, const std::vector<int>& pixels)
    {
        for (size_t i = 0; i < panels.size(); ++i)
            EXPECT_GT (pixels[i], 25) << panels[i].title;
    }

    juce::String kindName (int kind) { return juce::String (kind) + " " + moduleKindChoiceText (kind); }
}

TEST (CurvePlots, LevelCurvesOfEveryLevelKind)
{
    std::vector<Panel> panels;
    // A hand-kept list, unlike the loop over all kinds in the response test: a new level kind is
    // plotted only once its number is added.
    for (int kind : { 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 23, 31, 35, 38, 39, 43 })
    {
        // The bay is a temporary and gone after this statement; the lambda shares ownership of the
        // snapshot, which therefore lasts until plot() calls it.
        auto s = std::make_shared<unitcurves::Snapshot> (FakeBay (kind).snapshot());
        panels.push_back ({ kindName (kind), [s] (double v) { return unitcurves::levelCurveAt (*s, v); }, {} });
    }
    std::vector<int> pixels;
    const auto image = plot (panels, { -60.0, 0.0, -60.0, 12.0, false }, pixels);
    expectEveryPanelDrawn (panels, pixels);
    editortest::saveScreenshot (image, "curves-levels.png");
}

TEST (CurvePlots, ResponsesOfEveryResponseKind)
{
    std::vector<Panel> panels;
    auto mirrors = std::make_shared<std::vector<std::unique_ptr<unitcurves::EngineMirror>>>();
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        if (! unitcurves::isResponseKind (kind))
            continue;
        auto s = std::make_shared<unitcurves::Snapshot> (FakeBay (kind).snapshot());
        mirrors->push_back (std::make_unique<unitcurves::EngineMirror>());
        auto* m = mirrors->back().get();
        m->update (*s);
        // Evaluated here once on the 241 point grid, right after the mirror's update; the panel
        // then only reads between the stored values.
        auto curve = std::make_shared<std::array<double, 241>> (unitcurves::responseCurve (*s, *m));
        panels.push_back ({ kindName (kind), [curve] (double f)
        {
            // Undoes the grid's spacing of 80 steps per decade: 200 Hz gives k = 240 * log 10 /
            // log 1000 = 80.
            const double k = std::clamp (240.0 * std::log (f / 20.0) / std::log (1000.0), 0.0, 240.0);
            // Stops at 239 so that i + 1 stays inside the array. At 20 kHz k is 240, the fraction
            // becomes 1 and the last value is read.
            const int i = std::min ((int) k, 239);
            return (*curve)[(size_t) i] + ((*curve)[(size_t) i + 1] - (*curve)[(size_t) i]) * (k - i);
        }, {} });
    }
    auto mb = std::make_shared<unitcurves::Snapshot> (FakeBay (ModuleKind::multiband).snapshot());
    for (int band = 0; band < 4; ++band)
        panels.push_back ({ "3 Multiband band " + juce::String (band + 1),
                            [mb, band] (double f) { return unitcurves::multibandBandLevelDb (*mb, band, f, 0.0); }, {} });
    std::vector<int> pixels;
    auto image = plot (panels, { 20.0, 20000.0, -12.0, 24.0, true }, pixels);
    expectEveryPanelDrawn (panels, pixels);
    editortest::saveScreenshot (image, "curves-responses.png");

    // The Saturation kind: its transfer curve and its harmonic bars.
    FakeBay sat (ModuleKind::saturation);
    sat.set ("s_type", 1.0f).set ("s_drive", 12.0f);
    auto ss = std::make_shared<unitcurves::Snapshot> (sat.snapshot());
    const auto tone = unitcurves::analyseTestTone (*ss);
    // The bars become a staircase: (x + 1) * 5 cuts -1..1 into ten steps, and x = 1, which would
    // give 10, is held at bar 9. Dividing by 80 puts a bar of -80 dB at -1, inside the axis.
    std::vector<Panel> satPanels {
        { "2 Saturation transfer", [ss] (double x) { return unitcurves::saturationTransfer (*ss, (float) x); }, {} },
        { "2 Saturation harmonics (dB)", [tone] (double x)
          { return tone.barDb (std::clamp ((int) ((x + 1.0) * 5.0), 0, 9)) / 80.0; }, {} } };
    std::vector<int> satPixels;
    const auto satImage = plot (satPanels, { -1.0, 1.0, -1.2, 1.2, false }, satPixels);
    expectEveryPanelDrawn (satPanels, satPixels);
    editortest::saveScreenshot (satImage, "curves-saturation.png");
}

TEST (CurvePlots, CurvesOverWhatTheEnginesPlay)
{
    std::vector<Panel> levels, responses;
    const std::vector<std::pair<int, std::vector<std::pair<const char*, float>>>> levelCases {
        { 15, { { "x_ratio", 3.0f }, { "x_in", 0.7f } } }, { 43, {} }, { 10, { { "t_thr", 0.7f }, { "t_ratio", 0.8f }, { "t_mode", 0.0f } } },
        { 22, { { "b_thr", 0.0f }, { "b_ratio", 2.0f } } }, { 16, { { "n_sat", 1.0f } } }, { 12, { { "e_ratio", 7.0f }, { "e_in", 6.0f } } },
        { 17, { { "a_input", 1.0f }, { "a_mic", 6.0f }, { "a_level", 0.9f }, { "a_out", 0.4f } } },
        { 6, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_makeup", 4.0f } } } };
    for (const auto& [kind, settings] : levelCases)
    {
        FakeBay bay (kind);
        for (const auto& [suffix, v] : settings)
            bay.set (suffix, v);
        auto s = std::make_shared<unitcurves::Snapshot> (bay.snapshot());
        Panel p { kindName (kind), [s] (double v) { return unitcurves::levelCurveAt (*s, v); }, {} };
        // Steps of 5 are exact in floating point, so the loop does reach 0 and gives 13 points.
        // The same bay supplied the snapshot, so curve and points share their settings.
        for (double v = -60.0; v <= 0.0; v += 5.0)
            p.points.push_back ({ v, engineLevelDb (bay, v, 0.5) });
        levels.push_back (p);
    }
    const std::vector<std::pair<int, std::vector<std::pair<const char*, float>>>> responseCases {
        { 18, { { "q_sub", 0.9f }, { "q_650", 0.2f }, { "q_2k5", 0.8f }, { "q_airf", 3.0f }, { "q_air", 0.7f } } },
        { 33, { { "tb_50", 6.0f }, { "tb_800", -4.0f }, { "tb_12k", 5.0f } } },
        { 32, { { "pq_lfb", 6.0f }, { "pq_hfb", 5.0f }, { "pq_hff", 4.0f } } },
        { 19, { { "r_40", 0.8f }, { "r_16k", 0.7f } } }, { 41, { { "bt_relief", 60.0f } } }, { 30, {} },
        { 20, { { "g_low", 0.8f }, { "g_mid", 0.3f }, { "g_high", 0.7f }, { "g_air", 0.9f } } },
        { 28, { { "h_input", 1.0f }, { "h_gain", 1.0f }, { "h_mid", 0.6f }, { "h_midf", 2.0f }, { "h_hi", 6.0f } } },
        { 42, { { "hg_satin", 1.0f }, { "hg_sat", 70.0f }, { "hg_satf", 2.0f }, { "hg_pent", 70.0f } } } };
    // The panels hold bare pointers to these mirrors, so the vector must outlive the plot() calls
    // below. Holding each mirror by unique_ptr keeps its address fixed while the vector grows.
    auto mirrors = std::make_shared<std::vector<std::unique_ptr<unitcurves::EngineMirror>>>();
    for (const auto& [kind, settings] : responseCases)
    {
        FakeBay bay (kind);
        for (const auto& [suffix, v] : settings)
            bay.set (suffix, v);
        auto s = std::make_shared<unitcurves::Snapshot> (bay.snapshot());
        mirrors->push_back (std::make_unique<unitcurves::EngineMirror>());
        auto* m = mirrors->back().get();
        m->update (*s);
        Panel p { kindName (kind), [s, m] (double f) { return unitcurves::absoluteResponseDb (*s, *m, f); }, {} };
        for (double f : { 30.0, 60.0, 120.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0 })
            p.points.push_back ({ f, engineGainDb (bay, f) });
        responses.push_back (p);
    }
    std::vector<int> lp, rp;
    const auto top = plot (levels, { -60.0, 0.0, -60.0, 12.0, false }, lp);
    const auto bottom = plot (responses, { 20.0, 20000.0, -12.0, 24.0, true }, rp);
    expectEveryPanelDrawn (levels, lp);
    expectEveryPanelDrawn (responses, rp);
    // Both images are six columns wide whatever their number of panels, so only the heights add
    // up.
    juce::Image both (juce::Image::RGB, top.getWidth(), top.getHeight() + bottom.getHeight(), true);
    {
        // The scope ends the drawing context before the image is saved.
        juce::Graphics g (both);
        g.drawImageAt (top, 0, 0);
        g.drawImageAt (bottom, 0, top.getHeight());
    }
    editortest::saveScreenshot (both, "curves-vs-engine.png");
}
