#include "curves/Curve.h"

#include <gtest/gtest.h>

TEST (Curve, DefaultCurveEvaluatesToUnity)
{
    EXPECT_EQ (evaluateCurve (makeDefaultCurve(), 0.5f), 1.0f);
}
