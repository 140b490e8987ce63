// Pictures of the phase view, the focus band's haze, the width glow and the SOLO chip as
// a user meets them at 980 x 460, each with the pixels that show the layer is there.

#include "DisplayTestSupport.h"
#include "editor/support/EditorHarness.h"
#include "processor/AnalysisData.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    // One clock for every test here: it only moves forward, so a display built by a later test
    // starts at a later time than the one before it and never sees time run back.
    double shotClock = 20000.0;

    // Steps the display without painting, so its animations advance by 16.7 a frame: the default
    // 150 frames move the clock on by 2505, and 10 frames by 167.
    void settle (EqDisplay& d, int frames = 150)
    {
        for (int i = 0; i < frames; ++i)
            d.tick (shotClock += 16.7);
    }

    // Writes the same falling, rippled curve into both lanes, past the analyser's own input. The
    // tilt is 0 at entry 0, 8 dB at entry 64 and 16 dB at entry 192, with a ripple of up to 4 dB
    // either way on top. Peaks equal the level, and clearing laneSilent marks both lanes as
    // carrying signal.
    void feedSpectrum (EqDisplay& d, float db)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            auto& row = d.analyser().levelDb[(size_t) lane];
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = db - 8.0f * std::log2 (1.0f + (float) i / 64.0f) + 4.0f * std::sin ((float) i * 0.07f);
            d.analyser().peakDb[(size_t) lane] = row;
            d.analyser().laneSilent[(size_t) lane] = false;
        }
    }

    // Pushes one block of 2048 noise samples into the processor's scope ring. The seed fixes the
    // block, so a caller passes a new one each frame to get a signal that changes yet repeats from
    // run to run.
    void feedScope (TAVIAudioProcessor& p, unsigned seed)
    {
        std::mt19937 gen (seed);
        std::normal_distribution<float> dist (0.0f, 0.2f);
        std::vector<float> l (2048), r (2048);
        for (size_t i = 0; i < 2048; ++i)
        {
            // Side is drawn apart from mid, so left and right differ. Every third sample has a
            // side deviation of 0.18 and the others 0.06, against 0.2 for mid, which spreads the
            // width from sample to sample.
            const float mid = dist (gen), side = dist (gen) * (i % 3 == 0 ? 0.9f : 0.3f);
            l[i] = mid + side;
            r[i] = mid - side;
        }
        writeWidthScope (p.widthScopeRing, p.widthScopeWritePos, l.data(), r.data(), 2048);
    }

    // The brightness is that of the strongest colour channel, so pure red counts as 1.0 just as
    // white does.
    float brightness (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }
}

TEST (DisplayLayerShots, PhaseViewMidSidePolarityAndReadout)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 250.0f, 8.0f, 1.2f, 1, 3);
    addBand (p, 1, 2, 5000.0f, -6.0f, 0.7f, 1, 3);
    addBand (p, 2, 3, 60.0f, 0.0f, 0.7f, 1, 4);
    addBand (p, 3, 0, 1800.0f, -9.0f, 3.0f, 1, 4);
    for (int b = 0; b < 4; ++b)
        setBand (p, b, "bphase", b == 1 ? 1.0f : 2.0f);
    d.setView (1);
    d.model().selectedBand = 0;
    d.setShowPhase (true);
    settle (d);
    editortest::render (d);   // the first paint tells the scale how much phase there is
    settle (d);
    auto ms = editortest::render (d);
    editortest::saveScreenshot (ms, "phase-ms.png");
    // Every lane's sum fits its lane, and it is a white line: at column 200 of the upper
    // lane the picture is bright where the sum lies.
    for (int lane = 0; lane < 2; ++lane)
        for (float v : d.phaseView().phaseSum[(size_t) lane])
            ASSERT_LE (std::abs (v), d.animation().phaseScaleShown);
    const float x = d.painter().paintColumnX[200];
    // The phase sum is turned into a gain to borrow the gain axis: a sum of half phaseScaleShown
    // lies where half of dbRange would, and a full one at the lane's edge value.
    const float sumY = d.model().gainToY (d.phaseView().phaseSum[0][200] / d.animation().phaseScaleShown * d.model().dbRange, 0);
    // The line's height is rounded to a pixel, so the brightest of three neighbouring rows is
    // taken.
    float best = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        best = std::max (best, brightness (ms, (int) std::lround (x), (int) std::lround (sumY) + dy));
    EXPECT_GT (best, 0.6f) << x << " " << sumY;

    set (p, "phase_inv", 1.0f);
    settle (d);
    auto polarity = editortest::render (d);
    editortest::saveScreenshot (polarity, "phase-polarity.png");
    // The badge's card in the lower left.
    EXPECT_GT (d.phaseView().badgeAlpha, 0.99f);
    // The same pixel is compared with the earlier picture, which was taken before phase_inv was
    // set.
    EXPECT_NE (polarity.getPixelAt (100, 460 - 56), ms.getPixelAt (100, 460 - 56));

    set (p, "phase_inv", 0.0f);
    d.input().pointerInside = true;
    // The pointer is placed 60 px below the top of lane 1, which is why the readout has to name
    // that lane.
    d.input().pointerAt = { d.model().frequencyToX (1000.0f), d.model().laneBounds (1).top + 60.0f };
    settle (d);
    auto readout = editortest::render (d);
    editortest::saveScreenshot (readout, "phase-readout.png");
    ASSERT_TRUE (d.phaseView().readout.shown);
    EXPECT_EQ (d.phaseView().readout.lane, 1);
    const auto box = d.phaseView().readout.box.toNearestInt();
    EXPECT_LT (brightness (readout, box.getX() + 2, box.getCentreY()), 0.2f);   // the dark box
}

TEST (DisplayLayerShots, FocusGlow)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 900.0f, 5.0f, 1.5f);
    d.model().selectedBand = 0;
    settle (d);
    feedSpectrum (d, -35.0f);
    // Set by hand after the last tick, so the paint meets exactly these values.
    d.animation().focusFade = 1.0f;
    d.animation().selectedBandActivity = 1.0f;
    // A fixed time keeps the haze the same in every run.
    d.focusGlow().clock = [] { return 2.0; };
    auto image = editortest::render (d);
    editortest::saveScreenshot (image, "focus-glow.png");
    // Above the spectrum line the haze lights the band's region, not a far one.
    const int xb = (int) std::lround (d.model().frequencyToX (900.0f)), xf = (int) std::lround (d.model().frequencyToX (40.0f));
    // Both samples sit 30 px above the line at their own column, so the slope of the spectrum does
    // not favour either.
    const float yb = d.analyser().spectrumY ((float) xb, 22050.0, 438.0f, 428.0f) - 30.0f;
    const float yf = d.analyser().spectrumY ((float) xf, 22050.0, 438.0f, 428.0f) - 30.0f;
    EXPECT_GT (brightness (image, xb, (int) yb), brightness (image, xf, (int) yf) + 0.02f);
}

TEST (DisplayLayerShots, WidthGlobalAndBands)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    d.widenerPlaced = true;
    set (p, "wd_on", 1.0f);
    feedSpectrum (d, -30.0f);
    for (int i = 0; i < 60; ++i)
    {
        feedScope (p, (unsigned) i);
        d.tick (shotClock += 16.7);
        // Fed again after the tick, so the last thing written before the render is this curve.
        feedSpectrum (d, -30.0f);
    }
    auto global = editortest::render (d);
    editortest::saveScreenshot (global, "width-global.png");
    EXPECT_GT (d.widthDisplay().globalStrip.size(), 100u);
    EXPECT_GT (d.widthDisplay().widthGlobalFade, 0.99f);

    set (p, "wd_mode", 1.0f);
    addBand (p, 0, 0, 300.0f, 6.0f, 1.0f);
    addBand (p, 1, 2, 6000.0f, -4.0f, 0.7f);
    setBand (p, 0, "width", 260.0f);
    setBand (p, 1, "width", 40.0f);
    for (int i = 0; i < 60; ++i)
    {
        // Seeds 100 to 159 do not repeat the blocks of the first loop, which used 0 to 59.
        feedScope (p, (unsigned) (100 + i));
        d.tick (shotClock += 16.7);
    }
    auto bands = editortest::render (d);
    editortest::saveScreenshot (bands, "width-bands.png");
    EXPECT_GT (d.widthDisplay().bandStripPoints[0], 10);
    EXPECT_GT (d.widthDisplay().bandStripPoints[1], 10);
    // Band 0 is set to a width of 260 and band 1 to 40, so their strips must differ in this order.
    EXPECT_GT (d.widthDisplay().bandStripTop[0], d.widthDisplay().bandStripTop[1]);
}

TEST (DisplayLayerShots, SoloChip)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 4.0f, 1.0f);
    settle (d, 10);
    // The reference picture, taken before listenSide is set; both pixel checks below depend on it.
    const auto before = editortest::render (d);
    rig.processor->listenSide = true;
    settle (d, 40);
    auto image = editortest::render (d);
    editortest::saveScreenshot (image, "solo-chip.png");
    EXPECT_NE (image.getPixelAt (490, 76), before.getPixelAt (490, 76));
    EXPECT_EQ (image.getPixelAt (490, 130), before.getPixelAt (490, 130));   // below the chip nothing changed
}
