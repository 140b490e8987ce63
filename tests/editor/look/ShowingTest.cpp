// How long a window's remembered minimised state holds before the window system is asked again.

#include "editor/look/Showing.h"

#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        const char* name;
        bool wasMinimised;
        juce::uint32 msSinceAsked;
        bool due;
    };

    const Case cases[] {
        // A minimised window is asked four times a second: its frame work resumes soon after
        // it comes back.
        { "minimised, just asked", true, 0, false },
        { "minimised, at a quarter second", true, 250, false },
        { "minimised, past a quarter second", true, 251, true },
        // A window on the screen is asked once a second: minimising it only lets frame work
        // run on for at most that long.
        { "shown, just asked", false, 0, false },
        { "shown, past a quarter second", false, 251, false },
        { "shown, at a second", false, 1000, false },
        { "shown, past a second", false, 1001, true },
        // The millisecond counter wraps: a stamp from just before the wrap is still recent.
        { "shown, across the counter's wrap", false, juce::uint32 (5) - juce::uint32 (0xfffffff0u), false },
    };
}

TEST (Showing, TheMinimisedStateIsAskedAgainOnlyWhenItsTimeIsDue)
{
    for (const auto& c : cases)
        EXPECT_EQ (minimisedStateDue (c.wasMinimised, c.msSinceAsked), c.due) << c.name;
}
