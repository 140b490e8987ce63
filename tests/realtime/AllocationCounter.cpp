/*
 * Replaces the program's global operator new and delete with malloc and free, and adds to a
 * per-thread tally between start and stop.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // One flag per thread, so what other threads allocate meanwhile stays out of the count.
    thread_local bool counting = false;
    thread_local long counted = 0;
}

void allocationcount::start() noexcept
{
    counted = 0;
    counting = true;
}

long allocationcount::stop() noexcept
{
    counting = false;
    return counted;
}

void* operator new (std::size_t size)
{
    if (counting)
    {
        ++counted;
        // Under a debugger this stops at the allocation, with the stack that made it.
        if (std::getenv ("TAVI_ABORT_ON_COUNTED_ALLOCATION") != nullptr)
            std::abort();
    }
    // malloc (0) may return null, which would read here as out of memory, so zero bytes become
    // one.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Forwards, so an array counts once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++counted;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
