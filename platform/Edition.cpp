#include "platform/Edition.h"

#include <atomic>

namespace
{
    std::atomic<int> editionOverride { -1 };   // -1: the build's own edition
}

int getEdition() noexcept
{
    const auto forced = editionOverride.load (std::memory_order_relaxed);
    return forced >= 0 ? forced : TAVI_EDITION;
}

ScopedEditionOverride::ScopedEditionOverride (int edition) noexcept
    : previous (editionOverride.exchange (edition < 0 ? 0 : (edition > 2 ? 2 : edition)))
{
}

ScopedEditionOverride::~ScopedEditionOverride()
{
    editionOverride.store (previous);
}
