#include "engine/DisplayReader.h"
#include "views/WaveformColumns.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    int countSubPaths (const juce::Path& path)
    {
        auto count = 0;

        for (juce::Path::Iterator it (path); it.next();)
            count += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

        return count;
    }

    /** Writes one bin the way the engine does: one sample at the bin's centre. */
    void writeBin (DisplayCapture& capture, int bin, float input, float output, float sidechain)
    {
        capture.writeDisplayBin (((double) bin + 0.5) / DisplayCapture::kNumBins, input, output, sidechain);
    }
}

class CurveEditorWaveform : public ::testing::Test
{
protected:
    void read (bool showSidechain) { columns.read (DisplayReader (*capture), geometry, showSidechain); }

    const WaveformColumns::Column& column (int bin) const { return columns.getColumns()[(size_t) bin]; }

    std::unique_ptr<DisplayCapture> capture = std::make_unique<DisplayCapture>();
    const CurveViewGeometry geometry { 554, 210 };
    WaveformColumns columns;
};

TEST_F (CurveEditorWaveform, OnlyBinsStampedWithTheCurrentCycleAreDrawn)
{
    capture->startDisplayCycle (500.0);

    for (int bin = 0; bin < 100; ++bin)
        writeBin (*capture, bin, 0.5f, 0.25f, 0.0f);

    capture->startDisplayCycle (500.0);

    for (int bin = 0; bin < 40; ++bin)
        writeBin (*capture, bin, 0.5f, 0.25f, 0.0f);

    read (false);

    for (int bin = 0; bin < DisplayCapture::kNumBins; ++bin)
        ASSERT_EQ (column (bin).drawn, bin < 40) << bin;

    // After a reset (a new prepare) there is no cycle, and nothing is drawn.
    capture->resetDisplayCapture();
    read (false);

    for (const auto& c : columns.getColumns())
        ASSERT_FALSE (c.drawn);
}

TEST_F (CurveEditorWaveform, TracesScaleWithThePlotAndClipAtFullScale)
{
    capture->startDisplayCycle (500.0);
    writeBin (*capture, 0, 0.5f, 0.25f, 0.2f);
    writeBin (*capture, 1, 2.0f, 1.5f, 0.8f);
    writeBin (*capture, 2, 0.0f, 0.0f, 0.0f);
    read (true);

    // 182 pixels of plot: input and output reach 0.38 of it each way, the sidechain 0.43 at the cycle's maximum.
    EXPECT_FLOAT_EQ (column (0).input, 0.5f * 182.0f * 0.38f);
    EXPECT_FLOAT_EQ (column (0).output, 0.25f * 182.0f * 0.38f);
    EXPECT_FLOAT_EQ (column (0).sidechain, 0.5f * 182.0f * 0.43f);
    EXPECT_FLOAT_EQ (column (1).input, 182.0f * 0.38f);
    EXPECT_FLOAT_EQ (column (1).output, 182.0f * 0.38f);
    EXPECT_FLOAT_EQ (column (1).sidechain, 182.0f * 0.43f);

    // 1024 bins over 530 pixels: two bins share most pixels.
    EXPECT_EQ (column (0).x, 12);
    EXPECT_EQ (column (1).x, 12);
    EXPECT_EQ (column (2).x, 13);
}

TEST_F (CurveEditorWaveform, SidechainOutlineRunsBreakAtQuietAndMissingColumns)
{
    capture->startDisplayCycle (500.0);

    // Runs: 10..19, then 21..30 after a quiet bin, then 40..44 after unwritten bins.
    for (int bin = 10; bin < 45; ++bin)
        if (bin < 31 || bin >= 40)
            writeBin (*capture, bin, 0.1f, 0.1f, bin == 20 ? 0.0f : 1.0f);

    read (true);
    EXPECT_EQ (countSubPaths (columns.getUpperOutline()), 3);
    EXPECT_EQ (countSubPaths (columns.getLowerOutline()), 3);
    EXPECT_TRUE (column (20).drawn);
    EXPECT_FLOAT_EQ (column (20).sidechain, 0.0f);

    // The outline passes through each column's unrounded centre, above and below the mid-line.
    const auto bounds = columns.getUpperOutline().getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), geometry.getColumnCentre (10));
    EXPECT_FLOAT_EQ (bounds.getRight(), geometry.getColumnCentre (44));
    EXPECT_FLOAT_EQ (bounds.getY(), geometry.getMidY() - 182.0f * 0.43f);
    EXPECT_FLOAT_EQ (columns.getLowerOutline().getBounds().getBottom(), geometry.getMidY() + 182.0f * 0.43f);
}

TEST_F (CurveEditorWaveform, WithoutTheSidechainTraceThereIsNoOutline)
{
    capture->startDisplayCycle (500.0);

    for (int bin = 0; bin < 50; ++bin)
        writeBin (*capture, bin, 0.1f, 0.1f, 1.0f);

    read (false);
    EXPECT_TRUE (columns.getUpperOutline().isEmpty());
    EXPECT_TRUE (columns.getLowerOutline().isEmpty());
    EXPECT_FLOAT_EQ (column (10).sidechain, 0.0f);

    // The same picture read again with the trace rebuilds it from scratch.
    read (true);
    read (true);
    EXPECT_EQ (countSubPaths (columns.getUpperOutline()), 1);
}
