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

    /** "SOLO  " and the soloed lane (OFF for mode 0) and the line under it, by solo mode
        (0 none, 1 mid, 2 side, 3 left, 4 right). */
    juce::String title (int mode);
    juce::String subtitle (int mode);
}
