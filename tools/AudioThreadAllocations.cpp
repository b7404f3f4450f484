// Counts every heap allocation and free made on a thread while it is marked,
// whoever makes it: the malloc family and the global operator new/delete are
// defined here, in the host executable, and forward to glibc's allocator. The
// executable exports them, so the dlopened bundle, its copy of JUCE, libstdc++
// and the dynamic loader (thread-local storage) all call these.
//
// AddressSanitizer brings its own allocator; under it nothing is replaced and
// counting reports itself unavailable.

#include "AudioThreadAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)

namespace audio_thread_allocations
{
// Under AddressSanitizer these are no-ops: setCounting is ignored and counts stays at zero, so
// callers should check available before trusting a total of zero.
bool available()
{
    return false;
}
void setCounting (bool) {}
Counts counts()
{
    return {};
}
} // namespace audio_thread_allocations

#else

// These are glibc's own entry points. Forwarding to them instead of malloc or free keeps the
// replacements below from calling themselves recursively.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}

namespace
{
// Thread-local storage of the executable itself is static: reading it never allocates.
thread_local bool counting = false;
// Totals are shared by every thread that is counting. Relaxed increments are enough because only
// the final sums are read, not their order relative to other memory.
std::atomic<long> allocations { 0 };
std::atomic<long> frees { 0 };

inline void countAllocation()
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

// A null pointer is not counted as a free, so delete on nullptr or free(NULL) leaves frees
// unchanged.
inline void countFree (void* p)
{
    if (counting && p != nullptr)
        frees.fetch_add (1, std::memory_order_relaxed);
}

// A size of 0 is raised to 1 byte so that each new returns a distinct non-null pointer. The
// allocation is counted before the call, so a failed request that throws bad_alloc still adds one.
void* newOrThrow (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void deleteCounted (void* p) noexcept
{
    countFree (p);
    __libc_free (p);
}
} // namespace

namespace audio_thread_allocations
{
bool available()
{
    return true;
}
// Because counting is thread_local, this only marks the calling thread. Allocations on other
// threads stay uncounted until those threads call it too.
void setCounting (bool on)
{
    counting = on;
}
Counts counts()
{
    // These are sums over every marked thread since start. They are never reset here, so callers
    // compare before and after values.
    return { allocations.load(), frees.load() };
}
} // namespace audio_thread_allocations

extern "C"
{
    __attribute__ ((visibility ("default"))) void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    __attribute__ ((visibility ("default"))) void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    __attribute__ ((visibility ("default"))) void* realloc (void* p, std::size_t size)
    {
        // Each realloc counts as one allocation and no free, whatever it does with p.
        countAllocation();
        return __libc_realloc (p, size);
    }

    __attribute__ ((visibility ("default"))) void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }

    __attribute__ ((visibility ("default"))) void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    __attribute__ ((visibility ("default"))) void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    // This is counted even when it is rejected. The alignment must be a power of two of at least
    // sizeof(void*); for example, 24 gives 24 & 23 = 16 and is refused with EINVAL. On any error
    // *result is left untouched.
    __attribute__ ((visibility ("default"))) int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    __attribute__ ((visibility ("default"))) void* valloc (std::size_t size)
    {
        countAllocation();
        return __libc_valloc (size);
    }

    __attribute__ ((visibility ("default"))) void* pvalloc (std::size_t size)
    {
        countAllocation();
        return __libc_pvalloc (size);
    }
}

void* operator new (std::size_t size)
{
    return newOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return newOrThrow (size);
}
// The nothrow forms count and allocate like newOrThrow but return null on failure instead of
// throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow (size, a);
}

// Every delete form ignores its size and alignment arguments and goes through deleteCounted, since
// __libc_free releases blocks from both __libc_malloc and __libc_memalign.
void operator delete (void* p) noexcept
{
    deleteCounted (p);
}
void operator delete[] (void* p) noexcept
{
    deleteCounted (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    deleteCounted (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    deleteCounted (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    deleteCounted (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    deleteCounted (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    deleteCounted (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    deleteCounted (p);
}

#endif
