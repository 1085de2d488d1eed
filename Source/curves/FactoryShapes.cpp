/*
 * Holds the built-in curves as point lists chosen by index. factoryShape clamps the index,
 * makeShape picks a list, and build copies it into an empty linked curve. The lists must already
 * satisfy sanitizeCurve exactly, with ends at 0 and 1 and equal end levels: the bank stores
 * normalised copies, and isPresetModified compares them float for float with the raw ones from
 * here.
 */
#include "FactoryShapes.h"

#include <algorithm>
#include <initializer_list>

// Entry i names the curve of case i in makeShape, so both must be reordered together.
const std::array<const char*, kNumPresets> kFactoryShapeNames {
    "Classic 1", "Soft pump", "Deep pocket", "Fast lift", "Ducker", "Classic 2", "Tight kick", "Late bloom",
    "Slow tide", "Double dip", "Smooth Ride", "Off Bass", "Smooth triangle", "Rounded pump", "Short breath",
    "Trance gate 1"
};

namespace
{
    // The drawn shapes sit on a grid of 1/530 in position and 1/182 in level. Float division of two exact
    // integers is correctly rounded, so these give the floats nearest to the fractions.
    constexpr float at (int n) noexcept { return (float) n / 530.0f; }
    constexpr float level (int n) noexcept { return (float) n / 182.0f; }

    Curve build (std::initializer_list<CurvePoint> points) noexcept
    {
        auto curve = makeDefaultCurve();

        // The count doubles as the write index and is not checked here, so a list may hold at most
        // kMaxCurvePoints points.
        for (const auto& p : points)
            curve.points[(size_t) curve.count++] = p;

        return curve;
    }

    Curve makeShape (int index) noexcept
    {
        switch (index)
        {
            case 0:  return build ({ { 0.0f, 0.12f }, { 0.018f, 0.0f }, { 0.13f, 0.0f }, { 0.58f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.12f } });
            case 1:  return build ({ { 0.0f, 0.18f }, { 0.04f, 0.0f }, { 0.68f, 1.0f }, { 0.975f, 1.0f }, { 1.0f, 0.18f } });
            case 2:  return build ({ { 0.0f, 0.04f }, { 0.012f, 0.0f }, { 0.3f, 0.0f }, { 0.77f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.04f } });
            case 3:  return build ({ { 0.0f, 0.08f }, { 0.012f, 0.0f }, { 0.29f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.08f } });
            // The bend of 1.96 belongs to the segment leaving the second point: halfway along it t
            // drops from 0.5 to 0.12, so only about 4% of the climb to level (9) is done.
            case 4:  return build ({ { 0.0f, level (83) }, { at (3), 0.0f, 1.96f }, { at (70), level (9), -0.58f },
                                     { at (241), 1.0f, -0.85999995f }, { at (527), 1.0f }, { 1.0f, level (83) } });
            case 5:  return build ({ { 0.0f, 0.08f }, { 0.013f, 0.0f }, { 0.15f, 0.0f }, { 0.4f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.08f } });
            case 6:  return build ({ { 0.0f, 0.03f }, { 0.008f, 0.0f }, { 0.07f, 0.0f }, { 0.37f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.03f } });
            case 7:  return build ({ { 0.0f, 0.08f }, { 0.025f, 0.0f }, { 0.42f, 0.07f }, { 0.85f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.08f } });
            case 8:  return build ({ { 0.0f, 0.16f }, { 0.1f, 0.08f }, { 0.95f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.16f } });
            case 9:  return build ({ { 0.0f, 0.06f }, { 0.02f, 0.0f }, { 0.35f, 1.0f }, { 0.52f, 0.2f }, { 0.85f, 1.0f },
                                     { 0.9975f, 1.0f }, { 1.0f, 0.06f } });
            // The bend of -1.14 works the other way: halfway to at (28) the level has already
            // fallen about 85% of the way to 0.
            case 10: return build ({ { 0.0f, level (17), -1.14f }, { at (28), 0.0f }, { 0.58f, 1.0f }, { at (526), 1.0f }, { 1.0f, level (17) } });
            case 11: return build ({ { 0.0f, 0.0f }, { at (224), 0.0f }, { 0.5f, 1.0f }, { at (524), 1.0f }, { 1.0f, 0.0f } });
            case 12: return build ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } });
            case 13: return build ({ { 0.0f, 0.28f }, { 0.014f, 0.0f }, { 0.1f, 0.0f }, { 0.5f, 1.0f }, { 0.99f, 1.0f }, { 1.0f, 0.28f } });
            case 14: return build ({ { 0.0f, 0.12f }, { 0.016f, 0.08f }, { 0.18f, 1.0f }, { 0.9975f, 1.0f }, { 1.0f, 0.12f } });
            // After the clamp in factoryShape only index 15 lands here. The edges are 0.004 wide
            // or slightly less, steep but still above kMinPointGap.
            default: return build ({ { 0.0f, 1.0f }, { 0.118f, 1.0f }, { 0.122f, 0.0f }, { 0.248f, 0.0f }, { 0.252f, 1.0f },
                                     { 0.373f, 1.0f }, { 0.377f, 0.0f }, { 0.498f, 0.0f }, { 0.502f, 1.0f }, { 0.878f, 1.0f },
                                     { 0.882f, 0.0f }, { 0.997f, 0.0f }, { 1.0f, 1.0f } });
        }
    }
}

Curve factoryShape (int index) noexcept
{
    return makeShape (std::min (std::max (index, 0), kNumPresets - 1));
}
