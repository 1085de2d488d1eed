#include "CurveViewFixture.h"

#include <cmath>

/** The processor plays a constant signal in SYNC while the user edits the curve in the view between blocks, as
    the message thread does while the audio thread runs. */
class CurveEditorAudible : public CurveViewTest
{
protected:
    static constexpr int kBlock = 512;
    static constexpr double kRate = 44100.0;
    static constexpr double kPeriodSamples = kRate / 2.0; // 120 BPM, 1/4

    std::vector<float> playBlock()
    {
        const auto output = window.harness.run (window.harness.constantInput (kBlock, 1.0f));
        played += kBlock;
        return output.front();
    }

    double phaseOf (int sampleInBlock) const
    {
        return std::fmod ((double) (played - kBlock + sampleInBlock) / kPeriodSamples, 1.0);
    }

    int played = 0;
};

TEST_F (CurveEditorAudible, APointDragIsHeardInTheNextBlockWithoutAClick)
{
    // A flat curve: the output is the input.
    install (makeCurve ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));

    std::vector<float> before;

    // Play up to just before the middle of the period, where the dragged point will pull the gain down.
    while (played < 19 * kBlock)
        before = playBlock();

    for (const auto sample : before)
        ASSERT_FLOAT_EQ (sample, 1.0f);

    window.drag (pointOnScreen (1), { pointOnScreen (1).x, 300.0f });
    const auto edited = active();
    ASSERT_FLOAT_EQ (edited.points[1].y, 0.0f);

    const auto after = playBlock();

    // Within the block the new curve takes over: once the fade is through, the output follows it.
    EXPECT_NEAR (after.back(), evaluateCurve (edited, (float) phaseOf (kBlock - 1)), 0.01f);
    EXPECT_LT (after.back(), 0.2f);

    // The table fades in over 5 ms with a quintic step, whose steepest slope is 15/8 per fade length; on top
    // of that the new curve itself falls by at most 1.5 per half period.
    const auto fadeSamples = 0.005 * kRate;
    const auto allowedStep = (float) (15.0 / 8.0 / (fadeSamples - 1.0) + 1.5 / (kPeriodSamples * 0.5));
    auto previous = before.back();
    auto largestStep = 0.0f;

    for (const auto sample : after)
    {
        largestStep = juce::jmax (largestStep, std::abs (sample - previous));
        previous = sample;
    }

    EXPECT_LE (largestStep, allowedStep);
    EXPECT_GT (largestStep, 0.0f);
}

TEST_F (CurveEditorAudible, AnUndoIsHeardTooAndFadesBack)
{
    install (makeCurve ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));

    while (played < 18 * kBlock)
        playBlock();

    window.drag (pointOnScreen (1), { pointOnScreen (1).x, 300.0f });
    playBlock();
    history().undo();
    const auto after = playBlock();

    EXPECT_NEAR (after.back(), 1.0f, 1.0e-3f);

    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_LE (std::abs (after[i] - after[i - 1]), 15.0f / 8.0f / (float) (0.005 * kRate - 1.0) + 2.0e-4f) << i;
}
