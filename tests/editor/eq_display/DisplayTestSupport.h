#pragma once

// Shared fixture of the display tests: a processor with a display built on it, parameter
// writes as a host would make them, and the folder the tests' plots are saved in.

#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/RenderHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

/** Reaches what the model keeps to itself, for the cases a processor cannot make. */
struct DisplayModelProbe
{
    /** The band reads as if its eight band parameters did not exist. */
    static void forgetBandParameters (DisplayModel& model, int band) { model.bandParams[(size_t) band].fill (nullptr); }
};

namespace displaytest
{
    // Parameter writes as a host automation write would make them.
    using render::set;
    using render::setBand;

    /** Makes a band exist in a view with the given shape. */
    inline void addBand (TAVIAudioProcessor& p, int band, int type, float freq, float gain, float q,
                         int view = 0, int place = 2, int slope = 3)
    {
        setBand (p, band, "type", (float) type);
        setBand (p, band, "freq", freq);
        setBand (p, band, "gain", gain);
        setBand (p, band, "q", q);
        setBand (p, band, "place", (float) place);
        setBand (p, band, "slope", (float) slope);
        setBand (p, band, "bview", (float) view);
        setBand (p, band, "on", 1.0f);
        setBand (p, band, "used", 1.0f);
    }

    /** A processor and a display of the size the editor gives it. */
    struct Rig
    {
        explicit Rig (double rate = 44100.0, int width = 980, int height = 460)
            : processor (std::make_unique<TAVIAudioProcessor>())
        {
            processor->sampleRate = rate;
            display = std::make_unique<EqDisplay> (*processor);
            display->setSize (width, height);
        }

        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<EqDisplay> display;
    };

    /** <build>/screenshots: the folder holding the build's CMakeCache.txt, found upwards
        from the test program. */
    inline juce::File screenshotFolder()
    {
        auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        for (auto d = dir; d.exists() && d != d.getParentDirectory(); d = d.getParentDirectory())
            if (d.getChildFile ("CMakeCache.txt").existsAsFile())
            {
                dir = d;
                break;
            }
        auto folder = dir.getChildFile ("screenshots");
        folder.createDirectory();
        return folder;
    }

    inline void savePng (const juce::Image& image, const juce::String& name)
    {
        auto file = screenshotFolder().getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
}
