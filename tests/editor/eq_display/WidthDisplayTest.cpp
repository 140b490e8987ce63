// The stereo width glow from fake scope rings: side shares of mono, uncorrelated and
// opposite channels, the analysis points per sample rate, freezing and decay without new
// frames, the band strips by width and selection, the band weights, where a strip ends,
// and a frame counter that passes 2^31 and wraps at 2^32.

#include "DisplayTestSupport.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/support/EditorHarness.h"
#include "processor/AnalysisData.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace displaytest;

namespace
{
    constexpr float twoPi = 6.283185307f;

    /** Writes frames into the scope ring through the processor's own writer, starting
        from the given counter. */
    void writeFrames (TAVIAudioProcessor& p, std::uint32_t start, const std::vector<float>& left, const std::vector<float>& right)
    {
        p.widthScopeWritePos.store (start);
        writeWidthScope (p.widthScopeRing, p.widthScopeWritePos, left.data(), right.data(), (int) left.size());
    }

    struct Signal { std::vector<float> left, right; };

    Signal tone (float hz, double fs, float sideSign, int n = 2048)
    {
        Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = 0.5f * std::sin (twoPi * hz * (float) i / (float) fs);
            s.right[(size_t) i] = sideSign * s.left[(size_t) i];
        }
        return s;
    }

    Signal noise (bool correlated, unsigned seed, int n = 2048)
    {
        std::mt19937 gen (seed);
        std::normal_distribution<float> dist (0.0f, 0.2f);
        Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = dist (gen);
            s.right[(size_t) i] = correlated ? s.left[(size_t) i] : dist (gen);
        }
        return s;
    }

    /** The widener placed and on; mode 0 global, 1 bands. */
    void placeWidener (Rig& rig, bool bands)
    {
        rig.display->widenerPlaced = true;
        set (*rig.processor, "wd_on", 1.0f);
        set (*rig.processor, "wd_mode", bands ? 1.0f : 0.0f);
    }

    /** Frames of fresh data: each frame new frames arrive and the display updates. */
    void runFresh (Rig& rig, const Signal& s, int frames)
    {
        auto& w = rig.display->widthDisplay();
        for (int f = 0; f < frames; ++f)
        {
            writeFrames (*rig.processor, rig.processor->widthScopeWritePos.load() + 7u, s.left, s.right);
            w.updateWidthDisplay (0.016f);
        }
    }

    float meanShare (const WidthDisplay& w, float lo, float hi)
    {
        float sum = 0.0f;
        int n = 0;
        for (int j = 0; j < WidthDisplay::points; ++j)
            if (w.widthFrequencies[(size_t) j] >= lo && w.widthFrequencies[(size_t) j] <= hi)
            {
                sum += w.sideShare[(size_t) j];
                ++n;
            }
        return n > 0 ? sum / (float) n : -1.0f;
    }
}

TEST (WidthDisplay, SideShareOfMonoUncorrelatedAndOppositeChannels)
{
    struct Case { const char* name; Signal signal; float lo, hi; };
    Case cases[] = { { "mono", noise (true, 1), -0.001f, 0.001f },
                     { "uncorrelated", noise (false, 2), 0.35f, 0.65f },
                     { "opposite", tone (1000.0f, 44100.0, -1.0f), 0.9f, 1.0f } };
    for (auto& c : cases)
    {
        Rig rig;
        placeWidener (rig, false);
        runFresh (rig, c.signal, 60);
        const auto& w = rig.display->widthDisplay();
        ASSERT_TRUE (w.widthHasData);
        const float share = c.signal.right[5] == -c.signal.left[5] && c.signal.left[5] != 0.0f
                                ? w.interpolateWidthCurve (1000.0f, w.sideShare)
                                : meanShare (w, 200.0f, 10000.0f);
        EXPECT_GE (share, c.lo) << c.name;
        EXPECT_LE (share, c.hi) << c.name;
    }

    // Mono: the global strip has no thickness and the darkest colour.
    Rig rig;
    placeWidener (rig, false);
    runFresh (rig, noise (true, 3), 60);
    for (int i = 0; i < 30; ++i)
        rig.display->tick (1000.0 + 16.7 * i);
    editortest::render (*rig.display);
    const auto& strip = rig.display->widthDisplay().globalStrip;
    ASSERT_GT (strip.size(), 100u);
    for (const auto& p : strip)
    {
        ASSERT_NEAR (p.thickness, 0.0f, 1.0e-3f);
        ASSERT_EQ (WidthDisplay::widthGlowColour (p.mix).getARGB(), 0xff7d8189u);
    }
}

TEST (WidthDisplay, AnalysisPointsPerSampleRate)
{
    const std::pair<double, float> cases[] = { { 44100.0, 19845.0f }, { 96000.0, 20000.0f }, { 0.0, 19845.0f } };
    for (auto [fs, top] : cases)
    {
        Rig rig (fs > 0.0 ? fs : 44100.0);
        rig.processor->sampleRate = fs;
        placeWidener (rig, false);
        rig.display->widthDisplay().updateWidthDisplay (0.016f);
        const auto& f = rig.display->widthDisplay().widthFrequencies;
        EXPECT_NEAR (f[0], 25.0f, 1.0e-3f) << fs;
        EXPECT_NEAR (f[83], top, 0.05f) << fs;
        for (size_t j = 1; j < 84; ++j)
            ASSERT_NEAR (f[j] / f[j - 1], std::pow (top / 25.0f, 1.0f / 83.0f), 1.0e-4f);
    }
}

TEST (WidthDisplay, WithoutNewFramesTheStrandsFreezeAndTheLevelsDecay)
{
    Rig rig;
    placeWidener (rig, false);
    auto& w = rig.display->widthDisplay();
    runFresh (rig, tone (1000.0f, 44100.0, -1.0f), 40);
    const int j = (int) std::lround (std::log (1000.0f / 25.0f) / std::log (19845.0f / 25.0f) * 83.0f);   // nearest 1 kHz
    const float level = w.widthLevel[(size_t) j];
    ASSERT_GT (level, 0.1f);
    ASSERT_TRUE (w.widthFresh);

    // The counter stops: for 0.25 s the data still counts as fresh.
    for (int i = 0; i < 24; ++i)
        w.updateWidthDisplay (0.01f);
    EXPECT_TRUE (w.widthFresh);
    EXPECT_NEAR (w.widthLevel[(size_t) j], level, 0.02f);
    w.updateWidthDisplay (0.01f);
    EXPECT_FALSE (w.widthFresh);
    const float frozenAt = w.widthAnimTime, start = w.widthLevel[(size_t) j];
    for (int i = 0; i < 30; ++i)
        w.updateWidthDisplay (0.01f);
    EXPECT_EQ (w.widthAnimTime, frozenAt);
    EXPECT_NEAR (w.widthLevel[(size_t) j] / start, std::exp (-1.0f), 0.01f);   // tau 0.3 s
    EXPECT_GT (w.widthGlobalFade, 0.99f);                                       // still shown
}

TEST (WidthDisplay, BandStripsFollowWidthAndSelection)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    placeWidener (rig, true);
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    addBand (p, 1, 0, 200.0f, -3.0f, 1.0f);
    setBand (p, 1, "width", 300.0f);
    double t = 1000.0;
    auto frames = [&] (int n) { for (int i = 0; i < n; ++i) d.tick (t += 16.7); };
    frames (90);
    editortest::render (d);
    auto& w = d.widthDisplay();
    EXPECT_EQ (w.bandStripPoints[0], 0);   // 100 %, not selected
    ASSERT_GT (w.bandStripPoints[1], 2);
    EXPECT_NEAR (w.bandStripTop[1], 0.2f * (460.0f - 32.0f), 0.5f);
    EXPECT_EQ (WidthDisplay::widthGlowColour ((w.bandWidthValue[1] - 1.0f) * 0.5f + 0.25f).getARGB(), 0xffffffffu);

    d.model().selectedBand = 0;
    frames (90);
    editortest::render (d);
    EXPECT_GT (w.bandStripPoints[0], 2);

    // A strip ends at the first column whose weight falls under 0.03.
    const auto& freq = d.curves().columnFreq;
    int first = -1, last = -1;
    for (int c = 0; c < 320 && freq[(size_t) c] < 22050.0f; ++c)
    {
        if (w.bandWidthWeight (1, freq[(size_t) c]) < 0.03f)
        {
            if (first >= 0)
                break;
            continue;
        }
        if (first < 0)
            first = c;
        last = c;
    }
    EXPECT_EQ (w.bandStripPoints[1], last - first + 1);
    EXPECT_LT (last, 319);
}

TEST (WidthDisplay, BandWeightsByShape)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    struct Case { int type; float at, weight; };
    const Case cases[] = { { 3, 1.0f, 1.0f / std::sqrt (2.0f) }, { 1, 1.0f, 1.0f / std::sqrt (2.0f) }, { 3, 0.1f, 0.99995f },
                           { 4, 1.0f, 1.0f / std::sqrt (2.0f) }, { 4, 10.0f, 0.99995f },                   { 0, 1.0f, 1.0f },
                           { 7, 0.01f, 1.0f },                   { 8, 50.0f, 1.0f } };
    for (auto c : cases)
    {
        addBand (p, 0, c.type, 1000.0f, 0.0f, 1.0f);
        d.tick (1000.0);
        EXPECT_NEAR (d.widthDisplay().bandWidthWeight (0, 1000.0f * c.at), c.weight, 1.0e-4f) << c.type << " " << c.at;
    }
    // Bells fall off with Q: one octave up at Q 1.
    addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f);
    d.tick (1100.0);
    EXPECT_NEAR (d.widthDisplay().bandWidthWeight (0, 2000.0f), 1.0f / std::sqrt (1.5f * 1.5f + 1.0f), 1.0e-3f);
    EXPECT_NEAR (WidthDisplay::bandWidthThickness (3.0f, 428.0f), 0.2f * 428.0f, 1.0e-3f);
    EXPECT_NEAR (WidthDisplay::bandWidthThickness (1.5f, 428.0f), 0.2f * 428.0f * 0.25f, 1.0e-3f);
}

TEST (WidthDisplay, CounterPastTwoToTheThirtyOneAndItsWrapReadTheNewestFramesInOrder)
{
    // A tone between two bins: read in order, it leaks nothing far away; a reading
    // that started anywhere else in the ring would cut it and smear it over the spectrum.
    for (std::uint32_t end : { 0x80000000u - 5u, 0xffffffffu - 4u, 2043u })
    {
        Rig rig;
        placeWidener (rig, false);
        auto& p = *rig.processor;
        auto& w = rig.display->widthDisplay();
        const auto s = tone (1010.0f, 44100.0, -1.0f);
        // Older frames of another signal first, so a wrong start reads them.
        const auto old = tone (3000.0f, 44100.0, 1.0f);
        writeFrames (p, end - 4096u, old.left, old.right);
        writeFrames (p, end - 2048u, s.left, s.right);
        ASSERT_EQ (p.widthScopeWritePos.load(), end);
        for (int i = 0; i < 20; ++i)
            w.updateWidthDisplay (0.01f);
        EXPECT_GT (w.interpolateWidthCurve (1010.0f, w.widthLevel), 0.9f) << end;
        EXPECT_GT (w.interpolateWidthCurve (1010.0f, w.sideShare), 0.9f) << end;
        EXPECT_LT (w.interpolateWidthCurve (8000.0f, w.widthLevel), 0.05f) << end;
        EXPECT_LT (w.interpolateWidthCurve (100.0f, w.widthLevel), 0.05f) << end;
    }
}

TEST (WidthDisplay, BandStripBodiesKeptBetweenPaintsLeaveThePixelsOfFreshOnes)
{
    // A band strip's body holds still while its band does: its outlines are kept from
    // paint to paint and filled again with the frame's gradient, leaving byte for byte
    // what filling them afresh leaves; a band that moves makes its outlines again.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    placeWidener (rig, true);
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    addBand (p, 1, 1, 200.0f, -3.0f, 1.0f);
    setBand (p, 0, "width", 250.0f);
    setBand (p, 1, "width", 300.0f);
    double t = 1000.0;
    auto frames = [&] (int n) { for (int i = 0; i < n; ++i) d.tick (t += 16.7); };
    frames (90);
    auto& w = d.widthDisplay();
    auto paint = [&] (const juce::Image& backdrop)
    {
        auto target = backdrop.createCopy();
        juce::Graphics g (target);
        w.drawWidthGlow (g, d.painter().paintColumnX.data());
        return target;
    };
    editortest::render (d);   // the band curves and column places of this frame
    juce::Image backdrop (juce::Image::RGB, 980, 460, true);
    std::mt19937 gen (9);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 980; ++x)
            backdrop.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen)));

    w.keepBandBodies = false;
    const auto fresh = paint (backdrop);
    w.keepBandBodies = true;
    const auto made = paint (backdrop);
    const int remade = w.bandBodiesRemade();
    EXPECT_GE (remade, 6);   // three outlines for each of the two strips
    const auto kept = paint (backdrop);
    EXPECT_EQ (w.bandBodiesRemade(), remade);
    int differing = 0, changed = 0;
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 980; ++x)
        {
            differing += kept.getPixelAt (x, y) != fresh.getPixelAt (x, y) || made.getPixelAt (x, y) != fresh.getPixelAt (x, y) ? 1 : 0;
            changed += made.getPixelAt (x, y) != backdrop.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (changed, 2000);

    // The strips drawn straight into the pixels (the gentle strands a column at a time, the
    // rest over the renderer's coverage with each column's colour looked up once) look as
    // the renderer draws them: a level or two along the strands' edges, more only at their
    // square ends and where a strand turns within a column.
    w.widthGlobalFade = 1.0f;
    const auto direct = paint (backdrop);
    directraster::enabled = false;
    const auto through = paint (backdrop);
    directraster::enabled = true;
    int touched = 0, far = 0;
    double apart = 0.0;
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 980; ++x)
        {
            const auto a = direct.getPixelAt (x, y), b = through.getPixelAt (x, y);
            const int most = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                         std::abs (a.getBlue() - b.getBlue()) });
            if (a != backdrop.getPixelAt (x, y) || b != backdrop.getPixelAt (x, y))
            {
                ++touched;
                apart += most;
            }
            far += most > 16 ? 1 : 0;
        }
    EXPECT_GT (touched, 5000);
    EXPECT_LT (apart / touched, 1.0);
    EXPECT_LT (far, touched / 200);
    EXPECT_FALSE (w.globalStrip.empty());
    w.widthGlobalFade = 0.0f;

    // The levels under a strip change its gradient only: the outlines stay.
    w.widthLevel.fill (0.8f);
    paint (backdrop);
    EXPECT_EQ (w.bandBodiesRemade(), remade);
    // A wider band is a thicker body.
    w.bandWidthValue[0] = 2.9f;
    paint (backdrop);
    EXPECT_EQ (w.bandBodiesRemade(), remade + 3);
}

namespace
{
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int n = 0;
        for (int y = 0; y < da.height; ++y)
            for (int x = 0; x < da.width; ++x)
                n += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0;
        return n;
    }

    /** A moving global strip over a noisy spectrum or two wide band strips. */
    void widthScene (Rig& rig, bool bands)
    {
        auto& p = *rig.processor;
        placeWidener (rig, bands);
        addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
        addBand (p, 1, 1, 200.0f, -3.0f, 1.0f);
        setBand (p, 0, "width", 250.0f);
        setBand (p, 1, "width", 300.0f);
        auto& a = rig.display->analyser();
        for (size_t k = 0; k < a.levelDb[0].size(); ++k)
            a.levelDb[0][k]
                = -40.0f - 4.0f * std::log2 (std::max ((float) k, 1.0f) / 40.0f) + 5.0f * std::sin ((float) k * 0.11f);
        a.laneSilent = { false, false };
    }
}

// The strands' lines and levels are made on the stroke pool while the band areas are
// drawn: every frame of either mode has the bytes of strands made in the paint itself, the
// whole display and a part of it, with their animation moving.
TEST (WidthDisplay, StrandsMadeOnThePoolLookAsMadeInThePaint)
{
    for (bool bands : { false, true })
    {
        Rig rig;
        auto& d = *rig.display;
        widthScene (rig, bands);
        double t = 1000.0;
        const auto s = noise (false, 5);
        auto renderPart = [&d]
        {
            juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
            juce::Graphics g (image);
            g.reduceClipRegion (d.getWidth() / 4, d.getHeight() / 5, d.getWidth() / 2, d.getHeight() / 2);
            d.paintEntireComponent (g, true);
            return image;
        };
        for (int frame = 0; frame < 3; ++frame)
        {
            for (int i = 0; i < 30; ++i)
            {
                writeFrames (*rig.processor, rig.processor->widthScopeWritePos.load() + 7u, s.left, s.right);
                d.tick (t += 16.7);
            }
            ASSERT_GT (d.widthDisplay().widthAnimTime, 0.0f);
            for (bool part : { false, true })
            {
                // In the paint first: what it draws is made afresh, not left from the pool.
                d.painter().glowStrokesOnPool = false;
                const auto inPaint = part ? renderPart() : editortest::renderEntire (d);
                d.painter().glowStrokesOnPool = true;
                const auto onPool = part ? renderPart() : editortest::renderEntire (d);
                EXPECT_EQ (differingPixels (onPool, inPaint), 0)
                    << (bands ? "bands" : "global") << " frame " << frame << (part ? " part" : "");
            }
            d.painter().glowStrokesOnPool = true;
        }
        if (bands)
            EXPECT_GT (d.widthDisplay().bandStripPoints[1], 2);
        else
            EXPECT_GT (d.widthDisplay().globalStrip.size(), 100u);
    }
}

// Strands laid out for one clip and drawn under another (a draw that meets a context the
// start did not see) take the pixels of strands made for the clip they are drawn under.
TEST (WidthDisplay, StrandsLaidOutForOneClipAndDrawnUnderAnotherMatchStrandsMadeForIt)
{
    Rig rig;
    auto& d = *rig.display;
    widthScene (rig, false);
    double t = 1000.0;
    const auto s = noise (false, 3);
    for (int i = 0; i < 60; ++i)
    {
        writeFrames (*rig.processor, rig.processor->widthScopeWritePos.load() + 7u, s.left, s.right);
        d.tick (t += 16.7);
    }
    editortest::render (d);   // the column places of this frame
    auto& w = d.widthDisplay();
    const auto* columnX = d.painter().paintColumnX.data();
    juce::Image backdrop (juce::Image::RGB, d.getWidth(), d.getHeight(), true);
    backdrop.clear (backdrop.getBounds(), juce::Colour (0xff203040));
    auto drawn = [&] (bool laidOutWhole, juce::ThreadPool* pool)
    {
        auto image = backdrop.createCopy();
        if (laidOutWhole)
        {
            juce::Image other (juce::Image::RGB, d.getWidth(), d.getHeight(), true);
            juce::Graphics whole (other);
            w.startWidthGlow (whole, columnX, [pool] { return pool; });
        }
        juce::Graphics g (image);
        g.reduceClipRegion (130, 40, 300, 200);
        g.setOrigin ({ 3, 2 });
        w.drawWidthGlow (g, columnX);
        return image;
    };
    const auto madeHere = drawn (false, nullptr);
    EXPECT_GT (differingPixels (madeHere, backdrop), 1000);
    EXPECT_EQ (differingPixels (drawn (true, nullptr), madeHere), 0);
    EXPECT_EQ (differingPixels (drawn (true, &d.painter().strokePoolOf()), madeHere), 0);
}

// The stroke pool's threads wake while it lives, so it is made only when strokes are due: a
// display with nothing to stroke (no width strip, no live line) paints without one, and the
// first frame with a width strip makes it.
TEST (WidthDisplay, StrokePoolIsMadeOnlyWhenThereAreStrandsToMake)
{
    Rig rig;
    auto& d = *rig.display;
    double t = 1000.0;
    for (int frame = 0; frame < 3; ++frame)
    {
        d.tick (t += 16.7);
        editortest::renderEntire (d);
    }
    EXPECT_TRUE (d.widthDisplay().globalStrip.empty());
    EXPECT_FALSE (d.painter().hasStrokePool());

    widthScene (rig, false);
    const auto s = noise (false, 5);
    for (int i = 0; i < 30; ++i)
    {
        writeFrames (*rig.processor, rig.processor->widthScopeWritePos.load() + 7u, s.left, s.right);
        d.tick (t += 16.7);
    }
    editortest::renderEntire (d);
    EXPECT_FALSE (d.widthDisplay().globalStrip.empty());
    EXPECT_TRUE (d.painter().hasStrokePool());
}
