// A press that closes a popup menu: which press it was, as told by the menu windows the
// editor's look and feel prepares.

#include "editor/look/PopupPress.h"

#include "editor/look/EditorSeams.h"

namespace
{
    /** The press that closed a popup, by the press counter. */
    bool anyClosingPress = false;
    int closingPress = 0;

    struct MenuWatcher : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& window) override
        {
            // A press outside the menu hides it before that press reaches anything else;
            // Escape and a chosen item hide it with no button down. The buttons are those
            // of the event being handled, not the live ones: a quick click is often over
            // by the time its press is handled.
            if (! window.isVisible() && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                popupPress::notePopupClosedByPress();
        }

        void componentBeingDeleted (juce::Component& window) override { window.removeComponentListener (this); }
    };

    MenuWatcher& watcher()
    {
        static MenuWatcher instance;
        return instance;
    }
}

namespace popupPress
{
    void watchMenuWindow (juce::Component& window)
    {
        window.addComponentListener (&watcher());
    }

    bool pressClosedPopup() noexcept
    {
        return anyClosingPress && closingPress == editorSeams().pressCounter();
    }

    void notePopupClosedByPress() noexcept
    {
        anyClosingPress = true;
        closingPress = editorSeams().pressCounter();
    }
}
