#pragma once

#include "../engine/DisplayCapture.h"
#include "CurveViewGeometry.h"

#include <array>

class DisplayReader;

/** The audio of the current period as the curve view draws it: one column per bin of the current cycle, with the
    half-heights of the input, output and sidechain traces around the mid-line, and the outline of the sidechain
    trace. Bins of other cycles, and bins rewritten while they were read, are left out. */
class WaveformColumns
{
public:
    struct Column
    {
        bool drawn = false;
        int x = 0;
        float input = 0.0f;
        float output = 0.0f;
        float sidechain = 0.0f;
    };

    using Columns = std::array<Column, DisplayCapture::kNumBins>;

    /** Reads the published picture; the sidechain trace is only built when it is shown. */
    void read (const DisplayReader& reader, const CurveViewGeometry& geometry, bool showSidechain);

    /** Whether two readings draw the same: every column and both outlines exactly equal. */
    bool drawsSameAs (const WaveformColumns& other) const noexcept;

    /** Half-height of the sidechain trace for a level, against the period's largest level: the square root keeps
        quiet attacks visible beside the loudest. */
    static float sidechainHalfHeight (float level, float reference, float plotHeight) noexcept;

    const Columns& getColumns() const noexcept { return columns; }
    const juce::Path& getUpperOutline() const noexcept { return upperOutline; }
    const juce::Path& getLowerOutline() const noexcept { return lowerOutline; }

private:
    Columns columns {};
    juce::Path upperOutline;
    juce::Path lowerOutline;
};
