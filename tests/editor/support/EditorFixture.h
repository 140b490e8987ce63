#pragma once

// One processor and its editor for a test, in a chosen edition, with a private
// application-data folder, the frame clock and the live key state under the test's
// control. Optionally the editor is put on the (virtual) desktop, as a host shows it.

#include "editor/look/EditorSeams.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "platform/Edition.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <memory>
#include <set>

namespace editortest
{
    struct EditorFixture
    {
        explicit EditorFixture (int edition, bool onDesktop = false,
                                std::function<void (TAVIAudioProcessor&)> beforeEditor = {})
            : editionScope (edition)
        {
            processor = std::make_unique<TAVIAudioProcessor>();
            if (beforeEditor)
                beforeEditor (*processor);
            openEditor (onDesktop);
        }

        ~EditorFixture()
        {
            editor.reset();
            processor.reset();
        }

        void openEditor (bool onDesktop)
        {
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            if (onDesktop)
                showOnDesktop (*editor);
        }

        /** Calls the frame tick every intervalMs on the fake clock, n times; returns how
            many of them did their work. */
        int tickFrames (int n, double intervalMs)
        {
            const int before = editor->workedFrames();
            for (int i = 0; i < n; ++i)
            {
                clock.advance (intervalMs);
                editor->frameTick();
            }
            return editor->workedFrames() - before;
        }

        void setParameter (const juce::String& id, float plainValue)
        {
            auto* p = processor->parameters.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        }

        ScopedEditionOverride editionScope;
        TempAppData appData;
        FakeClock clock;
        juce::ModifierKeys modifiers;
        std::set<int> keysDown;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, [this] { return modifiers; },
                                    [this] (int k) { return keysDown.count (k) > 0; } } };
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };
}
