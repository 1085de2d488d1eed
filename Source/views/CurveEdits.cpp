#include "CurveEdits.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace CurveEdits
{
    int findSegment (const Curve& curve, float t) noexcept
    {
        for (int i = 0; i + 1 < curve.count; ++i)
            if (curve.points[(size_t) i].x <= t && t < curve.points[(size_t) i + 1].x)
                return i;

        return -1;
    }

    bool isSloped (const Curve& curve, int segment) noexcept
    {
        if (segment < 0 || segment + 1 >= curve.count)
            return false;

        const auto& a = curve.points[(size_t) segment];
        const auto& b = curve.points[(size_t) segment + 1];
        return std::abs (b.y - a.y) >= 0.0001f;
    }

    Curve movePoint (Curve curve, int index, float t, float level) noexcept
    {
        if (index < 0 || index >= curve.count)
            return curve;

        const auto last = curve.count - 1;
        const auto clampedLevel = juce::jlimit (0.0f, 1.0f, level);
        auto& point = curve.points[(size_t) index];
        point.y = clampedLevel;

        if (index > 0 && index < last)
        {
            const auto lowest = curve.points[(size_t) index - 1].x + kPointSpacing;
            point.x = t < lowest ? lowest : juce::jmin (curve.points[(size_t) index + 1].x - kPointSpacing, t);
        }
        else if (curve.linked)
        {
            curve.points[0].y = clampedLevel;
            curve.points[(size_t) last].y = clampedLevel;
        }

        return curve;
    }

    Curve bendSegment (Curve curve, int segment, float startBend, float dy) noexcept
    {
        if (segment < 0 || segment + 1 >= curve.count)
            return curve;

        auto& a = curve.points[(size_t) segment];
        const auto rising = curve.points[(size_t) segment + 1].y > a.y;
        const auto sign = rising ? 1.0f : -1.0f;
        a.bend = juce::jlimit (-kMaxBend, kMaxBend, startBend + dy * kBendPerPixel * sign);
        return curve;
    }

    Curve straightenSegment (Curve curve, int segment) noexcept
    {
        if (segment >= 0 && segment < curve.count)
            curve.points[(size_t) segment].bend = 0.0f;

        return curve;
    }

    std::optional<Curve> insertPoint (Curve curve, float t, float level) noexcept
    {
        if (curve.count >= kMaxCurvePoints)
            return std::nullopt;

        t = juce::jlimit (kPointSpacing, 1.0f - kPointSpacing, t);
        auto index = -1;

        for (int i = 1; i < curve.count; ++i)
        {
            if (curve.points[(size_t) i].x > t)
            {
                index = i;
                break;
            }
        }

        if (index < 0)
            return std::nullopt;

        if (t - curve.points[(size_t) index - 1].x < kPointSpacing || curve.points[(size_t) index].x - t < kPointSpacing)
            return std::nullopt;

        for (auto i = curve.count; i > index; --i)
            curve.points[(size_t) i] = curve.points[(size_t) i - 1];

        curve.points[(size_t) index] = { t, juce::jlimit (0.0f, 1.0f, level), 0.0f };
        ++curve.count;
        return curve;
    }

    std::optional<Curve> removePoint (Curve curve, int index) noexcept
    {
        if (index <= 0 || index >= curve.count - 1)
            return std::nullopt;

        for (auto i = index; i + 1 < curve.count; ++i)
            curve.points[(size_t) i] = curve.points[(size_t) i + 1];

        --curve.count;
        return curve;
    }
}
