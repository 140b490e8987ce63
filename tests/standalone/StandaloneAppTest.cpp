#include "standalone/StandaloneTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace standalonetest;

namespace
{
    struct StartCase
    {
        const char* name;
        std::function<void (juce::PropertiesFile&)> stored;   // the settings file before the start
        bool expectMuted;
        bool expectMuteKeyAfterStart;                          // "shouldMuteInput" still in the file
    };
}

// The stored input mute at start: an old file's unmuted input is muted once; after that the
// user's choice stands.
TEST (StandaloneApp, StartMuteTable)
{
    const StartCase cases[] = {
        { "old file, unmuted, no marker", [] (juce::PropertiesFile& f) { f.setValue ("shouldMuteInput", false); }, true, false },
        { "fresh machine", [] (juce::PropertiesFile&) {}, true, false },
        { "unmuted after the fix-up", [] (juce::PropertiesFile& f) {
              f.setValue ("taviMuteDefaultFixed", true);
              f.setValue ("shouldMuteInput", false); }, false, true },
        { "muted after the fix-up", [] (juce::PropertiesFile& f) {
              f.setValue ("taviMuteDefaultFixed", true);
              f.setValue ("shouldMuteInput", true); }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppFixture fx;
        writeSettings (c.stored);
        fx.app->initialise ({});
        ASSERT_NE (fx.app->mainWindow, nullptr);

        EXPECT_EQ ((bool) fx.app->mainWindow->pluginHolder->getMuteInputValue().getValue(), c.expectMuted);
        auto file = readSettings();
        EXPECT_TRUE (file->getBoolValue ("taviMuteDefaultFixed", false));
        EXPECT_EQ (file->containsKey ("shouldMuteInput"), c.expectMuteKeyAfterStart);
    }
}

// The user unmutes, quits and starts again: the input stays unmuted.
TEST (StandaloneApp, UnmutingSurvivesARestart)
{
    TempAppData folder;
    for (int run = 0; run < 2; ++run)
    {
        editortest::tolerateXErrors();
        std::unique_ptr<taviapp::TaviStandaloneApp> app (static_cast<taviapp::TaviStandaloneApp*> (taviapp::createApplication()));
        app->initialise ({});
        auto& mute = app->mainWindow->pluginHolder->getMuteInputValue();
        if (run == 0)
        {
            EXPECT_TRUE ((bool) mute.getValue());
            mute.setValue (false);
        }
        else
        {
            EXPECT_FALSE ((bool) mute.getValue());
        }
        app->shutdown();
    }
    EXPECT_FALSE (readSettings()->getBoolValue ("shouldMuteInput", true));
}

// The stored window position: used (held on the display) when both keys are stored, the
// window centred otherwise.
TEST (StandaloneApp, WindowPositionFromSettings)
{
    struct PosCase { int x, y; bool centred; };
    for (const auto& c : { PosCase { -100, 50, true }, PosCase { 40, -100, true }, PosCase { 120, 80, false } })
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        AppFixture fx;
        writeSettings ([&] (juce::PropertiesFile& f) { f.setValue ("windowX", c.x); f.setValue ("windowY", c.y); });
        fx.app->initialise ({});
        auto& w = *fx.app->mainWindow;
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        if (c.centred)
        {
            EXPECT_EQ (w.getX(), area.getCentreX() - w.getWidth() / 2);
            EXPECT_EQ (w.getY(), area.getCentreY() - w.getHeight() / 2);
        }
        else
        {
            EXPECT_EQ (w.getPosition(), juce::Point<int> (c.x, c.y));
        }
    }
}

// At shutdown the window stores its position and the holder its devices and mute state.
TEST (StandaloneApp, ShutdownStoresWindowAndDevices)
{
    AppFixture fx;
    fx.app->initialise ({});
    fx.app->mainWindow->setTopLeftPosition (70, 90);
    fx.app->shutdown();
    fx.app.reset();

    auto file = readSettings();
    EXPECT_EQ (file->getIntValue ("windowX"), 70);
    EXPECT_EQ (file->getIntValue ("windowY"), 90);
    EXPECT_TRUE (file->containsKey ("audioSetup"));
    EXPECT_TRUE (file->getBoolValue ("shouldMuteInput", false));
    EXPECT_EQ (file->getFile(), appDataFolder().getChildFile ("TAVI.settings"));
}

// A message loop that ends without a quit request (a keyboard break in the terminal) still
// stores the song: the next start finds the edited value.
TEST (StandaloneApp, ShutdownWithoutAQuitRequestKeepsTheSong)
{
    const auto attack = [] (taviapp::TaviStandaloneApp& app) -> juce::AudioProcessorParameter& {
        for (auto* p : app.mainWindow->pluginHolder->processor->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == "env_att")
                return *p;
        throw std::runtime_error ("no env_att");
    };

    TempAppData folder;
    for (int run = 0; run < 2; ++run)
    {
        editortest::tolerateXErrors();
        std::unique_ptr<taviapp::TaviStandaloneApp> app (static_cast<taviapp::TaviStandaloneApp*> (taviapp::createApplication()));
        app->initialise ({});
        if (run == 0)
        {
            EXPECT_GT (std::abs (attack (*app).getValue() - 0.625f), 0.01f);
            attack (*app).setValueNotifyingHost (0.625f);
        }
        else
        {
            EXPECT_NEAR (attack (*app).getValue(), 0.625f, 1.0e-4f);
        }
        app->shutdown();
    }
    EXPECT_TRUE (readSettings()->getValue ("filterState").isNotEmpty());
}

// The window under the virtual display: titled "TAVI", the editor as content below a
// 30-pixel title bar, the options icon button 8 pixels into the title bar.
TEST (StandaloneApp, WindowOpensWithEditorAndTitleBar)
{
    AppFixture fx;
    fx.app->initialise ({});
    ASSERT_NE (fx.app->mainWindow, nullptr);
    EXPECT_EQ (fx.app->pluginHolder, nullptr);
    auto& w = *fx.app->mainWindow;

    EXPECT_EQ (w.getName(), "TAVI");
    EXPECT_TRUE (w.isVisible());
    EXPECT_TRUE (w.isOnDesktop());
    EXPECT_EQ (w.getTitleBarHeight(), 30);

    const auto bar = w.getTitleBarArea();
    EXPECT_EQ (w.optionsIconButton.getBounds(), juce::Rectangle<int> (bar.getX() + 8, bar.getY() + 5, 28, 20));
    EXPECT_TRUE (w.optionsIconButton.isVisible());
    ASSERT_NE (w.hiddenOptionsButton.getComponent(), nullptr);
    EXPECT_FALSE (w.hiddenOptionsButton->isVisible());

    auto* content = w.getContentComponent();
    ASSERT_NE (content, nullptr);
    juce::AudioProcessorEditor* editor = nullptr;
    for (auto* child : content->getChildren())
        if (auto* e = dynamic_cast<juce::AudioProcessorEditor*> (child))
            editor = e;
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 980);
    // The taller title bar took nothing from the editor.
    EXPECT_EQ (w.getHeight(), 1 + 30 + content->getHeight() + 1);
    EXPECT_EQ (content->getHeight(), editor->getHeight() + 30);   // the muted input's notification bar
}

// "TAVI_OPEN_SETTINGS": any non-empty value, even "0", opens the card 1500 ms after start.
TEST (StandaloneApp, OpenSettingsVariableOpensTheCardLater)
{
    {
        AppFixture fx;
        unsetenv ("TAVI_OPEN_SETTINGS");
        fx.app->initialise ({});
        EXPECT_TRUE (fx.delayed.empty());
    }
    {
        AppFixture fx;
        setenv ("TAVI_OPEN_SETTINGS", "0", 1);
        fx.app->initialise ({});
        unsetenv ("TAVI_OPEN_SETTINGS");
        ASSERT_EQ (fx.delayed.size(), 1u);
        EXPECT_EQ (fx.delayed[0].ms, 1500);
        EXPECT_EQ (openCard (*fx.app->mainWindow), nullptr);
        fx.runDelayed();
        EXPECT_NE (openCard (*fx.app->mainWindow), nullptr);
    }
    {
        // The window is gone when the time comes: nothing happens.
        AppFixture fx;
        setenv ("TAVI_OPEN_SETTINGS", "yes", 1);
        fx.app->initialise ({});
        unsetenv ("TAVI_OPEN_SETTINGS");
        fx.app->mainWindow.reset();
        EXPECT_EQ (fx.runDelayed(), 1);
    }
}

// A quit request saves the processor state and quits; with the card open it closes the
// card first and quits 100 ms later.
TEST (StandaloneApp, QuitClosesModalWindowsFirst)
{
    AppFixture fx;
    fx.app->initialise ({});
    auto& w = *fx.app->mainWindow;

    w.openSettingsCard();
    ASSERT_NE (openCard (w), nullptr);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    fx.app->systemRequestedQuit();
    EXPECT_EQ (fx.quits, 0);
    ASSERT_EQ (fx.delayed.size(), 1u);
    EXPECT_EQ (fx.delayed[0].ms, 100);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (readSettings()->getValue ("filterState").isNotEmpty() || fx.app->appProperties.getUserSettings()->containsKey ("filterState"));

    fx.runDelayed();
    EXPECT_EQ (fx.quits, 1);
    EXPECT_TRUE (fx.delayed.empty());
}

// A modal window that keeps coming back cannot keep the program from quitting: after 20
// retries (about 2 s) it quits anyway.
TEST (StandaloneApp, QuitRetryIsBounded)
{
    AppFixture fx;
    fx.app->initialise ({});

    juce::Component stubborn;
    stubborn.setSize (50, 50);
    editortest::showOnDesktop (stubborn);

    int requests = 0;
    for (; requests < 100 && fx.quits == 0; ++requests)
    {
        stubborn.enterModalState (false);
        if (requests == 0)
            fx.app->systemRequestedQuit();
        else
            fx.runDelayed();
    }
    EXPECT_EQ (fx.quits, 1);
    EXPECT_EQ (requests, 1 + taviapp::TaviStandaloneApp::maxQuitRetries);
    EXPECT_EQ (taviapp::TaviStandaloneApp::maxQuitRetries * taviapp::TaviStandaloneApp::quitRetryMs, 2000);
    stubborn.exitModalState (0);
}

// The settings file sits beside the appearance settings, as JUCE's XML properties file,
// behind a lock that programs sharing the file share.
TEST (StandaloneApp, SettingsFileOptions)
{
    TempAppData folder;
    const auto options = standalonesettings::fileOptions();
    EXPECT_EQ (options.getDefaultFile(), folder.folder.getChildFile ("TAVI.settings"));
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.commonToAllUsers);
    ASSERT_NE (options.processLock, nullptr);
    EXPECT_EQ (standalonesettings::fileOptions().processLock, options.processLock);

    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("k", 1); });
    EXPECT_EQ (readSettings()->getIntValue ("k"), 1);
    auto xml = juce::parseXML (folder.folder.getChildFile ("TAVI.settings"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
}

// A settings file with bytes that are not UTF-8 inside a value would hang the program at
// its start (JUCE's parser never returns on it): it is moved aside, kept for the user,
// and the program starts with fresh settings. A readable file stays where it is.
TEST (StandaloneApp, UnreadableSettingsFileIsSetAside)
{
    TempAppData folder;
    const auto file = standalonesettings::settingsFile();
    const std::string bad = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                            "<VALUE name=\"windowX\" val=\"x>\xa3\xa6y\"/></PROPERTIES>\n";
    ASSERT_TRUE (file.replaceWithData (bad.data(), bad.size()));

    ASSERT_TRUE (standalonesettings::setAsideUnreadableFile (file));
    EXPECT_FALSE (file.existsAsFile());
    juce::MemoryBlock kept;
    ASSERT_TRUE (standalonesettings::unreadableCopyOf (file).loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (bad.data(), bad.size()));

    juce::ApplicationProperties properties;
    properties.setStorageParameters (standalonesettings::fileOptions());
    ASSERT_NE (properties.getUserSettings(), nullptr);
    EXPECT_TRUE (properties.getUserSettings()->getAllProperties().size() == 0);
    properties.getUserSettings()->setValue ("windowX", 12);
    properties.saveIfNeeded();
    properties.closeFiles();

    EXPECT_FALSE (standalonesettings::setAsideUnreadableFile (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (readSettings()->getIntValue ("windowX"), 12);
}
