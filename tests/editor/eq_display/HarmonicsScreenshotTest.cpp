// The whole display with the harmonic markers over a live analyser: a sawtooth found and
// marked, and the label box of a hovered harmonic.

#include "InputTestSupport.h"

#include <cmath>
#include <vector>

using namespace displaytest;

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    /** A 110 Hz sawtooth in the input ring and the analyser's post rings, frames on a fake clock. */
    struct SawRig : InputRig
    {
        SawRig()
        {
            d().harmonicsPlaced = true;
            set (p(), "harm_on", 1.0f);
        }

        void push (int count)
        {
            const double rate = p().sampleRate > 0.0 ? p().sampleRate : 44100.0;
            std::vector<float> block ((size_t) count);
            for (auto& s : block)
            {
                // The sample counter runs on from call to call, so consecutive blocks join without
                // a phase jump that would put energy between the harmonics.
                const double t = (double) (sample++) / rate;
                double v = 0.0;
                // Harmonics stop below 0.45 of the rate so that none folds back. At 44100 Hz the
                // limit is 19845 Hz, which leaves k = 1 to 180.
                for (int k = 1; k * 110.0 < 0.45 * rate; ++k)
                    v += 0.25 / k * std::sin (twoPi * k * 110.0 * t);
                s = (float) v;
            }
            auto& a = p().analysis;
            ringPush (a.inputMonoRing, block.data(), count);
            // The post rings get the same block as the input ring, so the drawn trace and the
            // detected harmonics describe one signal.
            for (auto& ring : a.postRings)
                ringPush (ring, block.data(), count);
        }

        void play (int frames)
        {
            push (70000);
            for (int i = 0; i < frames; ++i)
            {
                // 735 samples are a sixtieth of a second at 44100 Hz, which keeps the signal in
                // step with the 16.7 ms the clock moves per frame.
                push (735);
                frame (16.7);
            }
        }

        juce::Image shot()
        {
            juce::Image image (juce::Image::RGB, d().getWidth(), d().getHeight(), true);
            juce::Graphics g (image);
            d().paintEntireComponent (g, false);
            return image;
        }

        long long sample = 0;
    };
}

TEST (HarmonicsScreenshot, ASawtoothMarkedOverTheAnalyser)
{
    SawRig rig;
    rig.play (60);
    ASSERT_EQ (rig.d().harmonics().finder.sets.size(), 1u);
    EXPECT_EQ (rig.d().harmonics().harmonicFade, 1.0f);
    const auto image = rig.shot();

    // The fundamental's dot sits on the trace, lit white.
    const auto& set = rig.d().harmonics().finder.sets[0];
    const float x = rig.d().harmonics().harmonicX (set.slots[1].frequency);
    const float y = rig.d().harmonics().traceYAt (x, 0);
    float brightest = 0.0f;
    // The dot's position is cut to whole pixels, so the brightest of the 7 by 7 pixels around it
    // is taken instead of a single one.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            brightest = std::max (brightest, image.getPixelAt ((int) x + dx, (int) y + dy).getBrightness());
    EXPECT_GT (brightest, 0.85f);
    savePng (image, "harmonics-saw.png");
}

TEST (HarmonicsScreenshot, TheHoveredHarmonicsLabel)
{
    SawRig rig;
    rig.play (40);
    ASSERT_EQ (rig.d().harmonics().finder.sets.size(), 1u);
    auto& h = rig.d().harmonics();
    const auto& set = h.finder.sets[0];
    const float x = h.harmonicX (set.slots[3].frequency);
    rig.hover ({ x, h.traceYAt (x, 0) - 4.0f });
    EXPECT_EQ (rig.d().input().hoverHarmonicNumber, 3);
    // Twenty more frames, about a third of a second, let the label's fade reach exactly 1 before
    // the picture is taken.
    rig.play (20);
    EXPECT_EQ (h.label.number, 3);
    EXPECT_EQ (h.harmonicLabelFade, 1.0f);
    savePng (rig.shot(), "harmonics-label.png");
}
