/*
 * Builds on JUCE's standalone window by hiding two of its buttons, drawing its own in their place
 * and sending their clicks to its own options menu and settings card. The base constructor creates
 * the plug-in holder and the content, so the constructor here works on what already exists. Later
 * changes arrive through callbacks: resizing and showing the window, component listening on the
 * covered button and the open dialog, and asynchronous results from menu, chooser and modal
 * dialog. Those results can come after the window has gone, so they hold a SafePointer to it.
 * Settings, state files and the editor are all reached through pluginHolder.
 */
#include "standalone/TaviWindow.h"

#include "platform/WindowBorder.h"
#include "processor/TAVIAudioProcessor.h"
#include "standalone/SettingsCard.h"
#include "standalone/StartupSettings.h"

namespace taviapp
{
    namespace
    {
        // Holds the processor's user-file flag for the length of one load.
        struct ScopedUserFileLoad
        {
            // Accepts null, in which case both constructor and destructor do nothing.
            explicit ScopedUserFileLoad (TAVIAudioProcessor* p) : processor (p)
            {
                if (processor != nullptr)
                    previous = processor->markUserStateFileLoad (true);
            }
            ~ScopedUserFileLoad()
            {
                if (processor != nullptr)
                    processor->markUserStateFileLoad (previous);
            }
            TAVIAudioProcessor* processor;
            // What the flag was before this load. The destructor puts it back instead of plain
            // false, so a load nested in another leaves the outer one's flag standing.
            bool previous = false;
        };
    }

    // Order matters here: the content size and window bounds are read before the look and title
    // bar change them, and the icon button is laid out last, once the size is final.
    TaviWindow::TaviWindow (const juce::String& title, juce::Colour backgroundColour, juce::ApplicationProperties& appProperties)
        : juce::StandaloneFilterWindow (title, backgroundColour,
                                        applyMuteFixUp (appProperties),   // before the base builds the holder
                                        false, juce::String(), nullptr, {}, false)
    {
        borderColourApplied = false;

        optionsIconButton.setTooltip ("Options");
        optionsIconButton.setRepaintsOnMouseActivity (true);
        optionsIconButton.setTriggeredOnMouseDown (true);
        optionsIconButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The title bar's buttons never hold the keys: Return must not open the menu.
        for (juce::Button* b : { (juce::Button*) &optionsIconButton, (juce::Button*) &settingsButton })
        {
            // Two separate settings: the first keeps the button from taking keyboard focus at all,
            // the second stops a click on it from moving the focus away from the editor.
            b->setWantsKeyboardFocus (false);
            b->setMouseClickGrabsKeyboardFocus (false);
        }

        hiddenOptionsButton = nullptr;
        settingsDialog = nullptr;
        adoptedSettingsButton = nullptr;
        settingsButton.onClick = [this] { openSettingsCard(); };

        adoptNotificationSettingsButton();

        // The taller title bar must not take its pixels from the editor.
        const auto contentSize = getContentComponent() != nullptr ? getContentComponent()->getLocalBounds() : juce::Rectangle<int>();
        // The bounds as the base left them, kept as the reference for centring again below.
        const auto placed = getBounds();
        setLookAndFeel (&titleLnf);
        setTitleBarHeight (titleBarHeight);
        // Sizing by content lets the window grow around the editor by whatever the new title bar
        // adds, so the editor keeps its width and height.
        if (getContentComponent() != nullptr)
            setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());

        // A window the base centred stays centred at its new size.
        if (! hasStoredPosition())
            setTopLeftPosition (placed.getX() - (getWidth() - placed.getWidth()) / 2,
                                placed.getY() - (getHeight() - placed.getHeight()) / 2);

        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == "Options")
                {
                    // The base owns this button and goes on laying it out, so it is hidden and
                    // kept away from the keys instead of being deleted. It is found by its caption
                    // because the base gives no access to it.
                    hiddenOptionsButton = button;
                    button->setVisible (false);
                    button->setWantsKeyboardFocus (false);
                    button->setMouseClickGrabsKeyboardFocus (false);
                }

        // The explicit Component call is JUCE's way to add a child straight to a ResizableWindow,
        // whose own version asserts in debug builds because children normally belong in the
        // content component.
        juce::Component::addAndMakeVisible (optionsIconButton);
        optionsIconButton.onClick = [this] { buttonClicked (&optionsIconButton); };

        layoutTitleBar();
        juce::Component::addChildComponent (tooltips);
    }

    // Runs before the base destructor, while the content still exists. Everything that points at
    // members of this class has to be detached here, since those members are destroyed before the
    // base cleans up.
    TaviWindow::~TaviWindow()
    {
        if (auto* adopted = adoptedSettingsButton.getComponent())
            adopted->removeComponentListener (this);

        // The card works on the holder that the base deletes below: a dialog still open
        // (the program closed from its close button) goes first.
        if (auto* dialog = settingsDialog.getComponent())
            delete dialog;

        // titleLnf is a member and dies before the base window does, so the window must stop using
        // it first.
        setLookAndFeel (nullptr);
        hiddenOptionsButton = nullptr;
        settingsDialog = nullptr;
        adoptedSettingsButton = nullptr;
    }

    // Tells whether the user's last position was restored. Both coordinates must be there: a
    // missing key reads as -100, so a stored windowX of 200 without a windowY still counts as not
    // stored.
    bool TaviWindow::hasStoredPosition() const
    {
        constexpr int notStored = -100;
        if (auto* settings = pluginHolder->settings.get())
            return settings->getIntValue ("windowX", notStored) != notStored && settings->getIntValue ("windowY", notStored) != notStored;
        return false;
    }

    void TaviWindow::visibilityChanged()
    {
        juce::StandaloneFilterWindow::visibilityChanged();
        applyBorderColour();
    }

    void TaviWindow::resized()
    {
        // The base lays out its own title bar first; the icon button is placed afterwards.
        juce::StandaloneFilterWindow::resized();
        applyBorderColour();
        layoutTitleBar();
    }

    void TaviWindow::layoutTitleBar()
    {
        const auto area = getTitleBarArea();
        // Centres the 20-pixel button vertically: in a 30-pixel bar it starts (30 - 20) / 2 = 5
        // pixels down.
        optionsIconButton.setBounds (area.getX() + 8, area.getY() + (area.getHeight() - 20) / 2, 28, 20);

        if (auto* hidden = hiddenOptionsButton.getComponent())
            if (hidden->isVisible())
                hidden->setVisible (false);
    }

    // Makes its request once per window. Without a peer the flag stays false, so the next resize
    // or visibility change tries again.
    void TaviWindow::applyBorderColour()
    {
        if (borderColourApplied)
            return;

        auto* peer = getPeer();   // the window's own, or its parent's when not on the desktop
        if (peer == nullptr)
            return;

        requestNoWindowBorderColour (peer->getNativeHandle());
        borderColourApplied = true;
    }

    // Covers JUCE's "Settings..." button in the notification bar with settingsButton, which opens
    // the card. It can be called repeatedly: it lets go of the earlier button first, then searches
    // the children of each content child. If none matches, nothing is adopted.
    void TaviWindow::adoptNotificationSettingsButton()
    {
        if (auto* adopted = adoptedSettingsButton.getComponent())
            adopted->removeComponentListener (this);
        adoptedSettingsButton = nullptr;

        auto* content = getContentComponent();
        if (content == nullptr || content->getNumChildComponents() == 0)
            return;

        for (auto* child : content->getChildren())
        {
            // The editor is skipped so that a button of its own with the same caption is never
            // taken over.
            if (dynamic_cast<juce::AudioProcessorEditor*> (child) != nullptr)
                continue;

            for (auto* grandChild : child->getChildren())
            {
                // settingsButton carries the same caption and may already sit in this bar from an
                // earlier call, so it is ruled out by address.
                auto* button = dynamic_cast<juce::TextButton*> (grandChild);
                if (button == nullptr || button == &settingsButton || button->getButtonText() != "Settings...")
                    continue;

                button->setVisible (false);
                button->addComponentListener (this);
                adoptedSettingsButton = button;
                // This changes the child list the loop is walking, so the function must return
                // without taking another step in it.
                child->addAndMakeVisible (settingsButton);
                settingsButton.toFront (false);
                settingsButton.setBounds (button->getBounds());
                return;
            }
        }
    }

    // Keeps settingsButton over the covered button whenever the notification bar lays itself out
    // again.
    void TaviWindow::componentMovedOrResized (juce::Component& component, bool, bool)
    {
        if (&component == adoptedSettingsButton.getComponent())
            settingsButton.setBounds (component.getBounds());
    }

    // Serves two senders: the settings dialog being hidden, and the covered button being shown
    // again. Hiding that button calls this method once more, but it is then invisible and neither
    // test matches, so the recursion ends.
    void TaviWindow::componentVisibilityChanged (juce::Component& component)
    {
        if (&component == settingsDialog.getComponent() && ! component.isVisible())
        {
            giveKeysToEditor();
            return;
        }
        if (&component == adoptedSettingsButton.getComponent() && component.isVisible())
            component.setVisible (false);
    }

    //==============================================================================
    juce::PopupMenu TaviWindow::buildOptionsMenu()
    {
        // The item numbers are the results handleOptionsResult switches on. 0 must stay unused, as
        // JUCE reports a dismissed menu with it.
        juce::PopupMenu m;
        m.setLookAndFeel (&titleLnf);
        m.addItem (1, "Audio/MIDI Settings...");
        m.addSeparator();
        m.addItem (2, "Save current state...");
        m.addItem (3, "Load a saved state...");
        m.addSeparator();
        m.addItem (4, "Reset to default state");
        return m;
    }

    void TaviWindow::buttonClicked (juce::Button* button)
    {
        juce::Component::SafePointer<TaviWindow> weak (this);
        buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button), [weak] (int result) {
            if (auto* window = weak.getComponent())
                window->handleOptionsResult (result);
        });
    }

    void TaviWindow::handleOptionsResult (int result)
    {
        juce::Component::SafePointer<TaviWindow> weak (this);
        switch (result)
        {
            case 1:
                openSettingsCard();
                break;
            case 2:
                launchStateChooser (true, [weak] (const juce::File& f) { if (auto* w = weak.getComponent()) w->saveStateToFile (f); });
                break;
            case 3:
                launchStateChooser (false, [weak] (const juce::File& f) { if (auto* w = weak.getComponent()) w->loadStateFromFile (f); });
                break;
            case 4:
                resetToDefaultState();
                // The rebuilt notification bar has a new "Settings..." button of JUCE's.
                adoptNotificationSettingsButton();
                break;
            default:
                break;
        }
    }

    void TaviWindow::launchStateChooser (bool saving, std::function<void (const juce::File&)> done)
    {
        if (chooseStateFile)
        {
            chooseStateFile (saving, std::move (done));
            return;
        }

        auto& holder = *pluginHolder;
        // launchAsync returns at once, so the chooser has to outlive this call; the holder keeps
        // it. Assigning a new one destroys the chooser of an earlier request.
        holder.stateFileChooser = std::make_unique<juce::FileChooser> (saving ? TRANS ("Save current state") : TRANS ("Load a saved state"),
                                                                      holder.getLastFile(),
                                                                      juce::StandalonePluginHolder::getFilePatterns ({}));
        const auto chooserFlags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting
                                  : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        holder.stateFileChooser->launchAsync (chooserFlags, [done] (const juce::FileChooser& fc) {
            // A cancelled chooser yields an empty File, and then nothing is called.
            if (fc.getResult() != juce::File())
                done (fc.getResult());
        });
    }

    void TaviWindow::rememberStateFile (const juce::File& file)
    {
        // The holder's getLastFile reads this same key, so the next chooser starts from this file.
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue ("lastStateFile", file.getFullPathName());
    }

    bool TaviWindow::saveStateToFile (const juce::File& file)
    {
        auto* processor = getAudioProcessor();
        if (processor == nullptr)
            return false;

        // Remembered before writing, so the path is kept even if the write fails.
        rememberStateFile (file);
        juce::MemoryBlock data;
        processor->getStateInformation (data);
        if (file.replaceWithData (data.getData(), data.getSize()))
            return true;

        juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, TRANS ("Error whilst saving"),
                                                TRANS ("Couldn't write to the specified file!"));
        return false;
    }

    // True means the file was read and its bytes were handed to the processor; setStateInformation
    // reports nothing back about whether it could use them.
    bool TaviWindow::loadStateFromFile (const juce::File& file)
    {
        auto* processor = getAudioProcessor();
        if (processor == nullptr)
            return false;

        rememberStateFile (file);
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, TRANS ("Error whilst loading"),
                                                    TRANS ("Couldn't read from the specified file!"));
            return false;
        }

        // Must be alive during setStateInformation, and resets the flag on leaving the function. A
        // processor of another type gives null here and is loaded without the flag.
        const ScopedUserFileLoad userFile (dynamic_cast<TAVIAudioProcessor*> (processor));
        processor->setStateInformation (data.getData(), (int) data.getSize());
        return true;
    }

    //==============================================================================
    void TaviWindow::openSettingsCard()
    {
        // One card at a time. The SafePointer becomes null when the dialog is deleted, and the
        // next call then builds a new one.
        if (auto* open = settingsDialog.getComponent())
        {
            open->toFront (true);
            return;
        }

        auto card = std::make_unique<SettingsCard> (*pluginHolder, settingsLnf);
        const int h = card->layoutRows (false);
        card->setBounds (card->getX(), card->getY(), SettingsCard::cardWidth, h);

        juce::DialogWindow::LaunchOptions o;
        // The dialog takes ownership of the card here and deletes it with itself.
        o.content.setOwned (card.release());
        o.dialogTitle = "Audio / MIDI";
        o.dialogBackgroundColour = juce::Colour (colours::ink);
        o.escapeKeyTriggersCloseButton = true;
        o.useNativeTitleBar = false;
        o.resizable = false;
        o.componentToCentreAround = this;

        if (auto* dialog = o.launchAsync())
        {
            // The dialog is already sized and placed by launchAsync. Changing its look and title
            // bar alters the space around the card, so the content size is set again afterwards,
            // and centring comes last because it uses the final width and height.
            dialog->setLookAndFeel (&settingsLnf);
            dialog->setTitleBarHeight (0);
            dialog->setDropShadowEnabled (true);
            dialog->setContentComponentSize (SettingsCard::cardWidth, h);
            dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());
            settingsDialog = dialog;

            // The moment the card goes, the keys go back to the editor (without a window
            // manager nobody else would give this window the focus again).
            dialog->addComponentListener (this);
            juce::Component::SafePointer<TaviWindow> weak (this);
            // Runs once the dialog's modal state has ended. Hiding the dialog may trigger
            // giveKeysToEditor while the window is still blocked, and focusGained then returns
            // early; this call makes up for it.
            juce::ModalComponentManager::getInstance()->attachCallback (dialog, juce::ModalCallbackFunction::create ([weak] (int) {
                if (auto* window = weak.getComponent())
                    window->focusGained (focusChangedDirectly);
            }));
        }
    }

    void TaviWindow::giveKeysToEditor()
    {
        // A hidden or minimised window is not brought up just to receive the keys.
        if (! isShowing())
            return;
        toFront (true);
        focusGained (focusChangedDirectly);   // at once unless the card still holds the window
    }

    void TaviWindow::focusGained (FocusChangeType)
    {
        // The window itself has no keys of its own: they belong to the editor.
        if (isCurrentlyBlockedByAnotherModalComponent())
            return;
        // The editor can be missing, and so can the processor. Passing true counts focus in a
        // child of the editor as well, so a text field being typed in there keeps it.
        if (auto* editor = pluginHolder != nullptr && pluginHolder->processor != nullptr ? pluginHolder->processor->getActiveEditor() : nullptr)
            if (editor->isShowing() && ! editor->hasKeyboardFocus (true))
                editor->grabKeyboardFocus();
    }
}
