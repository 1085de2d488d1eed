/*
 * Holds one ring per part, end to end in a single allocation and sharing one write position. A
 * chunk is copied in whole and read back from `delay` samples earlier, each in up to two pieces
 * around the ring's end.
 */
#include "PartsDelay.h"

#include <algorithm>

void PartsDelay::prepare (int maximumDelay, int maximumChunkLength)
{
    // Every value a chunk reads back is still there after the whole chunk has entered.
    size = std::max (1, maximumDelay + maximumChunkLength);
    rings.assign ((size_t) (size * kNumParts), 0.0f);
    reset();
}

void PartsDelay::reset() noexcept
{
    std::fill (rings.begin(), rings.end(), 0.0f);
    writeIndex = 0;
}

void PartsDelay::process (const Parts& parts, int length, int delay) noexcept
{
    if (size == 0 || length <= 0)
        return;

    const auto enterFirst = std::min (length, size - writeIndex);
    const auto readIndex = writeIndex >= delay ? writeIndex - delay : writeIndex - delay + size;
    const auto leaveFirst = std::min (length, size - readIndex);

    for (size_t p = 0; p < parts.size(); ++p)
    {
        auto* values = parts[p];
        auto* ring = rings.data() + p * (size_t) size;
        // Writing comes first because a delay shorter than the chunk, 0 included, reads from this
        // same chunk. `delay + length` must not exceed `size`.
        std::copy_n (values, enterFirst, ring + writeIndex);
        std::copy_n (values + enterFirst, length - enterFirst, ring);
        std::copy_n (ring + readIndex, leaveFirst, values);
        std::copy_n (ring, length - leaveFirst, values + leaveFirst);
    }

    writeIndex = (writeIndex + length) % size;
}
