#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// TAVI's processor beside an open equaliser of another make (the LSP "Parametric Equalizer
// x32 Stereo", Debian's lsp-plugins-lv2, hosted through lilv), both fed the same stereo
// noise at 48 kHz with the same Bell bands spread over the spectrum. The two run
// interleaved in one benchmark, a round of blocks each in turn, so that a busy neighbour
// on a shared machine slows both alike; each figure is the median over the rounds.
//
// Counters, in ns per stereo sample: "tavi", "peer", and "ratio" = peer / tavi (above 1
// TAVI is the faster), of the medians; "best_ratio" of the least figures. The variants time TAVI's plain bands beside the same bands with
// one dynamic band, Natural or Linear phase, or a Multiband bay in the rack: "extra" (and "best_extra") is what the
// variant adds.
// Without the peer installed the benchmarks skip with a message.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int bankBlocks = 16;
    constexpr int rounds = 15;
    constexpr double roundSeconds = 0.02;   // per contender and round

    constexpr const char* peerUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

    float bandFrequency (int band, int count)
    {
        return count <= 1 ? 1000.0f : 40.0f * std::pow (16000.0f / 40.0f, (float) band / (float) (count - 1));
    }

    float bandGainDb (int band) { return band % 2 == 0 ? 4.0f : -4.0f; }
    constexpr float bandQ = 1.5f;

    //==============================================================================
    /** The peer through lilv: every control port at its default but the bands', the
        atom ports on empty sequences, the audio ports on the caller's buffers. */
    class PeerHost
    {
    public:
        static PeerHost& shared()
        {
            static PeerHost host;
            return host;
        }

        bool available() const noexcept { return plugin != nullptr; }

        struct Instance
        {
            LilvInstance* instance = nullptr;
            std::vector<float> controls;
            std::vector<std::vector<uint8_t>> atoms;
            std::vector<float> audio[4];   // in l, in r, out l, out r
            ~Instance() { if (instance != nullptr) { lilv_instance_deactivate (instance); lilv_instance_free (instance); } }
        };

        std::unique_ptr<Instance> make (int bands, int blockSize)
        {
            auto result = std::make_unique<Instance>();
            static LV2_URID_Map mapData { this, &PeerHost::mapUri };
            static LV2_Feature mapFeature { LV2_URID__map, &mapData };
            static const LV2_Feature* features[] { &mapFeature, nullptr };
            result->instance = lilv_plugin_instantiate (plugin, rate, features);
            if (result->instance == nullptr)
                return nullptr;

            const uint32_t ports = lilv_plugin_get_num_ports (plugin);
            result->controls.assign (ports, 0.0f);
            result->atoms.resize (ports);
            for (auto& a : result->audio)
                a.assign ((size_t) blockSize, 0.0f);

            std::vector<float> mins (ports), maxs (ports), defs (ports);
            lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());

            int audioIn = 0, audioOut = 0;
            for (uint32_t i = 0; i < ports; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                const bool input = lilv_port_is_a (plugin, port, inputClass);
                if (lilv_port_is_a (plugin, port, audioClass))
                {
                    auto& buffer = result->audio[input ? audioIn++ : 2 + audioOut++];
                    lilv_instance_connect_port (result->instance, i, buffer.data());
                }
                else if (lilv_port_is_a (plugin, port, atomClass))
                {
                    auto& bytes = result->atoms[i];
                    bytes.assign (8192, 0);
                    auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (bytes.data());
                    seq->atom.size = input ? (uint32_t) sizeof (LV2_Atom_Sequence_Body) : (uint32_t) (bytes.size() - sizeof (LV2_Atom));
                    seq->atom.type = input ? sequenceUrid : chunkUrid;
                    lilv_instance_connect_port (result->instance, i, bytes.data());
                }
                else
                {
                    result->controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
                    portIndex[symbol] = i;
                    lilv_instance_connect_port (result->instance, i, &result->controls[i]);
                }
            }

            auto set = [&] (const std::string& symbol, float value)
            {
                if (auto it = portIndex.find (symbol); it != portIndex.end())
                    result->controls[it->second] = value;
            };
            set ("mode", 0.0f);   // IIR
            for (int b = 0; b < bands; ++b)
            {
                const auto n = std::to_string (b);
                set ("ft_" + n, 1.0f);   // Bell
                set ("fm_" + n, 0.0f);   // RLC, bilinear
                set ("s_" + n, 0.0f);    // one second-order section
                set ("f_" + n, bandFrequency (b, bands));
                set ("g_" + n, std::pow (10.0f, bandGainDb (b) / 20.0f));
                set ("q_" + n, bandQ);
            }
            lilv_instance_activate (result->instance);
            return result;
        }

        static void process (Instance& peer, const float* left, const float* right, int n)
        {
            std::memcpy (peer.audio[0].data(), left, sizeof (float) * (size_t) n);
            std::memcpy (peer.audio[1].data(), right, sizeof (float) * (size_t) n);
            lilv_instance_run (peer.instance, (uint32_t) n);
            benchmark::DoNotOptimize (peer.audio[2].data());
            benchmark::DoNotOptimize (peer.audio[3].data());
        }

    private:
        PeerHost()
        {
            world = lilv_world_new();
            lilv_world_load_all (world);
            auto* uri = lilv_new_uri (world, peerUri);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
            audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
            atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
            inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
            sequenceUrid = mapUri (this, LV2_ATOM__Sequence);
            chunkUrid = mapUri (this, LV2_ATOM__Chunk);
        }

        static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& ids = static_cast<PeerHost*> (handle)->urids;
            const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
            return it->second;
        }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        LilvNode* audioClass = nullptr;
        LilvNode* atomClass = nullptr;
        LilvNode* inputClass = nullptr;
        std::map<std::string, LV2_URID> urids;
        std::map<std::string, uint32_t> portIndex;
        LV2_URID sequenceUrid = 0, chunkUrid = 0;
    };

    //==============================================================================
    void setParam (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    enum class Variant
    {
        plain,
        oneDynamicBand,
        naturalPhase,
        linearPhase,
        multibandBay
    };

    std::unique_ptr<TAVIAudioProcessor> makeTavi (int bands, int blockSize, Variant variant)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        for (int b = 0; b < bands; ++b)
        {
            setParam (*p, bandParamId (b, "type"), 0.0f);   // Bell
            setParam (*p, bandParamId (b, "freq"), bandFrequency (b, bands));
            setParam (*p, bandParamId (b, "gain"), bandGainDb (b));
            setParam (*p, bandParamId (b, "q"), bandQ);
            setParam (*p, bandParamId (b, "place"), 2.0f);  // stereo
            setParam (*p, bandParamId (b, "used"), 1.0f);
            setParam (*p, bandParamId (b, "on"), 1.0f);
        }
        if (variant == Variant::oneDynamicBand && bands > 0)
        {
            setParam (*p, bandParamId (bands / 2, "dyn"), 1.0f);
            setParam (*p, bandParamId (bands / 2, "dyn_thr"), -30.0f);
        }
        if (variant == Variant::naturalPhase)
            setParam (*p, "phase_mode", 1.0f);
        if (variant == Variant::linearPhase)
            setParam (*p, "phase_mode", 2.0f);
        p->prepareToPlay (rate, blockSize);

        if (variant == Variant::multibandBay)
        {
            // The bay's engines are built by the timer; then its fade in from silence plays out.
            setParam (*p, bayParamId (0, "type"), (float) ModuleKind::multiband);
            setParam (*p, bayParamId (0, "on"), 1.0f);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; i < 400; ++i)
            {
                runTimerTick (*p);
                buffer.clear();
                p->processBlock (buffer, midi);
            }
        }
        if (variant == Variant::naturalPhase || variant == Variant::linearPhase)
        {
            // The phase engines' kernels are built by the timer: tick until switched in.
            p->kernelTables.linearWorker.setBackground (false);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; i < 2000; ++i)
            {
                runTimerTick (*p);
                buffer.clear();
                p->processBlock (buffer, midi);
                const bool active = variant == Variant::linearPhase ? p->road.linearActive : p->road.naturalActive;
                if (active && p->road.reconfigState == 0 && i > 50)
                    break;
            }
        }
        return p;
    }

    struct NoiseBank
    {
        explicit NoiseBank (int blockSize) : n (blockSize), samples ((size_t) (bankBlocks * 2 * blockSize))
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

    /** A contender: one block of processing, the input copied in as part of it. */
    using Contender = std::function<void (int blockIndex)>;

    Contender taviContender (TAVIAudioProcessor& p, const NoiseBank& bank, juce::AudioBuffer<float>& buffer)
    {
        return [&p, &bank, &buffer] (int index)
        {
            static juce::MidiBuffer midi;
            buffer.copyFrom (0, 0, bank.block (index, 0), bank.n);
            buffer.copyFrom (1, 0, bank.block (index, 1), bank.n);
            p.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        };
    }

    /** Each contender's median and least ns per stereo sample over the rounds. On a busy
        machine the least is the steadier figure of what the code itself costs. */
    struct Figures
    {
        std::vector<double> median, best;
    };

    /** Runs the contenders in turn, rounds times, each for about roundSeconds. */
    Figures interleave (const std::vector<Contender>& contenders, int blockSize)
    {
        using clock = std::chrono::steady_clock;
        std::vector<std::vector<double>> perRound (contenders.size());
        std::vector<int> blocksPerRound (contenders.size(), 0);

        for (size_t c = 0; c < contenders.size(); ++c)
        {
            // Warm up and size a round so that each takes about roundSeconds.
            const auto start = clock::now();
            int count = 0;
            while (std::chrono::duration<double> (clock::now() - start).count() < roundSeconds)
                contenders[c] (count++);
            blocksPerRound[c] = std::max (4, count);
        }

        for (int r = 0; r < rounds; ++r)
            for (size_t c = 0; c < contenders.size(); ++c)
            {
                const auto start = clock::now();
                for (int i = 0; i < blocksPerRound[c]; ++i)
                    contenders[c] (i);
                const double seconds = std::chrono::duration<double> (clock::now() - start).count();
                perRound[c].push_back (seconds * 1.0e9 / ((double) blocksPerRound[c] * blockSize));
            }

        Figures result;
        for (auto& figures : perRound)
        {
            std::sort (figures.begin(), figures.end());
            result.median.push_back (figures[figures.size() / 2]);
            result.best.push_back (figures.front());
        }
        return result;
    }

    struct Row { std::string name; Figures figures; bool isPeer; };
    // Kept to the program's end: the table is printed after the last benchmark.
    std::vector<Row>& summary() { static auto* rows = new std::vector<Row>(); return *rows; }

    void peerBeside (benchmark::State& state)
    {
        const int bands = (int) state.range (0);
        const int blockSize = (int) state.range (1);
        auto& host = PeerHost::shared();
        if (! host.available())
        {
            state.SkipWithError ("the peer equaliser is not installed (apt-get install lsp-plugins-lv2)");
            return;
        }

        const NoiseBank bank (blockSize);
        auto tavi = makeTavi (bands, blockSize, Variant::plain);
        auto peer = host.make (bands, blockSize);
        if (peer == nullptr)
        {
            state.SkipWithError ("the peer equaliser would not instantiate");
            return;
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        const std::vector<Contender> contenders {
            taviContender (*tavi, bank, buffer),
            [&] (int index) { PeerHost::process (*peer, bank.block (index, 0), bank.block (index, 1), blockSize); }
        };

        Figures figures;
        for (auto _ : state)
        {
            figures = interleave (contenders, blockSize);
            state.SetIterationTime (figures.median[0] * 1.0e-9 * blockSize);
        }
        state.counters["tavi"] = figures.median[0];
        state.counters["peer"] = figures.median[1];
        state.counters["ratio"] = figures.median[1] / figures.median[0];
        state.counters["best_ratio"] = figures.best[1] / figures.best[0];
        summary().push_back ({ std::to_string (bands) + " bands, " + std::to_string (blockSize) + "-sample blocks", figures, true });
    }

    void variantBeside (benchmark::State& state, Variant variant, const char* label)
    {
        const int bands = (int) state.range (0);
        const int blockSize = (int) state.range (1);
        const NoiseBank bank (blockSize);
        auto plain = makeTavi (bands, blockSize, Variant::plain);
        auto other = makeTavi (bands, blockSize, variant);
        juce::AudioBuffer<float> plainBuffer (2, blockSize), otherBuffer (2, blockSize);
        const std::vector<Contender> contenders { taviContender (*plain, bank, plainBuffer),
                                                  taviContender (*other, bank, otherBuffer) };
        Figures figures;
        for (auto _ : state)
        {
            figures = interleave (contenders, blockSize);
            state.SetIterationTime (figures.median[1] * 1.0e-9 * blockSize);
        }
        state.counters["tavi"] = figures.median[0];
        state.counters["variant"] = figures.median[1];
        state.counters["extra"] = figures.median[1] - figures.median[0];
        state.counters["best_extra"] = figures.best[1] - figures.best[0];
        summary().push_back ({ std::string (label) + ", " + std::to_string (bands) + " bands, " + std::to_string (blockSize) + "-sample blocks",
                               figures, false });
    }

    void oneDynamicBand (benchmark::State& s) { variantBeside (s, Variant::oneDynamicBand, "one dynamic band"); }
    void naturalPhase (benchmark::State& s) { variantBeside (s, Variant::naturalPhase, "Natural phase"); }
    void linearPhase (benchmark::State& s) { variantBeside (s, Variant::linearPhase, "Linear phase"); }
    void multibandBay (benchmark::State& s)
    {
        variantBeside (s, Variant::multibandBay, "a Multiband bay");
    }

    void printSummary()
    {
        if (summary().empty())
            return;
        std::printf ("\nns per stereo sample over %d interleaved rounds, median (least):\n", rounds);
        for (const auto& row : summary())
        {
            const auto& m = row.figures.median;
            const auto& b = row.figures.best;
            if (row.isPeer)
                std::printf ("  %-46s TAVI %7.2f (%6.2f)  peer %7.2f (%6.2f)  peer/TAVI %5.2f (%5.2f)\n", row.name.c_str(),
                             m[0], b[0], m[1], b[1], m[1] / m[0], b[1] / b[0]);
            else
                std::printf ("  %-46s plain %7.2f (%6.2f)  with %7.2f (%6.2f)  extra %7.2f (%6.2f)\n", row.name.c_str(),
                             m[0], b[0], m[1], b[1], m[1] - m[0], b[1] - b[0]);
        }
        summary().clear();
    }

    struct SummaryAtExit { ~SummaryAtExit() { printSummary(); } } summaryAtExit;
}

BENCHMARK (peerBeside)->ArgsProduct ({ { 0, 8, 16, 32 }, { 128, 512 } })
    ->ArgNames ({ "bands", "block" })->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (oneDynamicBand)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (naturalPhase)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (linearPhase)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (multibandBay)
    ->Args ({ 16, 512 })
    ->ArgNames ({ "bands", "block" })
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMicrosecond);
