#include "AudioThreadLockCounter.h"

#include <pthread.h>

// glibc's own entry point under its versioned name, so that the counter can forward.
extern "C" int glibcMutexLock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
    thread_local bool counting = false;
    thread_local long calls = 0;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++calls;
    return glibcMutexLock (mutex);
}

namespace lockcount
{
    void startCountingOnThisThread() noexcept
    {
        calls = 0;
        counting = true;
    }

    long stopCountingOnThisThread() noexcept
    {
        counting = false;
        return calls;
    }
}
