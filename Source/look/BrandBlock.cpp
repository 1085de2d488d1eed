/*
 * Builds the header's two lines of lettering as outlines. Each text becomes a path near the
 * origin, is scaled to the common width, and only then measured and moved, because the stacking
 * depends on the scaled heights.
 */
#include "BrandBlock.h"

namespace
{
    constexpr float kBlockWidth = 114.0f;
    constexpr float kBlockLeft = 73.0f;
    constexpr float kBlockCentreY = 30.5f;
    constexpr float kLineGap = 3.0f;
    constexpr float kLetterTracking = 1.0f;

    juce::Path textPath (const juce::Font& font, const juce::String& text, float x, float baseline)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, x, baseline);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    // Scales evenly about the origin, so the height follows the width and the path also shifts. An
    // empty path has no width and is left alone, which avoids a division by zero.
    void scaleToBlockWidth (juce::Path& path)
    {
        const auto width = path.getBounds().getWidth();

        if (width > 0.0f)
            path.applyTransform (juce::AffineTransform::scale (kBlockWidth / width));
    }

    void moveTopLeftTo (juce::Path& path, float x, float y)
    {
        const auto bounds = path.getBounds();
        path.applyTransform (juce::AffineTransform::translation (x - bounds.getX(), y - bounds.getY()));
    }
}

juce::Path makeWordmarkPath()
{
    const juce::Font font { juce::FontOptions ("Trebuchet MS", 29.0f, juce::Font::bold) };
    const juce::String word { "marlune" };
    juce::Path wordmark;
    auto advance = 0.0f;

    // Each letter advances by its own width in whichever font is in use, so the word keeps even gaps.
    for (int i = 0; i < word.length(); ++i)
    {
        // Even letters sit one unit lower and lean anticlockwise, odd ones clockwise, each about
        // its own middle ten units above the baseline.
        const auto even = i % 2 == 0;
        const auto text = word.substring (i, i + 1);
        const auto width = juce::GlyphArrangement::getStringWidth (font, text);
        const auto letter = textPath (font, text, advance, even ? 1.0f : 0.0f);
        wordmark.addPath (letter, juce::AffineTransform::rotation (even ? -0.025f : 0.025f, advance + width * 0.5f, -10.0f));
        advance += width + kLetterTracking;
    }

    return wordmark;
}

BrandBlock makeBrandBlock()
{
    BrandBlock block;
    block.wordmark = makeWordmarkPath();
    block.brandLine = textPath (juce::Font (juce::FontOptions (11.0f)), "Kestrow Sounds", 0.0f, 0.0f);

    scaleToBlockWidth (block.wordmark);
    scaleToBlockWidth (block.brandLine);

    const auto brandHeight = block.brandLine.getBounds().getHeight();
    const auto wordmarkHeight = block.wordmark.getBounds().getHeight();
    // With heights of 10 and 27 the block is 40 tall: top is 10.5, the wordmark starts at 23.5 and
    // ends at 50.5, centred on 30.5.
    const auto top = kBlockCentreY - (brandHeight + kLineGap + wordmarkHeight) / 2.0f;

    moveTopLeftTo (block.brandLine, kBlockLeft, top);
    moveTopLeftTo (block.wordmark, kBlockLeft, top + brandHeight + kLineGap);
    return block;
}
