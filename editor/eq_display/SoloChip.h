#pragma once

#include <juce_core/juce_core.h>

/** The chip near the display's top centre that names what a lane solo lets the user
    hear: it pops in with a slight overshoot, holds and fades out over 2.37 s. */
namespace solochip
{
    /** The chip's place in its timeline: scale about its centre, vertical offset in px and
        opacity; not visible before 0 and after 2.37 s. */
    struct Pose
    {
        bool visible = false;
        float scale = 1.0f, offset = 0.0f, opacity = 0.0f;
    };
    Pose poseAt (float seconds) noexcept;

    /** Which lane the listen keys let through, in the order of the chip's texts. */
    namespace SoloLane
    {
        enum : int
        {
            none = 0,
            mid = 1,
            side = 2,
            left = 3,
            right = 4,
            count
        };
    }

    /** "SOLO  " and the soloed lane (OFF for none) and the line under it, by SoloLane. */
    juce::String title (int mode);
    juce::String subtitle (int mode);
}
