#include "standalone/StandaloneTestSupport.h"

#include "parameters/ParameterLayout.h"
#include "platform/WindowBorder.h"
#include "processor/TAVIAudioProcessor.h"

using namespace standalonetest;

namespace
{
    /** The main window on its own settings file, as the application builds it. */
    struct WindowFixture
    {
        WindowFixture()
        {
            editortest::tolerateXErrors();
            properties.setStorageParameters (standalonesettings::fileOptions());
            window = std::make_unique<taviapp::TaviWindow> ("TAVI", juce::Colours::black, properties);
        }

        ~WindowFixture()
        {
            window.reset();
            properties.closeFiles();
        }

        TAVIAudioProcessor& processor() { return *dynamic_cast<TAVIAudioProcessor*> (window->getAudioProcessor()); }

        float plain (const juce::String& id)
        {
            auto* p = processor().parameters.getParameter (id);
            return p->convertFrom0to1 (p->getValue());
        }

        void setPlain (const juce::String& id, float v)
        {
            auto* p = processor().parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        /** The notification bar of the content, or null when none. */
        juce::Component* notificationBar()
        {
            for (auto* child : window->getContentComponent()->getChildren())
                if (dynamic_cast<juce::AudioProcessorEditor*> (child) == nullptr)
                    return child;
            return nullptr;
        }

        TempAppData appData;
        juce::ApplicationProperties properties;
        std::unique_ptr<taviapp::TaviWindow> window;
    };

    struct MenuRow
    {
        int id;
        juce::String text;
        bool separator;
    };
}

// The options menu: four items and two separators in order, all enabled and unticked.
TEST (TaviWindow, OptionsMenuItems)
{
    WindowFixture fx;
    auto menu = fx.window->buildOptionsMenu();
    std::vector<MenuRow> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.itemID, item.text, item.isSeparator });
        if (! item.isSeparator)
        {
            EXPECT_TRUE (item.isEnabled) << item.text;
            EXPECT_FALSE (item.isTicked) << item.text;
        }
    }
    const std::vector<MenuRow> want = {
        { 1, "Audio/MIDI Settings...", false }, { 0, "", true },
        { 2, "Save current state...", false }, { 3, "Load a saved state...", false }, { 0, "", true },
        { 4, "Reset to default state", false } };
    ASSERT_EQ (rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ (rows[i].separator, want[i].separator) << i;
        if (! want[i].separator)
        {
            EXPECT_EQ (rows[i].id, want[i].id) << i;
            EXPECT_EQ (rows[i].text, want[i].text) << i;
        }
    }

    // Dismissed: nothing happens.
    fx.window->handleOptionsResult (0);
    EXPECT_EQ (openCard (*fx.window), nullptr);
    fx.window->handleOptionsResult (1);
    EXPECT_NE (openCard (*fx.window), nullptr);
}

// The notification bar's "Settings..." opens TAVI's card, also after "Reset to default
// state" rebuilt the bar with a new button of JUCE's.
TEST (TaviWindow, NotificationSettingsOpensTheCard)
{
    WindowFixture fx;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "at start" : "after reset");
        if (round == 1)
        {
            fx.processor().parameters.state.setProperty ("preset", "U:Before reset", nullptr);
            fx.window->handleOptionsResult (4);
            EXPECT_FALSE (fx.processor().parameters.state.hasProperty ("preset"));   // a fresh processor
        }

        auto* bar = fx.notificationBar();
        ASSERT_NE (bar, nullptr);
        EXPECT_TRUE (bar->isVisible());   // the input starts muted
        juce::Button* visibleSettings = nullptr;
        int hiddenSettings = 0;
        for (auto* child : bar->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                if (b->getButtonText() == "Settings...")
                {
                    if (b->isVisible()) visibleSettings = b;
                    else ++hiddenSettings;
                }
        ASSERT_EQ (visibleSettings, &fx.window->settingsButton);
        EXPECT_EQ (hiddenSettings, 1);
        EXPECT_EQ (fx.window->settingsButton.getBounds(), fx.window->adoptedSettingsButton->getBounds());

        // JUCE's button cannot come back.
        fx.window->adoptedSettingsButton->setVisible (true);
        EXPECT_FALSE (fx.window->adoptedSettingsButton->isVisible());

        editortest::pressButton (*visibleSettings);
        ASSERT_NE (openCard (*fx.window), nullptr);
        EXPECT_EQ (fx.window->settingsDialog->getName(), "Audio / MIDI");
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), "Audio/MIDI Settings");

        // Asked again, the open dialog only comes to the front.
        auto* first = fx.window->settingsDialog.getComponent();
        fx.window->openSettingsCard();
        EXPECT_EQ (fx.window->settingsDialog.getComponent(), first);
        delete first;
    }
}

// The card's dialog: borderless in TAVI's look, 360 wide, as high as the card.
TEST (TaviWindow, SettingsDialogShape)
{
    WindowFixture fx;
    fx.window->openSettingsCard();
    auto* card = openCard (*fx.window);
    ASSERT_NE (card, nullptr);
    auto* dialog = fx.window->settingsDialog.getComponent();
    EXPECT_EQ (dialog->getTitleBarHeight(), 0);
    EXPECT_EQ (&dialog->getLookAndFeel(), &fx.window->settingsLnf);
    EXPECT_EQ (card->getWidth(), 360);
    EXPECT_EQ (card->getHeight(), card->layoutRows (false));
    EXPECT_TRUE (dialog->isCurrentlyModal());

    // The close button closes it.
    card->closeButton.onClick();
    EXPECT_FALSE (dialog->isCurrentlyModal());
}

// "Save current state..." then "Load a saved state..." through the menu's own path: the
// bands come back, though a restart's restore starts from fresh bands.
TEST (TaviWindow, SaveAndLoadStateRestoresBands)
{
    WindowFixture fx;
    const auto stateFile = fx.appData.folder.getChildFile ("song.tavistate");
    fx.window->chooseStateFile = [&] (bool, std::function<void (const juce::File&)> done) { done (stateFile); };

    fx.setPlain (bandParamId (0, "used"), 1.0f);
    fx.setPlain (bandParamId (0, "freq"), 1234.0f);
    fx.setPlain (bandParamId (0, "gain"), 6.5f);
    fx.setPlain (bandParamId (7, "used"), 1.0f);
    fx.processor().parameters.state.setProperty ("preset", "U:Vocal", nullptr);

    fx.window->handleOptionsResult (2);
    ASSERT_TRUE (stateFile.existsAsFile());
    EXPECT_EQ (fx.properties.getUserSettings()->getValue ("lastStateFile"), stateFile.getFullPathName());

    fx.window->handleOptionsResult (4);   // a fresh processor
    EXPECT_EQ (fx.plain (bandParamId (0, "used")), 0.0f);

    fx.window->handleOptionsResult (3);
    EXPECT_EQ (fx.plain (bandParamId (0, "used")), 1.0f);
    EXPECT_NEAR (fx.plain (bandParamId (0, "freq")), 1234.0f, 0.05f);
    EXPECT_NEAR (fx.plain (bandParamId (0, "gain")), 6.5f, 1e-4f);
    EXPECT_EQ (fx.plain (bandParamId (7, "used")), 1.0f);
    EXPECT_EQ (fx.processor().parameters.state.getProperty ("preset").toString(), "U:Vocal");
    EXPECT_FALSE (fx.processor().loadsUserStateFile());

    // The restore at start-up still gives fresh bands.
    fx.window->pluginHolder->savePluginState();
    fx.window->pluginHolder->reloadPluginState();
    EXPECT_EQ (fx.plain (bandParamId (0, "used")), 0.0f);
    EXPECT_FALSE (fx.processor().parameters.state.hasProperty ("preset"));
}

// The window-border request is made once per window however often it is shown or resized;
// the base's "Options" button stays hidden.
TEST (TaviWindow, BorderRequestOnceAndOptionsButtonStaysHidden)
{
    const int before = noWindowBorderColourRequests();
    WindowFixture fx;
    fx.window->setVisible (true);
    for (int i = 0; i < 10; ++i)
        fx.window->setSize (fx.window->getWidth() + (i % 2 == 0 ? 1 : -1), fx.window->getHeight());
    EXPECT_TRUE (fx.window->borderColourApplied);
    EXPECT_EQ (noWindowBorderColourRequests(), before + 1);

    fx.window->hiddenOptionsButton->setVisible (true);
    fx.window->resized();
    EXPECT_FALSE (fx.window->hiddenOptionsButton->isVisible());
}

// The window and its title bar as the user sees them, with pixels at named points.
TEST (TaviWindow, Snapshot)
{
    WindowFixture fx;
    fx.window->setVisible (true);
    const auto image = fx.window->createComponentSnapshot (fx.window->getLocalBounds());
    editortest::saveScreenshot (image, "standalone_window.png");
    editortest::saveScreenshot (image.getClippedImage ({ 0, 0, image.getWidth(), 64 }), "standalone_title_bar.png");

    const int w = image.getWidth(), h = image.getHeight();
    const auto button = fx.window->optionsIconButton.getBounds();
    editortest::expectPixels (image, {
        { "title bar", 120, 15, 0xFF151516 },
        { "window border, left", 0, 100, 0xFF26262A },
        { "window border, top", 300, 0, 0xFF26262A },
        { "window border, bottom", 300, h - 1, 0xFF0D0E10 },
        { "notification bar", w / 2, 31 + 20, juce::Colours::lightgoldenrodyellow.getARGB() },
        { "options button, left of its icon", button.getX() + 4, button.getCentreY(), 0xFF1F1F20, 3 },
    });
    // The title "TAVI" is written in the middle of the bar (dimmer while another window has
    // the focus, as it may on a shared display), the close and minimise glyphs on the right.
    EXPECT_GT (editortest::countBright (image, { w / 2 - 30, 8, 60, 16 }, 0.3f), 15);
    EXPECT_GT (editortest::countBright (image, { w - 34, 6, 24, 20 }, 0.45f), 4);
}

// The title bar's buttons: close 32 in from the right, minimise 26 further left.
TEST (TaviWindow, TitleButtonPlacement)
{
    WindowFixture fx;
    const auto bar = fx.window->getTitleBarArea();
    auto* close = fx.window->getCloseButton();
    auto* minimise = fx.window->getMinimiseButton();
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    EXPECT_EQ (fx.window->getMaximiseButton(), nullptr);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (bar.getRight() - 32, bar.getY() + 5, 24, 20));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (bar.getRight() - 58, bar.getY() + 5, 24, 20));
    EXPECT_EQ (close->getName(), "close");
    EXPECT_NE (dynamic_cast<taviapp::TitleGlyphButton*> (close), nullptr);
}

// The title bar's buttons never hold the keys (Return must not open the options menu);
// the window and the settings card carry tooltip panes above their controls.
TEST (TaviWindow, KeysStayWithTheEditorAndTooltipsHaveAPane)
{
    WindowFixture fx;
    auto& w = *fx.window;
    int titleButtons = 0;
    for (auto* child : w.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
        {
            ++titleButtons;
            EXPECT_FALSE (b->getWantsKeyboardFocus()) << b->getName();
            EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getName();
        }
    EXPECT_GE (titleButtons, 3);   // options, close and at least one more
    EXPECT_EQ (w.tooltips.getParentComponent(), &w);
    EXPECT_EQ (w.optionsIconButton.getTooltip(), "Options");

    w.setVisible (true);
    w.openSettingsCard();
    auto* card = openCard (w);
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getIndexOfChildComponent (&card->tooltips), card->getNumChildComponents() - 1);

    // Closed, the card asks for the keys for the window at once (the real hand-over, once
    // the card's modal state has ended, is what the end-to-end scenario checks).
    auto* dialog = w.settingsDialog.getComponent();
    card->closeButton.onClick();
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (dialog->isCurrentlyModal());
    delete dialog;
}
