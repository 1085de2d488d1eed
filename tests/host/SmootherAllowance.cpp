/*
 * Measures how far a curve's value at one phase differs from its values over the preceding 1.4 ms.
 */
#include "SmootherAllowance.h"

#include <algorithm>
#include <cmath>

float smootherAllowance (const Curve& curve, double phase, double phasePerSample, double sampleRate)
{
    const auto window = (int) std::ceil (2.0 * 0.0007 * sampleRate);
    const auto here = evaluateCurve (curve, (float) phase);
    auto spread = 0.0f;

    for (int k = 1; k <= window; ++k)
    {
        auto earlier = phase - k * phasePerSample;
        // Wraps a phase before the cycle start, so -0.1 becomes 0.9.
        earlier -= std::floor (earlier);
        spread = std::max (spread, std::abs (evaluateCurve (curve, (float) earlier) - here));
    }

    return spread;
}
