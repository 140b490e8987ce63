#pragma once

// The process's resident memory, for the tests and benchmarks that read what an added
// instance costs.

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace testmemory
{
    /** Resident bytes from /proc/self/statm, after the heap has handed back what it holds
        free (that is no instance's cost). */
    inline std::size_t residentBytes()
    {
        malloc_trim (0);
        long pages = 0, resident = 0;
        if (auto* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (f);
        }
        return (std::size_t) resident * (std::size_t) sysconf (_SC_PAGESIZE);
    }
}
