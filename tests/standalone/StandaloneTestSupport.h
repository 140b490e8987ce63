#pragma once

// Shared by the standalone program's tests: a fake audio driver with known devices, a
// device manager that offers only the drivers a test gives it, a settings folder of the
// test's own and the application with its time and quit under the test's control.

#include "editor/support/EditorHarness.h"
#include "platform/StandaloneSettingsFile.h"
#include "processor/TempAppData.h"
#include "standalone/SettingsCard.h"
#include "standalone/TaviStandaloneApp.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standalonetest
{
    /** What a fake driver offers; shared with its devices so a test can make the next
        open fail. */
    struct FakeDriver
    {
        juce::String typeName = "Fake";
        int outputs = 5, inputs = 2;
        bool separateInputs = true;
        bool controlPanel = false;
        juce::String failOpenWith;   // the error of every open while not empty
    };

    class FakeDevice : public juce::AudioIODevice
    {
    public:
        FakeDevice (const juce::String& name, std::shared_ptr<FakeDriver> d)
            : juce::AudioIODevice (name, d->typeName), driver (std::move (d)) {}
        ~FakeDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return names ("Out", driver->outputs); }
        juce::StringArray getInputChannelNames() override { return names ("In", driver->inputs); }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
        {
            if (driver->failOpenWith.isNotEmpty())
                return driver->failOpenWith;
            activeIns = ins;
            activeIns.setRange (driver->inputs, juce::jmax (0, ins.getHighestBit() + 1 - driver->inputs), false);
            activeOuts = outs;
            activeOuts.setRange (driver->outputs, juce::jmax (0, outs.getHighestBit() + 1 - driver->outputs), false);
            sampleRate = rate > 0 ? rate : 44100.0;
            bufferSize = size > 0 ? size : 512;
            opened = true;
            return {};
        }
        void close() override { stop(); opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* cb) override
        {
            if (cb != nullptr && callback == nullptr)
            {
                cb->audioDeviceAboutToStart (this);
                callback = cb;
            }
        }
        void stop() override
        {
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return bufferSize; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
        juce::BigInteger getActiveInputChannels() const override { return activeIns; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }
        bool hasControlPanel() const override { return driver->controlPanel; }

    private:
        static juce::StringArray names (const char* prefix, int n)
        {
            juce::StringArray s;
            for (int i = 0; i < n; ++i)
                s.add (juce::String (prefix) + " " + juce::String (i + 1));
            return s;
        }

        std::shared_ptr<FakeDriver> driver;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::BigInteger activeIns, activeOuts;
        double sampleRate = 44100.0;
        int bufferSize = 512;
        bool opened = false;
    };

    class FakeDeviceType : public juce::AudioIODeviceType
    {
    public:
        explicit FakeDeviceType (std::shared_ptr<FakeDriver> d) : juce::AudioIODeviceType (d->typeName), driver (std::move (d)) {}

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            return { wantInputNames ? driver->typeName + " In" : driver->typeName + " Out" };
        }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return driver->separateInputs; }
        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            const auto name = outputName.isNotEmpty() ? outputName : inputName;
            return name.isEmpty() ? nullptr : new FakeDevice (name, driver);
        }

    private:
        std::shared_ptr<FakeDriver> driver;
    };

    /** A device manager that offers exactly the drivers it is given (possibly none). */
    class FakeDeviceManager : public juce::AudioDeviceManager
    {
    public:
        explicit FakeDeviceManager (std::vector<std::shared_ptr<FakeDriver>> d) : drivers (std::move (d)) {}
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
        {
            for (auto& d : drivers)
                types.add (new FakeDeviceType (d));
        }
        std::vector<std::shared_ptr<FakeDriver>> drivers;
    };

    /** Writes keys into the settings file that the program will read. */
    inline void writeSettings (const std::function<void (juce::PropertiesFile&)>& fill)
    {
        juce::PropertiesFile file (standalonesettings::fileOptions());
        fill (file);
        ASSERT_TRUE (file.save());
    }

    /** The settings file as it is on disk now. */
    inline std::unique_ptr<juce::PropertiesFile> readSettings()
    {
        auto options = standalonesettings::fileOptions();
        return std::make_unique<juce::PropertiesFile> (options.getDefaultFile(), options);
    }

    /** The application as JUCE's start-up makes it, in a settings folder of the test's
        own, with delayed calls collected instead of run and quits counted. */
    struct AppFixture
    {
        struct Delayed
        {
            int ms;
            std::function<void()> call;
        };

        AppFixture()
        {
            editortest::tolerateXErrors();
            app.reset (static_cast<taviapp::TaviStandaloneApp*> (taviapp::createApplication()));
            app->callAfterDelay = [this] (int ms, std::function<void()> f) { delayed.push_back ({ ms, std::move (f) }); };
            app->quitMessageLoop = [this] { ++quits; };
        }

        ~AppFixture()
        {
            if (app != nullptr)
                app->shutdown();
            app.reset();
        }

        /** Runs the delayed calls made so far, in order; returns how many ran. */
        int runDelayed()
        {
            auto due = std::move (delayed);
            delayed.clear();
            for (auto& d : due)
                d.call();
            return (int) due.size();
        }

        TempAppData appData;   // first: the settings folder outlives the application
        std::unique_ptr<taviapp::TaviStandaloneApp> app;
        std::vector<Delayed> delayed;
        int quits = 0;
    };

    /** The dialog's card, when the window's settings card is open. */
    inline taviapp::SettingsCard* openCard (taviapp::TaviWindow& w)
    {
        if (auto* dialog = w.settingsDialog.getComponent())
            return dynamic_cast<taviapp::SettingsCard*> (dialog->getContentComponent());
        return nullptr;
    }
}
