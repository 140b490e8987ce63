#include "AudioThreadLockCounter.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

#ifndef TAVI_HOST_SANITIZED
 #define TAVI_HOST_SANITIZED 0
#endif

#if ! TAVI_HOST_SANITIZED
// glibc's own entry points, so that the counters can forward: the mutex lock under its
// versioned name, the allocator under its internal one.
extern "C" int glibcMutexLock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
extern "C" void* __libc_malloc (size_t);

namespace
{
    thread_local bool counting = false;
    thread_local lockcount::Counts counts;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++counts.locks;
    return glibcMutexLock (mutex);
}

extern "C" void* malloc (size_t size)
{
    if (counting)
        ++counts.allocations;
    return __libc_malloc (size);
}

void* operator new (size_t size)
{
    if (counting)
        ++counts.allocations;
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

#else
namespace
{
    // A sanitizer's runtime replaces the allocator itself; the counters stand aside.
    thread_local bool counting = false;
    thread_local lockcount::Counts counts;
}
#endif

namespace lockcount
{
    bool available() noexcept { return ! TAVI_HOST_SANITIZED; }

    void startCountingOnThisThread() noexcept
    {
        counts = {};
        counting = true;
    }

    Counts stopCountingOnThisThread() noexcept
    {
        counting = false;
        return counts;
    }
}
