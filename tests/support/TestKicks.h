#pragma once

#include <cmath>
#include <vector>

namespace TestKicks
{
    /** A kick written sample by sample into a sidechain signal: a 12-sample rise to its peak (in dBFS), then a
        decay of 8 samples per 1/e, about 5 ms in all. */
    inline void add (std::vector<float>& sidechain, int start, float peakDb)
    {
        const auto peak = std::pow (10.0f, peakDb / 20.0f);

        for (int i = 0; i < 12; ++i)
            sidechain[(size_t) (start + i)] = peak * (float) (i + 1) / 12.0f;

        for (int i = 1; i < 200; ++i)
            sidechain[(size_t) (start + 11 + i)] = peak * std::exp (-(float) i / 8.0f);
    }
}
