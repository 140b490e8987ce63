#include "bench/peer/Interleave.h"
#include "bench/peer/PeerHost.h"
#include "bench/peer/Vst3ThinHost.h"
#include "parameters/LogRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Built TAVI.vst3 bundles as a host loads them (JUCE's VST3 hosting), timed beside each
// other and beside the open peer equaliser (lilv), all fed the same stereo noise at 48 kHz
// with the same Bell bands: what one build of the plug-in costs against another, the idle
// cost of no band included, through the whole plug-in boundary.
//
//   tavi_vst3_peer_bench [label=path/to/TAVI.vst3 ...] [--bands 0,16,32] [--blocks 128,512] [--reps 5]
//                        [--host thin|juce]
//
// The thin host (the default) opens the bundle's module itself and calls the plug-in's
// process() with plain float buffers and empty change lists: the figure is the plug-in's.
// JUCE's hosting walks every parameter of the plug-in each block, a cost of its own at
// a couple of thousand parameters; --host juce times through it all the same. Run it
// under `xvfb-run -a`: each plug-in opens the display, and one that goes away ends the run.
//
// Without bundles it times the one this build made. Each repetition runs every contender
// in turn, a round of blocks each, 15 rounds; a contender's figure of a repetition is its
// median (and least) round in ns per stereo sample; the table gives the median over the
// repetitions of those, and their range.

namespace
{
    using namespace peer;

    constexpr int bankBlocks = 16;
    constexpr int rounds = 15;
    constexpr double roundSeconds = 0.02;

    struct Bundle
    {
        juce::String label, path;
    };

    std::vector<int> parseList (const juce::String& text)
    {
        std::vector<int> values;
        for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
            values.push_back (item.getIntValue());
        return values;
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (256) == name)
                return p;
        return nullptr;
    }

    /** The bands by the plug-in's own parameter tapers: frequency and Q logarithmic over
        10 Hz .. 30 kHz and 0.025 .. 40, gain linear over -25 .. 25 dB, Bell the first
        shape, Stereo the third of five placements. Returns how many settings were missing. */
    int setBands (int bands, const std::function<bool (const juce::String&, float)>& setOne)
    {
        int missing = 0;
        auto set = [&] (const juce::String& name, float normalised)
        {
            if (! setOne (name, normalised))
                ++missing;
        };
        for (int b = 0; b < bands; ++b)
        {
            const juce::String band = "Band " + juce::String (b + 1) + " ";
            set (band + "Shape", 0.0f);
            set (band + "Frequency", logRangeTo0To1 (10.0f, 30000.0f, bandFrequency (b, bands)));
            set (band + "Gain", (bandGainDb (b) + 25.0f) / 50.0f);
            set (band + "Q", logRangeTo0To1 (0.025f, 40.0f, bandQ));
            set (band + "Placement", 0.5f);
            set (band + "Created", 1.0f);
            set (band + "On", 1.0f);
        }
        return missing;
    }

    struct NoiseBank
    {
        explicit NoiseBank (int blockSize)
            : n (blockSize),
              samples ((size_t) (bankBlocks * 2 * blockSize))
        {
            juce::Random random (7);
            for (auto& v : samples)
                v = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        }
        const float* block (int index, int channel) const noexcept
        {
            return samples.data() + (size_t) ((index % bankBlocks) * 2 + channel) * (size_t) n;
        }
        int n;
        std::vector<float> samples;
    };

    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        double changeDb = 0.0;   // output against input over a noise block, once settled
    };

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& path, int blockSize, juce::String& error)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, path);
        if (found.isEmpty())
        {
            error = "no plug-in found in " + path;
            return nullptr;
        }
        return format.createInstanceFromDescription (*found[0], 48000.0, blockSize, error);
    }

    void processNoise (Hosted& h, const NoiseBank& bank, int index)
    {
        h.buffer.copyFrom (0, 0, bank.block (index, 0), bank.n);
        h.buffer.copyFrom (1, 0, bank.block (index, 1), bank.n);
        h.plugin->processBlock (h.buffer, h.midi);
    }

    /** Loads, sets the bands, prepares and plays until the settings are heard. */
    bool prepare (Hosted& h, const Bundle& bundle, int bands, int blockSize, const NoiseBank& bank)
    {
        juce::String error;
        h.plugin = load (bundle.path, blockSize, error);
        if (h.plugin == nullptr)
        {
            std::printf ("%s: %s\n", bundle.label.toRawUTF8(), error.toRawUTF8());
            return false;
        }
        h.plugin->setPlayConfigDetails (2, 2, 48000.0, blockSize);
        h.plugin->prepareToPlay (48000.0, blockSize);
        auto* plugin = h.plugin.get();
        const auto setOne = [plugin] (const juce::String& name, float normalised)
        {
            auto* p = findParameter (*plugin, name);
            if (p != nullptr)
                p->setValueNotifyingHost (normalised);
            return p != nullptr;
        };
        if (const int missing = setBands (bands, setOne); missing > 0)
            std::printf ("%s: %d band settings not found\n", bundle.label.toRawUTF8(), missing);
        const int channels = juce::jmax (2, h.plugin->getTotalNumInputChannels(), h.plugin->getTotalNumOutputChannels());
        h.buffer.setSize (channels, blockSize);
        h.buffer.clear();
        // The parameter changes reach the plug-in with its blocks; its timers run on
        // the message thread meanwhile.
        for (int i = 0; i < 400; ++i)
        {
            processNoise (h, bank, i);
            if (i % 50 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        double in = 0.0, diff = 0.0;
        processNoise (h, bank, 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const double x = bank.block (0, c)[i], y = h.buffer.getSample (c, i);
                in += x * x;
                diff += (y - x) * (y - x);
            }
        h.changeDb = 10.0 * std::log10 ((diff + 1.0e-30) / (in + 1.0e-30));
        return true;
    }

    double changeDbOf (const NoiseBank& bank, const float* const* out)
    {
        double in = 0.0, diff = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bank.n; ++i)
            {
                const double x = bank.block (0, c)[i], y = out[c][i];
                in += x * x;
                diff += (y - x) * (y - x);
            }
        return 10.0 * std::log10 ((diff + 1.0e-30) / (in + 1.0e-30));
    }

    /** A bundle through the thin host: its own input copy and output per block. */
    struct ThinHosted
    {
        ThinVst3 plugin;
        std::vector<float> in, out;
        float* inputs[2] {};
        float* outputs[2] {};
        double changeDb = 0.0;

        void play (const NoiseBank& bank, int index) noexcept
        {
            const int n = bank.n;
            std::copy (bank.block (index, 0), bank.block (index, 0) + n, inputs[0]);
            std::copy (bank.block (index, 1), bank.block (index, 1) + n, inputs[1]);
            plugin.process (inputs, outputs, n);
        }
    };

    bool prepareThin (ThinHosted& h, const Bundle& bundle, int bands, int blockSize, const NoiseBank& bank)
    {
        const auto error = h.plugin.open (bundle.path.toStdString(), 48000.0, blockSize);
        if (! error.empty())
        {
            std::printf ("%s: %s\n", bundle.label.toRawUTF8(), error.c_str());
            return false;
        }
        h.in.assign ((size_t) (2 * blockSize), 0.0f);
        h.out.assign ((size_t) (2 * blockSize), 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            h.inputs[c] = h.in.data() + c * blockSize;
            h.outputs[c] = h.out.data() + c * blockSize;
        }
        const auto setOne
            = [&h] (const juce::String& name, float normalised) { return h.plugin.set (name.toStdString(), normalised); };
        if (const int missing = setBands (bands, setOne); missing > 0)
            std::printf ("%s: %d band settings not found (%d parameters)\n", bundle.label.toRawUTF8(), missing,
                         h.plugin.parameterCount());
        std::copy (bank.block (0, 0), bank.block (0, 0) + blockSize, h.inputs[0]);
        std::copy (bank.block (0, 1), bank.block (0, 1) + blockSize, h.inputs[1]);
        h.plugin.apply (h.inputs, h.outputs, blockSize);
        // The plug-in's own message thread takes up what the values set going meanwhile.
        for (int i = 0; i < 400; ++i)
        {
            h.play (bank, i);
            if (i % 50 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        h.play (bank, 0);
        h.changeDb = changeDbOf (bank, h.outputs);
        return true;
    }

    using interleaved::Figures;

    Figures interleave (const std::vector<interleaved::Contender>& contenders, int blockSize)
    {
        return interleaved::run (contenders, blockSize, rounds, roundSeconds);
    }

    double medianOf (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    void run (const std::vector<Bundle>& bundles, int bands, int blockSize, int reps, bool thinHost)
    {
        const NoiseBank bank (blockSize);
        std::vector<std::unique_ptr<Hosted>> hosted;
        std::vector<std::unique_ptr<ThinHosted>> thinHosted;
        std::vector<juce::String> labels;
        std::vector<std::function<void (int)>> contenders;
        for (const auto& bundle : bundles)
        {
            if (thinHost)
            {
                auto h = std::make_unique<ThinHosted>();
                if (! prepareThin (*h, bundle, bands, blockSize, bank))
                    continue;
                auto* raw = h.get();
                contenders.push_back ([raw, &bank] (int index) { raw->play (bank, index); });
                labels.push_back (bundle.label + juce::String::formatted (" (%+.1f dB)", raw->changeDb));
                thinHosted.push_back (std::move (h));
                continue;
            }
            auto h = std::make_unique<Hosted>();
            if (! prepare (*h, bundle, bands, blockSize, bank))
                continue;
            auto* raw = h.get();
            contenders.push_back ([raw, &bank] (int index) { processNoise (*raw, bank, index); });
            labels.push_back (bundle.label + juce::String::formatted (" (%+.1f dB)", raw->changeDb));
            hosted.push_back (std::move (h));
        }
        auto& peerHost = PeerHost::shared();
        std::unique_ptr<PeerHost::Instance> peerInstance = peerHost.available() ? peerHost.make (bands, blockSize) : nullptr;
        if (peerInstance != nullptr)
        {
            auto* raw = peerInstance.get();
            contenders.push_back ([raw, &bank, blockSize] (int index)
                                  { PeerHost::process (*raw, bank.block (index, 0), bank.block (index, 1), blockSize); });
            labels.push_back ("peer");
        }
        if (contenders.empty())
            return;

        std::vector<std::vector<double>> medians (contenders.size()), leasts (contenders.size());
        for (int r = 0; r < reps; ++r)
        {
            const auto figures = interleave (contenders, blockSize);
            for (size_t c = 0; c < contenders.size(); ++c)
            {
                medians[c].push_back (figures.median[c]);
                leasts[c].push_back (figures.best[c]);
            }
        }
        std::printf ("\n%d bands, %d-sample blocks, %d repetitions, %s host: ns per stereo sample, median of the medians "
                     "[range] (median of the least)\n",
                     bands, blockSize, reps, thinHost ? "thin" : "JUCE");
        const double peerMedian = peerInstance != nullptr ? medianOf (medians.back()) : 0.0;
        for (size_t c = 0; c < contenders.size(); ++c)
        {
            const auto range = std::minmax_element (medians[c].begin(), medians[c].end());
            const double median = medianOf (medians[c]);
            std::printf ("  %-40s %8.2f [%7.2f .. %7.2f]  (%7.2f)", labels[c].toRawUTF8(), median, *range.first, *range.second,
                         medianOf (leasts[c]));
            std::printf ("  this/first %5.2f", median / medianOf (medians.front()));
            if (peerMedian > 0.0)
                std::printf ("  peer/this %5.2f", peerMedian / median);
            std::printf ("\n");
        }
        std::fflush (stdout);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::vector<Bundle> bundles;
    std::vector<int> bandCounts { 0, 16, 32 }, blockSizes { 128, 512 };
    int reps = 5;
    bool thinHost = true;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--bands" && i + 1 < argc)
            bandCounts = parseList (argv[++i]);
        else if (arg == "--blocks" && i + 1 < argc)
            blockSizes = parseList (argv[++i]);
        else if (arg == "--reps" && i + 1 < argc)
            reps = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--host" && i + 1 < argc)
            thinHost = juce::String (argv[++i]) != "juce";
        else if (arg.contains ("="))
            bundles.push_back ({ arg.upToFirstOccurrenceOf ("=", false, false), arg.fromFirstOccurrenceOf ("=", false, false) });
    }
    if (bundles.empty())
        bundles.push_back (
            { "this build",
              juce::File (TAVI_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName() });
    if (! PeerHost::shared().available())
        std::printf ("the peer equaliser is not installed (apt-get install lsp-plugins-lv2): TAVI alone\n");
    for (const int bands : bandCounts)
        for (const int blockSize : blockSizes)
            run (bundles, bands, blockSize, reps, thinHost);
    return 0;
}
