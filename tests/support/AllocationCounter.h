#pragma once

#include <cstddef>

/** Counts heap allocations (and their bytes) made by the current thread while a scope is alive. The test binary replaces the
    global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t getCount() const noexcept;
    std::size_t getBytes() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    std::size_t startBytes;
};
