// The focus band's haze on the analyser and the gradient of the brighter spectrum line:
// the weight by shape, the region's width by Q, transparency while nothing is under the
// band, where the haze may reach, the blur of a tall analyser and the gradient without a
// focus band.

#include "DisplayTestSupport.h"
#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorHarness.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    double focusClock = 9000.0;

    void settle (EqDisplay& d, int frames = 100)
    {
        for (int i = 0; i < frames; ++i)
            d.tick (focusClock += 16.7);
    }

    /** A flat spectrum as a steady noise leaves it, in both lanes. */
    void feedSpectrum (EqDisplay& d, float db)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            d.analyser().levelDb[(size_t) lane].fill (db);
            d.analyser().laneSilent[(size_t) lane] = false;
        }
    }

    /** A band focused at full strength. */
    void focus (Rig& rig, int type, float hz, float q)
    {
        addBand (*rig.processor, 0, type, hz, 6.0f, q);
        rig.display->model().selectedBand = 0;
        settle (*rig.display);
        auto& a = rig.display->animation();
        ASSERT_EQ (a.focusBand, 0);
        a.focusFade = 1.0f;
        a.selectedBandActivity = 1.0f;
        rig.display->focusGlow().clock = [] { return 3.0; };
    }

    float alphaAt (const juce::ColourGradient& g, double p) { return g.getColourAtPosition (p).getFloatAlpha(); }
}

TEST (FocusGlow, WeightsByShape)
{
    // 500 Hz sits half way along the plot, on a stop of the gradient; Q 5.76 makes the
    // region 1/24 wide, so one spread away is a stop as well.
    struct Case { int type; double at; float weight; };
    const Case cases[] = { { 1, 0.5, 0.5f }, { 3, 0.5, 0.5f }, { 2, 0.5, 0.5f }, { 4, 0.5, 0.5f },
                           { 0, 0.5 + 1.0 / 24.0, std::exp (-0.5f) }, { 5, 0.5 - 1.0 / 24.0, std::exp (-0.5f) },
                           { 0, 0.5, 1.0f } };
    for (auto c : cases)
    {
        Rig rig;
        focus (rig, c.type, 500.0f, 5.76f);
        int type = -1;
        float centre = 0.0f, spread = 0.0f;
        ASSERT_TRUE (rig.display->focusGlow().focusBandRegion (type, centre, spread));
        EXPECT_NEAR (centre, 0.5f, 1.0e-4f);
        const auto g = rig.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
        EXPECT_NEAR (alphaAt (g, c.at), c.weight, 1.0f / 255.0f + 1.0e-3f) << c.type;
    }

    // Cuts light one side of the node: a low cut left of it, a high cut right of it.
    Rig low;
    focus (low, 3, 500.0f, 1.0f);
    const auto lg = low.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_GT (alphaAt (lg, 0.1), 0.95f);
    EXPECT_LT (alphaAt (lg, 0.9), 0.05f);
    Rig high;
    focus (high, 4, 500.0f, 1.0f);
    const auto hg = high.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_LT (alphaAt (hg, 0.1), 0.05f);
    EXPECT_GT (alphaAt (hg, 0.9), 0.95f);
}

TEST (FocusGlow, SpreadFollowsQ)
{
    const std::pair<float, float> cases[] = { { 1.0f, 0.1f }, { 0.2f, 0.2f }, { 0.05f, 0.2f }, { 40.0f, 0.035f }, { 4.0f, 0.05f } };
    for (auto [q, spread] : cases)
        EXPECT_NEAR (FocusGlow::spreadForQ (q), spread, 1.0e-6f) << q;

    // A shape without Q takes the width of Q 1.
    Rig rig;
    focus (rig, 8, 1000.0f, 9.0f);
    int type = -1;
    float centre = 0.0f, spread = 0.0f;
    ASSERT_TRUE (rig.display->focusGlow().focusBandRegion (type, centre, spread));
    EXPECT_EQ (type, 8);
    EXPECT_NEAR (spread, 0.1f, 1.0e-6f);
}

TEST (FocusGlow, TransparentUntilTheBandHasSignalAndFade)
{
    Rig rig;
    focus (rig, 0, 1000.0f, 1.0f);
    auto& d = *rig.display;
    feedSpectrum (d, -40.0f);
    auto& a = d.animation();
    auto maxAlpha = [&d]
    {
        juce::Image target (juce::Image::ARGB, 980, 460, true);
        juce::Graphics g (target);
        d.focusGlow().drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
        int best = 0;
        const auto& image = d.focusGlow().image;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };
    EXPECT_GT (maxAlpha(), 20);
    a.focusFade = 0.0f;
    EXPECT_EQ (maxAlpha(), 0);
    a.focusFade = 1.0f;
    a.selectedBandActivity = 0.0f;
    EXPECT_EQ (maxAlpha(), 0);
}

TEST (FocusGlow, DrawnHazeIsTheHalfResolutionImageStretchedSmoothly)
{
    // The haze reaches the display as a smooth stretch of its half-resolution image, and
    // nothing of an earlier, wider haze is left around a narrower one.
    Rig rig;
    focus (rig, 1, 1000.0f, 1.0f);   // a low shelf: a haze over the whole low end
    auto& d = *rig.display;
    feedSpectrum (d, -40.0f);
    auto& glow = d.focusGlow();
    {
        juce::Image wide (juce::Image::ARGB, 980, 460, true);
        juce::Graphics g (wide);
        glow.drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
    }
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 8.0f);   // now a narrow Bell
    settle (d);
    d.animation().focusFade = 1.0f;
    d.animation().selectedBandActivity = 1.0f;

    juce::Image drawn (juce::Image::ARGB, 980, 460, true), stretched (juce::Image::ARGB, 980, 460, true);
    {
        juce::Graphics g (drawn);
        glow.drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
    }
    {
        juce::Graphics g (stretched);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (glow.image, juce::Rectangle<float> (0.0f, 0.0f, 980.0f, 460.0f), juce::RectanglePlacement::stretchToFit);
    }
    int worst = 0, shown = 0;
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 980; ++x)
        {
            // Premultiplied, as the pixels are kept and blended.
            const auto a = drawn.getPixelAt (x, y).getPixelARGB(), b = stretched.getPixelAt (x, y).getPixelARGB();
            worst = std::max ({ worst, std::abs ((int) a.getAlpha() - (int) b.getAlpha()), std::abs ((int) a.getRed() - (int) b.getRed()),
                                std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()) });
            shown += a.getAlpha() > 8 ? 1 : 0;
        }
    EXPECT_LE (worst, 3);
    EXPECT_GT (shown, 2000);
    // A Bell at 1 kHz leaves the low end clear.
    EXPECT_EQ (drawn.getPixelAt (60, 300).getAlpha(), 0);
}

TEST (FocusGlow, RowWiseBlurGivesTheSharedBlursValues)
{
    // The haze's own blur must leave exactly what the shared box blur leaves, at the
    // edges too, for odd sizes and radii larger than the picture.
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    const struct { int w, h, radius; } cases[] = { { 49, 23, 6 }, { 8, 8, 12 }, { 490, 230, 14 }, { 1, 17, 3 } };
    for (const auto& c : cases)
    {
        std::vector<float> a ((size_t) (c.w * c.h)), scratch (a.size()), sums;
        for (auto& v : a)
            v = dist (gen) < 0.7f ? 0.0f : dist (gen);
        auto b = a;
        boxBlurRows (a.data(), scratch.data(), c.w, c.h, c.radius);
        FocusGlow::blurHaze (b.data(), scratch.data(), sums, c.w, c.h, c.radius);
        EXPECT_EQ (a, b) << c.w << " x " << c.h << " r " << c.radius;
    }
}

TEST (FocusGlow, UnchangedInputsDrawTheLastHazeAgain)
{
    Rig rig;
    focus (rig, 0, 1000.0f, 1.0f);
    auto& d = *rig.display;
    feedSpectrum (d, -40.0f);
    auto& glow = d.focusGlow();
    double seconds = 3.0;
    glow.clock = [&seconds] { return seconds; };
    auto draw = [&]
    {
        juce::Image target (juce::Image::ARGB, 980, 460, true);
        juce::Graphics g (target);
        glow.drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
        return target;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto first = draw();
    const int renders = glow.hazeRenders;
    EXPECT_TRUE (same (draw(), first));
    EXPECT_EQ (glow.hazeRenders, renders);

    // The shimmer moving on, the spectrum under the band and the fade each make a new haze.
    seconds = 3.4;
    EXPECT_FALSE (same (draw(), first));
    EXPECT_EQ (glow.hazeRenders, renders + 1);
    feedSpectrum (d, -30.0f);
    draw();
    EXPECT_EQ (glow.hazeRenders, renders + 2);
    d.animation().focusFade = 0.5f;
    draw();
    EXPECT_EQ (glow.hazeRenders, renders + 3);
}

TEST (FocusGlow, HazeStaysOverThePlotAndAboveTheAnalyserBottom)
{
    for (int type : { 3, 4, 0 })
    {
        Rig rig;
        focus (rig, type, type == 3 ? 40.0f : type == 4 ? 15000.0f : 1000.0f, 1.0f);
        auto& d = *rig.display;
        feedSpectrum (d, -20.0f);
        const float bottom = 300.0f;
        ASSERT_TRUE (d.focusGlow().accumulateHaze (bottom, 290.0f, 22050.0f));
        const auto& buffer = d.focusGlow().buffer;
        const int iw = d.focusGlow().image.getWidth(), ih = d.focusGlow().image.getHeight();
        float inside = 0.0f;
        for (int r = 0; r < ih; ++r)
            for (int k = 0; k < iw; ++k)
            {
                const float v = buffer[(size_t) (r * iw + k)];
                const float x = 2.0f * (float) k + 1.0f;
                if (x < 10.0f || x > 980.0f - 114.0f || r > (int) std::floor (bottom / 2.0f))
                    ASSERT_EQ (v, 0.0f) << type << " " << k << " " << r;
                else
                    inside += v;
            }
        EXPECT_GT (inside, 1.0f) << type;
    }
}

TEST (FocusGlow, TallAnalyserBlursWider)
{
    Rig rig;
    focus (rig, 0, 1000.0f, 1.0f);
    auto& d = *rig.display;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    juce::Graphics g (target);
    const std::pair<float, int> cases[] = { { 368.0f, 12 }, { 184.0f, 6 }, { 100.0f, 5 } };
    for (auto [height, radius] : cases)
    {
        d.focusGlow().drawFocusGlow (g, 400.0f, height, 22050.0f);
        EXPECT_EQ (d.focusGlow().blurRadius, radius) << height;
    }
}

TEST (FocusGlow, GradientWithoutFocusBandCentresOnThePlotsLeftEdge)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d, 2);
    ASSERT_EQ (d.animation().focusBand, -1);
    const auto g = d.focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_EQ (g.getNumColours(), 49);
    EXPECT_EQ (g.point1, juce::Point<float> (10.0f, 0.0f));
    EXPECT_EQ (g.point2, juce::Point<float> (980.0f - 114.0f, 0.0f));
    EXPECT_FLOAT_EQ (alphaAt (g, 0.0), 1.0f);
    for (int k = 1; k < 49; ++k)
        EXPECT_LT (g.getColour (k).getAlpha(), g.getColour (k - 1).getAlpha() + 1) << k;
    EXPECT_EQ (g.getColour (48).getAlpha(), 0);

    // Nothing is drawn without a focus band.
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    juce::Graphics gc (target);
    d.focusGlow().drawFocusGlow (gc, 438.0f, 428.0f, 22050.0f);
    EXPECT_FALSE (d.focusGlow().image.isValid());
}
