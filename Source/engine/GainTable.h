#pragma once

#include "../curves/Curve.h"

#include <array>
#include <atomic>
#include <cstddef>

constexpr int kGainTableSize = 4097;

/** The active curve sampled at positions i/4096, handed from the thread that edits curves to the audio thread.

    Hand-over: a triple buffer. The writer fills its private back buffer and swaps it with the shared middle
    slot, marked fresh; the audio thread swaps its front buffer with the middle slot when it is fresh. Each side
    only ever touches the buffer it owns, so the audio thread never waits and never sees a half-written table,
    and the writer never overwrites the table the audio thread is reading. */
class GainTable
{
public:
    using Table = std::array<float, kGainTableSize>;

    static constexpr int kFresh = 4;
    static constexpr int kIndexMask = 3;

    GainTable() noexcept;

    /** Writer side: one writer at a time (the bank calls it under its lock). Samples the curve into a new table,
        publishes it, then increments the version. */
    void rebuild (const Curve& curve) noexcept;

    /** Writer side: an entry of the table written last. */
    float entry (int index) const noexcept;

    int getVersion() const noexcept { return version.load (std::memory_order_acquire); }

    /** Audio side: whether a table was published since the last takeNewest(). Only takeNewest() clears it. */
    bool hasNewTable() const noexcept { return (middle.load (std::memory_order_relaxed) & kFresh) != 0; }

    /** Audio side: takes the newest complete table if one was published since the last call. */
    bool takeNewest() noexcept;

    /** Audio side: the table taken last. */
    const Table& current() const noexcept { return buffers[(std::size_t) front]; }

private:
    std::array<Table, 3> buffers {};
    int back = 0;
    int lastWritten = 2;
    std::atomic<int> middle { 1 };
    int front = 2;
    std::atomic<int> version { 0 };
};
