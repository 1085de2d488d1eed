/*
 * Rebuilds the columns and the sidechain outlines from the published bins in a single pass. Each
 * stretch of neighbouring bins with a visible sidechain becomes its own sub-path in both outlines,
 * and inRun carries that state from bin to bin. drawsSameAs() then compares two such readings.
 */
#include "WaveformColumns.h"

#include "../engine/DisplayReader.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kTraceScale = 0.38f;
    constexpr float kSidechainScale = 0.43f;
    constexpr float kSmallestOutline = 0.05f;
}

void WaveformColumns::read (const DisplayReader& reader, const CurveViewGeometry& geometry, bool showSidechain)
{
    upperOutline.clear();
    lowerOutline.clear();

    const auto cycle = reader.getCurrentCycle();
    // The floor keeps the division in sidechainHalfHeight() from being by zero when the cycle has
    // no sidechain level.
    const auto reference = juce::jmax (reader.getCycleSidechainMax(), 1.0e-6f);
    const auto plotH = (float) geometry.getPlotHeight();
    const auto midY = geometry.getMidY();
    auto inRun = false;

    for (int k = 0; k < DisplayCapture::kNumBins; ++k)
    {
        auto& column = columns[(size_t) k];
        DisplayReader::Bin bin;
        // Cleared before the bin is read, so a bin that is skipped does not keep its column from
        // the previous reading.
        column = {};

        if (cycle == 0 || ! reader.readBin (k, cycle, bin))
        {
            // Ending the run here stops the outline from bridging the missing bin with a straight
            // line.
            inRun = false;
            continue;
        }

        const auto xf = geometry.getColumnCentre (k);
        column.drawn = true;
        column.x = (int) xf;
        column.input = juce::jmin (bin.input, 1.0f) * plotH * kTraceScale;
        column.output = juce::jmin (bin.output, 1.0f) * plotH * kTraceScale;

        if (showSidechain)
        {
            const auto c = sidechainHalfHeight (bin.sidechain, reference, plotH);

            if (c > kSmallestOutline)
            {
                column.sidechain = c;

                if (inRun)
                {
                    upperOutline.lineTo (xf, midY - c);
                    lowerOutline.lineTo (xf, midY + c);
                }
                else
                {
                    upperOutline.startNewSubPath (xf, midY - c);
                    lowerOutline.startNewSubPath (xf, midY + c);
                    inRun = true;
                }

                // Leaves before the reset below, which ends the run for a hidden or too small
                // sidechain.
                continue;
            }
        }

        inRun = false;
    }
}

float WaveformColumns::sidechainHalfHeight (float level, float reference, float plotHeight) noexcept
{
    // A level at a quarter of the reference has a root of 0.5, so in a plot 200 high it reaches
    // 0.5 * 200 * 0.43 = 43.
    return std::sqrt (juce::jlimit (0.0f, 1.0f, level / reference)) * plotHeight * kSidechainScale;
}

bool WaveformColumns::drawsSameAs (const WaveformColumns& other) const noexcept
{
    const auto sameColumn = [] (const Column& a, const Column& b)
    {
        return a.drawn == b.drawn && a.x == b.x && juce::exactlyEqual (a.input, b.input)
            && juce::exactlyEqual (a.output, b.output) && juce::exactlyEqual (a.sidechain, b.sidechain);
    };

    return std::equal (columns.begin(), columns.end(), other.columns.begin(), sameColumn)
        && upperOutline == other.upperOutline && lowerOutline == other.lowerOutline;
}
