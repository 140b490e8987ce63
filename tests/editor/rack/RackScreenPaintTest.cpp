/*
 * Paints the rack screen into images and feeds tones to its nameplate analysis, then checks single
 * pixels, band values and clocks. The pixel tests call one paint layer directly on a clear image
 * and work out their sample points from the screen's own geometry, so a layout change moves the
 * points with it. The spectrum tests bypass the audio path by filling the scope ring themselves,
 * except one where a second thread writes it during the analysis. The last test only saves
 * pictures of several states and asserts nothing itself.
 */
#include "RackScreenTestSupport.h"

#include "editor/rack/RackStyle.h"

#include <cmath>
#include <thread>

using namespace rackscreentest;

namespace
{
    /** The screen's own layers, without its children. */
    juce::Image paintOwn (RackScreen& r)
    {
        // The image starts fully transparent, and calling paint directly leaves out the faceplates
        // and switches that painting the whole component would add.
        juce::Image image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
        juce::Graphics g (image);
        r.paint (g);
        return image;
    }

    // The layer drawn above the children, alone on a transparent image, so a pixel's alpha is what
    // this layer put there and nothing beneath can raise it.
    juce::Image paintOverlay (RackScreen& r)
    {
        juce::Image image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
        juce::Graphics g (image);
        r.paintOverChildren (g);
        return image;
    }

    /** The eight-bay full-window rack: seven modules, bay 2 switched out, bay 7 empty. */
    struct EightBays : Screen
    {
        // Each pair is a bay and a kind. The two-unit module at bay 3 also covers bay 4, which is
        // why the next one starts at 5.
        EightBays() : Screen ({ { 0, one }, { 1, otherOne }, { 2, one }, { 3, two }, { 5, one }, { 6, otherOne } }, 8, true, 812, 370)
        {
            set (2, "on", 0.0f);
            ticks (2);
        }
    };

    // Screen coordinates: the column to sample and the two ends of the level scale.
    struct MeterGeometry { float x, top, bottom; };
    MeterGeometry outMeter (const RackScreen& r)
    {
        // Rebuilds the OUT meter's place from the panel: 10 px inset on each side, the column at
        // three quarters of the width, the well in the lower half. For a panel 220 px high, q is
        // 200 and a is 100, so the well starts at 120 and the scale runs from 138 to 188. These
        // offsets must follow the painting code when that changes.
        const auto p = r.meterPanel();
        const float c = p.getWidth() - 20.0f, q = p.getHeight() - 20.0f, a = q / 2.0f;
        const float wellTop = p.getY() + 10.0f + a + juce::jmin (q - a, 10.0f);
        return { p.getX() + 10.0f + 0.75f * c, wellTop + 18.0f, p.getBottom() - 10.0f - 22.0f };
    }
}

TEST (RackScreenPixels, LampsMeterAndRepeatablePaints)
{
    EightBays s;
    auto& r = *s.screen;
    const auto accent = rackAccentColour (*s.processor);
    // Written after the last frame, because another frame would work the level out from the
    // processor's meters again. The peak sits at the bottom so that no peak mark falls on the
    // pixels sampled near -12 dB.
    r.rackOutLevel = -12.0f;
    r.rackOutPeak = -120.0f;
    const auto image = paintOwn (r);

    // The strip starts 8 px below the faceplates, which are 300 units high before scaling; the
    // lamps sit 30 px further down, 14 px into their bay.
    const float t = r.bayOrigin().y + 300.0f * r.faceplateScale() + 8.0f;
    auto lamp = [&] (int bay) { return juce::Point<int> (juce::roundToInt (r.bayOrigin().x + (float) bay * r.bayPitch() + 14.0f), juce::roundToInt (t + 30.0f)); };
    const auto lit = lamp (0), out = lamp (2), empty = lamp (7);
    editortest::expectPixels (image, { { "lit IN lamp", lit.x, lit.y, accent.getARGB() },
                                       { "switched-out lamp", out.x, out.y, 0xff9a9a9au },
                                       { "empty bay's lamp", empty.x, empty.y, 0xff1e1e1eu } });

    const auto m = outMeter (r);
    // On a linear scale from -48 to 0 dB, -12 dB lies (48 - 12) / 48 = 3/4 of the way up. Sampling
    // 2 px to either side of that line keeps clear of its soft edge.
    const float y = m.bottom - (m.bottom - m.top) * 36.0f / 48.0f;
    const auto below = image.getPixelAt (juce::roundToInt (m.x), juce::roundToInt (y + 2.0f));
    const auto above = image.getPixelAt (juce::roundToInt (m.x), juce::roundToInt (y - 2.0f));
    EXPECT_LE (editortest::channelDistance (below, accent), 12) << below.toDisplayString (true);
    EXPECT_GT (editortest::channelDistance (above, accent), 100) << above.toDisplayString (true);

    EXPECT_TRUE (editortest::channelDistance (paintOwn (r).getPixelAt (10, 10), image.getPixelAt (10, 10)) == 0);
    // No frame runs between the two paints, so a difference could only come from the painting
    // itself, for instance from dust placed anew each time.
    const auto again = paintOwn (r);
    bool same = true;
    for (int yy = 0; yy < image.getHeight() && same; ++yy)
        for (int xx = 0; xx < image.getWidth() && same; ++xx)
            same = image.getPixelAt (xx, yy) == again.getPixelAt (xx, yy);
    EXPECT_TRUE (same) << "the dust and every layer repeat exactly";
}

TEST (RackScreenPixels, DropOverlayShowsAllowedAndRefused)
{
    struct Case { float across; bool allowed; };
    // Dragging from bay 0, bay 1 holds another one-unit module and can swap, while bay 3 starts a
    // two-unit module and refuses.
    for (auto c : { Case { 1.0f, true }, Case { 3.0f, false } })
    {
        Screen s ({ { 0, one }, { 1, otherOne }, { 3, two } }, 5, true, 812, 370);
        s.ticks (1);
        auto& r = *s.screen;
        auto& m = s.pressAndDrag (0, c.across);
        EXPECT_EQ (r.dropAllowed, c.allowed);
        const auto image = paintOverlay (r);
        const int bay = juce::roundToInt (c.across);
        // One pixel inside the target bay's left edge hits the overlay's frame; half the faceplate
        // height stays away from its corners.
        const int edgeX = juce::roundToInt (r.bayOrigin().x + (float) bay * r.bayPitch() + 1.0f);
        const int midY = juce::roundToInt (r.bayOrigin().y + 150.0f * r.faceplateScale());
        const auto frame = image.getPixelAt (edgeX, midY);
        const auto colour = c.allowed ? rackAccentColour (*s.processor) : juce::Colour (0xff6a6a6au);
        EXPECT_GT (frame.getAlpha(), 120) << c.allowed;
        // The frame may be translucent, so its alpha is checked by itself and then set to full
        // before the colours are compared.
        EXPECT_LE (editortest::channelDistance (frame.withAlpha ((juce::uint8) 255), colour), 8) << c.allowed;
        const auto fill = image.getPixelAt (juce::roundToInt (r.bayOrigin().x + ((float) bay + 0.5f) * r.bayPitch()), midY);
        // About a tenth of full alpha when allowed (25.5 of 255) and a twentieth when refused
        // (12.75).
        EXPECT_NEAR (fill.getAlpha(), c.allowed ? 26 : 13, 2) << c.allowed;
        // The mouse-up must reach the held faceplate before the screen goes; the frame after it
        // frees faceplates that the swap replaced.
        s.release (m);
        s.ticks (1);
    }
}

// --- The nameplate's spectrum -----------------------------------------------------------------

namespace
{
    // Fills the whole ring with a sine and leaves the write position one full ring on, as though
    // that many samples had just arrived.
    void fillRing (TAVIAudioProcessor& p, double rate, double hz, float amplitude)
    {
        auto& a = p.analysis;
        for (int i = 0; i < AnalysisData::monoScopeSize; ++i)
            a.monoScopeRing[(size_t) i].store (amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        a.monoScopeWritePos.store (AnalysisData::monoScopeSize);
    }

    // 72 bands spaced evenly in pitch from 30 Hz to 30 x 600 = 18000 Hz. 1000 Hz gives 72 x 0.548
    // = 39.5, so band 39; 34 Hz gives 1.4, so band 1. Below 30 Hz the result is negative and no
    // index.
    int bandOf (double hz) { return (int) std::floor (72.0 * std::log (hz / 30.0) / std::log (600.0)); }
}

TEST (RackScreenSpectrum, BandsAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        Screen s;
        s.processor->setRateAndBufferSizeDetails (rate, 512);
        fillRing (*s.processor, rate, 1000.0, 0.5f);
        for (int i = 0; i < 20; ++i)
            s.screen->analyseNameplateSpectrum (1.0f / 60.0f);
        // A reference, so the checks after the second tone below read the new analysis without
        // fetching it again.
        const auto& sp = s.screen->spectrum;
        int loudest = 0;
        for (int k = 0; k < 72; ++k)
        {
            EXPECT_TRUE (std::isfinite (sp.bands[(size_t) k]) && sp.bands[(size_t) k] >= 0.0f && sp.bands[(size_t) k] <= 1.0f) << rate << " " << k;
            if (sp.bands[(size_t) k] > sp.bands[(size_t) loudest])
                loudest = k;
        }
        // One band of leeway, since a tone's energy falls on whole bins and these need not line up
        // with the band edges.
        EXPECT_NEAR (loudest, bandOf (1000.0), 1) << rate;
        EXPECT_GT (sp.loudness, 0.5f) << rate;

        // A low tone at a high rate falls in bands narrower than a bin: they still read it.
        fillRing (*s.processor, rate, 34.0, 0.5f);
        s.screen->analyseNameplateSpectrum (1.0f / 60.0f);
        // Band 1 spans only about 32.8 to 35.8 Hz, so at the high rates no bin need have its
        // centre inside it.
        EXPECT_GT (sp.bands[(size_t) bandOf (34.0)], 0.2f) << rate;
    }
}

TEST (RackScreenSpectrum, SilenceLeavesOnlyTheRippleAndTheClocksStepAtMostATenth)
{
    Screen s;
    s.processor->setRateAndBufferSizeDetails (0.0, 512);   // no rate: bins for 48 kHz
    fillRing (*s.processor, 48000.0, 1000.0, 0.5f);
    // One loud analysis first, so that the silence after it has something to decay from.
    s.screen->analyseNameplateSpectrum (0.05f);
    fillRing (*s.processor, 48000.0, 1000.0, 0.0f);
    for (int i = 0; i < 200; ++i)
        s.screen->analyseNameplateSpectrum (0.05f);
    const auto& sp = s.screen->spectrum;
    for (int k = 0; k < 72; ++k)
    {
        // The bands read the silent ring directly and are exactly zero, whereas the smoothed
        // values only approach it over the 200 steps, 10 s in all.
        EXPECT_EQ (sp.bands[(size_t) k], 0.0f) << k;
        EXPECT_LT (sp.smoothed[(size_t) k], 1e-3f) << k;
    }
    EXPECT_LT (sp.loudness, 0.01f);
    const float before = sp.clock;
    s.screen->analyseNameplateSpectrum (5.0f);
    // A step of 5 s advances the clock by no more than 0.1 s, so a stalled window does not make
    // the animation jump.
    EXPECT_NEAR (sp.clock - before, 0.1f, 1e-5f);
}

TEST (RackScreenSpectrum, RunsOnlyWithTheNameplateSpectrumOn)
{
    Screen s ({ { 0, one } }, 1);
    s.screen->nameplateSpectrum = false;
    s.screen->space = false;
    s.ticks (5);
    EXPECT_EQ (s.screen->spectrum.analyses, 0);
    EXPECT_EQ (s.screen->spaceClock, 0.0f);
    s.screen->nameplateSpectrum = true;
    s.screen->space = true;
    // Each 0.5 s step counts as 0.1 s, so five of them add 0.5 s to both clocks and not 2.5 s. The
    // rack clock also has the 5/60 s from the frames before.
    s.ticks (5, 0.5f);
    EXPECT_EQ (s.screen->spectrum.analyses, 5);
    EXPECT_FLOAT_EQ (s.screen->spaceClock, 0.5f);
    EXPECT_NEAR (s.screen->rackClock, 5.0f / 60.0f + 0.5f, 1e-5f) << "the rack clock runs either way";
}

TEST (RackRingConcurrency, RingWrittenWhileAnalysed)
{
    Screen s;
    s.processor->setRateAndBufferSizeDetails (48000.0, 256);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        std::vector<float> left (256), right (256);
        const float* channels[2] { left.data(), right.data() };
        int n = 0;
        while (! stop.load())
        {
            // n runs on across blocks, so the sine has no break at a block's edge.
            for (int i = 0; i < 256; ++i, ++n)
                left[(size_t) i] = right[(size_t) i] = 0.5f * (float) std::sin (0.13 * n);
            s.processor->analysis.writePostRack ({ channels, 2, 256 });
        }
    });
    for (int i = 0; i < 200; ++i)
        s.screen->analyseNameplateSpectrum (1.0f / 60.0f);
    // The flag must be set before the join, or the writer would loop forever. What a racing read
    // sees is not fixed, so the test asks only for finite values.
    stop = true;
    audio.join();
    for (float v : s.screen->spectrum.bands)
        EXPECT_TRUE (std::isfinite (v));
}

// --- Screenshots ------------------------------------------------------------------------------

TEST (RackScreenScreenshots, EveryView)
{
    {
        EightBays s;
        // The first switched-in module feeds the IN meter and the last, here in bay 6, the OUT
        // meter; each kind keeps its levels in its own store.
        s.processor->rack.rackSlots[0].inputDb = -10.0f;
        s.processor->rack.saturationSlots[6].outputMeter = -8.0f;
        s.ticks (10);
        editortest::saveScreenshot (editortest::renderEntire (*s.screen), "rack-ed2-8bays.png");
    }
    {
        Screen s ({ { 0, one }, { 1, two } }, 4, false, 980, 460);
        s.ticks (2);
        auto& r = *s.screen;
        // 3.5 pitches is the middle of bay 3, which is empty because the two-unit module covers
        // bays 1 and 2.
        r.mouseMove (editortest::mouseEvent (r, { r.bayOrigin().x + 3.5f * r.bayPitch(), r.bayOrigin().y + 290.0f * r.faceplateScale() }));
        editortest::saveScreenshot (editortest::renderEntire (r), "rack-ed0-hover.png");
    }
    {
        Screen s ({ { 0, one }, { 1, otherOne }, { 2, two } }, 4, false, 980, 460);
        s.ticks (2);
        auto& m = s.pressAndDrag (0, 1.0f, -10.0f);
        // Taken before the release, which ends the drag and carries out the swap.
        editortest::saveScreenshot (editortest::renderEntire (*s.screen), "rack-drag-swap.png");
        s.release (m);
        s.ticks (1);
    }
    {
        Screen s ({ { 0, one }, { 1, otherOne } }, 2, false, 980, 460);
        s.screen->openBrowser (2, false);
        s.ticks (12);
        s.screen->browser.mouseMove (editortest::mouseEvent (s.screen->browser, s.screen->browser.cards[1].bounds.getCentre()));
        editortest::saveScreenshot (editortest::renderEntire (*s.screen), "rack-browser-add.png");
        s.screen->openBrowser (0, true);
        s.ticks (12);
        editortest::saveScreenshot (editortest::renderEntire (*s.screen), "rack-browser-replace.png");
    }
    {
        Screen s ({ { 0, one }, { 1, otherOne }, { 2, two } }, 4, false, 980, 460);
        s.screen->space = true;
        // No audio runs here, so all 40 frames analyse this same ring.
        fillRing (*s.processor, 48000.0, 700.0, 0.3f);
        s.ticks (40);
        editortest::saveScreenshot (editortest::renderEntire (*s.screen), "rack-space.png");
    }
}
