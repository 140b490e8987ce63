// The 3D view's analyser history, terrain mesh and frame: rows on the 80 ms grid, their
// length at each rate, the triangles the mesh offers, the fog, the raster's scale, the
// outline, the overlays' rules and pixels, and the screenshots of the view.

#include "InputTestSupport.h"

#include "dsp/eq/BandTypes.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    using namespace displaytest;

    // A rig whose display is switched to the 3D view on construction. The tests drive it by hand:
    // they supply the spectrum, the clock and the camera angle, then paint into an image and look
    // at pixels or at the scene's public state.
    struct SceneRig : Rig
    {
        explicit SceneRig (double rate = 44100.0) : Rig (rate) { display->setView (3); }
        EqDisplay& d() { return *display; }

        // Sets the current angles and their targets together, so no gap is left between the two
        // and the next frame is drawn at exactly this angle.
        void aim (float yaw, float pitch)
        {
            auto& c = display->camera();
            c.yaw = c.targetYaw = yaw;
            c.pitch = c.targetPitch = pitch;
        }

        /** A spectrum of a few peaks over a falling floor, moving with the phase. */
        void feedSpectrum (float phase)
        {
            // The silent flag has to be cleared here, because a silent lane samples as flat zeros
            // whatever its bins hold. A test that wants silence must therefore set the flag after
            // calling this.
            auto& a = display->analyser();
            a.laneSilent[0] = false;
            // At least one bin, so the division below never has a zero divisor.
            const int half = std::max (1, a.fftHalf);
            for (int k = 0; k < half; ++k)
            {
                // Bins are spread over 22050 Hz whatever the rig's rate. The added 1 Hz keeps bin
                // 0 away from the logarithm of zero: there f is 1, about ten octaves below 1 kHz,
                // and the floor comes to roughly -62 dB.
                const float f = (float) k / (float) half * 22050.0f + 1.0f;
                const float octave = std::log2 (f / 1000.0f);
                float level = -92.0f - 3.0f * octave;
                // A 30 dB peak whose centre swings between 80 and 160 Hz with the phase; a third
                // of an octave off centre it has fallen to 1/e of its height.
                level += 30.0f * std::exp (-std::pow ((std::log2 (f / (120.0f + 40.0f * std::sin (phase)))) * 3.0f, 2.0f));
                // A fixed peak at 2500 Hz whose height swings between 4.4 and 22 dB, falling to
                // 1/e half an octave away. The phase runs 1.3 times faster here, so the two peaks
                // do not move in step.
                level += 22.0f * std::exp (-std::pow ((std::log2 (f / 2500.0f)) * 2.0f, 2.0f)) * (0.6f + 0.4f * std::cos (phase * 1.3f));
                a.levelDb[0][(size_t) k] = level;
            }
        }

        /** Thirty rows of a moving spectrum, recorded 80 ms apart. */
        void fillHistory()
        {
            // The first call only starts the clock, so the 32 calls at 1000 to 3480 ms yield 31
            // rows, one more than the ring of 30 holds. The clock is invented and always the same,
            // which makes two rigs filled this way hold equal rows.
            double t = 1000.0;
            for (int i = 0; i <= 31; ++i, t += 80.0)
            {
                feedSpectrum ((float) i * 0.35f);
                display->terrain().recordTerrainHistory (t);
            }
            // After the loop t is 3560, so this call lands at 3520, 40 ms past the last row. It
            // adds no row but leaves the history halfway to the next one, a progress of 0.5.
            display->terrain().recordTerrainHistory (t - 40.0);
        }

        // Paints one whole frame into a 980 by 460 image enlarged by the scale. The transform
        // carries the scale to the painter, which is how a test stands in for a display of higher
        // pixel density. The software image type keeps the pixels in memory for direct reading.
        juce::Image paint (float scale = 1.0f)
        {
            juce::Image image (juce::Image::ARGB, (int) std::ceil (980 * scale), (int) std::ceil (460 * scale), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            display->paintEntireComponent (g, false);
            return image;
        }
    };

    // Mean of the three colour channels, 0 to 255, rounded down; alpha is ignored.
    int brightness (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
    }
}

// --- History ---------------------------------------------------------------------------------

TEST (TerrainHistory, RowsFollowTheEightyMillisecondGridAndALateFrameRecordsOne)
{
    SceneRig rig;
    auto& h = rig.d().terrain();
    const double t0 = 5000.0;
    struct Step { double at; int rows; double lastRow; };
    // The last step arrives 170 ms after the previous row and so passes two grid marks, 160 and
    // 240. Only one row is added, yet the row time moves to 240 rather than 250, so later rows
    // stay on the grid.
    for (const auto& s : { Step { t0, 0, t0 }, Step { t0 + 79.0, 0, t0 }, Step { t0 + 80.0, 1, t0 + 80.0 }, Step { t0 + 250.0, 2, t0 + 240.0 } })
    {
        EXPECT_EQ (h.recordTerrainHistory (s.at), s.rows > 0) << s.at - t0;
        EXPECT_EQ (h.terrainRowCount, s.rows) << s.at - t0;
        EXPECT_DOUBLE_EQ (h.terrainLastRowTime, s.lastRow) << s.at - t0;
    }
    // The call at 250 ms is 10 ms beyond the mark at 240, hence 10/80.
    EXPECT_FLOAT_EQ (h.terrainProgress, 10.0f / 80.0f);

    // 2.4 s of frames fill the ring; the analyser switched off empties it.
    for (double t = t0 + 260.0; t < t0 + 2800.0; t += 16.7)
        h.recordTerrainHistory (t);
    // The loop passes the marks from 320 to 2720 ms, 31 more rows on top of the two above. That
    // makes 33, so the count shows the cap at 30.
    EXPECT_EQ (h.terrainRowCount, 30);
    rig.d().setAnalyzerOn (false);
    EXPECT_FALSE (h.recordTerrainHistory (t0 + 2900.0));
    EXPECT_EQ (h.terrainRowCount, 0);
    EXPECT_EQ (h.terrainLastRowTime, 0.0);
}

// Half the sample rate limits the columns: 22050 Hz ends a row at 196, 24000 Hz at 198, and 48000
// Hz reaches the full 200. The recorded and the live row must agree on this length, since the mesh
// joins them column by column.
TEST (TerrainHistory, RowsEndAtTheNyquistFrequency)
{
    struct Case { double rate; int columns; };
    for (const auto& c : { Case { 44100.0, 196 }, Case { 48000.0, 198 }, Case { 96000.0, 200 } })
    {
        SceneRig rig (c.rate);
        auto& h = rig.d().terrain();
        h.recordTerrainHistory (1000.0);
        h.recordTerrainHistory (1080.0);
        EXPECT_EQ (h.terrainRowLength, c.columns) << c.rate;
        TerrainHistory::Row live {};
        EXPECT_EQ (h.sampleRow (live), c.columns) << c.rate;
    }
}

TEST (TerrainHistory, ADisplayNoWiderThanItsMarginsStillRecordsFiniteRows)
{
    for (int width : { 124, 100, 125 })
    {
        SceneRig rig;
        rig.d().setSize (width, 300);
        rig.feedSpectrum (0.0f);
        auto& h = rig.d().terrain();
        h.recordTerrainHistory (1000.0);
        h.recordTerrainHistory (1080.0);
        // Fatal on failure, because the loop below reads that one recorded row.
        ASSERT_EQ (h.terrainRowCount, 1) << width;
        // A length of zero would let the loop below pass without looking at a single value.
        EXPECT_GE (h.terrainRowLength, 1) << width;
        for (int i = 0; i < h.terrainRowLength; ++i)
            ASSERT_TRUE (std::isfinite (h.historyRow (1)[(size_t) i])) << width << " column " << i;
        rig.paint();   // and the frame draws without a fault
    }
}

TEST (TerrainHistory, SilenceRecordsFlatRowsAndTheTiltMapsLevelsToHeights)
{
    SceneRig rig;
    rig.feedSpectrum (0.0f);
    // Set after feedSpectrum, which clears the flag. The bins still hold a loud spectrum, so the
    // flat row can only come from the flag.
    rig.d().analyser().laneSilent[0] = true;
    TerrainHistory::Row row {};
    // Filled with a non-zero height first, so the zeros checked below must have been written by
    // sampleRow.
    row.fill (0.7f);
    const int n = rig.d().terrain().sampleRow (row);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (row[(size_t) i], 0.0f);
    // Heights run from 0 at -125 dB to 1 at -20 dB, a span of 105 dB, after a tilt of 4.5 dB per
    // octave around 1 kHz. At 2000 Hz, -77 dB is lifted to -72.5, which is 52.5 above the bottom,
    // so the height is 0.5.
    EXPECT_FLOAT_EQ (TerrainHistory::terrainHeight (1000.0f, -125.0f), 0.0f);
    EXPECT_FLOAT_EQ (TerrainHistory::terrainHeight (1000.0f, -20.0f), 1.0f);
    EXPECT_NEAR (TerrainHistory::terrainHeight (2000.0f, -77.0f), (4.5f + 48.0f) / 105.0f, 1.0e-6f);
}

// --- Mesh -------------------------------------------------------------------------------------

TEST (TerrainMesh, OffersTheLiveRowsSkirtAloneOrTheWholeHistory)
{
    SceneRig rig (96000.0);
    rig.aim (-0.24f, 0.32f);
    const auto cam = rig.d().camera().build();
    // A history of its own with no rows yet, so the first count below covers the live row alone
    // and the display's history plays no part.
    TerrainHistory history (rig.d().model(), rig.d().analyser());
    TerrainHistory::Row live {};
    live.fill (0.5f);

    ScenePainter::MeshInput in;
    in.camera = &cam;
    in.sceneHeight = rig.d().camera().sceneHeight();
    in.vertexScale = 2.0f;
    in.live = &live;
    in.liveLength = 200;
    in.history = &history;
    terrain::Raster raster (1);
    raster.beginFrame (980, 460, 2);
    // 200 columns have 199 gaps, and each gap takes two triangles: 398.
    EXPECT_EQ (rig.d().scene().addTerrainMesh (in, raster), 2 * 199);   // the front skirt only

    live.fill (1.0f);
    for (auto& r : history.terrainHeights)
        r.fill (1.0f);
    history.terrainRowCount = 30;
    history.terrainRowLength = 200;
    history.terrainProgress = 0.5f;
    raster.beginFrame (980, 460, 2);
    // 23880 is 2 * 199 * 60, two triangles for each column gap at each of 60 steps in depth, twice
    // the 30 rows. The edges add 796 and 240, for 24916 in all. A change to the mesh's subdivision
    // or skirts has to change these figures too.
    EXPECT_EQ (rig.d().scene().addTerrainMesh (in, raster), 23880 + 4 * 199 + 4 * 60);

    // A row of one column makes no mesh.
    in.liveLength = 1;
    // The raster is not begun again here; the returned count covers this call alone, so it is 0
    // even after the large mesh above.
    EXPECT_EQ (rig.d().scene().addTerrainMesh (in, raster), 0);
}

// The thread count may change how the work is divided but not the result, so the single-threaded
// image serves as the reference and the others must match it byte for byte.
TEST (TerrainRasterMesh, AMeshBuiltInPartsOnPoolsOfOneTwoAndEightThreadsGivesTheSameBytes)
{
    SceneRig rig (48000.0);
    rig.aim (-0.24f, 0.32f);
    rig.fillHistory();
    const auto cam = rig.d().camera().build();
    TerrainHistory::Row live {};
    // The input holds the addresses of the camera, the live row and the history, so these must
    // outlive every call to build.
    ScenePainter::MeshInput in;
    in.camera = &cam;
    in.sceneHeight = rig.d().camera().sceneHeight();
    in.vertexScale = 2.0f;
    in.light = { 0.8f, 0.7f, 0.6f };
    in.dark = { 0.04f, 0.04f, 0.05f };
    in.live = &live;
    in.liveLength = rig.d().terrain().sampleRow (live);
    in.history = &rig.d().terrain();
    ASSERT_GT (rig.d().terrain().terrainRowCount, 20);

    // Each call makes a new raster, so nothing carries over between thread counts. It reports both
    // the triangles the mesh offered and those the raster stored, which lets a mismatch be traced
    // to building or to drawing.
    auto build = [&] (int threads, int& offered, size_t& stored)
    {
        terrain::Raster raster (threads);
        raster.beginFrame (980, 460, 2);
        offered = rig.d().scene().addTerrainMesh (in, raster);
        stored = raster.triangleCount();
        juce::Image target;
        raster.render (target);
        return target;
    };
    int offered1 = 0;
    size_t stored1 = 0;
    const auto one = build (1, offered1, stored1);
    EXPECT_GT (stored1, 10000u);
    for (int threads : { 2, 8 })
    {
        int offered = 0;
        size_t stored = 0;
        const auto image = build (threads, offered, stored);
        EXPECT_EQ (offered, offered1) << threads;
        EXPECT_EQ (stored, stored1) << threads;
        juce::Image::BitmapData a (one, juce::Image::BitmapData::readOnly), b (image, juce::Image::BitmapData::readOnly);
        // Compared line by line at four bytes a pixel, because lines may be padded in memory and
        // the padding need not match.
        for (int y = 0; y < one.getHeight(); ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) one.getWidth() * 4), 0) << threads << " row " << y;
    }
}

TEST (TerrainMesh, FogAtTheOldestRowMixesAThirdOfTheShadeAndKeepsMostCoverage)
{
    SceneRig rig;
    rig.aim (-0.24f, 0.32f);
    const auto cam = rig.d().camera().build();
    const std::array<float, 3> light { 0.2f, 0.8f, 0.6f }, dark { 9.0f / 255, 11.0f / 255, 14.0f / 255 };
    terrain::Vertex v;
    ASSERT_TRUE (ScenePainter::terrainVertex (cam, { 0.1f, 0.3f, 0.702f }, 0.5f, 0.6f, 3.0f, 1.0f, 2.0f, light, dark, v));
    // Expected fog at the far edge, where z is 0.702: 82 % of the alpha remains, 0.6 * 0.82 =
    // 0.492, and 32 % of the shade, 0.5 * 0.32 = 0.16.
    const float a = 0.82f * 0.6f, mix = 0.32f * 0.5f;
    EXPECT_NEAR (v.alpha, a, 1.0e-6f);
    // Colours are premultiplied. Green goes 16 % of the way from dark 0.043 to light 0.8, about
    // 0.164, and is then multiplied by the alpha 0.492 to give about 0.081.
    EXPECT_NEAR (v.green, (dark[1] + (light[1] - dark[1]) * mix) * a, 1.0e-6f);
    EXPECT_NEAR (v.lineWeight, 0.12f, 1.0e-6f);
    EXPECT_EQ (v.gridU, 3.0f);
    // At the front nothing is fogged; behind the camera the vertex is refused.
    ASSERT_TRUE (ScenePainter::terrainVertex (cam, { 0.1f, 0.3f, 0.0f }, 0.5f, 0.6f, 0.0f, 1.0f, 2.0f, light, dark, v));
    EXPECT_NEAR (v.alpha, 0.6f, 1.0e-6f);
    // A point at the camera's own position has no distance in front of it to divide by, so it
    // cannot be projected.
    EXPECT_FALSE (ScenePainter::terrainVertex (cam, cam.position, 0.5f, 0.6f, 0.0f, 1.0f, 2.0f, light, dark, v));
}

// --- Frame ------------------------------------------------------------------------------------

TEST (TerrainFrame, RasterScaleFollowsThePhysicalPixelScale)
{
    SceneRig rig;
    rig.fillHistory();
    rig.paint (1.0f);
    auto& r = rig.d().scene().raster();
    // At scale 1 the buffer is twice the image each way, 980 * 2 by 460 * 2. At 1.5 it matches the
    // physical pixels, 1470 by 690, and supersampling stops.
    EXPECT_EQ (r.bufferWidth(), 1960);
    EXPECT_EQ (r.bufferHeight(), 920);
    EXPECT_EQ (r.supersampleFactor(), 2);
    rig.paint (1.5f);
    EXPECT_EQ (r.bufferWidth(), 1470);
    EXPECT_EQ (r.bufferHeight(), 690);
    EXPECT_EQ (r.supersampleFactor(), 1);
    EXPECT_TRUE (rig.d().scene().terrainDrawn);
}

TEST (TerrainFrame, AnalyserOffOrSilenceDrawsNoOutline)
{
    SceneRig rig;
    rig.fillHistory();
    rig.paint();
    EXPECT_TRUE (rig.d().scene().outlineDrawn);
    EXPECT_GT (rig.d().scene().trianglesOffered, 1000);

    // Silence affects the live row but leaves the recorded rows, so the outline goes while the
    // terrain stays. It is tested before the analyser is switched off, since that empties the
    // history this step relies on.
    rig.d().analyser().laneSilent[0] = true;
    rig.paint();
    EXPECT_FALSE (rig.d().scene().outlineDrawn);
    EXPECT_TRUE (rig.d().scene().terrainDrawn);   // the recorded history still shows

    rig.d().setAnalyzerOn (false);
    rig.paint();
    EXPECT_FALSE (rig.d().scene().outlineDrawn);
    EXPECT_FALSE (rig.d().scene().terrainDrawn);
    EXPECT_EQ (rig.d().scene().trianglesOffered, 0);
}

TEST (SceneOverlays, TheEmptySumLiesWhiteOnTheZeroDecibelLineStraightOn)
{
    SceneRig rig;
    rig.d().setAnalyzerOn (false);
    // Seen straight on, the zero line falls at one screen height at every depth, so a fixed pixel
    // can be tested: bright at y 224, dark 16 pixels lower.
    rig.aim (0.0f, 0.0f);
    const auto image = rig.paint();
    EXPECT_GT (brightness (image, 500, 224), 235);
    EXPECT_LT (brightness (image, 500, 240), 120);
    savePng (image, "3d-front-empty.png");
}

TEST (SceneOverlays, WallsAndGainLabelsGiveWayAsTheCameraLooksDown)
{
    SceneRig rig;
    rig.d().setAnalyzerOn (false);
    std::vector<juce::String> trace;
    // While this points at a list, the scene appends the name of each part as it paints it. The
    // list is cleared before every frame, or names from the previous pitch would still be found.
    rig.d().scene().sceneTrace = &trace;
    auto has = [&] (const char* what) { return std::find (trace.begin(), trace.end(), juce::String (what)) != trace.end(); };
    struct Case { float pitch; bool walls, labels; };
    // The two limits differ: labels are present at 1.19 and gone at 1.2, while the walls and their
    // grid last through 1.2 and are gone by 1.25.
    for (const auto& c : { Case { 1.19f, true, true }, Case { 1.2f, true, false }, Case { 1.25f, false, false } })
    {
        trace.clear();
        rig.aim (-0.2f, c.pitch);
        rig.paint();
        EXPECT_EQ (has ("walls"), c.walls) << c.pitch;
        EXPECT_EQ (has ("gainGrid"), c.walls) << c.pitch;
        EXPECT_EQ (has ("gainLabel 0"), c.labels) << c.pitch;
    }
}

TEST (SceneOverlays, GainStepsFollowTheRangeWithSignedLabels)
{
    SceneRig rig;
    rig.d().setAnalyzerOn (false);
    rig.aim (-0.24f, 0.32f);
    std::vector<juce::String> trace;
    rig.d().scene().sceneTrace = &trace;
    struct Case { float range; std::vector<juce::String> labels; };
    // The step grows with the range: 2 dB at 6, 3 dB at 12 and 6 dB at 25. Labels are multiples of
    // the step within the range, so 25 ends at 24. Zero carries no sign, and the order runs from
    // lowest to highest.
    for (const auto& c : { Case { 6.0f, { "-6", "-4", "-2", "0", "+2", "+4", "+6" } },
                           Case { 12.0f, { "-12", "-9", "-6", "-3", "0", "+3", "+6", "+9", "+12" } },
                           Case { 25.0f, { "-24", "-18", "-12", "-6", "0", "+6", "+12", "+18", "+24" } } })
    {
        // Current value and target are set together, so the frame is drawn at this range and not
        // on the way to it.
        rig.d().model().dbRange = rig.d().model().dbRangeTarget = c.range;
        trace.clear();
        rig.paint();
        std::vector<juce::String> labels;
        for (const auto& t : trace)
            if (t.startsWith ("gainLabel "))
                labels.push_back (t.fromFirstOccurrenceOf (" ", false, false));
        EXPECT_EQ (labels, c.labels) << c.range;
    }
}

TEST (SceneOverlays, CurtainsPaintDeepestFirst)
{
    SceneRig rig;
    auto& p = *rig.processor;
    // Bands 1 and 3 share the depth 80 to pin down the tie: equal depths paint in band order, so
    // the result is 1, 3, 2, 0.
    const float depths[4] = { 20.0f, 80.0f, 50.0f, 80.0f };
    for (int b = 0; b < 4; ++b)
    {
        addBand (p, b, BandShape::bell, 200.0f * (float) (b + 1), 6.0f, 1.0f, 3);
        setBand (p, b, "sdepth", depths[b]);
        // Called after the depth is set, so the node is initialised from the finished band.
        rig.d().model().initialiseNode (b);
    }
    std::vector<juce::String> trace;
    rig.d().scene().sceneTrace = &trace;
    rig.paint();
    std::vector<juce::String> curtains;
    for (const auto& t : trace)
        if (t.startsWith ("curtain "))
            curtains.push_back (t);
    EXPECT_EQ (curtains, (std::vector<juce::String> { "curtain 1", "curtain 3", "curtain 2", "curtain 0" }));
}

TEST (SceneOverlays, CameraButtonsSitInARowAboveTheScaleAndClicksChooseTheirPreset)
{
    InputRig rig (3);
    juce::Image image (juce::Image::ARGB, 980, 460, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        rig.d().paintEntireComponent (g, false);
    }
    const auto& areas = rig.d().scene().cameraButtonAreas;
    // Widths differ but the gap is 6 pixels throughout: 560 + 58 + 6 = 624, then 696, then 774.
    const float xs[4] = { 560.0f, 624.0f, 696.0f, 774.0f }, ws[4] = { 58.0f, 66.0f, 72.0f, 80.0f };
    // Taken from last to first, so the click on button 0 follows clicks on the others.
    for (int i = 3; i >= 0; --i)
    {
        EXPECT_EQ (areas[(size_t) i], juce::Rectangle<float> (xs[i], 404.0f, ws[i], 22.0f)) << i;
        rig.click (areas[(size_t) i].getCentre());
        EXPECT_EQ (rig.d().camera().preset, ScenePainter::buttonPresets[(size_t) i]);
    }
}

// Checks kept outlines from both sides: the counter shows whether a change caused a remake, and
// the pixels show that the frame equals one from a rig that had nothing kept. A remake that is
// missed shows up as a difference between the images.
TEST (SceneKeptOutlines, AFrameFromKeptOutlinesEqualsAFreshFrameAndOnlyAMovedSpectrumRemakesNothing)
{
    auto setUp = [] (SceneRig& rig)
    {
        auto& p = *rig.processor;
        struct B { int type; float f, g, q, depth; };
        const B bands[] { { BandShape::bell, 90.0f, 7.0f, 1.2f, 10.0f }, { BandShape::bell, 600.0f, -6.0f, 2.0f, 55.0f },
                          { BandShape::highShelf, 6000.0f, 4.0f, 0.7f, 85.0f }, { BandShape::bell, 2500.0f, 5.0f, 3.0f, 30.0f } };
        for (int b = 0; b < 4; ++b)
        {
            addBand (p, b, bands[b].type, bands[b].f, bands[b].g, bands[b].q, 3);
            setBand (p, b, "sdepth", bands[b].depth);
            rig.d().model().initialiseNode (b);
        }
        rig.d().model().selectedBand = 1;
        rig.fillHistory();
        rig.aim (-0.24f, 0.32f);
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, because the loop reads both images using the dimensions of a.
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;
        juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly), y (b, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < a.getHeight(); ++row)
            if (std::memcmp (x.getLinePointer (row), y.getLinePointer (row), (size_t) a.getWidth() * 4) != 0)
                return false;
        return true;
    };

    // The change is applied once to the used rig and once to the fresh one, so it must set
    // absolute values; one that added to the current state could leave the two rigs different.
    struct Change { const char* name; std::function<void (SceneRig&)> apply; float scale; bool remakes; };
    // The outlines do not depend on the spectrum, so this is the one case that must leave the
    // counter alone. The scale case changes nothing in the rig and relies on the paint scale only.
    const Change changes[] {
        { "spectrum only", [] (SceneRig& r) { r.feedSpectrum (2.0f); }, 1.0f, false },
        { "camera turned", [] (SceneRig& r) { r.aim (-0.6f, 0.5f); }, 1.0f, true },
        { "selection", [] (SceneRig& r) { r.d().model().selectedBand = 3; }, 1.0f, true },
        { "band depth", [] (SceneRig& r) { setBand (*r.processor, 2, "sdepth", 20.0f); }, 1.0f, true },
        { "band gain", [] (SceneRig& r) { setBand (*r.processor, 0, "gain", -4.0f); r.d().model().initialiseNode (0); }, 1.0f, true },
        { "scale", [] (SceneRig&) {}, 1.5f, true },
        { "top view", [] (SceneRig& r) { r.aim (0.0f, 1.54f); }, 2.0f, true },
    };
    for (const auto& c : changes)
    {
        SceneRig kept;
        setUp (kept);
        // Two frames are painted before the counter is read, so the outlines already exist and a
        // later increase belongs to the change under test.
        kept.paint();
        kept.paint();
        const int before = kept.d().scene().outlinesRemade();
        c.apply (kept);
        const auto fromKept = kept.paint (c.scale);
        EXPECT_EQ (kept.d().scene().outlinesRemade() > before, c.remakes) << c.name;

        SceneRig fresh;
        setUp (fresh);
        // Applied before this rig has painted at all, so its first frame makes every outline in
        // the new state.
        c.apply (fresh);
        EXPECT_TRUE (same (fromKept, fresh.paint (c.scale))) << c.name;
    }
}

// --- Screenshots ------------------------------------------------------------------------------

TEST (SceneScreenshots, TheViewFromEachCameraWithAndWithoutTheAnalyser)
{
    SceneRig rig;
    auto& p = *rig.processor;
    struct B { int type; float f, g, q, depth; };
    const B bands[] { { BandShape::bell, 90.0f, 7.0f, 1.2f, 10.0f }, { BandShape::bell, 600.0f, -6.0f, 2.0f, 55.0f },
                      { BandShape::highShelf, 6000.0f, 4.0f, 0.7f, 85.0f }, { BandShape::bell, 2500.0f, 5.0f, 3.0f, 30.0f } };
    for (int b = 0; b < 4; ++b)
    {
        addBand (p, b, bands[b].type, bands[b].f, bands[b].g, bands[b].q, 3);
        setBand (p, b, "sdepth", bands[b].depth);
        rig.d().model().initialiseNode (b);
    }
    rig.d().model().selectedBand = 1;
    rig.fillHistory();

    struct Shot { const char* name; float yaw, pitch; bool alt, analyser; int preset; };
    // The shot without the analyser must stay last: switching it off empties the history, which is
    // filled only once above, and a later shot would have no terrain to draw.
    for (const auto& s : { Shot { "3d-default.png", -0.24f, 0.32f, false, true, 0 }, Shot { "3d-top.png", 0.0f, 1.54f, false, true, 1 },
                           Shot { "3d-side.png", -1.5f, 0.1f, false, true, 3 }, Shot { "3d-depth-hint.png", -0.24f, 0.32f, true, true, 0 },
                           Shot { "3d-analyser-off.png", -0.24f, 0.32f, false, false, 0 } })
    {
        rig.d().setAnalyzerOn (s.analyser);
        rig.d().model().altHeld3D = s.alt;
        rig.d().camera().preset = s.preset;
        // The angles are set after the preset, so the shot uses the yaw and pitch listed for it.
        rig.aim (s.yaw, s.pitch);
        const auto image = rig.paint();
        savePng (image, s.name);
        EXPECT_EQ (rig.d().scene().terrainDrawn, s.analyser) << s.name;
    }
}
