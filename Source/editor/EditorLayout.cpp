/*
 * Holds the arithmetic between window size, design units and tile slots; it has no state.
 */
#include "EditorLayout.h"

#include <cmath>

namespace EditorLayout
{
    int heightForWidth (int width) noexcept
    {
        return (int) std::round ((double) width * (double) kBaseHeight / (double) kBaseWidth);
    }

    int clampWidth (int width) noexcept
    {
        return juce::jlimit (kMinEditorWidth, kMaxEditorWidth, width);
    }

    Fit fitDesign (int width, int height) noexcept
    {
        Fit fit;
        // The smaller ratio makes the whole design fit: 1560 x 446 gives scale 1, offsetX 390 and
        // offsetY 0.
        fit.scale = juce::jmin ((float) height / (float) kBaseHeight, (float) width / (float) kBaseWidth);
        fit.offsetX = ((float) width - (float) kBaseWidth * fit.scale) / 2.0f;
        fit.offsetY = ((float) height - (float) kBaseHeight * fit.scale) / 2.0f;
        return fit;
    }

    juce::Rectangle<int> tileSlotBounds (int slot) noexcept
    {
        // Slot 9 is column 1 of row 1, so its corner is at 276, 387.
        return { 206 + 70 * (slot % 8), 344 + 43 * (slot / 8), 64, 37 };
    }

    int slotOfPreset (int presetIndex) noexcept
    {
        for (size_t slot = 0; slot < kTileOrder.size(); ++slot)
            if (kTileOrder[slot] == presetIndex)
                return (int) slot;

        // Check for -1 before calling tileSlotBounds, which would place it left of the grid.
        return -1;
    }

    juce::Rectangle<int> presetCaptionBounds (bool audioMode) noexcept
    {
        return { 206, 68, audioMode ? 132 : 290, 22 };
    }
}
