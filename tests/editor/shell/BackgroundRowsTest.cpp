// The background rows of the settings menu with a whole editor: the choosers (through
// their seam, never opened), a chosen picture or video put behind the display and kept
// in the appearance, the warning for a file that does not open, CLEAR, the opacity, and
// the background played again when an editor opens; then the pixels the tint changes.

#include "editor/eq_display/DisplayPainter.h"
#include "editor/look/BackgroundDialogs.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"
#include "editor/support/PictureFiles.h"
#include "processor/AppearanceSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using editortest::EditorFixture;
using editortest::MediaFolder;
using editortest::PartProbe;

namespace
{
    /** The dialogs as the tests see them: what was asked and said, and the chooser's
        answer kept for the test to give. */
    struct FakeDialogs
    {
        // The fields follow the order of the braces in the push_back below: title, patterns,
        // folder. The chooser itself gets the folder before the patterns.
        struct Asked { juce::String title, patterns; juce::File folder; };
        std::vector<Asked> asked;
        // The callback the menu handed over with its request. Nothing happens until a test calls
        // it, so a test decides when the chooser answers and with which file.
        BackgroundDialogs::Chosen answer;
        std::vector<std::pair<juce::String, juce::String>> warnings;

        // Both lambdas write through `this`, so the struct has to stay where it was built while
        // they are installed. Declared last, the scope is built after the members they write to
        // and destroyed before them.
        ScopedBackgroundDialogs scope { {
            [this] (const juce::String& title, const juce::File& folder, const juce::String& patterns, BackgroundDialogs::Chosen chosen) {
                asked.push_back ({ title, patterns, folder });
                answer = std::move (chosen);
            },
            [this] (const juce::String& title, const juce::String& text) { warnings.emplace_back (title, text); } } };

        /** Presses the button and picks the file in the chooser it opened. */
        void choose (juce::Button& button, const juce::File& file)
        {
            // Drops the callback of an earlier press, which may even belong to an editor since
            // closed. A button that opens no chooser then fails the assertion instead of answering
            // the old request. The assertion leaves only this helper; the test that called it goes
            // on.
            answer = nullptr;
            editortest::pressButton (button);
            ASSERT_TRUE (answer != nullptr);
            answer (file);
        }
    };

    // A key that was never written gives a void var, which reads as an empty string or as false,
    // so callers need no check for its presence.
    juce::var stateOf (EditorFixture& f, const char* key) { return f.processor->parameters.state.getProperty (key); }

    /** Frames until the opening cover has gone and the tint has settled. */
    void showFor (EditorFixture& f, int frames)
    {
        for (int i = 0; i < frames; ++i)
            f.tickFrames (1, 16.7);
        // One long step of 1.2 s gets past the cover, then 120 frames of 16.7 ms give the tint
        // about 2 s in small steps to reach its end value.
        f.tickFrames (1, 1200.0);
        f.tickFrames (120, 16.7);
    }

    bool redDominant (juce::Colour c)
    {
        // The margin of 8 keeps greys and rounding from counting as red: 0xff040404 fails because
        // 4 is not above 12. The channels are promoted to int, so 250 + 8 does not wrap round.
        return c.getRed() > c.getGreen() + 8 && c.getRed() > c.getBlue() + 8;
    }
}

TEST (BackgroundRows, ChoosersAskForTheirTitlesPatternsAndFolders)
{
    // Declared before the fixture here and in the tests below, so the fake dialogs are in place
    // when the editor is built and outlive it.
    FakeDialogs dialogs;
    EditorFixture f (1);
    auto& menu = f.editor->settingsMenu;
    editortest::pressButton (menu.imageButton);
    editortest::pressButton (menu.videoButton);
    // Neither request has been answered yet; both are only recorded. The assertion guards the
    // indexing that follows.
    ASSERT_EQ (dialogs.asked.size(), 2u);
    EXPECT_EQ (dialogs.asked[0].title, "Choose a background image");
    EXPECT_EQ (dialogs.asked[0].patterns, "*.png;*.jpg;*.jpeg;*.gif;*.bmp");
    EXPECT_EQ (dialogs.asked[0].folder, juce::File::getSpecialLocation (juce::File::userPicturesDirectory));
    EXPECT_EQ (dialogs.asked[1].title, "Choose a background video");
    EXPECT_EQ (dialogs.asked[1].patterns, "*.mp4;*.m4v;*.mov;*.wmv;*.avi;*.mkv");
    EXPECT_EQ (dialogs.asked[1].folder, juce::File::getSpecialLocation (juce::File::userMoviesDirectory));

    // A cancelled dialog (no file) or a folder changes nothing and says nothing.
    PartProbe::appearanceDirty (menu) = false;
    // The video button was pressed last, so both calls go to the video chooser's callback. An
    // empty juce::File stands for a cancelled dialog.
    dialogs.answer (juce::File());
    dialogs.answer (juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
    // The flag was lowered just before the two answers, so a raised flag could only come from one
    // of them.
    EXPECT_FALSE (menu.appearanceDirty());
    EXPECT_TRUE (dialogs.warnings.empty());
}

TEST (BackgroundRows, AChosenPictureShowsIsKeptAndComesBackUntilCleared)
{
    FakeDialogs dialogs;
    MediaFolder files;
    const auto red = files.solidPicture ("red.png", 64, 32, juce::Colours::red);
    EditorFixture f (1);
    {
        // The menu reference lives in its own block because the editor it points into is destroyed
        // further down.
        auto& menu = f.editor->settingsMenu;
        PartProbe::appearanceDirty (menu) = false;
        dialogs.choose (menu.imageButton, red);
        EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::image);
        EXPECT_EQ (stateOf (f, "bgPath").toString(), red.getFullPathName());
        EXPECT_FALSE ((bool) stateOf (f, "bgVideo"));
        EXPECT_TRUE (menu.appearanceDirty());
        EXPECT_TRUE (dialogs.warnings.empty());
    }

    // Through the appearance file, as a new instance of the plug-in would read it.
    saveAppearance (*f.processor);
    // The editor goes before its processor is replaced, since an editor refers to its processor
    // for as long as it lives. From here on each access goes through `f.editor` again.
    f.editor.reset();
    f.processor = std::make_unique<TAVIAudioProcessor>();
    f.openEditor (false);
    // The new processor never saw the choice made above, so the picture can only have come from
    // what saveAppearance wrote.
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::image);
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.path(), red.getFullPathName());

    editortest::pressButton (f.editor->settingsMenu.clearBackgroundButton);
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
    EXPECT_TRUE (stateOf (f, "bgPath").toString().isEmpty());
    f.openEditor (false);
    // This time the processor is the same one, so it is the emptied path in its state that keeps
    // the picture from coming back.
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
    EXPECT_FALSE (f.editor->eqDisplay.backgroundMedia.currentFrame().isValid());
}

TEST (BackgroundRows, AFileThatDoesNotOpenSaysSoAndKeepsTheOldBackground)
{
    FakeDialogs dialogs;
    MediaFolder files;
    const auto good = files.solidPicture ("good.png", 16, 16, juce::Colours::blue);
    const char text[] = "this is no picture";
    // The extension promises a picture but the content is 19 bytes of text, the closing null
    // included, so the failure comes from opening the file and not from its name.
    const auto bad = files.bytes ("bad.png", text, sizeof (text));
    const auto badVideo = files.bytes ("bad.mp4", text, sizeof (text));
    EditorFixture f (1);
    auto& menu = f.editor->settingsMenu;
    auto& media = f.editor->eqDisplay.backgroundMedia;
    dialogs.choose (menu.imageButton, good);

    dialogs.choose (menu.imageButton, bad);
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].first, "Background");
    EXPECT_EQ (dialogs.warnings[0].second, "That image could not be opened.");
    EXPECT_EQ (media.path(), good.getFullPathName());
    // Opaque blue is the first picture's colour. Checking a pixel as well as the path shows that
    // the decoded frame itself survived the failed attempt.
    EXPECT_EQ (media.currentFrame().getPixelAt (2, 2).getARGB(), 0xff0000ffu);
    EXPECT_EQ (stateOf (f, "bgPath").toString(), good.getFullPathName());

    dialogs.choose (menu.videoButton, badVideo);
    // Warnings add up over the test, so the second failure is the entry at index 1.
    ASSERT_EQ (dialogs.warnings.size(), 2u);
    EXPECT_EQ (dialogs.warnings[1].second, "Windows could not open that video. MP4 (H.264), MOV, WMV and AVI usually work.");
    // A failed video must leave the stored path and the stored kind alone together. Changing just
    // one would make the next opening try the picture as a video.
    EXPECT_EQ (stateOf (f, "bgPath").toString(), good.getFullPathName());
    EXPECT_FALSE ((bool) stateOf (f, "bgVideo"));
    EXPECT_EQ (media.mode(), BackgroundMedia::image);
}

TEST (BackgroundRows, ClearWhileAVideoPlaysEndsItsThreadAndKeepsTheKind)
{
    FakeDialogs dialogs;
    MediaFolder files;
    const auto clip = files.clip ("clip.mp4");
    EditorFixture f (1);
    // This reference is good only until the editor is reopened at the end, where the test goes
    // through `f.editor` again.
    auto& media = f.editor->eqDisplay.backgroundMedia;
    dialogs.choose (f.editor->settingsMenu.videoButton, clip);
    ASSERT_TRUE (media.hasDecoder());
    EXPECT_EQ (media.mode(), BackgroundMedia::video);
    EXPECT_TRUE ((bool) stateOf (f, "bgVideo"));
    // Frames arrive from the decoder's own thread in real time, so the test polls. The limit of 5
    // s turns a decoder that delivers nothing into a failed check below instead of a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (media.frameCounter() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_GE (media.frameCounter(), 1);

    editortest::pressButton (f.editor->settingsMenu.clearBackgroundButton);
    // Checked straight after the press with no waiting, so the decoder has to be gone by the time
    // the button's handler returns.
    EXPECT_FALSE (media.hasDecoder());
    EXPECT_FALSE (media.currentFrame().isValid());
    EXPECT_TRUE (stateOf (f, "bgPath").toString().isEmpty());
    // CLEAR empties the path only. The kind stays true, so whoever reads the state has to treat an
    // empty path as no background, whatever the kind says.
    EXPECT_TRUE ((bool) stateOf (f, "bgVideo"));

    // Reopening after CLEAR shows nothing, though the kind still says video.
    f.openEditor (false);
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
}

TEST (BackgroundRows, AStoredVideoPlaysAgainWhenTheEditorOpens)
{
    FakeDialogs dialogs;
    MediaFolder files;
    const auto clip = files.clip ("clip.avi", { "avi", AV_CODEC_ID_MJPEG });
    // The callback fills in the state before the fixture opens the editor. Set afterwards, the two
    // properties would miss the restoring done at opening.
    EditorFixture f (1, false, [&] (TAVIAudioProcessor& p) {
        p.parameters.state.setProperty ("bgPath", clip.getFullPathName(), nullptr);
        p.parameters.state.setProperty ("bgVideo", true, nullptr);
    });
    EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::video);
    EXPECT_TRUE (f.editor->eqDisplay.backgroundMedia.hasDecoder());
    // Closing the editor stops the thread with it.
    f.editor.reset();
    // Reaching this line is the result: the editor was destroyed with its decoder still running,
    // and a thread that did not end would hang or crash the run before it.
    SUCCEED();
}

TEST (BackgroundRows, AMissingFileAtOpeningIsSilent)
{
    FakeDialogs dialogs;
    MediaFolder files;
    // Both kinds are tried, each with a new editor, because a picture and a video are opened in
    // different ways. The dialogs live outside the loop, so the last check covers both.
    for (const bool video : { false, true })
    {
        EditorFixture f (1, false, [&] (TAVIAudioProcessor& p) {
            p.parameters.state.setProperty ("bgPath", files.folder.getChildFile ("gone.png").getFullPathName(), nullptr);
            p.parameters.state.setProperty ("bgVideo", video, nullptr);
        });
        EXPECT_EQ (f.editor->eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
        EXPECT_FALSE (f.editor->eqDisplay.backgroundMedia.hasDecoder());
    }
    EXPECT_TRUE (dialogs.warnings.empty());
}

TEST (BackgroundRows, TheStoredOpacityIsRestoredAndUsedAtMostAsOne)
{
    // A stored 1.5 is used as 1 and the slider, whose range ends at 100, shows 100.
    struct Case { double stored, slider; float used; };
    // The state holds a fraction and the slider a percentage: 0.25 shows as 25. The stored 0 makes
    // sure that a real zero is not mistaken for a missing value, which would give 60.
    for (const auto c : { Case { 0.25, 25.0, 0.25f }, Case { 1.5, 100.0, 1.0f }, Case { 0.0, 0.0, 0.0f } })
    {
        EditorFixture f (1, false, [&] (TAVIAudioProcessor& p) { p.parameters.state.setProperty ("bgOpacity", c.stored, nullptr); });
        EXPECT_DOUBLE_EQ (f.editor->settingsMenu.opacitySlider.getValue(), c.slider) << c.stored;
        EXPECT_FLOAT_EQ (f.editor->eqDisplay.backdropAmount, c.used) << c.stored;
    }
    // Nothing is stored here, so slider and display must agree on the default, 60 percent and 0.6.
    EditorFixture absent (1);
    EXPECT_DOUBLE_EQ (absent.editor->settingsMenu.opacitySlider.getValue(), 60.0);
    EXPECT_FLOAT_EQ (absent.editor->eqDisplay.backdropAmount, 0.6f);
}

TEST (BackgroundRows, ColourAndBackgroundChangesRepaintTheWholeEditor)
{
    FakeDialogs dialogs;
    MediaFolder files;
    const auto red = files.solidPicture ("red.png", 8, 8, juce::Colours::red);
    EditorFixture f (1);
    auto& menu = f.editor->settingsMenu;
    int wholeRepaints = 0;
    // Takes the place of the callback set before, so requests for a whole repaint are counted
    // here. The checks below are running totals: each change must add exactly one.
    menu.onLookChanged = [&] { ++wholeRepaints; };
    menu.swatchRow.onPick (juce::Colour (0xff9fd6ffu));
    EXPECT_EQ (wholeRepaints, 1);
    // The synchronous notification runs the listeners before setValue returns, so the count can be
    // read on the next line. A slider notifies only when its value changes, so the new value has
    // to differ from the current one.
    menu.hueSlider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_EQ (wholeRepaints, 2);
    menu.opacitySlider.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (wholeRepaints, 3);
    dialogs.choose (menu.imageButton, red);
    EXPECT_EQ (wholeRepaints, 4);
    editortest::pressButton (menu.clearBackgroundButton);
    EXPECT_EQ (wholeRepaints, 5);
}

TEST (BackgroundRows, AWideDisplayAsksFor3840pxFrames)
{
    EditorFixture f (1);
    auto& display = f.editor->eqDisplay;
    EXPECT_EQ (display.backgroundMedia.wantedFrameWidth(), display.getWidth());
    // setSize calls resized() at once, so the wanted width is already up to date on the next line:
    // the smaller of 5000 and 3840.
    display.setSize (5000, 460);
    EXPECT_EQ (display.backgroundMedia.wantedFrameWidth(), 3840);
}

// --- Pixels ---------------------------------------------------------------------------------

TEST (BackdropPixels, Edition0BandBelowTheDisplayTakesThePicturesColour)
{
    FakeDialogs dialogs;
    MediaFolder files;
    EditorFixture f (0, true);
    f.editor->showScreen (-1);
    showFor (f, 5);
    auto image = editortest::render (*f.editor);
    // Neutral grey before a picture is chosen. The same pixel is read again afterwards, so red
    // there can only come from the picture.
    editortest::expectPixels (image, { { "band below the display, no background", 490, 475, 0xff040404 } });

    const auto red = files.solidPicture ("red.png", 640, 320, juce::Colour (0xffd02020u));
    dialogs.choose (f.editor->settingsMenu.imageButton, red);
    showFor (f, 5);
    // The tint must have finished fading in, otherwise the colours read below would depend on how
    // far it had got.
    EXPECT_NEAR (f.editor->eqDisplay.backdrop.strength, 1.0f, 1.0e-6f);
    image = editortest::render (*f.editor);
    editortest::saveScreenshot (image, "background-ed0-band.png");
    EXPECT_TRUE (redDominant (image.getPixelAt (490, 475))) << image.getPixelAt (490, 475).toDisplayString (true);

    // The editor's own gradient, painted alone.
    juce::Image own (juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
    {
        juce::Graphics g (own);
        f.editor->paint (g);
    }
    // paint() draws only the editor's own surface and none of its children, so red here cannot be
    // the display's picture showing. Two heights are read because the surface is a gradient.
    EXPECT_TRUE (redDominant (own.getPixelAt (10, 10))) << own.getPixelAt (10, 10).toDisplayString (true);
    EXPECT_TRUE (redDominant (own.getPixelAt (10, 440))) << own.getPixelAt (10, 440).toDisplayString (true);
}

TEST (BackdropPixels, TheBackdropLayerKeyFollowsCountOpacityAndFrameOnly)
{
    // The reference key; each line below changes one argument at a time. The arguments are the
    // count, the opacity, whether there is a frame, and the frame's counter.
    const auto base = DisplayPainter::backdropKey (3, 0.6f, true, 7);
    EXPECT_EQ (DisplayPainter::backdropKey (3, 0.6f, true, 7), base);
    EXPECT_NE (DisplayPainter::backdropKey (4, 0.6f, true, 7), base);
    EXPECT_NE (DisplayPainter::backdropKey (3, 0.61f, true, 7), base);
    EXPECT_NE (DisplayPainter::backdropKey (3, 0.6f, true, 8), base);
    // Without a frame to draw, its counter does not matter.
    EXPECT_EQ (DisplayPainter::backdropKey (3, 0.6f, false, 7), DisplayPainter::backdropKey (3, 0.6f, false, 8));
    // Having a frame and having none must differ even with an equal counter, or the layer would
    // not change when the first frame arrives or the last one goes.
    EXPECT_NE (DisplayPainter::backdropKey (3, 0.6f, false, 7), base);
}

TEST (BackdropPixels, ScreenshotsOfPictureVideoAndTint)
{
    FakeDialogs dialogs;
    MediaFolder files;
    // A picture with some structure: a dusk sky over dark hills.
    juce::Image picture (juce::Image::RGB, 1280, 600, false);
    {
        juce::Graphics g (picture);
        // Blue at the top turns to orange at y = 420. At y = 60 a seventh of the way is done: red
        // is about 55 and blue about 102, so the upper sky stays more blue than red.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b2a6b), 0, 0, juce::Colour (0xffe0704a), 0, 420, false));
        g.fillAll();
        juce::Path hills;
        hills.startNewSubPath (0, 600);
        // 33 points, 40 px apart, between y = 370 and y = 490. 1280 is a multiple of 40, so the
        // last point lies exactly on the right edge.
        for (int x = 0; x <= 1280; x += 40)
            hills.lineTo ((float) x, 430.0f + 60.0f * std::sin ((float) x * 0.01f));
        hills.lineTo (1280, 600);
        hills.closeSubPath();
        g.setColour (juce::Colour (0xff10131c));
        g.fillPath (hills);
    }
    const auto dusk = files.picture ("dusk.png", picture);

    {
        EditorFixture f (1, true);
        dialogs.choose (f.editor->settingsMenu.imageButton, dusk);
        showFor (f, 5);
        const auto image = editortest::render (*f.editor);
        editortest::saveScreenshot (image, "background-image.png");
        // The picture shows through the display, and the editor below it takes its colour.
        const auto sky = image.getPixelAt (500, 60);
        EXPECT_GT (sky.getBlue(), sky.getRed()) << sky.toDisplayString (true);
        const auto strip = image.getPixelAt (500, 600);
        // Only a difference from the neutral grey is asked for, as the exact tint depends on how
        // the picture's colours are averaged and mixed.
        EXPECT_NE (strip.getARGB(), 0xff050505u);

        // The whole editor tinted, the menu's appearance tab open over it.
        f.editor->settingsMenu.selectMenuTab (1);
        editortest::pressButton (f.editor->header.logoButton);
        showFor (f, 2);
        editortest::saveScreenshot (editortest::render (*f.editor), "tint-editor.png");
    }
    {
        // Frames of a slow colour wheel.
        testclips::ClipSpec spec;
        spec.width = 320;
        spec.height = 160;
        spec.frames = 24;
        // The hue makes one full turn in 24 frames: frame 6 runs from hue 0.25 to hue 0.55. The
        // lambda captures nothing, so it can be kept as long as the spec.
        spec.paint = [] (juce::Image& image, int i) {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / 24.0f, 0.8f, 0.8f, 1.0f), 0, 0,
                                                     juce::Colour::fromHSV ((float) i / 24.0f + 0.3f, 0.8f, 0.3f, 1.0f), 320, 160, false));
            g.fillAll();
        };
        const auto clip = files.clip ("wheel.mp4", spec);
        EditorFixture f (1, true);
        dialogs.choose (f.editor->settingsMenu.videoButton, clip);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        // The decoder runs in real time and not by the fixture's clock, so ticking frames alone
        // would not bring a picture. Decoded frames must exist before showFor lets the tint
        // settle.
        while (f.editor->eqDisplay.backgroundMedia.frameCounter() < 3 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        showFor (f, 5);
        const auto image = editortest::render (*f.editor);
        editortest::saveScreenshot (image, "background-video.png");
        EXPECT_GT (f.editor->eqDisplay.backdrop.strength, 0.99f);
        // Which frame of the wheel is on screen varies from run to run, so the check asks only
        // that the pixel is not the plain ground.
        EXPECT_NE (image.getPixelAt (500, 300).getARGB(), 0xff121213u);
    }
}
