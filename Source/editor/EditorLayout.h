#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The window's fixed design of 780 x 446 units and how it maps onto the window's pixels. */
namespace EditorLayout
{
    constexpr int kBaseWidth = 780;
    constexpr int kBaseHeight = 446;
    constexpr int kMinEditorWidth = 624;
    constexpr int kMaxEditorWidth = 1560;
    constexpr int kMinEditorHeight = 357;
    constexpr int kMaxEditorHeight = 892;
    constexpr double kAspectRatio = (double) kBaseWidth / (double) kBaseHeight;

    /** The height that keeps the design's proportions, rounded to the nearest pixel (halves away from zero). */
    int heightForWidth (int width) noexcept;

    int clampWidth (int width) noexcept;

    /** The uniform scale of the design and the offset that centres it in a window of any size. */
    struct Fit
    {
        float scale = 1.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;

        juce::AffineTransform getTransform() const noexcept
        {
            return juce::AffineTransform::scale (scale).translated (offsetX, offsetY);
        }
    };

    Fit fitDesign (int width, int height) noexcept;

    // Design bounds of the window's children.
    inline const juce::Rectangle<int> kDuckLogo { 16, 8, 54, 49 };
    inline const juce::Rectangle<int> kBrandLink { 73, 7, 114, 49 };
    inline const juce::Rectangle<int> kAmountKnob { 15, 91, 174, 201 };
    inline const juce::Rectangle<int> kBandButton { 21, 318, 169, 25 };
    inline const juce::Rectangle<int> kFrequencyRange { 22, 350, 166, 86 };
    inline const juce::Rectangle<int> kModeBox { 439, 20, 94, 28 };
    inline const juce::Rectangle<int> kRateBox { 543, 20, 71, 28 };
    /** Plain, triplet or dotted, beside the note length. */
    inline const juce::Rectangle<int> kFeelBox { 624, 20, 98, 28 };
    inline const juce::Rectangle<int> kGuideButton { 732, 20, 28, 28 };
    inline const juce::Rectangle<int> kSaveButton { 612, 68, 53, 22 };
    inline const juce::Rectangle<int> kLoadButton { 671, 68, 53, 22 };
    inline const juce::Rectangle<int> kLinkButton { 730, 65, 30, 28 };
    inline const juce::Rectangle<int> kThresholdLabel { 344, 66, 108, 12 };
    inline const juce::Rectangle<int> kThresholdSlider { 344, 74, 108, 20 };
    /** Beside the threshold it sets, before LOOKAHEAD. */
    inline const juce::Rectangle<int> kLearnButton { 456, 69, 52, 22 };
    /** AUDIO's kick focus: in the header's top row, left of the mode box. */
    inline const juce::Rectangle<int> kKickFocusButton { 216, 26, 96, 16 };
    inline const juce::Rectangle<int> kFocusLabel { 318, 16, 110, 12 };
    inline const juce::Rectangle<int> kFocusSlider { 318, 24, 110, 21 };
    /** In the gap between the threshold (or the wide preset caption) and SAVE, clear of both in every mode. */
    inline const juce::Rectangle<int> kLookaheadButton { 514, 72, 94, 16 };
    inline const juce::Rectangle<int> kCurveEditor { 206, 96, 554, 210 };
    /** Under the curve view, after "16 SHAPES" and clear of the latency readout. */
    inline const juce::Rectangle<int> kSnapButton { 292, 315, 64, 16 };
    /** SMOOTH: after SNAP, its caption between the curve view and the slider, clear of the latency readout. */
    inline const juce::Rectangle<int> kSmoothLabel { 358, 306, 94, 12 };
    inline const juce::Rectangle<int> kSmoothSlider { 360, 314, 92, 20 };
    inline const juce::Rectangle<int> kResetButton { 592, 313, 52, 21 };
    inline const juce::Rectangle<int> kUndoButton { 650, 313, 52, 21 };
    inline const juce::Rectangle<int> kRedoButton { 708, 313, 52, 21 };

    /** Preset index shown in each slot of the tile grid (two rows of eight). */
    constexpr std::array<int, 16> kTileOrder { 0, 5, 13, 1, 3, 6, 2, 4, 7, 8, 14, 10, 11, 12, 9, 15 };

    juce::Rectangle<int> tileSlotBounds (int slot) noexcept;

    /** The slot in which a preset's tile sits. */
    int slotOfPreset (int presetIndex) noexcept;

    // Painted by the window itself.
    inline const juce::Rectangle<int> kHeaderDivider { 20, 61, 740, 1 };
    inline const juce::Rectangle<int> kColumnDivider { 197, 78, 1, 351 };
    inline const juce::Rectangle<int> kAmountCaption { 22, 76, 166, 18 };
    inline const juce::Rectangle<int> kShapesCaption { 206, 313, 80, 21 };
    inline const juce::Rectangle<int> kHintCaption { 206, 428, 554, 14 };
    /** The latency readout of the trigger modes: under the curve view, between SMOOTH and RESET. */
    inline const juce::Rectangle<int> kLatencyCaption { 456, 313, 130, 21 };

    /** The preset caption: narrower in AUDIO mode, where the threshold control sits beside it. */
    juce::Rectangle<int> presetCaptionBounds (bool audioMode) noexcept;
}
