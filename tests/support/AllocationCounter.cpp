/*
 * Replaces the global operator new and delete with versions built on malloc and free, and tallies
 * allocations per thread. The tallies rise while at least one AllocationCounter is alive on the
 * thread and are never reset; each counter reports the difference from its own start, which lets
 * scopes nest. A counter must be created, read and destroyed on one thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local std::size_t allocationsOnThisThread = 0;
    thread_local std::size_t bytesOnThisThread = 0;
    thread_local int countingScopes = 0;

    void* allocate (std::size_t size)
    {
        if (countingScopes > 0)
        {
            ++allocationsOnThisThread;
            bytesOnThisThread += size;
        }

        // malloc (0) may return null, which would be mistaken for running out of memory.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

AllocationCounter::AllocationCounter() noexcept
    : startCount (allocationsOnThisThread), startBytes (bytesOnThisThread)
{
    ++countingScopes;
}

AllocationCounter::~AllocationCounter()
{
    --countingScopes;
}

std::size_t AllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - startCount;
}

std::size_t AllocationCounter::getBytes() const noexcept
{
    return bytesOnThisThread - startBytes;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // bad_alloc must not leave a noexcept function, so failure becomes null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
