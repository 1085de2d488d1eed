/*
 * Works out second-order Butterworth coefficients, already divided by a0 so that run needs no
 * division.
 */
#include "Biquad.h"

#include <cmath>

namespace
{
    constexpr double kPi = 3.14159265358979323846;
}

void Biquad::design (double hz, double sampleRate, bool lowPass) noexcept
{
    const auto w = 2.0 * kPi * hz / sampleRate;
    const auto cosW = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * std::sqrt (0.5));
    const auto a0 = 1.0 + alpha;
    // The sign of b separates the two types: b1 keeps it, while b0 and b2 take half its magnitude.
    const auto b = (lowPass ? 1.0 - cosW : -(1.0 + cosW)) / a0;
    b0 = (float) (0.5 * std::abs (b));
    b1 = (float) b;
    b2 = b0;
    a1 = (float) (-2.0 * cosW / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}
