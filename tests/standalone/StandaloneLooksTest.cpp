#include "standalone/StandaloneTestSupport.h"

namespace
{
    /** The title bar drawn by the look for a window of the given name and activity. */
    juce::Image titleBar (taviapp::TitleLnf& lnf, juce::DocumentWindow& window, int w = 400, int h = 30)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        lnf.drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, false);
        return image;
    }

    float brightest (const juce::Image& image)
    {
        float b = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                b = juce::jmax (b, image.getPixelAt (x, y).getBrightness());
        return b;
    }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

// The title is written in upper case, and at 60 % when the window is not the active one.
TEST (StandaloneLooks, TitleTextCaseAndActivity)
{
    taviapp::TitleLnf lnf;
    juce::DocumentWindow lower ("tavi", juce::Colours::black, 0, false), upper ("TAVI", juce::Colours::black, 0, false);
    const auto a = titleBar (lnf, lower), b = titleBar (lnf, upper);
    EXPECT_TRUE (sameImage (a, b));

    // Neither window is active here: the caption colour at 0.6 over the bar.
    const auto caption = juce::Colour (taviapp::colours::caption);
    const auto bar = juce::Colour (taviapp::colours::titleBar);
    const float expected = bar.interpolatedWith (caption, 0.6f).getBrightness();
    EXPECT_NEAR (brightest (b), expected, 0.06f);
    EXPECT_LT (brightest (b), caption.getBrightness() - 0.1f);
}

// A disabled combo box draws its chevron at 35 % instead of 90 %.
TEST (StandaloneLooks, DisabledComboChevron)
{
    taviapp::SettingsLnf lnf;
    juce::ComboBox box;
    box.setSize (200, 28);
    const auto chevronAlpha = [&] (bool enabled) {
        box.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 200, 28, true);
        juce::Graphics g (image);
        lnf.drawComboBox (g, 200, 28, false, 0, 0, 0, 0, box);
        return image.getPixelAt (200 - 14, 28 / 2 + 2).getBrightness();
    };
    const float panel = juce::Colour (taviapp::colours::panel).getBrightness();
    const float on = chevronAlpha (true) - panel, off = chevronAlpha (false) - panel;
    ASSERT_GT (on, 0.3f);
    EXPECT_NEAR (off / on, 0.35f / 0.9f, 0.08f);
}

// Menu items: a disabled item is dimmed and never highlighted; a highlighted active one
// sits on a pill.
TEST (StandaloneLooks, MenuItems)
{
    taviapp::TitleLnf lnf;
    bool onBlack = false;
    const auto draw = [&] (bool active, bool highlighted) {
        juce::Image image (juce::Image::ARGB, 200, 26, true);
        juce::Graphics g (image);
        if (onBlack)
            g.fillAll (juce::Colours::black);
        lnf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, active, highlighted, false, false, "Item", {}, nullptr, nullptr);
        return image;
    };
    // Right of the text, inside where a pill would be.
    const juce::Point<int> pillInside (150, 13);
    EXPECT_EQ (draw (false, true).getPixelAt (pillInside.x, pillInside.y).getAlpha(), 0);
    EXPECT_GT (draw (true, true).getPixelAt (pillInside.x, pillInside.y).getAlpha(), 0);
    onBlack = true;
    EXPECT_LT (brightest (draw (false, false)), brightest (draw (true, false)));
    EXPECT_LT (brightest (draw (true, false)), brightest (draw (true, true)));

    int w = 0, h = 0, stdW = 0, stdH = 0;
    lnf.getIdealPopupMenuItemSize ("Item", false, 20, w, h);
    lnf.juce::LookAndFeel_V4::getIdealPopupMenuItemSize ("Item", false, 20, stdW, stdH);
    EXPECT_EQ (w, stdW + 16);
    EXPECT_EQ (h, stdH + 6);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 6);
}
