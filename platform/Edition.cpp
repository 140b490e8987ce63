/*
 * Chooses the edition from an atomic override first, and otherwise from a value worked out once
 * from the environment or the build. The scoped type swaps the override in and restores the
 * earlier value at its end.
 */
#include "platform/Edition.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace
{
    std::atomic<int> editionOverride { -1 };   // -1: the build's own edition
}

int editionFromEnvironment (const juce::String& value, int buildEdition) noexcept
{
    const auto v = value.trim();
    return v == "0" || v == "1" || v == "2" ? v.getIntValue() : buildEdition;
}

int getEdition() noexcept
{
    const auto forced = editionOverride.load (std::memory_order_relaxed);
    if (forced >= 0)
        return forced;
    // The end-to-end tests run the real programs of every edition from one build.
    static const int process = editionFromEnvironment (juce::SystemStats::getEnvironmentVariable ("TAVI_TEST_EDITION", {}),
                                                       TAVI_EDITION);
    return process;
}

// Clamping keeps a negative argument from acting as the "no override" mark: -4 becomes 0, and 5
// becomes 2.
ScopedEditionOverride::ScopedEditionOverride (int edition) noexcept
    : previous (editionOverride.exchange (edition < 0 ? 0 : (edition > 2 ? 2 : edition)))
{
}

ScopedEditionOverride::~ScopedEditionOverride()
{
    editionOverride.store (previous);
}
