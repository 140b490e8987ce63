#pragma once

// Drives the processor's timer and audio together for the phase-mode tests: the timer's
// steps are called directly (the message loop never runs in the tests), and the
// background kernel builder is waited for on its condition, never by sleeping.

#include "RenderHelpers.h"

#include "processor/PhaseModeServices.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace phasedrive
{
    using namespace render;

    /** One timer tick, the background build it may have started, and the tick that loads it. */
    inline void settleTimer (TAVIAudioProcessor& p)
    {
        runTimerTick (p);
        ProcessorTestHook::kernelTables (p).linearWorker.waitUntilIdle();
        runTimerTick (p);
    }

    /** One block of stereo noise at 0.25 from the next seed (a timer tick first when
        `tick`); the output's RMS over both channels. */
    inline double playNoiseBlockRms (TAVIAudioProcessor& p, int block, int& seed, bool tick)
    {
        if (tick)
            settleTimer (p);
        const auto y = process (p, noise (2, block, ++seed, 0.25f), block);
        double e = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                e += (double) y[(size_t) c][(size_t) i] * y[(size_t) c][(size_t) i];
        return std::sqrt (e / (2.0 * block));
    }

    /** Whether the audio path runs exactly the engines the settings ask for, with the
        kernels the settings ask for, and no switch fade is under way. */
    inline bool phaseModesSettled (TAVIAudioProcessor& p)
    {
        const auto modes = phaseModesInUse (p);
        const auto& road = ProcessorTestHook::road (p);
        if (road.reconfigState != 0 || road.linearActive != modes.linear || road.naturalActive != modes.natural)
            return false;
        if (modes.linear
            && ! (ProcessorTestHook::linearKernelReady (p).load()
                  && ProcessorTestHook::kernelTables (p).linearKernelHash == linearKernelConfigHash (p)))
            return false;
        if (modes.natural
            && ! (ProcessorTestHook::naturalKernelReady (p).load()
                  && ProcessorTestHook::kernelTables (p).naturalKernelHash == naturalKernelConfigHash (p)))
            return false;
        return true;
    }

    /** Plays silence with a timer tick every block until the phase modes have settled,
        then enough further silence that any kernel crossfade is over and every state is
        clear. Returns the number of blocks it took, or -1 when it never settled. */
    inline int engage (TAVIAudioProcessor& p, int block = 512, int maxBlocks = 400)
    {
        for (int i = 0; i < maxBlocks; ++i)
        {
            settleTimer (p);
            auto s = silence (2, block);
            process (p, s, block);
            if (phaseModesSettled (p))
            {
                settleTimer (p);
                auto tail = silence (2, 8192);
                process (p, tail, block);
                return phaseModesSettled (p) ? i : -1;
            }
        }
        return -1;
    }

    /** Feeds a long signal to the processor one block at a time, with or without a timer
        tick before each block; returns each block's peak over both channels. */
    struct BlockFeed
    {
        TAVIAudioProcessor& p;
        const Signal& x;
        int blockSize;
        int position = 0;

        float play (bool tick)
        {
            if (tick)
                settleTimer (p);
            Signal in (2);
            for (int c = 0; c < 2; ++c)
                in[(size_t) c].assign (x[(size_t) c].begin() + position, x[(size_t) c].begin() + position + blockSize);
            position += blockSize;
            const auto y = process (p, in, blockSize);
            return std::max (peak (y[0], 0, (size_t) blockSize), peak (y[1], 0, (size_t) blockSize));
        }
    };

    /** The processor's response to a unit impulse on input channel `in` (or on both when
        `in` is -1): [output channel][sample]. */
    inline Signal impulseResponse (TAVIAudioProcessor& p, int length, int in = -1, int block = 512)
    {
        auto x = silence (2, length);
        for (int c = 0; c < 2; ++c)
            if (in < 0 || in == c)
                x[(size_t) c][0] = 1.0f;
        return process (p, x, block);
    }

    inline size_t peakIndex (const std::vector<float>& h)
    {
        size_t best = 0;
        for (size_t i = 1; i < h.size(); ++i)
            if (std::abs (h[i]) > std::abs (h[best]))
                best = i;
        return best;
    }

    /** The measured response at f with the delay `latency` taken out. */
    inline std::complex<double> alignedResponse (const std::vector<float>& h, double f, double rate, int latency)
    {
        return responseAt (h, f, rate) * std::polar (1.0, juce::MathConstants<double>::twoPi * f * latency / rate);
    }

    inline double phaseDifferenceDegrees (std::complex<double> a, std::complex<double> b)
    {
        return std::abs (std::arg (a / b)) * 180.0 / juce::MathConstants<double>::pi;
    }

    /** Two processors fed the same noise block by block: one changed in a phase-mode
        switch's silence, one given the change before it. */
    struct SwitchTwins
    {
        TAVIAudioProcessor& changed;
        TAVIAudioProcessor& reference;
        Signal input;
        int block = 512;
        int position = 0;

        Signal play (TAVIAudioProcessor& p, int at)
        {
            Signal x (2);
            for (int c = 0; c < 2; ++c)
                x[(size_t) c].assign (input[(size_t) c].begin() + at, input[(size_t) c].begin() + at + block);
            settleTimer (p);
            return process (p, x, block);
        }

        void playBoth (int blocks = 1)
        {
            for (int b = 0; b < blocks; ++b, position += block)
                for (auto* p : { &changed, &reference })
                    play (*p, position);
        }

        /** Both switch "Linear Phase Resolution" to "Low" together and play on until the
            switch has reached its silence and the new engines fill. */
        bool switchToLowResolution()
        {
            for (auto* p : { &changed, &reference })
                set (*p, "lin_res", 0.0f);
            for (int waited = 0; ProcessorTestHook::road (changed).linearFftSize != 4096 && waited < 40; ++waited)
                playBoth();
            return ProcessorTestHook::road (changed).linearFftSize == 4096
                   && ProcessorTestHook::road (reference).linearFftSize == 4096;
        }

        struct Difference
        {
            float referencePeak = 0.0f, largest = 0.0f;
        };

        /** The largest difference between the two over the next blocks, and the reference's peak. */
        Difference compare (int blocks)
        {
            Difference d;
            for (int b = 0; b < blocks; ++b, position += block)
            {
                const auto y = play (changed, position);
                const auto r = play (reference, position);
                for (int i = 0; i < block; ++i)
                {
                    d.referencePeak = std::max (d.referencePeak, std::abs (r[0][(size_t) i]));
                    d.largest = std::max (d.largest, std::abs (y[0][(size_t) i] - r[0][(size_t) i]));
                }
            }
            return d;
        }
    };
}
