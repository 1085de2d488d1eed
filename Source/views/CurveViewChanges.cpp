/*
 * Compares two states of what the view draws and returns the horizontal strip that holds their
 * differences, widened by stroke margins. Curves and columns are scanned for the first and last
 * differing element, and the strip runs on to the neighbours of those two. The playhead and the
 * END marker need only their old and new positions. Old and new places are both covered, since the
 * old drawing has to be erased as well.
 */
#include "CurveViewChanges.h"

#include <algorithm>

namespace
{
    // The widest stroke is the curve's 7-unit glow; a mitered joint reaches at most three widths out.
    constexpr float kCurveMargin = 24.0f;
    constexpr float kColumnMargin = 6.0f;
    constexpr float kLineMargin = 3.0f;

    bool samePoint (const CurvePoint& a, const CurvePoint& b) noexcept
    {
        return juce::exactlyEqual (a.x, b.x) && juce::exactlyEqual (a.y, b.y) && juce::exactlyEqual (a.bend, b.bend);
    }

    juce::Range<float> wholeWidth (const CurveViewGeometry& geometry)
    {
        // Reaches past both edges of the view: a plot 400 wide ends at 412, and the span runs from
        // -24 to 436.
        return { -kCurveMargin, geometry.getPlotArea().getRight() + 2.0f * CurveViewGeometry::kSideMargin };
    }
}

juce::Range<float> CurveViewChanges::curveSpan (const CurveViewGeometry& geometry, const Curve& before,
                                                const Curve& after, float smoothedReach)
{
    // With different counts the indices no longer pair up, so a point-by-point comparison would
    // say nothing about where the curves differ.
    if (before.count != after.count || before.linked != after.linked)
        return wholeWidth (geometry);

    int first = -1;
    int last = -1;

    for (int i = 0; i < before.count; ++i)
    {
        if (! samePoint (before.points[(size_t) i], after.points[(size_t) i]))
        {
            first = first < 0 ? i : first;
            last = i;
        }
    }

    // No point differs, so nothing needs repainting, whatever the smoothed reach.
    if (first < 0)
        return {};

    // A point shapes the segments on either side of it; the drawn line is sampled, so the neighbouring sample's
    // segment changes too.
    const auto plot = geometry.getPlotArea();
    const auto sampleWidth = plot.getWidth() / 350.0f;
    const auto xOf = [&] (int index)
    {
        // There is no point before the first, so the span starts just outside the plot.
        if (index < 0)
            return plot.getX() - sampleWidth;

        if (index >= before.count)
            return plot.getRight() + sampleWidth;

        // The smaller of the old and new x is used here and the larger in xOfRight, so that the
        // span encloses both pictures when a neighbour has moved too.
        return plot.getX() + plot.getWidth() * juce::jmin (before.points[(size_t) index].x,
                                                          after.points[(size_t) index].x);
    };
    const auto xOfRight = [&] (int index)
    {
        if (index >= before.count)
            return plot.getRight() + sampleWidth;

        return plot.getX() + plot.getWidth() * juce::jmax (before.points[(size_t) index].x,
                                                          after.points[(size_t) index].x);
    };

    // If only point 2 of 5 moves, the span runs from point 1 to point 3, plus one sample and the
    // margin on either side.
    const juce::Range<float> span { xOf (first - 1) - sampleWidth - kCurveMargin,
                                    xOfRight (last + 1) + sampleWidth + kCurveMargin };

    // Written as a negation so that a NaN reach also counts as none.
    if (! (smoothedReach > 0.0f))
        return span;

    // The smoothed line moves as far as its window and its delay carry the change, one sample more each way.
    const auto reach = smoothedReach * plot.getWidth() + 2.0f * sampleWidth;
    // On a plot 400 wide, a reach of 0.1 widens the span by 40 pixels plus two samples on either
    // side.
    const auto smoothedSpan = span.expanded (reach);

    // Past an edge the change comes back in at the other end of the period, which one continuous
    // strip can cover only by taking the full width. The stroke margins are part of the test, so a
    // change near an edge already leads here.
    if (smoothedSpan.getStart() < plot.getX() || smoothedSpan.getEnd() > plot.getRight())
        return wholeWidth (geometry);

    return smoothedSpan;
}

juce::Range<float> CurveViewChanges::columnSpan (const CurveViewGeometry& geometry, const WaveformColumns& before,
                                                 const WaveformColumns& after)
{
    const auto& a = before.getColumns();
    const auto& b = after.getColumns();
    const auto same = [] (const WaveformColumns::Column& x, const WaveformColumns::Column& y)
    {
        return x.drawn == y.drawn && x.x == y.x && juce::exactlyEqual (x.input, y.input)
            && juce::exactlyEqual (x.output, y.output) && juce::exactlyEqual (x.sidechain, y.sidechain);
    };

    int first = -1;
    int last = -1;

    // Columns are paired by index, so b must hold at least as many as a.
    for (size_t k = 0; k < a.size(); ++k)
    {
        if (! same (a[k], b[k]))
        {
            first = first < 0 ? (int) k : first;
            last = (int) k;
        }
    }

    if (first < 0)
        return {};

    // A column's outline vertex is joined to its neighbours', so the strokes reach one column further each way.
    return { geometry.getColumnCentre (juce::jmax (0, first - 1)) - 1.0f - kColumnMargin,
             geometry.getColumnCentre (juce::jmin ((int) a.size() - 1, last + 1)) + 2.0f + kColumnMargin };
}

juce::Range<float> CurveViewChanges::playheadSpan (int before, int after)
{
    if (before == after)
        return {};

    // The added 1 is the width of the line's own column: a move from 100 to 103 gives 97 to 107.
    return { (float) juce::jmin (before, after) - kLineMargin, (float) juce::jmax (before, after) + 1.0f + kLineMargin };
}

juce::Range<float> CurveViewChanges::endSpan (const CurveViewGeometry& geometry, float before, float after)
{
    if (juce::exactlyEqual (before, after))
        return {};

    const auto left = juce::jmin (geometry.getEndX (before), geometry.getEndX (after));
    const auto right = juce::jmax (geometry.getEndX (before), geometry.getEndX (after));
    // The tag hangs to the left of its line, so the left side needs the tag's width as well. For
    // lines at 212 and 312 with a tag 36 wide, the span is 173 to 315, which includes the shade
    // that changes between them.
    return { left - geometry.getEndTag (before).getWidth() - kLineMargin, right + kLineMargin };
}
