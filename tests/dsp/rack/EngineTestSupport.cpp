// The real-time probe of the dynamics engine tests: this test program's allocator and
// mutex lock count what the probing thread does while a probe runs.

#include "EngineTestSupport.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool probing = false;
    std::atomic<long> allocationCount { 0 }, lockCount { 0 };
}

void enginetest::RealTimeProbe::start() noexcept
{
    allocationCount = 0;
    lockCount = 0;
    probing = true;
}

void enginetest::RealTimeProbe::stop() noexcept { probing = false; }
long enginetest::RealTimeProbe::allocations() noexcept { return allocationCount.load(); }
long enginetest::RealTimeProbe::locks() noexcept { return lockCount.load(); }

void* operator new (std::size_t size)
{
    if (probing)
        allocationCount.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Every std::mutex lock of the program passes here on its way to the C library.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using LockFn = int (*) (pthread_mutex_t*);
    static const LockFn next = (LockFn) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (probing)
        lockCount.fetch_add (1);
    return next (m);
}
