// The tone tests' allocation counter: operator new and delete of the whole test program,
// replaced in a file of their own. Defined beside code that calls new and delete, the
// compiler would inline them into those calls and see memory from new handed to free.
#include <atomic>
#include <cstdlib>
#include <new>

namespace toneHarness
{
    extern std::atomic<bool> countAllocations;
    extern std::atomic<long> allocations;
}

void* operator new (std::size_t n)
{
    if (toneHarness::countAllocations.load (std::memory_order_relaxed))
        toneHarness::allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
