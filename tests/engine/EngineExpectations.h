#pragma once

#include "support/ProcessorHarness.h"

#include <algorithm>

/** What the engine's gain should be, worked out independently of it. */
namespace EngineExpectations
{
    /** The quintic smooth step on t clamped to 0..1. */
    inline float quintic (double t)
    {
        t = std::clamp (t, 0.0, 1.0);
        return (float) (t * t * t * (t * (t * 6.0 - 15.0) + 10.0));
    }

    /** Level of the active curve as the engine reads it: the gain table, interpolated. */
    inline float tableLevel (const ProcessorHarness& host, double position)
    {
        const auto& table = host.processor.getGainTable();
        const auto x = std::clamp (position, 0.0, 1.0) * 4096.0;
        const auto i = std::min ((int) x, 4095);
        const auto f = (float) (x - i);
        return table.entry (i) + (table.entry (i + 1) - table.entry (i)) * f;
    }
}
