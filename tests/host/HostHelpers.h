#pragma once

// Loading the built bundle and driving it as a host would, shared by the host tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <dlfcn.h>

namespace host
{
    /** This program and the plug-in each carry their own JUCE, and Xlib's error handler is
        one per process: whichever copy set it last may have put Xlib's default back,
        which ends the process on the first harmless error (such as asking a display
        without a window manager for a window's WM_STATE). The host side therefore
        installs a handler that only counts, as a host with its own toolkit would. */
    inline std::atomic<int> xErrors { 0 };
    inline int countXError (void*, void*) { ++xErrors; return 0; }

    inline void tolerateXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set (countXError);
    }

    /** A block of silence carries the settings just made to the plug-in; the host then
        prepares twice, as a host re-prepares after the plug-in announces a latency change
        (it reads the latency before the plug-in's own preparation of that call). */
    inline void settleLatency (juce::AudioPluginInstance& plugin, double rate, int block)
    {
        juce::AudioBuffer<float> silence (juce::jmax (2, plugin.getTotalNumInputChannels()), block);
        silence.clear();
        juce::MidiBuffer none;
        plugin.processBlock (silence, none);
        for (int pass = 0; pass < 2; ++pass)
        {
            plugin.releaseResources();
            plugin.prepareToPlay (rate, block);
        }
    }

    inline juce::File bundleFolder()
    {
        // The binary sits in TAVI.vst3/Contents/<arch>/; the host is given the bundle.
        return juce::File (TAVI_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundleFolder().getFullPathName());
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        return format.createInstanceFromDescription (*found[0], rate, block, error);
    }

    inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (256) == name)
                return p;
        return nullptr;
    }

    /** Stereo noise at a quarter of full scale, the same for every seed. */
    inline juce::AudioBuffer<float> noise (int length, int seed = 1)
    {
        juce::AudioBuffer<float> b (2, length);
        juce::Random random (seed);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        return b;
    }

    /** Runs `signal` through the plug-in in calls of the given sizes, cycling through them. */
    inline juce::AudioBuffer<float> processInCalls (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal,
                                                    const std::vector<int>& sizes)
    {
        const int channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> out (2, signal.getNumSamples());
        juce::MidiBuffer midi;
        size_t call = 0;
        for (int start = 0; start < signal.getNumSamples();)
        {
            const int n = juce::jmin (sizes[call++ % sizes.size()], signal.getNumSamples() - start);
            juce::AudioBuffer<float> part (channels, n);
            part.clear();
            for (int c = 0; c < 2; ++c)
                part.copyFrom (c, 0, signal, c, start, n);
            plugin.processBlock (part, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, part, c, 0, n);
            start += n;
        }
        return out;
    }

    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float m = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            {
                const float d = std::abs (a.getSample (c, i) - b.getSample (c, i));
                m = std::isfinite (d) ? juce::jmax (m, d) : 1.0e30f;
            }
        return m;
    }
}
