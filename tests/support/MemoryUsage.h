#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

/** The process's memory now: pages resident in RAM (heap, mapped files, shared images) and heap bytes in use. */
struct MemoryUsage
{
    std::size_t resident = 0;
    std::size_t heap = 0;

    static MemoryUsage now()
    {
        std::size_t totalPages = 0, residentPages = 0;
        std::ifstream ("/proc/self/statm") >> totalPages >> residentPages;

        const auto info = mallinfo2();
        return { residentPages * (std::size_t) sysconf (_SC_PAGESIZE), info.uordblks + info.hblkhd };
    }

    /** How much more this usage holds than an earlier one; nothing when it holds less. */
    MemoryUsage since (const MemoryUsage& earlier) const noexcept
    {
        return { resident > earlier.resident ? resident - earlier.resident : 0,
                 heap > earlier.heap ? heap - earlier.heap : 0 };
    }
};
