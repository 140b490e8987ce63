// The key list: its table, its thumb, its smooth wheel scrolling and its narrow layout.

#include "editor/shell/MenuPanels.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

TEST (KeybindList, FiveSectionsInOrder)
{
    const auto& s = KeybindList::sections();
    // Stops the test if the count is wrong, since the loop and the lines after it index into the
    // list.
    ASSERT_EQ (s.size(), 5u);
    const char* titles[] = { "KEYBOARD", "ANALYZER", "BAND READ-OUT (hover a band)", "3D VIEW", "MODULES" };
    const size_t rows[] = { 8, 6, 3, 3, 4 };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (s[i].title, titles[i]);
        EXPECT_EQ (s[i].rows.size(), rows[i]) << titles[i];
    }
    EXPECT_STREQ (s[0].rows[7].key, "Ctrl+Shift (tap)");
    EXPECT_STREQ (s[0].rows[7].description, "Flat: all bands off");
    EXPECT_STREQ (s[1].rows[4].description, "Q (cuts: slope)");
    EXPECT_STREQ (s[4].rows[3].key, "Right-click cable");
    // The same address twice means that callers share one table and may keep references to it.
    EXPECT_EQ (&s, &KeybindList::sections());   // built once
}

TEST (KeybindList, ThumbSizes)
{
    KeybindList list;
    list.setBounds (0, 0, 300, 100);
    struct Case { float content; float thumb; };
    // The thumb takes the share of the height that is visible: 100 * 100 / 400 is 25. For 1000
    // that would be 10, so the minimum of 18 applies. Content height is set by hand because
    // nothing has been painted yet.
    for (const auto& c : { Case { 400.0f, 25.0f }, Case { 1000.0f, 18.0f } })
    {
        list.contentHeight = c.content;
        EXPECT_FLOAT_EQ (list.thumbArea().getHeight(), c.thumb) << c.content;
        EXPECT_FLOAT_EQ (list.thumbArea().getX(), 297.0f);
        list.scrollOffset = c.content - 100.0f;   // at the bottom the thumb ends at the bottom
        EXPECT_FLOAT_EQ (list.thumbArea().getBottom(), 100.0f);
        list.scrollOffset = 0.0f;
    }

    // Taller than its content: no thumb, and paint pulls offset and target back to 0.
    list.setBounds (0, 0, 300, 1000);
    list.scrollOffset = list.scrollTarget = 50.0f;
    const auto image = editortest::render (list);
    EXPECT_GT (list.contentHeight, 200.0f);
    EXPECT_TRUE (list.thumbArea().isEmpty());
    EXPECT_EQ (list.scrollOffset, 0.0f);
    EXPECT_EQ (list.scrollTarget, 0.0f);
    EXPECT_EQ (editortest::countBright (image, { 296, 0, 4, 1000 }, 0.3f), 0);
}

TEST (KeybindList, WheelScrollsSmoothlyAndSettles)
{
    KeybindList list;
    double now = 1000.0;
    list.clock = [&] { return now; };
    list.setBounds (0, 0, 300, 100);
    editortest::render (list);   // measures the content
    // Leaves at least 200 to scroll, so the step of 90 below is not cut short by the end of the
    // list.
    ASSERT_GT (list.contentHeight, 300.0f);

    editortest::wheel (list, { 10.0f, 10.0f }, -1.0f);
    EXPECT_FLOAT_EQ (list.scrollTarget, 90.0f);
    EXPECT_TRUE (list.isScrolling());
    editortest::wheel (list, { 10.0f, 10.0f }, 1.0f);
    EXPECT_FLOAT_EQ (list.scrollTarget, 0.0f);
    // Would go 9000 down; the target stops where the last line meets the bottom.
    editortest::wheel (list, { 10.0f, 10.0f }, -100.0f);
    EXPECT_FLOAT_EQ (list.scrollTarget, list.contentHeight - 100.0f);

    const float target = list.scrollTarget;
    now += 16.0;
    list.scrollStep();
    // The offset closes in exponentially with a time constant of 80 ms: 16 ms cover 1 - e^-0.2,
    // about 18 percent of the way.
    EXPECT_NEAR (list.scrollOffset, target * (1.0f - std::exp (-0.016f / 0.08f)), 1e-3f);
    for (int i = 0; i < 200 && list.isScrolling(); ++i)
    {
        now += 8.0;
        list.scrollStep();
    }
    EXPECT_FALSE (list.isScrolling());
    // An exponential approach never quite arrives by itself, so exact equality shows that the last
    // bit is snapped to the target.
    EXPECT_EQ (list.scrollOffset, target);
}

TEST (KeybindList, NarrowListDrawsNoDescriptions)
{
    auto descriptionInk = [] (int width) {
        KeybindList list;
        list.setBounds (0, 0, width, 400);   // the whole list fits: no thumb
        juce::Image image (juce::Image::RGB, width, 400, true);   // on black
        {
            // The inner scope ends the Graphics before the pixels are read.
            juce::Graphics g (image);
            list.paintEntireComponent (g, true);
        }
        // At width 110 this strip is 5 pixels wide, at 300 it is 195; jmax keeps a width under 105
        // from going negative.
        return editortest::countBright (image, { 105, 0, juce::jmax (0, width - 105), 400 }, 0.2f);   // right of the titles
    };
    EXPECT_EQ (descriptionInk (110), 0);
    EXPECT_GT (descriptionInk (300), 50);
}
