/*
 * Steps the editor's frame loop by hand on a fake clock and checks its pacing, the opening cover,
 * the guide, the header texts and the fades, and also what closing the editor leaves behind.
 * tickFrames() moves the clock by the interval for each call and returns how many calls did any
 * work. The processor, the settings, the text cache and the environment outlive an editor, so the
 * lifecycle tests destroy it first and then read them. Tests of the cover, the guide and popups
 * open the editor on screen.
 */
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "editor/modules/LinkModel.h"
#include "editor/support/EditorFixture.h"
#include "processor/AppearanceSettings.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cstdlib>

using editortest::EditorFixture;

namespace
{
    // Of the given number of calls at this spacing, worked is how many must do the frame's work.
    struct PacingCase { double intervalMs; int calls; int worked; };

    // Sets an environment variable for the length of a scope. The environment belongs to the whole
    // process, so without the restore later tests would run with the changed value.
    struct ScopedEnv
    {
        ScopedEnv (const char* n, const char* value) : name (n)
        {
            // The old value is copied before setenv, which may invalidate the pointer getenv
            // returned. The flag tells a variable that was absent from one that was set but empty.
            if (const char* old = std::getenv (n)) { had = true; previous = old; }
            setenv (n, value, 1);
        }
        ~ScopedEnv() { if (had) setenv (name, previous.toRawUTF8(), 1); else unsetenv (name); }
        // Not a copy: the text must outlive this object, as a string literal does.
        const char* name;
        bool had = false;
        juce::String previous;
    };

    // The cover's expected colour at a height: a vertical gradient that reaches its darker end at
    // y = 460.
    juce::Colour coverColourAt (int y)
    {
        return juce::Colour (0xff0e0e0fu).interpolatedWith (juce::Colour (0xff050505u), (float) y / 460.0f);
    }
}

TEST (FramePacing, WorkRunsAtMostAbout95FramesPerSecond)
{
    // Whole calls are skipped, so the rate drops in steps. At 4.17 ms every second call would
    // still be about 120 frames per second, so every third one works: 60 calls give 20. At 6.94 ms
    // every second call gives about 72.
    for (const auto& c : { PacingCase { 16.7, 60, 60 }, PacingCase { 8.33, 60, 30 }, PacingCase { 4.17, 60, 20 },
                           PacingCase { 6.94, 60, 30 } })
    {
        EditorFixture f (1);
        f.tickFrames (400, c.intervalMs);   // let the average settle
        EXPECT_EQ (f.tickFrames (c.calls, c.intervalMs), c.worked) << c.intervalMs;
    }
}

TEST (FramePacing, CallsCloserThan3msAreNeverSkipped)
{
    EditorFixture f (1);
    f.tickFrames (400, 4.17);
    // At the settled average of 4.17 ms only one call in three would work; at 2 ms apart both do.
    EXPECT_EQ (f.tickFrames (2, 2.0), 2);
    EXPECT_NEAR (f.editor->frameIntervalAvgMs(), 4.17, 0.05);   // and do not enter the average
}

TEST (FramePacing, FrameTimeStartsAt60HzAndIsClamped)
{
    EditorFixture f (1);
    f.editor->frameTick();
    // The first frame has no earlier one to measure from, so a 60 Hz step is assumed.
    EXPECT_FLOAT_EQ (f.editor->lastFrameSeconds(), 1.0f / 60.0f);

    f.tickFrames (1, 500.0);
    // Steps are kept between 0.001 and 0.1 s. The upper end stops fades from leaping after a
    // stall, the lower one keeps the step above zero.
    EXPECT_FLOAT_EQ (f.editor->lastFrameSeconds(), 0.1f);
    f.tickFrames (1, 0.5);
    EXPECT_FLOAT_EQ (f.editor->lastFrameSeconds(), 0.001f);
    f.tickFrames (1, 20.0);
    EXPECT_NEAR (f.editor->lastFrameSeconds(), 0.02f, 1e-6f);   // measured from the last worked frame
}

TEST (FramePacing, FallbackTimerTicksOnlyAfter80msWithoutAFrame)
{
    EditorFixture f (1);
    f.tickFrames (1, 16.7);
    const int worked = f.editor->workedFrames();
    f.clock.advance (50.0);
    f.editor->timerCallback();
    EXPECT_EQ (f.editor->workedFrames(), worked);
    // 50 + 31 = 81 ms since the last frame, just past the limit, so the timer now does the frame
    // itself.
    f.clock.advance (31.0);
    f.editor->timerCallback();
    EXPECT_EQ (f.editor->workedFrames(), worked + 1);
}

TEST (OpeningCover, OpaqueForFourFramesThenFadesOverAboutOneSecond)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    ASSERT_TRUE (e.isShowing());
    const juce::Point<int> probe (935, 24);   // inside the peak read-out's background

    for (int i = 0; i < 4; ++i)
    {
        f.tickFrames (1, 16.7);
        EXPECT_FLOAT_EQ (e.coverAlpha, 1.0f);
    }
    auto covered = editortest::render (e);
    // One step per channel is allowed for rounding in the gradient.
    EXPECT_LE (editortest::channelDistance (covered.getPixelAt (probe.x, probe.y), coverColourAt (probe.y)), 1);
    EXPECT_EQ (editortest::countBright (covered, covered.getBounds(), 0.2f), 0);   // nothing shows through

    f.tickFrames (1, 16.7);        // the fade starts on the fifth shown frame
    // This frame only marks the start of the fade; no time has passed in it, so the cover is still
    // opaque. The next 550 ms bring it to one half, and another 550 ms end it.
    EXPECT_FLOAT_EQ (e.coverAlpha, 1.0f);
    f.tickFrames (1, 550.0);
    EXPECT_NEAR (e.coverAlpha, 0.5f, 1e-4f);
    const auto half = editortest::render (e);
    editortest::saveScreenshot (half, "shell-cover-half.png");

    f.tickFrames (1, 550.0);
    EXPECT_TRUE (e.coverDone);
    EXPECT_FLOAT_EQ (e.coverAlpha, 0.0f);
    const auto open = editortest::render (e);
    const auto under = open.getPixelAt (probe.x, probe.y);
    const auto cover = coverColourAt (probe.y);
    const auto mid = half.getPixelAt (probe.x, probe.y);
    // At alpha 0.5 the blend is the mean of the cover and what lies under it; two steps are
    // allowed for rounding. The last check matters because with equal colours the mean would prove
    // nothing.
    EXPECT_NEAR (mid.getRed(), (under.getRed() + cover.getRed()) / 2, 2);
    EXPECT_NEAR (mid.getGreen(), (under.getGreen() + cover.getGreen()) / 2, 2);
    EXPECT_NEAR (mid.getBlue(), (under.getBlue() + cover.getBlue()) / 2, 2);
    EXPECT_GT (editortest::channelDistance (under, cover), 10);   // the probe sees something under the cover
}

TEST (OpeningCover, GuideStartsOnceInTheEqualiserProductAfterTheCover)
{
    // Four opaque frames, a fifth that starts the fade, then 1200 ms, longer than the fade's 1100.
    // The last two frames let the loop reach its decision about the guide.
    auto runUntilCoverGone = [] (EditorFixture& f) {
        for (int i = 0; i < 5; ++i) f.tickFrames (1, 16.7);
        f.tickFrames (1, 1200.0);
        EXPECT_TRUE (f.editor->coverDone);
        f.tickFrames (2, 16.7);
    };

    {
        // A user who has seen the tour does not get it again.
        EditorFixture f (1, true);
        // Setting this after the editor has opened is early enough, because the decision falls
        // only once the cover is gone.
        setGuideSeen();
        runUntilCoverGone (f);
        EXPECT_EQ (f.editor->guideStartCount, 0);
        EXPECT_FALSE (f.editor->guideOverlay.isVisible());
        EXPECT_TRUE (isGuideSeen());
        EXPECT_TRUE (f.editor->guideStarted);   // decided once per editor
    }
    {
        EditorFixture f (1, true);
        runUntilCoverGone (f);
        EXPECT_EQ (f.editor->guideStartCount, 1);
        EXPECT_TRUE (f.editor->guideOverlay.isVisible());
        EXPECT_TRUE (isGuideSeen());
        // A second editor in the same settings does not start it again.
        f.openEditor (true);
        runUntilCoverGone (f);
        // The count belongs to the newly opened editor, so 0 shows that the stored flag held the
        // guide back.
        EXPECT_EQ (f.editor->guideStartCount, 0);
    }
    for (int edition : { 0, 2 })
    {
        EditorFixture f (edition, true);
        runUntilCoverGone (f);
        EXPECT_EQ (f.editor->guideStartCount, 0) << edition;
        // An edition that shows no guide must not mark it as seen, or the tour would be used up
        // unseen.
        EXPECT_FALSE (isGuideSeen()) << edition;
    }
    {
        // Declared before the fixture, so the variable is set before the editor opens and is
        // restored only after it has closed.
        ScopedEnv noGuide ("TAVI_NO_GUIDE", "1");
        EditorFixture f (1, true);
        runUntilCoverGone (f);
        EXPECT_EQ (f.editor->guideStartCount, 0);
        EXPECT_FALSE (isGuideSeen());
    }
}

TEST (EditorLifecycle, ClosingClearsSolosHarmonicsAndTheTextCache)
{
    EditorFixture f (1, true);
    auto& p = *f.processor;
    // Written straight to the processor, like states a user left on; the processor lives on after
    // the editor is closed.
    p.listenMid.store (true);
    p.listenLeft.store (true);
    p.soloBay.store (3);
    p.harmonicsRequest.store (true);
    f.editor->eqDisplay.harmonicsPlaced = true;
    {
        auto image = juce::Image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        // Drawing one text puts an entry into the shared text cache. The assertion below makes
        // sure there is something for the closing editor to clear.
        drawGlowText (g, *f.editor, "MID", { 0, 0, 40, 20 }, juce::Justification::centred,
                      makeUiFont (10.0f, 0.0f, false), juce::Colours::white, false, 0.0f, 1);
    }
    ASSERT_GT (textcache::size(), 0u);

    f.editor.reset();
    EXPECT_FALSE (p.listenMid.load());
    EXPECT_FALSE (p.listenSide.load());
    EXPECT_FALSE (p.listenLeft.load());
    EXPECT_FALSE (p.listenRight.load());
    // -1 means that no bay is soloed.
    EXPECT_EQ (p.soloBay.load(), -1);
    EXPECT_FALSE (p.harmonicsRequest.load());
    EXPECT_EQ (textcache::size(), 0u);
}

TEST (EditorLifecycle, WarmUpRenderDoesNothingOnceTheEditorIsGone)
{
    EditorFixture f (0);   // the strip is hidden at the home page
    // A SafePointer becomes null when its component is deleted, so a render that comes late can
    // notice that the editor is gone.
    juce::Component::SafePointer<TAVIAudioProcessorEditor> safe (f.editor.get());
    EXPECT_TRUE (TAVIAudioProcessorEditor::warmUpRender (safe));
    f.editor.reset();
    EXPECT_FALSE (TAVIAudioProcessorEditor::warmUpRender (safe));

    EditorFixture shown (1);   // the strip is open: nothing to warm
    EXPECT_FALSE (TAVIAudioProcessorEditor::warmUpRender (shown.editor.get()));
}

TEST (EditorLifecycle, OpenPopupIsDismissedWhenTheEditorCloses)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    // A menu the editor opens at its anchor, with a result callback into the editor.
    e.addChildComponent (e.menuAnchor);
    e.menuAnchor.setBounds (100, 100, 10, 10);
    int results = 0;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&e.menuAnchor),
                        [&results] (int) { ++results; });
    // The popup must really be open, or finding no modal component after the close would prove
    // nothing.
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    f.editor.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The callback must not run at all, not even with the 0 JUCE passes for a dismissed menu.
    EXPECT_EQ (results, 0);   // nothing was chosen
}

TEST (EditorLifecycle, OpeningTheEditorLeavesTheSongUnchanged)
{
    // The flag is cleared before the editor opens, so a change found afterwards was made by the
    // opening.
    EditorFixture f (1, false, [] (TAVIAudioProcessor& p) { ProcessorTestHook::stateChanged (p).store (false); });
    EXPECT_FALSE (ProcessorTestHook::stateChanged (*f.processor).load());
    EXPECT_FALSE (f.processor->parameters.state.hasProperty ("anaSmooth"));

    // A stored smoothing is put back to Raw.
    f.editor.reset();
    f.processor->parameters.state.setProperty ("anaSmooth", 2, nullptr);
    f.openEditor (false);
    EXPECT_EQ ((int) f.processor->parameters.state.getProperty ("anaSmooth"), 0);
    // Box ids are the stored value plus one, so 0 (Raw) is id 1.
    EXPECT_EQ (f.editor->settingsMenu.smoothingBox.getSelectedId(), 1);
}

TEST (FrameLoopHooks, LinkPruningReadsTheRawUsedValue)
{
    EditorFixture f (1);
    auto& p = *f.processor;
    f.setParameter (bandParamId (3, "used"), 1.0f);
    f.setParameter (bandParamId (7, "used"), 1.0f);
    f.setParameter (bandParamId (3, "bview"), 1.0f);   // band 3 belongs to the Mid / Side view
    // The first link joins bands 3 and 7. The second has -1 in both band places, so it depends on
    // no band and must survive the pruning.
    links::Link bandToBand (0, 3, 28, 7, 0.5f), unbound (5, -1, 6, -1, 0.5f);
    // Accepting a link also adds it to the set, which is why the list holds two below.
    ASSERT_TRUE (links::LinkModel (p.linkSet).validateLink (bandToBand, nullptr));
    ASSERT_TRUE (links::LinkModel (p.linkSet).validateLink (unbound, nullptr));
    // View 0 is not the one band 3 belongs to; otherwise the first check would not tell hidden
    // from unused.
    ASSERT_EQ (f.editor->eqDisplay.currentView(), 0);

    f.tickFrames (1, 16.7);
    EXPECT_EQ (p.linkSet.getLinkList().size(), 2u);   // the view hides band 3; its link stays

    // Band 3 is still in use, so one unused end is enough to drop the link.
    f.setParameter (bandParamId (7, "used"), 0.0f);
    f.tickFrames (1, 16.7);
    ASSERT_EQ (p.linkSet.getLinkList().size(), 1u);
    EXPECT_TRUE (links::isSameLink (p.linkSet.getLinkList()[0], unbound));
}

TEST (FrameLoopHooks, TextButtonWalkSkipsHiddenGlyphAndFlatButtons)
{
    // Counts its paints instead of drawing, which makes a repaint visible to the test.
    struct Counting : juce::TextButton
    {
        int paints = 0;
        void paintButton (juce::Graphics&, bool, bool) override { ++paints; }
    };
    juce::Component root, hiddenPanel;
    Counting plain, flat, glyph, insideHidden;
    root.setBounds (0, 0, 200, 100);
    for (auto* b : { &plain, &flat, &glyph })
    {
        root.addAndMakeVisible (*b);
        b->setBounds (0, 0, 40, 20);
    }
    flat.getProperties().set ("flat", true);
    glyph.getProperties().set ("glyph", "menu");
    // addChildComponent leaves the panel hidden while the button inside it is itself visible, so
    // the parent's state is what has to stop the walk.
    root.addChildComponent (hiddenPanel);
    hiddenPanel.setBounds (0, 0, 100, 100);
    hiddenPanel.addAndMakeVisible (insideHidden);
    insideHidden.setBounds (0, 0, 40, 20);

    // Repaints are collected on the root's own image; count paints through a snapshot.
    auto countAfterWalk = [&] (bool includeFlat) {
        for (auto* b : { &plain, &flat, &glyph, &insideHidden }) b->paints = 0;
        // A buffered component is painted again only after a repaint() has marked its image as
        // stale. The first snapshot fills the images and the counts are then reset, so in the
        // second snapshot a count of 1 means that the walk asked that button to repaint.
        for (auto* b : { &plain, &flat, &glyph, &insideHidden }) b->setBufferedToImage (true);
        (void) root.createComponentSnapshot (root.getLocalBounds());   // fill the buffers
        for (auto* b : { &plain, &flat, &glyph, &insideHidden }) b->paints = 0;
        TAVIAudioProcessorEditor::repaintTextButtons (root, includeFlat);
        (void) root.createComponentSnapshot (root.getLocalBounds());
        return std::array<int, 4> { plain.paints, flat.paints, glyph.paints, insideHidden.paints };
    };

    const auto quick = countAfterWalk (false);
    EXPECT_EQ (quick[0], 1);
    EXPECT_EQ (quick[1], 0);
    EXPECT_EQ (quick[2], 0);
    EXPECT_EQ (quick[3], 0);
    const auto full = countAfterWalk (true);
    // The full walk adds the flat button; the glyph button is left out of both walks.
    EXPECT_EQ (full[0], 1);
    EXPECT_EQ (full[1], 1);
    EXPECT_EQ (full[2], 0);
}

TEST (RendererChoice, EngineFromTheSettingAndThePeersList)
{
    const juce::StringArray linux { "Software Renderer" };
    const juce::StringArray windows { "Software Renderer", "Direct2D" };
    // The result is an index into the list of engines, and -1 means that the engine is left as it
    // is.
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor ("", windows), -1);
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor ("d2d", windows), 1);
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor (juce::String ("D2D").toLowerCase(), windows), 1);
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor ("software", windows), 0);
    // "gl" is not in the list and falls back to the software renderer at index 0.
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor ("gl", linux), 0);
    EXPECT_EQ (TAVIAudioProcessorEditor::rendererIndexFor ("d2d", linux), -1);   // not offered: unchanged
}

TEST (FrameLoopTexts, BypassAndAutoGainBadge)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    f.tickFrames (1, 16.7);
    EXPECT_EQ (e.header.bypassGainButton.getButtonText(), juce::String ("Bypass & gain"));

    f.setParameter ("auto_gain", 1.0f);
    f.processor->autoGainDb.store (0.04f);
    f.tickFrames (1, 16.7);
    // 0.04 is rounded to one decimal, and the plus sign stays even when that gives zero.
    EXPECT_EQ (e.header.bypassGainButton.getButtonText(), juce::String ("Auto gain  +0.0 dB"));
    f.processor->autoGainDb.store (-3.0f);
    f.tickFrames (1, 16.7);
    EXPECT_EQ (e.header.bypassGainButton.getButtonText(), juce::String ("Auto gain  -3.0 dB"));

    f.setParameter ("bypass", 1.0f);
    f.tickFrames (1, 16.7);
    // Auto gain is still on, so bypass must win over its badge.
    EXPECT_EQ (e.header.bypassGainButton.getButtonText(), juce::String ("Bypassed"));
    EXPECT_EQ (e.header.bypassGainButton.findColour (juce::TextButton::textColourOffId), juce::Colour (paletteText));
}

TEST (FrameLoopFades, MenuOpensWithPopInAndCloses)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);
    f.tickFrames (1, 16.7);
    EXPECT_TRUE (e.settingsMenu.menuPanel.isVisible());
    EXPECT_GT (e.settingsMenu.menuPanelAlpha(), 0.0f);
    for (int i = 0; i < 40; ++i) f.tickFrames (1, 16.7);
    EXPECT_FLOAT_EQ (e.settingsMenu.menuPanelAlpha(), 1.0f);
    // The pop-in has to end on the plain identity; a leftover scale would keep the panel slightly
    // off its laid-out size.
    EXPECT_TRUE (e.settingsMenu.menuPanel.getTransform().isIdentity());

    e.header.logoButton.setToggleState (false, juce::dontSendNotification);
    for (int i = 0; i < 20; ++i) f.tickFrames (1, 16.7);
    // The panel must really be hidden, since a component that is merely transparent can still
    // catch clicks.
    EXPECT_FALSE (e.settingsMenu.menuPanel.isVisible());
}
