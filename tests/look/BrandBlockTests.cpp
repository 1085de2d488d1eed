/*
 * Draws the wordmark into a pixel image and judges its lettering by the columns that carry ink.
 * inkedColumnRuns reduces the drawing to runs of touching inked columns, and the test takes each
 * run for a letter and the blank columns between runs for the spacing.
 */
#include "look/BrandBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    /** The horizontal runs of inked columns of a path drawn at the given scale, as (start, end) pixel columns. */
    std::vector<juce::Range<int>> inkedColumnRuns (const juce::Path& path, float scale)
    {
        const auto bounds = path.getBounds().expanded (2.0f);
        juce::Image image (juce::Image::SingleChannel, (int) std::ceil (bounds.getWidth() * scale),
                           (int) std::ceil (bounds.getHeight() * scale), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (scale));
            g.fillPath (path);
        }

        std::vector<juce::Range<int>> runs;
        auto runStart = -1;

        // Goes one column past the image, where nothing counts as inked, so that a run touching
        // the right edge is closed too.
        for (int x = 0; x <= image.getWidth(); ++x)
        {
            auto inked = false;

            // Alpha above 96 of 255 counts, so the faint antialiased edges of two neighbours don't
            // join them.
            for (int y = 0; x < image.getWidth() && y < image.getHeight() && ! inked; ++y)
                inked = image.getPixelAt (x, y).getAlpha() > 96;

            if (inked && runStart < 0)
                runStart = x;

            if (! inked && runStart >= 0)
            {
                runs.push_back ({ runStart, x });
                runStart = -1;
            }
        }

        return runs;
    }
}

TEST (BrandBlock, TheWordmarkReadsAsOneWordOfSevenSeparateEvenlySpacedLetters)
{
    const auto block = makeBrandBlock();
    EXPECT_NEAR (block.wordmark.getBounds().getWidth(), 114.0f, 0.01f);

    for (const auto scale : { 1.0f, 2.0f, 4.0f })
    {
        SCOPED_TRACE (scale);
        const auto runs = inkedColumnRuns (block.wordmark, scale);

        // "marlune": no letter runs into the next, none stands apart.
        ASSERT_EQ (runs.size(), 7u);

        std::vector<int> gaps;

        for (size_t i = 1; i < runs.size(); ++i)
            gaps.push_back (runs[i].getStart() - runs[i - 1].getEnd());

        const auto [narrowest, widest] = std::minmax_element (gaps.begin(), gaps.end());
        EXPECT_GE (*narrowest, 1);
        // A ratio suits each scale: a narrowest gap of 2 pixels allows a widest of 6.
        EXPECT_LE (*widest, 3 * *narrowest) << "a gap opens inside the word";
    }
}
