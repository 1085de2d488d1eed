/*
 * Samples a curve into 4097 levels and passes finished tables between two threads by swapping
 * buffer indices through one atomic slot.
 */
#include "GainTable.h"

#include <algorithm>

GainTable::GainTable() noexcept = default;

void GainTable::rebuild (const Curve& curve) noexcept
{
    auto& table = buffers[(size_t) back];

    for (int i = 0; i < kGainTableSize; ++i)
        table[(size_t) i] = evaluateCurve (curve, (float) i * (1.0f / 4096.0f));

    lastWritten = back;
    // From back 0 and middle 1, middle becomes 4 and back 1. A table the reader never took comes
    // back here for overwriting.
    back = middle.exchange (back | kFresh, std::memory_order_acq_rel) & kIndexMask;
    version.fetch_add (1, std::memory_order_release);
}

float GainTable::entry (int index) const noexcept
{
    return buffers[(size_t) lastWritten][(size_t) std::clamp (index, 0, kGainTableSize - 1)];
}

bool GainTable::takeNewest() noexcept
{
    if (! hasNewTable())
        return false;

    front = middle.exchange (front, std::memory_order_acq_rel) & kIndexMask;
    return true;
}
