// A small plug-in host for the end-to-end tests: it loads the built TAVI.vst3 the way a
// host does, shows the plug-in's editor in a plain window at the top-left of the screen,
// runs silence (or a test tone) through the plug-in from a timer, and answers commands on standard input,
// one a line, so that a test can read what a user's clicks and keys did to the parameters:
//
//   get <parameter name>    -> "value <name>=<normalised value> <text>"
//   used                    -> "used <n>" (bands whose "Band N Created" is on)
//   window                  -> "window <x> <y> <w> <h>" (the editor's area on screen)
//   state <property>        -> "state <property>=<text>" (a property of the song's state tree)
//   links                   -> "links <out,sb,in,db,amt;...>" (the song's modulation links, in order)
//   reopen                  -> the editor closed and opened again, as a host's window
//   reload                  -> the song saved, a new plug-in instance made, the song loaded
//                              into it and its editor opened
//   clip <path>             -> "clip <path>": a short video of solid colours written there
//   noise on | noise off    -> "noise on|off": the timer runs a steady noise through the
//                              plug-in instead of silence (the analyser then shows a spectrum)
//   signal saw <hz>         -> "signal saw <hz>": a band-limited sawtooth (harmonic k at 0.3 / k)
//                              plays into the main input from then on
//   signal off              -> "signal off": silence again
//   quit                    -> the host closes the editor and ends
//
// Every answer ends with a line "ok" (or "error <why>").
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../platform/TestClips.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
    juce::File bundleFolder()
    {
        // The binary sits in TAVI.vst3/Contents/<arch>/; the host is given the bundle.
        return juce::File (TAVI_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    void answer (const juce::String& text)
    {
        std::cout << text.toStdString() << "\nok" << std::endl;
    }

    /** Reads standard input on a thread of its own and hands each line to the message thread. */
    class CommandReader : public juce::Thread
    {
    public:
        explicit CommandReader (std::function<void (juce::String)> handler)
            : juce::Thread ("e2e commands"), onLine (std::move (handler))
        {
        }

        void run() override
        {
            std::string line;
            while (! threadShouldExit() && std::getline (std::cin, line))
            {
                auto text = juce::String (line).trim();
                juce::MessageManager::callAsync ([this, text] { onLine (text); });
            }
            juce::MessageManager::callAsync ([this] { onLine ("quit"); });
        }

    private:
        std::function<void (juce::String)> onLine;
    };

    /** The tone the host plays: one cycle of a band-limited waveform in a table, read
        at the tone's rate. The table is made when the command comes; the callback only
        reads it. */
    struct TestSignal
    {
        static constexpr int tableSize = 4096;
        static constexpr double rate = 48000.0;

        void sawtooth (double hz)
        {
            table.assign ((size_t) tableSize + 1, 0.0f);
            for (int k = 1; k * hz < 0.45 * rate; ++k)
                for (int i = 0; i < tableSize; ++i)
                    table[(size_t) i] += (float) (0.3 / k * std::sin (juce::MathConstants<double>::twoPi * k * i / tableSize));
            table[(size_t) tableSize] = table[0];
            step = hz / rate * tableSize;
            phase = 0.0;
            on = true;
        }

        void off() noexcept { on = false; }

        /** Fills the first channels of the block with the tone (the others stay as they are). */
        void fill (juce::AudioBuffer<float>& buffer, int channels) noexcept
        {
            if (! on)
                return;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const int at = (int) phase;
                const float frac = (float) (phase - at);
                const float v = table[(size_t) at] + frac * (table[(size_t) at + 1] - table[(size_t) at]);
                for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
                    buffer.setSample (c, i, v);
                phase += step;
                if (phase >= tableSize)
                    phase -= tableSize;
            }
        }

        std::vector<float> table;
        double step = 0.0, phase = 0.0;
        bool on = false;
    };

    class HostWindow : public juce::DocumentWindow, private juce::Timer
    {
    public:
        HostWindow (juce::AudioPluginInstance& p, TestSignal& s)
            : juce::DocumentWindow ("TAVI e2e host", juce::Colours::black, 0), plugin (p), signal (s)
        {
            setUsingNativeTitleBar (false);
            setTitleBarHeight (0);
            editor.reset (plugin.createEditorIfNeeded());
            setContentNonOwned (editor.get(), true);
            setTopLeftPosition (0, 0);
            setVisible (true);
            buffer.setSize (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
            startTimer (10);
        }

        ~HostWindow() override
        {
            stopTimer();
            clearContentComponent();
            if (editor != nullptr)
                plugin.editorBeingDeleted (editor.get());
            editor.reset();
        }

        void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

        juce::Rectangle<int> editorArea() const
        {
            return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
        }

        bool noise = false;   // the "noise" command's choice

    private:
        void timerCallback() override
        {
            // Silence at about the rate of a 48 kHz stream, so the analyser and meters rest;
            // the test tone on the main input, or a white noise (about -6 dBFS RMS, loud
            // enough for every analyser bin to show) on every channel, when a scenario asks.
            buffer.clear();
            signal.fill (buffer, plugin.getMainBusNumInputChannels());
            if (noise)
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));
            juce::MidiBuffer midi;
            plugin.processBlock (buffer, midi);
        }

        juce::AudioPluginInstance& plugin;
        TestSignal& signal;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::AudioBuffer<float> buffer;
        juce::Random random { 58 };
    };

    class E2eHostApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return "TAVI e2e host"; }
        const juce::String getApplicationVersion() override { return "1"; }
        bool moreThanOneInstanceAllowed() override { return true; }

        bool createPlugin()
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundleFolder().getFullPathName());
            juce::String error;
            if (! found.isEmpty())
                plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
            if (plugin == nullptr)
            {
                std::cout << "error no plug-in: " << error << std::endl;
                return false;
            }
            plugin->enableAllBuses();
            plugin->prepareToPlay (48000.0, 512);
            return true;
        }

        void initialise (const juce::String&) override
        {
            if (! createPlugin())
            {
                setApplicationReturnValue (1);
                quit();
                return;
            }
            window = std::make_unique<HostWindow> (*plugin, signal);
            reader = std::make_unique<CommandReader> ([this] (juce::String line) { handle (line); });
            reader->startThread();
            std::cout << "ready" << std::endl;
        }

        void shutdown() override
        {
            if (reader != nullptr)
                reader->signalThreadShouldExit();
            window.reset();
            if (plugin != nullptr)
                plugin->releaseResources();
            plugin.reset();
            // The reader may sit in a blocking read: it ends with the process.
            if (reader != nullptr && ! reader->waitForThreadToExit (100))
                reader.release();
        }

        void systemRequestedQuit() override { quit(); }

    private:
        juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
        {
            for (auto* p : plugin->getParameters())
                if (p->getName (256) == name)
                    return p;
            return nullptr;
        }

        /** The plug-in's own state tree: JUCE's VST3 hosting wraps the component's chunk
            in XML of its own, with the chunk in base 64. */
        std::unique_ptr<juce::XmlElement> songState() const
        {
            juce::MemoryBlock chunk;
            plugin->getStateInformation (chunk);
            auto outer = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            if (outer == nullptr)
                outer = juce::parseXML (chunk.toString());
            if (outer != nullptr && outer->hasTagName ("VST3PluginState"))
                if (auto* component = outer->getChildByName ("IComponent"))
                {
                    juce::MemoryBlock inner;
                    if (inner.fromBase64Encoding (component->getAllSubText().trim()))
                        return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
                }
            return outer;
        }

        void handle (const juce::String& line)
        {
            if (line == "quit")
            {
                std::cout << "ok" << std::endl;
                quit();
            }
            else if (line.startsWith ("get "))
            {
                const auto name = line.fromFirstOccurrenceOf ("get ", false, false).trim();
                if (auto* p = parameterNamed (name))
                    answer ("value " + name + "=" + juce::String (p->getValue(), 6) + " " + p->getCurrentValueAsText());
                else
                    std::cout << "error no parameter " << name << std::endl;
            }
            else if (line == "used")
            {
                int n = 0;
                for (int b = 1; b <= 100; ++b)
                    if (auto* p = parameterNamed ("Band " + juce::String (b) + " Created"))
                        n += p->getValue() > 0.5f ? 1 : 0;
                answer ("used " + juce::String (n));
            }
            else if (line == "window")
            {
                const auto r = window->editorArea();
                answer ("window " + juce::String (r.getX()) + " " + juce::String (r.getY()) + " "
                        + juce::String (r.getWidth()) + " " + juce::String (r.getHeight()));
            }
            else if (line.startsWith ("state "))
            {
                const auto name = line.fromFirstOccurrenceOf ("state ", false, false).trim();
                if (auto xml = songState())
                    answer ("state " + name + "=" + xml->getStringAttribute (name));
                else
                    std::cout << "error unreadable state" << std::endl;
            }
            else if (line.startsWith ("clip "))
            {
                // A short video for the background rows: 3 s at 25 frames a second, its
                // colour changing every 5 frames (red, green, blue, ...).
                const juce::File file (line.fromFirstOccurrenceOf ("clip ", false, false).trim());
                testclips::ClipSpec spec;
                spec.width = 160;
                spec.height = 90;
                spec.frames = 75;
                spec.paint = [] (juce::Image& image, int i) { image.clear (image.getBounds(), testclips::solidColour (i / 5)); };
                if (testclips::encode (file, spec))
                    answer ("clip " + file.getFullPathName());
                else
                    std::cout << "error clip not written" << std::endl;
            }
            else if (line.startsWith ("signal "))
            {
                const auto what = line.fromFirstOccurrenceOf ("signal ", false, false).trim();
                const auto hz = what.fromFirstOccurrenceOf ("saw ", false, false).getDoubleValue();
                if (what == "off")
                    signal.off();
                else if (what.startsWith ("saw ") && hz > 0.0 && hz < 0.45 * TestSignal::rate)
                    signal.sawtooth (hz);
                else
                {
                    std::cout << "error unknown signal " << what << std::endl;
                    return;
                }
                answer ("signal " + what);
            }
            else if (line == "links")
            {
                juce::String text;
                if (auto xml = songState())
                    if (auto* linksXml = xml->getChildByName ("LINKS"))
                        for (auto* l : linksXml->getChildIterator())
                            text << l->getStringAttribute ("out") << "," << l->getStringAttribute ("sb") << ","
                                 << l->getStringAttribute ("in") << "," << l->getStringAttribute ("db") << ","
                                 << juce::String (l->getDoubleAttribute ("amt"), 2) << ";";
                answer ("links " + text);
            }
            else if (line == "noise on" || line == "noise off")
            {
                window->noise = line == "noise on";
                answer (line);
            }
            else if (line == "reopen")
            {
                window.reset();
                window = std::make_unique<HostWindow> (*plugin, signal);
                answer ("reopened");
            }
            else if (line == "reload")
            {
                juce::MemoryBlock chunk;
                plugin->getStateInformation (chunk);
                // The new instance comes before the old one goes. JUCE 7's VST3 hosting keeps
                // one run loop for all its plug-ins and frees it with the last of them; the
                // event loop calls every callback that was ready in a round, also one its
                // owner took back during that round, so a freed loop could be called when
                // the plug-in's display connection was ready beside this command.
                auto old = std::move (plugin);
                if (! createPlugin())
                    return;   // its error line is the answer
                plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
                window.reset();
                old->releaseResources();
                old.reset();
                window = std::make_unique<HostWindow> (*plugin, signal);
                answer ("reloaded");
            }
            else
            {
                std::cout << "error unknown command " << line << std::endl;
            }
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        TestSignal signal;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<CommandReader> reader;
    };
}

START_JUCE_APPLICATION (E2eHostApp)
