#pragma once

#include <juce_core/juce_core.h>

#include "processor/EditorServices.h"
class DevicePanel;
class AutomationCopies;

/** Tells the audio which band each AUTOMATION card moves: the built-in card the selected
    band, each placed copy its own band. Entries only ever change to a band, never back to
    none, and the song keeps them as "modAutoBands", written only when the text changed.
    Message thread, once a frame. */
class ModuleBandSync
{
public:
    void sync (const EditorServices&, const DevicePanel&, int selectedBand, const AutomationCopies*);

    /** After a song was loaded: the next frame writes the text again. */
    void forgetLastText() { lastText = {}; }
    const juce::String& lastWritten() const noexcept { return lastText; }

private:
    juce::String lastText;
};
