/*
 * Builds a prepared processor, writes its parameters, plays generated signals through processBlock
 * and measures what comes out, all on the calling thread. A test gets its processor from
 * makeProcessor, changes it with set or addBand and hands process a Signal from one of the
 * generators; the measuring functions then read single channels of the result. Nothing here resets
 * the processor between renders, so whatever state it holds carries over and consecutive process
 * calls continue one another.
 */
#pragma once

// Offline rendering through the processor's processBlock for the audio-road tests.

#include "processor/TAVIAudioProcessor.h"
#include "parameters/ParameterLayout.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace render
{
    using Signal = std::vector<std::vector<float>>;   // [channel][sample]

    // The processor comes back already prepared, so parameters set afterwards reach it as changes
    // to a prepared plug-in. A test whose setting must be there at prepare time calls
    // prepareToPlay again after setting it.
    inline std::unique_ptr<TAVIAudioProcessor> makeProcessor (double rate = 48000.0, int block = 512, int channels = 2)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        if (channels == 1)
        {
            // The layout has to be in place before prepareToPlay, which prepares for the channels
            // it finds. Any channel count other than 1 keeps the default layout.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.inputBuses.add (juce::AudioChannelSet::disabled());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            p->setBusesLayout (layout);
        }
        p->prepareToPlay (rate, block);
        return p;
    }

    /** Sets a parameter to a plain value, as a host automation write would. */
    inline void set (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        // An unknown id throws, so a misspelt parameter stops the test instead of letting it run
        // on unchanged settings.
        if (param == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        // The host-side call takes a normalised value, so the plain one goes through the
        // parameter's own range first: on a linear 0 to 10 range, 2.5 is sent as 0.25.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    inline void setBand (TAVIAudioProcessor& p, int band, const juce::String& suffix, float value)
    {
        set (p, bandParamId (band, suffix), value);
    }

    /** Makes a band exist and switches it on with the given filter. */
    inline void addBand (TAVIAudioProcessor& p, int band, int type, float freq, float gain, float q,
                         int place = 2, int slope = 3)
    {
        setBand (p, band, "type", (float) type);
        setBand (p, band, "freq", freq);
        setBand (p, band, "gain", gain);
        setBand (p, band, "q", q);
        setBand (p, band, "place", (float) place);
        setBand (p, band, "slope", (float) slope);
        // No block is processed between these writes, so the next one meets the finished band,
        // never a half-set one.
        setBand (p, band, "on", 1.0f);
        setBand (p, band, "used", 1.0f);
    }

    /** Runs `input` through processBlock in blocks of `block` samples and returns the output. */
    inline Signal process (TAVIAudioProcessor& p, const Signal& input, int block)
    {
        // The copy is processed in place, which leaves the caller's input untouched for
        // comparison. The input needs at least one channel and at most two, all of the same
        // length.
        Signal output = input;
        const int channels = (int) output.size();
        const int length = (int) output[0].size();
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += block)
        {
            // The last block may be short: 1000 samples in blocks of 512 run as 512 and 488.
            const int n = std::min (block, length - start);
            float* pointers[2] {};
            for (int c = 0; c < channels; ++c)
                pointers[c] = output[(size_t) c].data() + start;
            // This buffer only refers to the channel data, so processBlock writes straight into
            // output.
            juce::AudioBuffer<float> buffer (pointers, channels, n);
            p.processBlock (buffer, midi);
        }
        return output;
    }

    inline Signal silence (int channels, int length) { return Signal ((size_t) channels, std::vector<float> ((size_t) length, 0.0f)); }

    inline Signal impulse (int channels, int length, float amplitude = 1.0f)
    {
        auto s = silence (channels, length);
        for (auto& c : s)
            c[0] = amplitude;
        return s;
    }

    inline Signal sine (int channels, int length, double freq, double rate, float amplitude = 0.5f)
    {
        auto s = silence (channels, length);
        // The phase starts at zero on each call, so a longer tone must be generated whole and
        // sliced, not joined from several calls.
        for (int i = 0; i < length; ++i)
        {
            const float v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freq * i / rate);
            for (auto& c : s)
                c[(size_t) i] = v;
        }
        return s;
    }

    inline Signal noise (int channels, int length, int seed = 1, float amplitude = 0.25f)
    {
        // One generator runs on through the channels, so they differ from each other, while the
        // same seed and length repeat the same signal.
        juce::Random random (seed);
        auto s = silence (channels, length);
        for (auto& c : s)
            for (auto& v : c)
                v = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return s;
    }

    /** The complex response of a recorded impulse response at a frequency. */
    inline std::complex<double> responseAt (const std::vector<float>& h, double freq, double rate, int offset = 0)
    {
        // A single-frequency Fourier sum. Phase is counted from offset, which takes a known delay
        // out of the result: a lone 1 at sample 100 with offset 100 gives 1 + 0i at every
        // frequency.
        std::complex<double> sum = 0.0;
        const double w = juce::MathConstants<double>::twoPi * freq / rate;
        for (size_t n = (size_t) offset; n < h.size(); ++n)
            sum += (double) h[n] * std::polar (1.0, -w * (double) (n - (size_t) offset));
        return sum;
    }

    /** The complex response of a designed cascade at a frequency. */
    inline std::complex<double> cascadeAt (const BiquadCascade& c, double freq, double rate)
    {
        // z1 stands for one sample of delay at this frequency. The sections multiply, with a
        // leading denominator coefficient of 1 taken as given, and an empty cascade yields a
        // response of 1.
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * freq / rate);
        const auto z2 = z1 * z1;
        std::complex<double> h = 1.0;
        for (int s = 0; s < c.count; ++s)
        {
            const auto& k = c.sections[(size_t) s];
            h *= (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
        }
        return h;
    }

    // The floor keeps silence finite: a magnitude of 0 reads -240 dB.
    inline double db (double magnitude) { return 20.0 * std::log10 (std::max (magnitude, 1.0e-12)); }

    inline float maxAbsDiff (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Only the common length is compared, so a test that cares about equal sizes checks them
        // itself.
        float m = 0.0f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            m = std::max (m, std::abs (a[i] - b[i]));
        return m;
    }

    /** Largest sample-to-sample step in a range of a signal. */
    inline float maxStep (const std::vector<float>& x, size_t from = 1, size_t to = 0)
    {
        // A `to` of 0 means the end of the signal. The step into sample `from` counts too, so the
        // sample just before the range is also read, and the loop therefore starts at 1 or later.
        if (to == 0 || to > x.size())
            to = x.size();
        float m = 0.0f;
        for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
            m = std::max (m, std::abs (x[i] - x[i - 1]));
        return m;
    }

    inline float peak (const std::vector<float>& x, size_t from, size_t to)
    {
        // The range excludes `to` and is cut to the signal's length; an empty range gives 0.
        float m = 0.0f;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    }
}
