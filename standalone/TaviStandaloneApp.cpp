#include "standalone/TaviStandaloneApp.h"

#include "platform/StandaloneSettingsFile.h"
#include "standalone/StartupSettings.h"

namespace taviapp
{
    TaviStandaloneApp::TaviStandaloneApp()
        : callAfterDelay ([] (int ms, std::function<void()> f) { juce::Timer::callAfterDelay (ms, std::move (f)); }),
          quitMessageLoop ([] { juce::JUCEApplicationBase::quit(); })
    {
    }

    TaviStandaloneApp::~TaviStandaloneApp()
    {
        pluginHolder = nullptr;
        mainWindow = nullptr;
        appProperties.closeFiles();
    }

    const juce::String TaviStandaloneApp::getApplicationName() { return "TAVI"; }
    const juce::String TaviStandaloneApp::getApplicationVersion() { return "1.0.0"; }
    bool TaviStandaloneApp::moreThanOneInstanceAllowed() { return true; }
    void TaviStandaloneApp::anotherInstanceStarted (const juce::String&) {}

    std::unique_ptr<juce::StandalonePluginHolder> TaviStandaloneApp::createPluginHolder()
    {
        auto* settings = applyMuteFixUp (appProperties);
        return std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr,
                                                               juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
    }

    void TaviStandaloneApp::initialise (const juce::String&)
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // No display: audio and MIDI run through the holder alone.
            pluginHolder = createPluginHolder();
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        // The window's base builds the holder; the window runs the mute fix-up first.
        mainWindow = std::make_unique<TaviWindow> (getApplicationName(), background, appProperties);
        mainWindow->setVisible (true);

        if (juce::SystemStats::getEnvironmentVariable ("TAVI_OPEN_SETTINGS", {}).isNotEmpty())
        {
            juce::Component::SafePointer<TaviWindow> window (mainWindow.get());
            callAfterDelay (openSettingsDelayMs, [window] {
                if (auto* w = window.getComponent())
                    w->openSettingsCard();
            });
        }
    }

    void TaviStandaloneApp::shutdown()
    {
        // The message loop can end without a quit request (Ctrl+C in a terminal ends it
        // directly); the song is stored on that road too, as on the others.
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();
        if (mainWindow != nullptr && mainWindow->pluginHolder != nullptr)
            mainWindow->pluginHolder->savePluginState();

        pluginHolder = nullptr;
        mainWindow = nullptr;   // stores the window position; its holder stores the devices
        appProperties.saveIfNeeded();
    }

    void TaviStandaloneApp::systemRequestedQuit()
    {
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        const bool dismissed = juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

        // A modal window that keeps coming back must not keep the program from quitting.
        if (dismissed && quitRetries < maxQuitRetries)
        {
            ++quitRetries;
            callAfterDelay (quitRetryMs, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quitMessageLoop();
    }

    juce::JUCEApplicationBase* createApplication()
    {
        auto* app = new TaviStandaloneApp();
        const auto options = standalonesettings::fileOptions();
        standalonesettings::setAsideUnreadableFile (options.getDefaultFile());
        app->appProperties.setStorageParameters (options);
        return app;
    }
}

// JUCE's standalone start-up asks for the application through this name when the build
// uses a standalone application of its own.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return taviapp::createApplication();
}
