#pragma once

#include "editor/look/TooltipPane.h"
#include "standalone/CardWidgets.h"
#include "standalone/StandaloneLooks.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <vector>

namespace juce { class StandalonePluginHolder; }

namespace taviapp
{
    /** The standalone program's Audio/MIDI page: driver type, output and input devices
        with their channel pairs, rate, buffer, input level, MIDI inputs, input mute, test
        tone, the driver's control panel and the last device error. It edits the device
        manager of the plug-in holder and has the holder store the device state after
        every change. Lives in the settings dialog that the main window opens. */
    class SettingsCard : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Timer
    {
    public:
        /** What the card works on. The holder gives all of it; tests give a device
            manager of their own (with whatever device types, or none) and a MIDI list. */
        struct Services
        {
            juce::AudioDeviceManager& deviceManager;
            juce::Value muteValue;                                        // refers to the holder's mute value
            std::function<void()> storeDeviceState;                       // "audioSetup" and "shouldMuteInput"
            std::function<juce::Array<juce::MidiDeviceInfo>()> midiInputList;
        };

        SettingsCard (juce::StandalonePluginHolder& holder, SettingsLnf& look);
        SettingsCard (Services services, SettingsLnf& look);
        ~SettingsCard() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void timerCallback() override;

        /** Every list rebuilt from the device manager, then the card laid out. */
        void refresh();
        /** The card's height for its current contents; with apply set, also every child's
            bounds, the areas and the captions. */
        int layoutRows (bool apply);
        void rebuildMidiChips();
        void applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
        void toggleChannelPair (bool input, int pairIndex);
        void requestRefresh();

        static constexpr int cardWidth = 360;

        struct CardLabel
        {
            juce::String text;
            juce::Rectangle<int> area;
        };

        Services services;
        juce::AudioDeviceManager& deviceManager;
        SettingsLnf& look;

        juce::ComboBox driverBox, outputBox, inputBox, rateBox, bufferBox;
        ChipRow outputChips, inputChips, midiChips;
        CloseButton closeButton { "close" };
        PillButton testButton { "TEST" };
        PillButton panelButton { "PANEL" };
        SwitchButton muteSwitch { "switch" };
        juce::ComponentDragger dragger;
        juce::AudioDeviceManager::LevelMeter::Ptr inputLevel;
        double meterLevel = 0.0;
        std::vector<double> rates;
        std::vector<int> bufferSizes;
        juce::Array<juce::MidiDeviceInfo> midiInputs;
        std::vector<CardLabel> labels;
        juce::Rectangle<int> titleArea, meterArea, muteLabelArea, errorArea;
        juce::String lastError;
        bool updating = false;
        int tickCount = 0;
        /** The tooltips of the card's controls, above them all. */
        TooltipPane tooltips;

    private:
        void storeDeviceState();
        bool typeHasSeparateInputs() const;
        void fitToContents();


        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsCard)
    };

    /** The text a sample rate is listed with: 44100 gives "44.1 kHz", 48000 "48 kHz". */
    juce::String rateText (double rate);
    /** The text a buffer size is listed with at a rate: "512  ·  10.7 ms" at 48000 Hz. */
    juce::String bufferText (int size, double currentRate);
}
