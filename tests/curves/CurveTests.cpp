/*
 * Checks the curve functions evaluateCurve, sanitizeCurve, curvesEqual and makeDefaultCurve,
 * mainly through tables of named cases that one loop per table runs, with SCOPED_TRACE adding the
 * case name to a failure. Small builders copy a curve and alter one property, so a case departs
 * from a known curve only where the test needs it. Results are compared by bit pattern where the
 * float must be identical, by curvesEqual for the points in use, and with a tolerance where
 * rounding is expected. Namespace-scope objects are built from top to bottom, so the shared curves
 * must stay above the tables that copy them.
 */
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    constexpr auto kInf = std::numeric_limits<float>::infinity();
    constexpr auto kNaN = std::numeric_limits<float>::quiet_NaN();

    // Copies the bytes with memcpy, which is the well-defined way to view a float as an integer.
    // Comparing the results differs from == in two ways: 0.0f and -0.0f count as different, and a
    // NaN matches a NaN with the same bits.
    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // Meant for slots that curvesEqual skips or that may hold a NaN, where a float comparison
    // would call two identical points different.
    bool samePointBits (const CurvePoint& a, const CurvePoint& b)
    {
        return bitsOf (a.x) == bitsOf (b.x) && bitsOf (a.y) == bitsOf (b.y) && bitsOf (a.bend) == bitsOf (b.bend);
    }

    // Changes only the count and leaves every slot alone, so good points can be paired with an
    // impossible count such as -1 or 33, and a curve can be shortened without erasing its tail.
    Curve withCount (Curve curve, int count)
    {
        curve.count = count;
        return curve;
    }

    // Builds a zigzag: a count of 4 gives positions 0, 1/3, 2/3, 1 and levels 0, 1, 0, 1. The
    // count must be at least 2, because the spacing divides by count - 1.
    Curve evenlySpaced (int count)
    {
        auto curve = makeDefaultCurve();

        for (int i = 0; i < count && i < kMaxCurvePoints; ++i)
            curve.points[(size_t) i] = { (float) i / (float) (count - 1), (float) (i % 2), 0.0f };

        curve.count = count;
        // With an even count the curve starts at 0 and ends at 1. A linked curve would have its
        // end level overwritten by the start, and the 32-point case would no longer come back
        // unchanged.
        curve.linked = false;
        return curve;
    }

    // The count stays 0 while every slot holds 0.3, so an evaluation that wrongly read a slot
    // would return 0.3 instead of 1.
    Curve defaultWithLowSlots()
    {
        auto curve = makeDefaultCurve();

        for (auto& p : curve.points)
            p.y = 0.3f;

        return curve;
    }

    // Eased value of the bent parameter t = 1 / (e^3 + 1) at the middle of a segment with bend 3, and its mirror.
    constexpr float kBendThreeMidpoint = 0.0065342985f;
    // The easing is symmetric about one half, so the mirror is 1 - 0.0065342985, which is about
    // 0.9934657.
    constexpr float kBendMinusThreeMidpoint = 0.9934657f;

    const Curve kTriangle = makeCurve ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } });
    // The two ends have different levels, 0.2 and 0.6, so a result shows which end was read.
    const Curve kUnlinkedSteps = makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 0.9f }, { 1.0f, 0.6f } }, false);
    const Curve kRiseBentThree = makeCurve ({ { 0.0f, 0.0f, 3.0f }, { 1.0f, 1.0f } }, false);
    const Curve kRiseBentMinusThree = makeCurve ({ { 0.0f, 0.0f, -3.0f }, { 1.0f, 1.0f } }, false);
    const Curve kRise = makeCurve ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } }, false);

    // Writes the bend straight into the point without sanitising it, so values beyond the limits
    // reach evaluateCurve itself.
    Curve riseWithBend (float bend)
    {
        auto curve = kRise;
        curve.points[0].bend = bend;
        return curve;
    }

    // A tolerance of 0 demands the exact float. It is used where a level is read directly, and
    // small tolerances where easing arithmetic may round.
    struct EvaluationCase
    {
        std::string name;
        Curve curve;
        float position;
        float expected;
        float tolerance;
    };

    // The easing is 3t^2 - 2t^3. At t = 0.25 that is 0.1875 - 0.03125 = 0.15625, where a straight
    // line would give 0.25. In the gap case the position lies 0.00003 past the point at 0.5, and
    // dividing by 0.0001 gives t = 0.3 and a level near 0.216; the true gap would give t = 0.6 and
    // about 0.648. For coincident points at 0.5 the segment that ends there wins, so the level is
    // 0 and not 1.
    const std::vector<EvaluationCase> evaluationCases {
        { "no points reads unity", defaultWithLowSlots(), 0.5f, 1.0f, 0.0f },
        { "no points reads unity at the start", defaultWithLowSlots(), 0.0f, 1.0f, 0.0f },
        { "one point reads unity", makeCurve ({ { 0.0f, 0.25f } }), 0.0f, 1.0f, 0.0f },
        { "one point reads unity at the end", makeCurve ({ { 0.0f, 0.25f } }), 1.0f, 1.0f, 0.0f },
        { "before the period reads the first level", kUnlinkedSteps, -0.5f, 0.2f, 0.0f },
        { "minus infinity reads the first level", kUnlinkedSteps, -kInf, 0.2f, 0.0f },
        { "start reads the first level", kUnlinkedSteps, 0.0f, 0.2f, 0.0f },
        { "end reads the last level", kUnlinkedSteps, 1.0f, 0.6f, 0.0f },
        { "after the period reads the last level", kUnlinkedSteps, 1.5f, 0.6f, 0.0f },
        { "plus infinity reads the last level", kUnlinkedSteps, kInf, 0.6f, 0.0f },
        { "a position on a point reads its level", kUnlinkedSteps, 0.5f, 0.9f, 0.0f },
        { "eased midpoint of a rise is the mean", kTriangle, 0.25f, 0.5f, 1.0e-6f },
        { "peak of the triangle", kTriangle, 0.5f, 1.0f, 0.0f },
        { "eased midpoint of a fall is the mean", kTriangle, 0.75f, 0.5f, 1.0e-6f },
        { "segments are eased, not straight", kRise, 0.25f, 0.15625f, 1.0e-6f },
        { "bend 3 delays the change", kRiseBentThree, 0.5f, kBendThreeMidpoint, 1.0e-6f },
        { "bend -3 brings the change forward", kRiseBentMinusThree, 0.5f, kBendMinusThreeMidpoint, 1.0e-6f },
        { "a bend shapes only its own segment",
          makeCurve ({ { 0.0f, 0.0f, 3.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } }), 0.75f, 0.5f, 1.0e-6f },
        // 0.00005 apart: the divisor is held at 0.0001, so t = 0.3 rather than 0.6.
        { "a gap below the minimum divisor",
          makeCurve ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.50005f, 1.0f }, { 1.0f, 1.0f } }), 0.50003f, 0.2158f, 1.0e-3f },
        { "points 0.0001 apart",
          makeCurve ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.5001f, 1.0f }, { 1.0f, 1.0f } }), 0.50005f, 0.5f, 5.0e-3f },
        { "coincident points: the position belongs to the segment ending there",
          makeCurve ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 1.0f } }), 0.5f, 0.0f, 0.0f },
    };

    TEST (CurveEvaluation, ReadsTheExpectedLevels)
    {
        for (const auto& c : evaluationCases)
        {
            SCOPED_TRACE (c.name);
            const auto value = evaluateCurve (c.curve, c.position);
            EXPECT_TRUE (std::isfinite (value));
            EXPECT_NEAR (value, c.expected, c.tolerance);
        }
    }

    // evaluateCurve has to limit bends by itself, since these curves never pass through
    // sanitizeCurve. Each pair must agree bit for bit, so a limited bend has to follow exactly the
    // same arithmetic as its equivalent.
    TEST (CurveEvaluation, BendsBeyondTheLimitsAndTinyBendsActLikeTheirEquivalents)
    {
        struct Pair
        {
            std::string name;
            Curve curve;
            Curve equivalent;
        };

        const std::vector<Pair> pairs {
            { "bend 5 acts like 3", riseWithBend (5.0f), riseWithBend (3.0f) },
            { "bend -9 acts like -3", riseWithBend (-9.0f), riseWithBend (-3.0f) },
            { "bend 0.0000005 acts like 0", riseWithBend (0.0000005f), kRise },
            { "bend -0.0000005 acts like 0", riseWithBend (-0.0000005f), kRise },
            { "the last point's bend is never used",
              makeCurve ({ { 0.0f, 0.0f }, { 1.0f, 1.0f, 3.0f } }, false), kRise },
        };

        for (const auto& pair : pairs)
        {
            SCOPED_TRACE (pair.name);

            for (int i = 0; i <= 64; ++i)
            {
                // Sixty-fourths are exact in binary, so the positions carry no rounding of their
                // own.
                const auto position = (float) i / 64.0f;
                EXPECT_EQ (bitsOf (evaluateCurve (pair.curve, position)), bitsOf (evaluateCurve (pair.equivalent, position)))
                    << "at " << position;
            }
        }
    }

    // A positive bend must keep the rise strictly below the unbent one and a negative bend
    // strictly above it, without ever turning the curve back down.
    TEST (CurveEvaluation, BentRisesStayMonotoneAndBendsMoveTheChangeLateOrEarly)
    {
        for (const auto bend : { -3.0f, -1.0f, 0.0f, 1.0f, 3.0f })
        {
            SCOPED_TRACE (bend);
            const auto curve = riseWithBend (bend);
            // Starting from 0 makes the first comparison a check that no level is negative.
            auto previous = 0.0f;

            for (int i = 0; i <= 1000; ++i)
            {
                const auto position = (float) i / 1000.0f;
                const auto value = evaluateCurve (curve, position);
                const auto unbent = evaluateCurve (kRise, position);

                ASSERT_GE (value, previous) << "at " << position;
                ASSERT_LE (value, 1.0f);

                // At positions 0 and 1 the bent and unbent curves meet, so the strict comparisons
                // below would fail there. A bend of 0 takes neither branch and is tested only for
                // order and range.
                const auto inside = i > 0 && i < 1000;

                if (inside && bend > 0.0f)
                {
                    ASSERT_LT (value, unbent) << "at " << position;
                }

                if (inside && bend < 0.0f)
                {
                    ASSERT_GT (value, unbent) << "at " << position;
                }

                previous = value;
            }
        }
    }

    // The expected curve matters only when the input is accepted; rejected cases leave it as {}.
    struct SanitizeCase
    {
        std::string name;
        Curve in;
        bool accepted;
        Curve expected;
    };

    // The cases also fix the order of the repairs. Ends at 0.7 and 0.2 are accepted because they
    // become 0 and 1 before the order is checked, while 0.9995 is rejected because its neighbour
    // moves from 0.7 to 1, leaving a gap of 0.0005. A start level of 1.7 is clamped to 1 and then
    // copied to the linked end, which therefore becomes 1 rather than 1.7. Interior positions are
    // never moved or sorted; bad ones reject the whole curve. The minimum gap is measured from 0,
    // so the subtraction cannot round.
    const std::vector<SanitizeCase> sanitizeCases {
        { "levels above 1 are clamped",
          makeCurve ({ { 0.0f, 1.7f }, { 0.5f, 0.0f }, { 1.0f, 1.7f } }), true,
          makeCurve ({ { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } }) },
        { "levels below 0 are clamped",
          makeCurve ({ { 0.0f, -0.5f }, { 1.0f, 0.3f } }, false), true,
          makeCurve ({ { 0.0f, 0.0f }, { 1.0f, 0.3f } }, false) },
        { "bend -4 becomes -3",
          makeCurve ({ { 0.0f, 0.5f, -4.0f }, { 1.0f, 0.5f } }), true,
          makeCurve ({ { 0.0f, 0.5f, -3.0f }, { 1.0f, 0.5f } }) },
        { "bend 7.5 becomes 3, the unused last bend is kept",
          makeCurve ({ { 0.0f, 0.5f }, { 0.5f, 0.0f, 7.5f }, { 1.0f, 0.5f, 2.5f } }), true,
          makeCurve ({ { 0.0f, 0.5f }, { 0.5f, 0.0f, 3.0f }, { 1.0f, 0.5f, 2.5f } }) },
        { "first and last positions are forced to 0 and 1",
          makeCurve ({ { 0.2f, 1.0f }, { 0.5f, 0.0f }, { 0.9f, 1.0f } }), true,
          makeCurve ({ { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } }) },
        { "end positions are forced before the order is checked",
          makeCurve ({ { 0.7f, 0.2f }, { 0.2f, 0.2f } }), true,
          makeCurve ({ { 0.0f, 0.2f }, { 1.0f, 0.2f } }) },
        { "a gap of exactly the minimum is accepted",
          makeCurve ({ { 0.0f, 0.0f }, { kMinPointGap, 1.0f }, { 1.0f, 0.0f } }), true,
          makeCurve ({ { 0.0f, 0.0f }, { kMinPointGap, 1.0f }, { 1.0f, 0.0f } }) },
        { "linked: the end level follows the start",
          makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.6f } }), true,
          makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.2f } }) },
        { "unlinked: both end levels are kept",
          makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.6f } }, false), true,
          makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.6f } }, false) },
        { "linked: the start is clamped before it is copied to the end",
          makeCurve ({ { 0.0f, 1.7f }, { 0.5f, 0.0f }, { 1.0f, 0.3f } }), true,
          makeCurve ({ { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } }) },
        { "32 points", evenlySpaced (32), true, evenlySpaced (32) },
        { "no points", makeDefaultCurve(), false, {} },
        { "one point", makeCurve ({ { 0.0f, 0.5f } }), false, {} },
        { "negative count", withCount (evenlySpaced (4), -1), false, {} },
        { "33 points", withCount (evenlySpaced (32), 33), false, {} },
        { "a point 0.0005 after its predecessor",
          makeCurve ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 0.5005f, 1.0f }, { 1.0f, 0.0f } }), false, {} },
        { "points out of order",
          makeCurve ({ { 0.0f, 0.0f }, { 0.6f, 1.0f }, { 0.4f, 1.0f }, { 1.0f, 0.0f } }), false, {} },
        { "two points at the same position",
          makeCurve ({ { 0.0f, 0.0f }, { 0.4f, 1.0f }, { 0.4f, 0.0f }, { 1.0f, 0.0f } }), false, {} },
        { "an interior position below 0", makeCurve ({ { 0.0f, 0.0f }, { -0.1f, 1.0f }, { 1.0f, 0.0f } }), false, {} },
        { "an interior position above 1", makeCurve ({ { 0.0f, 0.0f }, { 1.2f, 1.0f }, { 1.0f, 0.0f } }), false, {} },
        { "an interior point too close to the forced end",
          makeCurve ({ { 0.0f, 0.0f }, { 0.9995f, 1.0f }, { 0.7f, 0.0f } }), false, {} },
    };

    TEST (CurveSanitize, RepairsLevelsBendsAndEndsButRejectsBadShapes)
    {
        for (const auto& c : sanitizeCases)
        {
            SCOPED_TRACE (c.name);
            Curve out;
            const auto accepted = sanitizeCurve (c.in, out);
            ASSERT_EQ (accepted, c.accepted);

            // The output is not examined after a rejection, so these cases promise nothing about
            // what it then holds.
            if (! accepted)
                continue;

            EXPECT_TRUE (curvesEqual (out, c.expected)) << testing::PrintToString (out);

            // curvesEqual ignores slots at or beyond the count, so their contents need this
            // separate check that they are carried over bit for bit.
            for (size_t i = (size_t) c.in.count; i < out.points.size(); ++i)
                EXPECT_TRUE (samePointBits (out.points[i], c.in.points[i])) << "unused slot " << i;

            // A sanitised curve must be accepted again and come out the same, so repeated passes
            // cannot make it drift.
            Curve again;
            ASSERT_TRUE (sanitizeCurve (out, again));
            EXPECT_TRUE (curvesEqual (again, out)) << "sanitising twice changed the curve";
        }
    }

    // Tries 4 points, 3 fields and 3 bad values. This includes numbers that would be overwritten
    // or never used, such as the end positions and the last point's bend: those must be finite as
    // well.
    TEST (CurveSanitize, RejectsANonFiniteNumberAnywhereInUse)
    {
        const auto valid = makeCurve ({ { 0.0f, 0.2f }, { 0.3f, 0.0f, 1.0f }, { 0.6f, 1.0f, -1.0f }, { 1.0f, 0.2f } }, false);
        Curve out;
        ASSERT_TRUE (sanitizeCurve (valid, out));

        for (size_t point = 0; point < 4; ++point)
        {
            for (const auto field : { &CurvePoint::x, &CurvePoint::y, &CurvePoint::bend })
            {
                for (const auto bad : { kNaN, kInf, -kInf })
                {
                    auto curve = valid;
                    curve.points[point].*field = bad;
                    EXPECT_FALSE (sanitizeCurve (curve, out)) << testing::PrintToString (curve);
                }
            }
        }

        // Linking would replace this end level with the start level of 0.2, so the finite check
        // has to see the input before the copy is made.
        auto linkedWithBadEnd = valid;
        linkedWithBadEnd.linked = true;
        linkedWithBadEnd.points[3].y = kNaN;
        EXPECT_FALSE (sanitizeCurve (linkedWithBadEnd, out)) << "the link must not hide a bad end level";
    }

    TEST (CurveSanitize, IgnoresAndKeepsNonFiniteNumbersInUnusedSlots)
    {
        auto curve = makeCurve ({ { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.2f } });
        // With three points in use, slot 3 is the first unused one, just past the limit of any
        // check, and slot 31 lies far beyond it.
        curve.points[3] = { kNaN, kInf, -kInf };
        curve.points[31] = { kNaN, kNaN, kNaN };

        Curve out;
        ASSERT_TRUE (sanitizeCurve (curve, out));
        EXPECT_TRUE (samePointBits (out.points[3], curve.points[3]));
        EXPECT_TRUE (samePointBits (out.points[31], curve.points[31]));
    }

    struct EqualityCase
    {
        std::string name;
        Curve a;
        Curve b;
        bool equal;
    };

    // Takes a pointer to member, so one helper can alter the position, level or bend of any slot,
    // including a slot past the count.
    Curve changed (Curve curve, size_t point, float CurvePoint::* field, float value)
    {
        curve.points[point].*field = value;
        return curve;
    }

    Curve unlinked (Curve curve)
    {
        curve.linked = false;
        return curve;
    }

    const Curve kBase = makeCurve ({ { 0.0f, 0.3f }, { 0.4f, 0.0f, 1.25f }, { 0.8f, 1.0f }, { 1.0f, 0.3f } });

    // std::nextafter gives the closest neighbouring float, so any tolerance in the comparison
    // would make those cases fail. Slot 4 is the first one past the four points of kBase, and
    // changing its level from 1 to 0 must go unnoticed. The -0.0f case separates float comparison
    // from a comparison of bytes.
    const std::vector<EqualityCase> equalityCases {
        { "identical", kBase, kBase, true },
        { "only linked differs", kBase, unlinked (kBase), false },
        { "one bend one float step apart", kBase,
          changed (kBase, 1, &CurvePoint::bend, std::nextafter (1.25f, 2.0f)), false },
        { "one level one float step apart", kBase,
          changed (kBase, 2, &CurvePoint::y, std::nextafter (1.0f, 0.0f)), false },
        { "one position one float step apart", kBase,
          changed (kBase, 2, &CurvePoint::x, std::nextafter (0.8f, 1.0f)), false },
        { "different counts", kBase, withCount (kBase, 3), false },
        { "only an unused slot differs", kBase, changed (kBase, 4, &CurvePoint::y, 0.0f), true },
        { "negative and positive zero compare equal as floats", kBase,
          changed (kBase, 2, &CurvePoint::bend, -0.0f), true },
        { "the same NaN in both", changed (kBase, 1, &CurvePoint::bend, kNaN),
          changed (kBase, 1, &CurvePoint::bend, kNaN), false },
        { "a NaN in one", changed (kBase, 0, &CurvePoint::y, kNaN), kBase, false },
    };

    TEST (CurveEquality, ComparesExactlyWithoutTolerance)
    {
        for (const auto& c : equalityCases)
        {
            SCOPED_TRACE (c.name);
            EXPECT_EQ (curvesEqual (c.a, c.b), c.equal);
            // The swapped call checks that the result does not depend on the order of the
            // arguments.
            EXPECT_EQ (curvesEqual (c.b, c.a), c.equal);
        }

        // Both arguments are the same object here, so a shortcut that compares addresses or bytes
        // would wrongly report equality.
        const auto withNaN = changed (kBase, 3, &CurvePoint::x, kNaN);
        EXPECT_FALSE (curvesEqual (withNaN, withNaN)) << "a NaN never equals itself";
    }

    // An empty curve can be evaluated, and reads as unity gain, but it cannot pass sanitizeCurve.
    TEST (CurveDefault, IsAnEmptyLinkedBufferOfUnitySlots)
    {
        const auto curve = makeDefaultCurve();
        EXPECT_EQ (curve.count, 0);
        EXPECT_TRUE (curve.linked);

        for (const auto& p : curve.points)
            EXPECT_TRUE (samePointBits (p, { 0.0f, 1.0f, 0.0f }));

        Curve out;
        EXPECT_FALSE (sanitizeCurve (curve, out));
        EXPECT_EQ (bitsOf (evaluateCurve (curve, 0.3f)), bitsOf (1.0f));
    }
}
