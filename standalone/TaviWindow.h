#pragma once

#include "editor/look/TooltipPane.h"
#include "standalone/StandaloneLooks.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>

namespace taviapp
{
    /** The standalone program's only top-level window: JUCE's standalone window (the
        editor as content, the input-muted notification bar, the plug-in holder it owns,
        its stored position and the state menu items), drawn in TAVI's look with a
        30-pixel title bar, an icon options button, and TAVI's own Audio/MIDI settings
        card in place of JUCE's device dialog. */
    class TaviWindow : public juce::StandaloneFilterWindow,
                       public juce::ComponentListener
    {
    public:
        /** The window and its holder. JUCE's window builds the holder inside its own
            constructor; the mute fix-up runs while the window's base arguments are
            evaluated, so it always precedes the holder's read of "shouldMuteInput". */
        TaviWindow (const juce::String& title, juce::Colour backgroundColour, juce::ApplicationProperties& properties);
        ~TaviWindow() override;

        void visibilityChanged() override;
        void resized() override;
        void buttonClicked (juce::Button*) override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentVisibilityChanged (juce::Component&) override;
        /** Focus that lands on the window itself (it comes back to the front, a dialog
            closes) goes on to the editor. */
        void focusGained (FocusChangeType) override;

        void applyBorderColour();
        void adoptNotificationSettingsButton();
        void openSettingsCard();

        /** The options menu: settings, save, load, reset, with its separators. */
        juce::PopupMenu buildOptionsMenu();
        /** What a chosen menu item does (0, dismissed, does nothing). */
        void handleOptionsResult (int result);

        /** The state of the processor written to a file, as "Save current state..." does
            once a file is chosen. False (and an alert) when it cannot be written. */
        bool saveStateToFile (const juce::File&);
        /** The state a file holds restored as it is, as "Load a saved state..." does
            once a file is chosen: unlike the restore at start-up, the user's file keeps
            its bands, links, drawn filters and preset name. */
        bool loadStateFromFile (const juce::File&);

        /** Asks the user for a state file (saving or loading) and calls back with it; not
            called when the chooser is cancelled. JUCE's file chooser unless replaced. */
        std::function<void (bool saving, std::function<void (const juce::File&)>)> chooseStateFile;

        static constexpr int titleBarHeight = 30;

        bool borderColourApplied = false;
        SettingsLnf settingsLnf;
        TitleLnf titleLnf;
        TitleIconButton optionsIconButton { "Options" };
        juce::Component::SafePointer<juce::Component> hiddenOptionsButton;
        juce::Component::SafePointer<juce::DialogWindow> settingsDialog;
        juce::TextButton settingsButton { "Settings..." };
        juce::Component::SafePointer<juce::Component> adoptedSettingsButton;
        /** The tooltips of the title bar (the editor shows its own). */
        TooltipPane tooltips;

        /** The window in front with the keys in its editor, as after the settings card
            closes. */
        void giveKeysToEditor();

    private:
        void layoutTitleBar();
        bool hasStoredPosition() const;
        void launchStateChooser (bool saving, std::function<void (const juce::File&)> done);
        void rememberStateFile (const juce::File&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviWindow)
    };
}
