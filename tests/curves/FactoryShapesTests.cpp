/*
 * Compares the built-in shapes with a table of their published points, down to the last bit of
 * each float. A small parser turns the table's text into points, so the numbers stay readable as
 * decimals or fractions and reach the test without passing through the code under test. Further
 * tests check that the shapes pass sanitizeCurve unchanged, differ from each other, clamp their
 * index and evaluate as drawn.
 */
#include "support/TestCurves.h"

#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // strtof rounds straight to float, which avoids a second rounding through double. The end
    // pointer must reach the end of the text, so trailing characters fail the test instead of
    // being ignored.
    float parseDecimal (const std::string& text)
    {
        char* end = nullptr;
        const auto value = std::strtof (text.c_str(), &end);
        EXPECT_EQ (end, text.c_str() + text.size()) << "not a number: " << text;
        return value;
    }

    /** The float nearest to n/d. The candidate is checked against both neighbours with exact arithmetic: a float
        times an integer below 2^10 fits a double exactly, and so does its difference from n. */
    float parseFraction (const std::string& text, std::size_t slash)
    {
        // For "83/182" the slash is at index 2, which gives n = 83 and d = 182.
        const auto n = std::stoll (text.substr (0, slash));
        const auto d = std::stoll (text.substr (slash + 1));
        const auto candidate = (float) ((long double) n / (long double) d);
        // Measures |f * d - n|, the error of f against n/d scaled by d. The scale is the same for
        // all three floats compared, so it does not affect which is nearest.
        const auto distance = [n, d] (float f) { return std::abs ((double) f * (double) d - (double) n); };
        const auto infinity = std::numeric_limits<float>::infinity();

        // The comparison is strict on both sides, so a tie with a neighbour would fail as well.
        EXPECT_LT (distance (candidate), distance (std::nextafter (candidate, infinity))) << text;
        EXPECT_LT (distance (candidate), distance (std::nextafter (candidate, -infinity))) << text;
        return candidate;
    }

    float parseNumber (const std::string& text)
    {
        const auto slash = text.find ('/');
        return slash == std::string::npos ? parseDecimal (text) : parseFraction (text, slash);
    }

    /** Points written "(x, y)" or "(x, y, bend b)", with x and y decimals or fractions n/d. */
    std::vector<CurvePoint> parsePoints (const std::string& row)
    {
        std::vector<CurvePoint> points;
        std::size_t open = 0;

        while ((open = row.find ('(', open)) != std::string::npos)
        {
            const auto close = row.find (')', open);
            // For "(0, 17/182, bend -1.14)" the inside is "0, 17/182, bend -1.14", with commas at
            // 1 and 9, so the level is the 6 characters from index 3.
            const auto inside = row.substr (open + 1, close - open - 1);
            const auto firstComma = inside.find (", ");
            const auto secondComma = inside.find (", ", firstComma + 2);

            CurvePoint p;
            p.x = parseNumber (inside.substr (0, firstComma));
            // Without a bend, secondComma is npos and the length is a huge number; substr cuts it
            // at the end of the text, so the level still reads correctly.
            p.y = parseNumber (inside.substr (firstComma + 2, secondComma - firstComma - 2));
            p.bend = 0.0f;

            if (secondComma != std::string::npos)
            {
                const auto bend = inside.substr (secondComma + 2);
                // Searching backwards from position 0 can only match at the very start, so this
                // tests for the prefix. Its five characters are then skipped.
                EXPECT_EQ (bend.rfind ("bend ", 0), 0u) << bend;
                p.bend = parseNumber (bend.substr (5));
            }

            points.push_back (p);
            // Continuing from the closing bracket makes the next search find the following point
            // and not this one again.
            open = close;
        }

        return points;
    }

    struct Shape
    {
        const char* name;
        const char* points;
    };

    // A row's position is its preset index, so the order must match factoryShape and
    // kFactoryShapeNames. Where a row is split over two literals, the compiler joins them into one
    // string.
    const std::vector<Shape> publishedShapes {
        { "Classic 1", "(0, 0.12) (0.018, 0) (0.13, 0) (0.58, 1) (0.9975, 1) (1, 0.12)" },
        { "Soft pump", "(0, 0.18) (0.04, 0) (0.68, 1) (0.975, 1) (1, 0.18)" },
        { "Deep pocket", "(0, 0.04) (0.012, 0) (0.3, 0) (0.77, 1) (0.9975, 1) (1, 0.04)" },
        { "Fast lift", "(0, 0.08) (0.012, 0) (0.29, 1) (0.9975, 1) (1, 0.08)" },
        { "Ducker", "(0, 83/182) (3/530, 0, bend 1.96) (70/530, 9/182, bend -0.58) (241/530, 1, bend -0.85999995) "
                    "(527/530, 1) (1, 83/182)" },
        { "Classic 2", "(0, 0.08) (0.013, 0) (0.15, 0) (0.4, 1) (0.9975, 1) (1, 0.08)" },
        { "Tight kick", "(0, 0.03) (0.008, 0) (0.07, 0) (0.37, 1) (0.9975, 1) (1, 0.03)" },
        { "Late bloom", "(0, 0.08) (0.025, 0) (0.42, 0.07) (0.85, 1) (0.9975, 1) (1, 0.08)" },
        { "Slow tide", "(0, 0.16) (0.1, 0.08) (0.95, 1) (0.9975, 1) (1, 0.16)" },
        { "Double dip", "(0, 0.06) (0.02, 0) (0.35, 1) (0.52, 0.2) (0.85, 1) (0.9975, 1) (1, 0.06)" },
        { "Smooth Ride", "(0, 17/182, bend -1.14) (28/530, 0) (0.58, 1) (526/530, 1) (1, 17/182)" },
        { "Off Bass", "(0, 0) (224/530, 0) (0.5, 1) (524/530, 1) (1, 0)" },
        { "Smooth triangle", "(0, 0) (0.5, 1) (1, 0)" },
        { "Rounded pump", "(0, 0.28) (0.014, 0) (0.1, 0) (0.5, 1) (0.99, 1) (1, 0.28)" },
        { "Short breath", "(0, 0.12) (0.016, 0.08) (0.18, 1) (0.9975, 1) (1, 0.12)" },
        { "Trance gate 1", "(0, 1) (0.118, 1) (0.122, 0) (0.248, 0) (0.252, 1) (0.373, 1) (0.377, 0) (0.498, 0) "
                           "(0.502, 1) (0.878, 1) (0.882, 0) (0.997, 0) (1, 1)" },
    };

    // Counted separately from the text above, so a point lost by the parser cannot go unnoticed
    // just because the shape lacks it too.
    const std::vector<int> publishedPointCounts { 6, 5, 6, 5, 6, 6, 6, 6, 5, 7, 5, 5, 3, 6, 5, 13 };

    TEST (FactoryShapes, ReadsTheExactFloatOfEveryPublishedNumber)
    {
        // Comes first because the loop indexes the tables by preset number.
        ASSERT_EQ ((int) publishedShapes.size(), kNumPresets);

        for (int index = 0; index < kNumPresets; ++index)
        {
            const auto& published = publishedShapes[(size_t) index];
            SCOPED_TRACE (published.name);

            const auto shape = factoryShape (index);
            const auto points = parsePoints (published.points);

            EXPECT_EQ (std::string (kFactoryShapeNames[(size_t) index]), published.name);
            EXPECT_TRUE (shape.linked);
            ASSERT_EQ (shape.count, publishedPointCounts[(size_t) index]);
            // Stops the test on a mismatch, before the loop pairs up points that do not belong
            // together.
            ASSERT_EQ (shape.count, (int) points.size());

            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto& actual = shape.points[i];
                EXPECT_EQ (bitsOf (actual.x), bitsOf (points[i].x)) << "x of point " << i << ": " << actual.x;
                EXPECT_EQ (bitsOf (actual.y), bitsOf (points[i].y)) << "y of point " << i << ": " << actual.y;
                EXPECT_EQ (bitsOf (actual.bend), bitsOf (points[i].bend)) << "bend of point " << i << ": " << actual.bend;
            }

            const auto last = (size_t) shape.count - 1;
            // The shapes are linked, so sanitizeCurve would copy the start level to the end;
            // differing levels here would make it alter the shape.
            EXPECT_EQ (bitsOf (shape.points[last].y), bitsOf (shape.points[0].y)) << "the period must join up";

            // Unused slots must hold position 0, level 1 and bend 0, the same values that
            // makeDefaultCurve puts there.
            for (auto i = (size_t) shape.count; i < shape.points.size(); ++i)
            {
                EXPECT_EQ (bitsOf (shape.points[i].x), bitsOf (0.0f)) << "unused slot " << i;
                EXPECT_EQ (bitsOf (shape.points[i].y), bitsOf (1.0f)) << "unused slot " << i;
                EXPECT_EQ (bitsOf (shape.points[i].bend), bitsOf (0.0f)) << "unused slot " << i;
            }
        }
    }

    TEST (FactoryShapes, FractionsAndTheOddBendAreTheFloatsTheProductWasTunedWith)
    {
        EXPECT_EQ (bitsOf (parseNumber ("83/182")), bitsOf (parseDecimal ("0.45604396")));
        EXPECT_EQ (bitsOf (parseNumber ("3/530")), bitsOf (parseDecimal ("0.0056603774")));
        // 83/182 is about 0.456044, so a level shortened to three decimals would be a different
        // float.
        EXPECT_NE (bitsOf (factoryShape (4).points[0].y), bitsOf (0.456f));

        // The Ducker's last bend sits one float step above the float nearest to -0.86.
        const auto bend = factoryShape (4).points[3].bend;
        EXPECT_NE (bitsOf (bend), bitsOf (parseDecimal ("-0.86")));
        EXPECT_EQ (bitsOf (bend), bitsOf (std::nextafter (parseDecimal ("-0.86"), 0.0f)));
    }

    // Passing unchanged means that each shape already meets the rules for range, order, gap and
    // linked ends. The narrowest published gap, from 0.9975 to 1, is 0.0025.
    TEST (FactoryShapes, EveryShapeIsAlreadyClean)
    {
        for (int index = 0; index < kNumPresets; ++index)
        {
            SCOPED_TRACE (kFactoryShapeNames[(size_t) index]);
            const auto shape = factoryShape (index);
            Curve clean;
            ASSERT_TRUE (sanitizeCurve (shape, clean));
            EXPECT_TRUE (curvesEqual (clean, shape)) << testing::PrintToString (clean);
        }
    }

    TEST (FactoryShapes, AllSixteenDiffer)
    {
        // Runs over all 256 ordered pairs. The diagonal also checks that two calls with the same
        // index give equal curves.
        for (int i = 0; i < kNumPresets; ++i)
            for (int j = 0; j < kNumPresets; ++j)
                EXPECT_EQ (curvesEqual (factoryShape (i), factoryShape (j)), i == j) << i << " against " << j;
    }

    TEST (FactoryShapes, IndicesOutsideTheBankAreClamped)
    {
        struct Case
        {
            int index;
            int clampedTo;
        };

        // INT_MIN and INT_MAX catch index arithmetic that would overflow before the clamp.
        for (const auto c : { Case { -1, 0 }, Case { -100, 0 }, Case { INT_MIN, 0 },
                              Case { 16, 15 }, Case { 100, 15 }, Case { INT_MAX, 15 } })
            EXPECT_TRUE (curvesEqual (factoryShape (c.index), factoryShape (c.clampedTo))) << c.index;
    }

    TEST (FactoryShapes, EvaluateAsDrawn)
    {
        struct Case
        {
            const char* what;
            int index;
            float position;
            float expected;
            float tolerance;
        };

        // Tolerance 0 fits positions on a point or between two points of equal level, where easing
        // has nothing to change. The gate edge falls from 1 at 0.118 to 0 at 0.122, so 0.12 is its
        // middle and reads about 0.5; a hard step would read 0 or 1, far outside the 0.05 allowed.
        const std::vector<Case> cases {
            { "the triangle peaks at the middle", 12, 0.5f, 1.0f, 0.0f },
            { "the triangle rises smoothly", 12, 0.25f, 0.5f, 1.0e-6f },
            { "first gate closed", 15, 0.2f, 0.0f, 0.0f },
            { "open between the first and second gates", 15, 0.3f, 1.0f, 0.0f },
            { "second gate closed", 15, 0.45f, 0.0f, 0.0f },
            { "third gate closed", 15, 0.95f, 0.0f, 0.0f },
            { "open before the third gate", 15, 0.7f, 1.0f, 0.0f },
            { "a gate edge is a short eased ramp, not a step", 15, 0.12f, 0.5f, 0.05f },
            { "Classic 1 rests at the bottom after its dip", 0, 0.1f, 0.0f, 0.0f },
            { "Classic 1 holds full level before the end", 0, 0.8f, 1.0f, 0.0f },
        };

        for (const auto& c : cases)
            EXPECT_NEAR (evaluateCurve (factoryShape (c.index), c.position), c.expected, c.tolerance) << c.what;
    }
}
