#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"

#include "bench/peer/Interleave.h"
#include "bench/peer/PeerHost.h"
#include "tests/processor/ProcessorTestHook.h"

#include <benchmark/benchmark.h>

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
    using namespace peer;

    constexpr int bankBlocks = 16;
    constexpr int rounds = 15;
    constexpr double roundSeconds = 0.02;   // per contender and round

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
            ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; i < 2000; ++i)
            {
                runTimerTick (*p);
                buffer.clear();
                p->processBlock (buffer, midi);
                const bool active = variant == Variant::linearPhase ? ProcessorTestHook::road (*p).linearActive
                                                                    : ProcessorTestHook::road (*p).naturalActive;
                if (active && ProcessorTestHook::road (*p).reconfigState == 0 && i > 50)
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
    using interleaved::Figures;

    Figures interleave (const std::vector<interleaved::Contender>& contenders, int blockSize)
    {
        return interleaved::run (contenders, blockSize, rounds, roundSeconds);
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

    /** The variant by itself, block after block: the figure to profile. */
    void variantAlone (benchmark::State& state, Variant variant)
    {
        const int bands = (int) state.range (0);
        const int blockSize = (int) state.range (1);
        const NoiseBank bank (blockSize);
        auto p = makeTavi (bands, blockSize, variant);
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto contender = taviContender (*p, bank, buffer);
        int index = 0;
        for (auto _ : state)
            contender (index++);
        state.counters["ns_per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                                      | benchmark::Counter::kInvert);
    }

    void plainAlone (benchmark::State& s)
    {
        variantAlone (s, Variant::plain);
    }
    void oneDynamicBandAlone (benchmark::State& s)
    {
        variantAlone (s, Variant::oneDynamicBand);
    }
    void naturalPhaseAlone (benchmark::State& s)
    {
        variantAlone (s, Variant::naturalPhase);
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
BENCHMARK (plainAlone)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->Unit (benchmark::kMicrosecond);
BENCHMARK (oneDynamicBandAlone)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->Unit (benchmark::kMicrosecond);
BENCHMARK (naturalPhaseAlone)->Args ({ 16, 512 })->ArgNames ({ "bands", "block" })->Unit (benchmark::kMicrosecond);
