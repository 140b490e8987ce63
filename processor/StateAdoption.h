#pragma once

#include <atomic>

/** Holds a busy flag set while the parameter tree takes over a loaded state, so that
    listeners which copy or spread parameter changes (the band group mirror) can tell a
    load from an edit. */
struct ScopedStateAdoption
{
    explicit ScopedStateAdoption (std::atomic<bool>& busyFlag) noexcept : busy (busyFlag), previous (busyFlag.exchange (true)) {}
    ~ScopedStateAdoption() { busy.store (previous); }

    ScopedStateAdoption (const ScopedStateAdoption&) = delete;
    ScopedStateAdoption& operator= (const ScopedStateAdoption&) = delete;

private:
    std::atomic<bool>& busy;
    bool previous;
};
