/*
 * Checks how an edition number is picked, from text and through nested overrides. Blanks around a
 * digit are ignored, so " 1 " with build 0 gives 1, while "3" with build 2 falls back to 2.
 */
#include "platform/Edition.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// TAVI_TEST_EDITION names an edition for the end-to-end tests' real programs; anything
// else leaves the build's own.
TEST (Edition, TheTestVariableNamesAnEditionOrLeavesTheBuilds)
{
    struct Case { const char* text; int build, expected; };
    const Case cases[] { { "0", 1, 0 }, { "2", 1, 2 }, { " 1 ", 0, 1 }, { "", 1, 1 }, { "3", 2, 2 },
                         { "-1", 1, 1 }, { "two", 0, 0 }, { "2x", 1, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (editionFromEnvironment (c.text, c.build), c.expected) << '"' << c.text << '"';
}

TEST (Edition, AScopedOverrideWinsAndEnds)
{
    // Read at run time, because builds differ; the last check compares against it.
    const int own = getEdition();
    {
        const ScopedEditionOverride two (2);
        EXPECT_EQ (getEdition(), 2);
        {
            const ScopedEditionOverride zero (0);
            EXPECT_EQ (getEdition(), 0);
        }
        EXPECT_EQ (getEdition(), 2);
    }
    EXPECT_EQ (getEdition(), own);
}
