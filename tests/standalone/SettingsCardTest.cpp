#include "standalone/StandaloneTestSupport.h"

using namespace standalonetest;

namespace
{
    /** A card on a fake device manager, with its own mute value and MIDI list. */
    struct CardFixture
    {
        explicit CardFixture (std::vector<std::shared_ptr<FakeDriver>> drivers, bool open = true)
            : devices (std::move (drivers))
        {
            editortest::tolerateXErrors();
            if (open)
                devices.initialise (2, 2, nullptr, true);
            card = std::make_unique<taviapp::SettingsCard> (
                taviapp::SettingsCard::Services { devices, mute, [this] { ++stores; }, [this] { return midi; } }, look);
        }

        ~CardFixture() { card.reset(); devices.closeAudioDevice(); }

        static std::shared_ptr<FakeDriver> driver (int outputs = 5, bool separate = true)
        {
            auto d = std::make_shared<FakeDriver>();
            d->outputs = outputs;
            d->separateInputs = separate;
            return d;
        }

        juce::StringArray chipTexts (const taviapp::ChipRow& row) const
        {
            juce::StringArray s;
            for (auto& c : row.chips)
                s.add (c.text + (c.on ? "*" : ""));
            return s;
        }

        static juce::StringArray itemTexts (const juce::ComboBox& box)
        {
            juce::StringArray s;
            for (int i = 0; i < box.getNumItems(); ++i)
                s.add (box.getItemText (i));
            return s;
        }

        FakeDeviceManager devices;
        juce::Value mute { juce::var (true) };
        juce::Array<juce::MidiDeviceInfo> midi;
        int stores = 0;
        taviapp::SettingsLnf look;
        std::unique_ptr<taviapp::SettingsCard> card;
    };
}

// Five outputs give the pairs 1+2 and 3+4 and a last single 5; the open device's default
// pair is on. Rates and buffers read as the user knows them.
TEST (SettingsCard, ListsTheOpenDevice)
{
    CardFixture fx ({ CardFixture::driver() });
    auto setup = fx.devices.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    setup.bufferSize = 512;
    ASSERT_TRUE (fx.devices.setAudioDeviceSetup (setup, true).isEmpty());
    fx.card->refresh();
    auto& c = *fx.card;

    EXPECT_EQ (fx.chipTexts (c.outputChips), juce::StringArray ({ "1+2*", "3+4", "5" }));
    EXPECT_EQ (fx.chipTexts (c.inputChips), juce::StringArray ({ "1+2*" }));
    EXPECT_EQ (CardFixture::itemTexts (c.driverBox), juce::StringArray ({ "Fake" }));
    EXPECT_EQ (c.driverBox.getText(), "Fake");
    EXPECT_EQ (c.outputBox.getText(), "Fake Out");
    EXPECT_EQ (CardFixture::itemTexts (c.inputBox), juce::StringArray ({ "None", "Fake In" }));
    EXPECT_EQ (c.inputBox.getText(), "Fake In");
    EXPECT_EQ (CardFixture::itemTexts (c.rateBox), juce::StringArray ({ "44.1 kHz", "48 kHz" }));
    EXPECT_EQ (c.rateBox.getSelectedId(), 2);
    EXPECT_EQ (c.bufferBox.getText(), juce::String::fromUTF8 ("512  \xc2\xb7  10.7 ms"));
    EXPECT_TRUE (c.rateBox.isEnabled());
    EXPECT_FALSE (c.panelButton.isVisible());
    EXPECT_EQ (c.midiChips.emptyText, "NO MIDI INPUTS FOUND");
    EXPECT_EQ (c.outputChips.emptyText, "");
    EXPECT_EQ (c.getWidth(), 360);
}

TEST (SettingsCard, ListedTexts)
{
    EXPECT_EQ (taviapp::rateText (44100.0), "44.1 kHz");
    EXPECT_EQ (taviapp::rateText (48000.0), "48 kHz");
    EXPECT_EQ (taviapp::rateText (88200.0), "88.2 kHz");
    EXPECT_EQ (taviapp::rateText (96000.0), "96 kHz");
    EXPECT_EQ (taviapp::bufferText (512, 48000.0), juce::String::fromUTF8 ("512  \xc2\xb7  10.7 ms"));
    EXPECT_EQ (taviapp::bufferText (64, 0.0), juce::String::fromUTF8 ("64  \xc2\xb7  64000.0 ms"));
}

// Clicking the on pair switches that direction off; clicking another makes it the only one.
TEST (SettingsCard, ChannelPairChips)
{
    CardFixture fx ({ CardFixture::driver() });
    auto& c = *fx.card;
    const auto rects = c.outputChips.layoutChips (c.outputChips.getWidth());
    ASSERT_EQ (rects.size(), 3u);

    editortest::click (c.outputChips, rects[1].getCentre().toFloat());
    c.refresh();
    EXPECT_EQ (fx.chipTexts (c.outputChips), juce::StringArray ({ "1+2", "3+4*", "5" }));
    EXPECT_EQ (fx.devices.getAudioDeviceSetup().outputChannels.toInteger(), 0b1100);
    EXPECT_FALSE (fx.devices.getAudioDeviceSetup().useDefaultOutputChannels);

    editortest::click (c.outputChips, rects[2].getCentre().toFloat());
    c.refresh();
    EXPECT_EQ (fx.devices.getAudioDeviceSetup().outputChannels.toInteger(), 0b10000);

    editortest::click (c.outputChips, rects[2].getCentre().toFloat());
    c.refresh();
    EXPECT_EQ (fx.devices.getAudioDeviceSetup().outputChannels.toInteger(), 0);
    EXPECT_EQ (fx.chipTexts (c.outputChips), juce::StringArray ({ "1+2", "3+4", "5" }));
    EXPECT_EQ (fx.stores, 3);   // every change ends with the device state stored

    // A dragged release is not a click.
    c.outputChips.mouseUp (editortest::mouseEvent (c.outputChips, rects[0].getCentre().toFloat(),
                                                  { juce::ModifierKeys(), 1, true }));
    EXPECT_EQ (fx.stores, 3);
}

// The card's height follows its rows: the formula's numbers for the usual device, for a
// device error, for no driver at all and for a driver whose inputs follow the output.
TEST (SettingsCard, HeightFormulas)
{
    {
        CardFixture fx ({ CardFixture::driver() });
        // h1 = 21, input box, c = 233, h2 = 21, m = 260, MIDI line 18, u = 376
        EXPECT_EQ (fx.card->layoutRows (false), 376 + 36);
        EXPECT_EQ (fx.card->getHeight(), 412);
        EXPECT_EQ (fx.card->meterArea, juce::Rectangle<int> (16, 260, 328, 4));
        EXPECT_EQ (fx.card->muteSwitch.getBounds(), juce::Rectangle<int> (310, 376, 34, 22));
        EXPECT_EQ (fx.card->outputBox.getBounds(), juce::Rectangle<int> (16, 116, 274, 28));
    }
    {
        // A change that fails: the error shows and the card grows by 36.
        auto driver = CardFixture::driver();
        CardFixture fx ({ driver });
        driver->failOpenWith = "The device is busy";
        fx.card->rateBox.setSelectedId (2, juce::sendNotificationSync);
        fx.card->refresh();
        EXPECT_EQ (fx.card->lastError, "The device is busy");
        EXPECT_EQ (fx.devices.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (fx.card->outputChips.emptyText, "NO DEVICE OPEN");
        EXPECT_FALSE (fx.card->rateBox.isEnabled());
        EXPECT_FALSE (fx.card->bufferBox.isEnabled());
        // The closed device took its names with it: h1 = 18, c = 230, "INPUT OFF" h2 = 18,
        // m = 254, u = 370
        EXPECT_EQ (fx.card->inputChips.emptyText, "INPUT OFF");
        EXPECT_EQ (fx.card->getHeight(), 370 + 72);
        EXPECT_EQ (fx.card->errorArea, juce::Rectangle<int> (16, 398, 328, 30));

        // The next change that works clears it.
        driver->failOpenWith.clear();
        fx.card->applySetup (fx.devices.getAudioDeviceSetup());
        fx.card->refresh();
        EXPECT_TRUE (fx.card->lastError.isEmpty());
    }
    {
        // No driver type at all.
        CardFixture fx ({}, false);
        auto& c = *fx.card;
        EXPECT_EQ (c.driverBox.getNumItems(), 0);
        EXPECT_EQ (c.outputBox.getNumItems(), 0);
        EXPECT_TRUE (c.inputBox.isVisible());
        EXPECT_EQ (c.outputChips.emptyText, "NO DEVICE OPEN");
        EXPECT_EQ (c.inputChips.emptyText, "INPUT OFF");
        // h1 = 18, c = 230, h2 = 18, m = 254, u = 370
        EXPECT_EQ (c.getHeight(), 370 + 36);
        c.toggleChannelPair (false, 0);   // nothing open: nothing happens
        c.testButton.onClick();
        EXPECT_EQ (fx.stores, 0);
    }
    {
        // Inputs that follow the output device: no input box, input chips of the same device.
        CardFixture fx ({ CardFixture::driver (2, false) });
        auto& c = *fx.card;
        EXPECT_FALSE (c.inputBox.isVisible());
        EXPECT_EQ (c.inputChips.emptyText, "");
        EXPECT_EQ (fx.chipTexts (c.inputChips), juce::StringArray ({ "1+2*" }));
        // h1 = 21, c = 198, h2 = 21, m = 225, u = 341
        EXPECT_EQ (c.getHeight(), 341 + 36);
        EXPECT_EQ (c.inputChips.getY(), 198);
    }
}

// No input device chosen: the input row says so.
TEST (SettingsCard, InputOff)
{
    CardFixture fx ({ CardFixture::driver() });
    fx.card->inputBox.setSelectedId (1, juce::sendNotificationSync);
    fx.card->refresh();
    EXPECT_TRUE (fx.devices.getAudioDeviceSetup().inputDeviceName.isEmpty());
    EXPECT_TRUE (fx.card->inputChips.chips.empty());
    EXPECT_EQ (fx.card->inputChips.emptyText, "INPUT OFF");
}

// While refresh fills the boxes, no handler touches the device.
TEST (SettingsCard, RefreshChangesNoDevice)
{
    CardFixture fx ({ CardFixture::driver() });
    const auto before = fx.devices.getAudioDeviceSetup();
    for (int i = 0; i < 3; ++i)
        fx.card->refresh();
    EXPECT_EQ (fx.stores, 0);
    EXPECT_TRUE (fx.devices.getAudioDeviceSetup() == before);
}

// A MIDI input that appears while the card is open gets its chip within 60 ticks (2 s).
TEST (SettingsCard, MidiInputsAppear)
{
    CardFixture fx ({ CardFixture::driver() });
    auto& c = *fx.card;
    EXPECT_TRUE (c.midiChips.chips.empty());
    const int before = c.getHeight();

    fx.midi.add (juce::MidiDeviceInfo ("Keys 49", "fake-keys-49"));
    for (int i = 0; i < 59; ++i)
        c.timerCallback();
    EXPECT_TRUE (c.midiChips.chips.empty());
    c.timerCallback();
    ASSERT_EQ (c.midiChips.chips.size(), 1u);
    EXPECT_EQ (c.midiChips.chips[0].text, "Keys 49");
    EXPECT_FALSE (c.midiChips.chips[0].on);
    EXPECT_EQ (c.getHeight(), before + 21 - 18);
}

// The mute switch shows and sets the holder's mute value and stores it; while muted the
// level bar falls by 0.86 per tick whatever arrives.
TEST (SettingsCard, MuteSwitchAndMeter)
{
    CardFixture fx ({ CardFixture::driver() });
    auto& c = *fx.card;
    EXPECT_TRUE (c.muteSwitch.getToggleState());
    editortest::pressButton (c.muteSwitch);
    EXPECT_FALSE ((bool) fx.mute.getValue());
    EXPECT_EQ (fx.stores, 1);

    fx.mute = true;
    EXPECT_TRUE (c.muteSwitch.getToggleState());
    c.meterLevel = 1.0;
    c.timerCallback();
    c.timerCallback();
    EXPECT_NEAR (c.meterLevel, 0.86 * 0.86, 1e-12);
}

// The card as the user sees it, with pixels at named points.
TEST (SettingsCard, Snapshot)
{
    CardFixture fx ({ CardFixture::driver() });
    auto& c = *fx.card;
    fx.midi.add (juce::MidiDeviceInfo ("Keys 49", "fake-keys-49"));
    c.rebuildMidiChips();
    c.refresh();
    const auto image = editortest::render (c);
    editortest::saveScreenshot (image, "standalone_settings_card.png");

    const auto on = c.outputChips.layoutChips (328)[0].translated (16, c.outputChips.getY());
    const auto off = c.outputChips.layoutChips (328)[1].translated (16, c.outputChips.getY());
    editortest::expectPixels (image, {
        { "card background", 5, 5, 0xFF0D0E10 },
        { "on chip fill", on.getX() + 4, on.getCentreY(), 0xFFE8E8E8 },
        { "off chip inside", off.getX() + 4, off.getCentreY(), 0xFF0D0E10 },
        { "combo box fill", 30, c.driverBox.getY() + 4, 0xFF17191C },
        { "switch track on", 310 + 17, c.muteSwitch.getY() + 4, 0xFFE8E8E8 },
        { "meter track", 300, c.meterArea.getY() + 2, 0xFF1C1E21 },
    });
    // The title and the captions are drawn.
    EXPECT_GT (editortest::countBright (image, c.titleArea, 0.8f), 20);
}
