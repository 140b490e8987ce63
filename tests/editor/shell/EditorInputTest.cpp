/*
 * Drives the editor with simulated clicks, key presses and host parameter changes, then checks
 * what arrives in the processor, its undo history and the song state, and what the controls show
 * afterwards. Each test builds its own fixture, whose first argument picks the edition, and time
 * moves only when the test moves the fixture's clock. Undo tests point the history at that clock
 * before they edit, because an edit becomes an undo record only once a quiet time has passed.
 */
#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

// The zero-delay switch writes "rack_zero" as one complete host gesture, which the undo
// history takes as one step.
TEST (EditorInput, ZeroDelaySwitchWritesOneCompleteGesture)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    f.processor->history.setClock ([&f] { return f.clock.ms; });
    GestureRecorder recorder (*f.processor);

    editortest::pressButton (e.settingsMenu.zeroDelayToggle);

    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("rack_zero"));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_GT (f.processor->parameters.getRawParameterValue ("rack_zero")->load(), 0.5f);

    // The frame loop commits the finished edit once the history's quiet time has passed.
    f.tickFrames (1, 16.7);
    f.tickFrames (1, 500.0);
    EXPECT_EQ (f.processor->history.getNumUndoRecords(), 1u);

    // The attachment drives the switch back when the value changes elsewhere.
    f.setParameter ("rack_zero", 0.0f);
    EXPECT_FALSE (e.settingsMenu.zeroDelayToggle.getToggleState());
    EXPECT_EQ (e.settingsMenu.zeroDelayToggle.getButtonText(), juce::String ("Off"));
}

TEST (EditorInput, ClickOutsideTheOpenMenuClosesIt)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);

    editortest::click (e.settingsMenu.menuPanel, { 40.0f, 40.0f });   // inside: stays open
    EXPECT_TRUE (e.header.logoButton.getToggleState());
    // In this edition the panel spans x 0 to 344, so x = 600 misses it.
    editortest::click (e, { 600.0f, 300.0f });           // on the display: closes
    EXPECT_FALSE (e.header.logoButton.getToggleState());
}

TEST (EditorInput, UndoKeyReplaysTheLastEdit)
{
    EditorFixture f (1);
    f.processor->history.setClock ([&f] { return f.clock.ms; });
    auto* gain = f.processor->parameters.getParameter ("b1_gain");
    // The normalised 0 to 1 value, the same scale that setValueNotifyingHost takes, so the two can
    // be compared after the undo.
    const auto before = gain->getValue();
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.9f);
    gain->endChangeGesture();
    f.tickFrames (1, 500.0);
    ASSERT_EQ (f.processor->history.getNumUndoRecords(), 1u);

    EXPECT_TRUE (editortest::key (*f.editor, 'Z', juce::ModifierKeys::commandModifier, 'z'));
    EXPECT_NEAR (gain->getValue(), before, 1e-6f);
}

TEST (EditorInput, SettingTogglesWriteTheSongState)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& state = f.processor->parameters.state;

    e.settingsMenu.analyzerToggle.getProperties().set ("swPos", 1.0f);   // drawn at its on place
    editortest::pressButton (e.settingsMenu.analyzerToggle);
    EXPECT_FALSE ((bool) state.getProperty ("anaOn"));
    EXPECT_FALSE (f.processor->analysis.analyserOn.load());
    EXPECT_EQ (e.settingsMenu.analyzerToggle.getButtonText(), juce::String ("Off"));

    // ComboBox ids start at 1 because JUCE keeps 0 for "nothing selected", so id 2 is stored as
    // speed 1. The synchronous notification runs the change handler before the checks below.
    e.settingsMenu.speedBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) state.getProperty ("anaSpeed2"), 1);
    EXPECT_EQ (e.eqDisplay.analyser().analyzerSpeed, 1);

    // The switch slides to its new place over the next frames.
    f.tickFrames (1, 16.7);
    const float mid = e.settingsMenu.analyzerToggle.getProperties()["swPos"];
    EXPECT_GT (mid, 0.0f);
    EXPECT_LT (mid, 1.0f);
    for (int i = 0; i < 60; ++i) f.tickFrames (1, 16.7);
    // 60 frames of 16.7 ms are about one second; the slide must end on exactly 0, not merely come
    // near it.
    EXPECT_EQ ((float) e.settingsMenu.analyzerToggle.getProperties()["swPos"], 0.0f);
}

TEST (EditorInput, PresetNamedInTheSongThatNoLongerExistsIsDropped)
{
    // The callback runs before the editor is built, so the editor meets the stale name while it
    // opens.
    EditorFixture f (1, false, [] (TAVIAudioProcessor& p) { p.parameters.state.setProperty ("preset", "Gone", nullptr); });
    EXPECT_TRUE (f.editor->presetMenu.currentPresetName().isEmpty());
    EXPECT_EQ (f.editor->header.presetBox.getTextWhenNothingSelected(), juce::String ("Presets"));
}
