#include "processor/TAVIAudioProcessor.h"
#include "parameters/ParameterLayout.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/BiquadTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// What a band costs through processBlock, in ns per stereo sample at 48 kHz in 512-sample
// blocks: N Bell bands (and 0, the default state: the instance's fixed cost). A band's
// cost is the difference of two counts divided by the bands added. Next to them, a plain
// scalar double section of the same binary, for the ratio.
//
// Each block is copied in from a bank of noise blocks made before timing starts (the copy
// is part of what is timed: about 0.1 ns per stereo sample).

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int bankBlocks = 16;

    void setParam (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addBell (TAVIAudioProcessor& p, int band, float freq, float gain, float q)
    {
        setParam (p, bandParamId (band, "type"), 0.0f);
        setParam (p, bandParamId (band, "freq"), freq);
        setParam (p, bandParamId (band, "gain"), gain);
        setParam (p, bandParamId (band, "q"), q);
        setParam (p, bandParamId (band, "place"), 2.0f);
        setParam (p, bandParamId (band, "used"), 1.0f);
        setParam (p, bandParamId (band, "on"), 1.0f);
    }

    std::vector<float> noiseBank()
    {
        std::vector<float> bank ((size_t) (bankBlocks * 2 * blockSize));
        juce::Random random (7);
        for (auto& v : bank)
            v = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        return bank;
    }

    void perStereoSample (benchmark::State& state, double samplesPerIteration)
    {
        state.counters["ns_per_stereo_sample"] = benchmark::Counter (samplesPerIteration * 1.0e-9,
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void runBlocks (benchmark::State& state, TAVIAudioProcessor& p)
    {
        const auto bank = noiseBank();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int next = 0;
        for (auto _ : state)
        {
            const float* from = bank.data() + (size_t) (next * 2 * blockSize);
            std::copy (from, from + blockSize, buffer.getWritePointer (0));
            std::copy (from + blockSize, from + 2 * blockSize, buffer.getWritePointer (1));
            next = (next + 1) % bankBlocks;
            p.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        perStereoSample (state, blockSize);
        state.counters["rtf"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
    }
}

/** N Bell bands (12 dB/oct sections, one each), spread from 30 Hz to 18 kHz. */
static void ProcessBlockBellBands (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    auto p = std::make_unique<TAVIAudioProcessor>();
    for (int b = 0; b < bands; ++b)
        addBell (*p, b, 30.0f * std::pow (600.0f, bands > 1 ? b / (float) (bands - 1) : 0.0f), b % 2 ? -3.0f : 3.0f, 1.5f);
    p->prepareToPlay (rate, blockSize);
    runBlocks (state, *p);
}
BENCHMARK (ProcessBlockBellBands)->Arg (0)->Arg (8)->Arg (24)->Arg (100)->Unit (benchmark::kMicrosecond);

/** A plain scalar double section, transposed direct form II, both channels one after the
    other sample by sample, as a straightforward cascade runs it: ns per stereo sample
    per section. */
static void PlainScalarSection (benchmark::State& state)
{
    const int sections = (int) state.range (0);
    std::vector<BiquadCoeffs> coeffs;
    for (int s = 0; s < sections; ++s)
        coeffs.push_back (designBellSection (rate, 30.0 * std::pow (600.0, sections > 1 ? s / (double) (sections - 1) : 0.0),
                                             s % 2 ? -3.0 : 3.0, 1.5));
    std::vector<SectionState> left ((size_t) sections), right ((size_t) sections);
    const auto bank = noiseBank();
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    int next = 0;
    for (auto _ : state)
    {
        const float* from = bank.data() + (size_t) (next * 2 * blockSize);
        std::copy (from, from + blockSize, l.begin());
        std::copy (from + blockSize, from + 2 * blockSize, r.begin());
        next = (next + 1) % bankBlocks;
        for (int i = 0; i < blockSize; ++i)
        {
            double a = l[(size_t) i], b = r[(size_t) i];
            for (int s = 0; s < sections; ++s)
            {
                a = processSection (coeffs[(size_t) s], left[(size_t) s], a);
                b = processSection (coeffs[(size_t) s], right[(size_t) s], b);
            }
            l[(size_t) i] = (float) a;
            r[(size_t) i] = (float) b;
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    perStereoSample (state, (double) blockSize * sections);
}
BENCHMARK (PlainScalarSection)->Arg (1)->Arg (8)->Arg (24);
