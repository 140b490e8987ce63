#pragma once

// A rack bay holding one of the fitted two-bay compressors, driven through the slot
// dispatch as the rack pass drives it, with the signals and measurements their tests share.

#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SlotDispatch.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace fittedtest
{
    struct Bay
    {
        std::unique_ptr<RackSlotState> state = std::make_unique<RackSlotState>();
        RackSlotParams params;

        explicit Bay (int kind, double rate = 48000.0)
        {
            defaultSlotParams (params);
            params.engineType = moduleKindToDspType (kind);
            if (kind == ModuleKind::xc8)
                params.mix = 1.0f;   // the rack pass runs the XC-8 fully wet
            state->sampleRate = rate;
        }

        /** Runs the signals in place in blocks of `block` samples, fully switched in. */
        void run (std::vector<float>& left, std::vector<float>& right, int block = 512)
        {
            runBlocks (left, right, block, [] {});
        }

        /** As run, with `beforeBlock` called ahead of every block (as the rack sets the
            detectors' hold before each). */
        template<typename BeforeBlock>
        void runBlocks (std::vector<float>& left, std::vector<float>& right, int block, BeforeBlock beforeBlock)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < left.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, left.size() - start);
                float* channels[] { left.data() + start, right.data() + start };
                beforeBlock();
                runSlotEngine (*state, channels, 2, n, params, ramp.data());
            }
        }

        void runMono (std::vector<float>& signal, int block = 512)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < signal.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, signal.size() - start);
                float* channels[] { signal.data() + start, nullptr };
                runSlotEngine (*state, channels, 1, n, params, ramp.data());
            }
        }

        /** Stereo in, stereo out, the inputs left as they are. */
        std::pair<std::vector<float>, std::vector<float>> process (std::vector<float> left, std::vector<float> right)
        {
            run (left, right);
            return { std::move (left), std::move (right) };
        }
    };

    inline std::vector<float> sine (double hz, double amplitude, int n, double rate = 48000.0)
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate));
        return s;
    }

    inline double dbOf (double amplitude) { return 20.0 * std::log10 (amplitude); }

    /** RMS level in dB of samples from..end. */
    inline double rmsDb (const std::vector<float>& s, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < s.size(); ++i)
            sum += (double) s[i] * s[i];
        return 10.0 * std::log10 (std::max (sum / (double) (s.size() - from), 1e-300));
    }

    inline double peakOf (const std::vector<float>& s, size_t from = 0)
    {
        double p = 0.0;
        for (size_t i = from; i < s.size(); ++i)
            p = std::max (p, (double) std::abs (s[i]));
        return p;
    }

    /** A second of noise at 0.5 from a seed (the jump tests' input). */
    inline std::vector<float> jumpNoise (unsigned seed)
    {
        std::vector<float> noise (48000);
        for (auto& v : noise)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        return noise;
    }

    struct JumpPeaks
    {
        double before, after, transition;
    };

    /** A large change under loud noise: a second under `from`, then a second under `to`
        (the noise reversed on the other channel). `before` and `after` are the steady peaks
        of each second's last quarter, `transition` the peak of the first 100 ms after it. */
    template<typename Setting, typename Apply>
    JumpPeaks jumpPeaks (Bay& bay, const std::vector<float>& noise, const Setting& from, const Setting& to, Apply apply)
    {
        apply (from);
        auto left = noise, right = noise;
        std::reverse (right.begin(), right.end());
        bay.run (left, right);
        const double before = std::max (peakOf (left, 36000), peakOf (right, 36000));
        apply (to);
        left = noise;
        right = noise;
        std::reverse (left.begin(), left.end());
        bay.run (left, right);
        const double after = std::max (peakOf (left, 36000), peakOf (right, 36000));
        left.resize (4800);
        right.resize (4800);
        return { before, after, std::max (peakOf (left), peakOf (right)) };
    }

    struct KindStartPeaks
    {
        double steady, inProgram, afterSilence;
    };

    /** A bay of `kind` (its settings from `apply`) started as the rack starts a new kind
        (its engines from rest, then told to settle) in two ways, on a second of `noise`
        (reversed on the other channel): inside the playing program, and in a phase-mode
        switch's silence (20 blocks held, then the program faded in over 10 ms while the
        detectors rise for 9 blocks). `steady` is the peak of the started-in-program run's
        last quarter, `inProgram` its first 100 ms, `afterSilence` the peak of the rising
        blocks and the first 100 ms after them. */
    template<typename Apply>
    KindStartPeaks kindStartPeaks (int kind, Apply apply, const std::vector<float>& noise)
    {
        auto startedBay = [&]
        {
            Bay bay (kind);
            apply (bay.params);
            resetSlotEngines (*bay.state);
            settleSlotEnginesOnStart (*bay.state);
            return bay;
        };
        auto stereo = [&noise]
        {
            auto right = noise;
            std::reverse (right.begin(), right.end());
            return std::make_pair (noise, right);
        };
        auto runHeld = [] (Bay& bay, std::vector<float>& l, std::vector<float>& r, bool held, bool rising)
        { bay.runBlocks (l, r, 512, [&bay, held, rising] { holdSlotDetectors (*bay.state, held, rising); }); };
        auto firstPeak = [] (const std::vector<float>& l, const std::vector<float>& r) {
            return std::max (peakOf ({ l.begin(), l.begin() + 4800 }), peakOf ({ r.begin(), r.begin() + 4800 }));
        };

        KindStartPeaks result {};
        auto bay = startedBay();
        auto [left, right] = stereo();
        bay.run (left, right);
        result.steady = std::max (peakOf (left, 36000), peakOf (right, 36000));
        result.inProgram = firstPeak (left, right);

        auto arrived = startedBay();
        std::vector<float> silentLeft (20 * 512, 0.0f), silentRight (20 * 512, 0.0f);
        runHeld (arrived, silentLeft, silentRight, true, false);
        auto [l, r] = stereo();
        constexpr int fadeIn = 480, risingSamples = 9 * 512;
        for (int i = 0; i < fadeIn; ++i)
        {
            l[(size_t) i] *= (float) i / fadeIn;
            r[(size_t) i] *= (float) i / fadeIn;
        }
        std::vector<float> risingLeft (l.begin(), l.begin() + risingSamples), risingRight (r.begin(), r.begin() + risingSamples);
        std::vector<float> restLeft (l.begin() + risingSamples, l.end()), restRight (r.begin() + risingSamples, r.end());
        runHeld (arrived, risingLeft, risingRight, false, true);
        runHeld (arrived, restLeft, restRight, false, false);
        result.afterSilence = std::max ({ peakOf (risingLeft), peakOf (risingRight), firstPeak (restLeft, restRight) });
        return result;
    }

    /** The magnitude of one section at `hz`. */
    inline double magnitude (const BiquadCoeffs& c, double hz, double rate)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / rate), z2 = z1 * z1;
        return std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
    }

    inline bool sameCoefficients (const BiquadCoeffs& a, const BiquadCoeffs& b, double tolerance = 0.0)
    {
        return std::abs (a.b0 - b.b0) <= tolerance && std::abs (a.b1 - b.b1) <= tolerance && std::abs (a.b2 - b.b2) <= tolerance
            && std::abs (a.a1 - b.a1) <= tolerance && std::abs (a.a2 - b.a2) <= tolerance;
    }
}
