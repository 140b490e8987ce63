#pragma once

#include "standalone/TaviWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace taviapp
{
    /** The standalone program: owns the settings file "TAVI.settings", shows the main
        window (which owns JUCE's plug-in holder) or, when no display exists, runs the
        holder alone. */
    class TaviStandaloneApp : public juce::JUCEApplication
    {
    public:
        TaviStandaloneApp();
        ~TaviStandaloneApp() override;

        const juce::String getApplicationName() override;
        const juce::String getApplicationVersion() override;
        bool moreThanOneInstanceAllowed() override;
        void initialise (const juce::String& commandLine) override;
        void shutdown() override;
        void anotherInstanceStarted (const juce::String& commandLine) override;
        void systemRequestedQuit() override;

        /** A holder on the settings file, after the one-time mute fix-up. */
        std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();

        /** A quit request that keeps finding modal windows to dismiss gives up waiting
            after this many retries (100 ms apart) and quits anyway. */
        static constexpr int maxQuitRetries = 20;
        static constexpr int quitRetryMs = 100;
        static constexpr int openSettingsDelayMs = 1500;

        /** Time and the end of the message loop, as the program uses them; tests replace
            them to step time themselves and to watch the quit. */
        std::function<void (int milliseconds, std::function<void()>)> callAfterDelay;
        std::function<void()> quitMessageLoop;

        juce::ApplicationProperties appProperties;
        std::unique_ptr<TaviWindow> mainWindow;
        std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
        int quitRetries = 0;
    };

    /** The application factory that JUCE's start-up calls once: the object with its
        settings-file options. JUCE owns and deletes it. */
    juce::JUCEApplicationBase* createApplication();
}
