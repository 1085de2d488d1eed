/*
 * Samples one period of the curve, averages it with a triangular window that wraps round the
 * period, delays it and draws the result as a path. make() turns times into shares of the period,
 * and levels() turns those into whole steps for the count that makePath() asks for.
 */
#include "SmoothedCurve.h"

#include <cmath>

SmoothedCurve SmoothedCurve::make (double smoothingMs, double lateMs, double periodMs) noexcept
{
    // Negated comparisons also turn away NaN, which would pass a plain <= 0 test.
    if (! (periodMs > 0.0) || ! (smoothingMs > 0.0))
        return {};

    // Longer than a period, the window would only average the whole curve over again.
    return { (float) juce::jmin (1.0, smoothingMs / periodMs), (float) juce::jmin (1.0, lateMs / periodMs) };
}

std::vector<float> SmoothedCurve::levels (const Curve& curve, int count) const
{
    std::vector<float> raw ((size_t) count);

    for (int i = 0; i < count; ++i)
        raw[(size_t) i] = evaluateCurve (curve, (float) i / (float) count);

    const auto half = (int) std::lround (0.5 * width * count);
    const auto shift = (int) std::lround (late * count);
    std::vector<float> smoothed ((size_t) count);

    for (int k = 0; k < count; ++k)
    {
        auto sum = 0.0;

        for (int j = -half; j <= half; ++j)
        {
            // The inner % can be negative, so count is added before the second: with 350 steps, -5
            // becomes 345.
            const auto index = ((k - shift + j) % count + count) % count;
            sum += (double) (half + 1 - std::abs (j)) * raw[(size_t) index];
        }

        // The weights add up to (half + 1) squared, so a flat curve keeps its level: half = 2
        // gives 1 + 2 + 3 + 2 + 1 = 9.
        smoothed[(size_t) k] = (float) (sum / ((double) (half + 1) * (double) (half + 1)));
    }

    return smoothed;
}

juce::Path SmoothedCurve::makePath (const Curve& curve, juce::Rectangle<float> area) const
{
    constexpr int kSteps = 350;
    const auto smoothed = levels (curve, kSteps);
    juce::Path path;

    for (int i = 0; i <= kSteps; ++i)
    {
        const auto level = smoothed[(size_t) (i % kSteps)];
        const juce::Point<float> point { area.getX() + area.getWidth() * (float) i / (float) kSteps,
                                         area.getBottom() - level * area.getHeight() };

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}
