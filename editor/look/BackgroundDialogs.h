#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The dialogs of the background rows: the file chooser and the warning box. Empty
    functions mean the real ones (the operating system's file dialog through JUCE's file
    chooser, opened asynchronously for one file; JUCE's asynchronous message box with the
    warning icon); tests fill them so that no dialog opens and they see what would have
    been asked or said. Message thread. */
struct BackgroundDialogs
{
    using Chosen = std::function<void (const juce::File&)>;
    /** title, start folder, patterns, and what to do with the chosen file (an empty file
        for a cancelled dialog). */
    std::function<void (const juce::String& title, const juce::File& folder, const juce::String& patterns, Chosen)> chooseFile;
    std::function<void (const juce::String& title, const juce::String& text)> warn;

    /** Opens the chooser; a real one is kept in holder, replacing (and deleting) the one
        before it. */
    void choose (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& folder,
                 const juce::String& patterns, Chosen onChosen) const
    {
        if (chooseFile)
        {
            chooseFile (title, folder, patterns, std::move (onChosen));
            return;
        }
        holder = std::make_unique<juce::FileChooser> (title, folder, patterns, true);
        holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) {
                                 onChosen (chooser.getResult());
                             });
    }

    void showWarning (const juce::String& title, const juce::String& text) const
    {
        if (warn)
            warn (title, text);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
    }
};

/** The dialogs every editor of the process uses (message thread). */
BackgroundDialogs& backgroundDialogs() noexcept;

/** Puts other dialogs in place for its lifetime and restores the ones before it. */
struct ScopedBackgroundDialogs
{
    explicit ScopedBackgroundDialogs (BackgroundDialogs replacement) : previous (backgroundDialogs())
    {
        backgroundDialogs() = std::move (replacement);
    }
    ~ScopedBackgroundDialogs() { backgroundDialogs() = std::move (previous); }

    ScopedBackgroundDialogs (const ScopedBackgroundDialogs&) = delete;
    ScopedBackgroundDialogs& operator= (const ScopedBackgroundDialogs&) = delete;

private:
    BackgroundDialogs previous;
};
