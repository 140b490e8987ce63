#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

/** Zeroed memory straight from the system: the pages are committed only when first
    written. Taken with mmap rather than calloc, because the allocator may serve a calloc
    from pages it already holds and then clear every byte, committing the whole block at
    once (it does so once its mmap threshold has risen, as it does in a long-running host).
    Allocates: message thread. */
namespace zeroedpages
{
    inline void* take (std::size_t bytes)
    {
        void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }

    inline void give (void* p, std::size_t bytes) noexcept
    {
        if (p != nullptr)
            ::munmap (p, bytes);
    }
}

/** A buffer of zeroed elements that costs the process memory only as it is written: its
    storage comes zeroed from the system (`zeroedpages`), which commits each page when it is first
    touched, and clearing a buffer that was never written touches nothing. For long
    lines sized for the most an engine may ever hold, while the engine runs shorter
    responses or does not run at all. */
template <typename T>
class ZeroedBuffer
{
    static_assert (std::is_trivially_copyable_v<T>, "the elements start as zero bytes");

public:
    ZeroedBuffer() = default;
    ~ZeroedBuffer() { zeroedpages::give (elements, count * sizeof (T)); }
    ZeroedBuffer (const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator= (const ZeroedBuffer&) = delete;

    /** n zeroed elements in place of the old ones. Allocates: message thread. */
    void assign (std::size_t n)
    {
        zeroedpages::give (elements, count * sizeof (T));
        elements = nullptr;
        count = 0;
        written = false;
        if (n == 0)
            return;
        elements = static_cast<T*> (zeroedpages::take (n * sizeof (T)));
        count = n;
    }

    /** Every element back to zero; a buffer never written stays untouched. */
    void zero() noexcept
    {
        if (written)
            std::fill (elements, elements + count, T {});
    }

    /** Exchanges the storage of two buffers: no allocation, any thread. */
    void swap (ZeroedBuffer& other) noexcept
    {
        std::swap (elements, other.elements);
        std::swap (count, other.count);
        std::swap (written, other.written);
    }

    /** Whether anything was written since the buffer was taken. */
    bool isWritten() const noexcept { return written; }

    T* data() noexcept                                  { written = true; return elements; }
    const T* data() const noexcept                      { return elements; }
    T* begin() noexcept                                 { return data(); }
    T& operator[] (std::size_t i) noexcept              { written = true; return elements[i]; }
    const T& operator[] (std::size_t i) const noexcept { return elements[i]; }
    std::size_t size() const noexcept                   { return count; }

private:
    T* elements = nullptr;
    std::size_t count = 0;
    bool written = false;
};
