#pragma once

#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

/** Times processBlock on a prepared processor with fresh stereo noise in every block and
    reports "rtf": audio seconds processed per CPU second. */
inline void measureRealtimeFactor (benchmark::State& state, TAVIAudioProcessor& p, double rate, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        state.ResumeTiming();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["rtf"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}
