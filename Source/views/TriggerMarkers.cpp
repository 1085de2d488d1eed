/*
 * Copies the current cycle's published markers into a local list with view positions, which
 * comparison, hit testing and drawing then work from. read() refills the list from the start, so
 * an index from findAt() holds only until the next read().
 */
#include "TriggerMarkers.h"

#include <algorithm>
#include <cmath>

void TriggerMarkers::read (const DisplayReader& reader, const CurveViewGeometry& geometry, bool shown) noexcept
{
    count = 0;
    const auto cycle = reader.getCurrentCycle();

    // The count is already zero here, so a hidden view or a cycle of 0 leaves an empty list.
    if (! shown || cycle == 0)
        return;

    for (int i = 0; i < DisplayCapture::kMaxMarkers; ++i)
    {
        DisplayReader::Marker marker;

        if (! reader.readMarker (i, cycle, marker) || marker.kind == DisplayCapture::MarkerKind::none)
            continue;

        // Skipped slots leave no gaps, so the list index can be lower than the published slot's.
        // The bin is limited before it becomes a position, which keeps the marker on a column of
        // the plot.
        markers[(size_t) count++] = { geometry.getColumnCentre (juce::jlimit (0, DisplayCapture::kNumBins - 1, marker.bin)),
                                      marker.kind, marker.shortfallDb };
    }
}

bool TriggerMarkers::drawsSameAs (const TriggerMarkers& other) const noexcept
{
    const auto same = [] (const Marker& a, const Marker& b)
    {
        return juce::exactlyEqual (a.x, b.x) && a.kind == b.kind && juce::exactlyEqual (a.shortfallDb, b.shortfallDb);
    };

    // Entries from count onwards may be left over from an earlier read and must not take part.
    return count == other.count && std::equal (markers.begin(), markers.begin() + count, other.markers.begin(), same);
}

juce::Path TriggerMarkers::makeShape (const Marker& marker)
{
    const auto top = CurveViewGeometry::kTopMargin;
    juce::Path shape;
    shape.addTriangle (marker.x - kHalfWidth, top, marker.x + kHalfWidth, top, marker.x, top + kHeight);
    return shape;
}

juce::Rectangle<float> TriggerMarkers::getHitArea (const Marker& marker) noexcept
{
    // The area is 12 wide and 14 high: a marker at x = 100 answers from 94 to 106.
    return { marker.x - kHalfWidth - 2.0f, CurveViewGeometry::kTopMargin - 4.0f, 2.0f * kHalfWidth + 4.0f,
             kHeight + 8.0f };
}

int TriggerMarkers::findAt (juce::Point<float> position) const noexcept
{
    // Later markers are drawn on top, so they answer first.
    for (int i = count; --i >= 0;)
        if (getHitArea (markers[(size_t) i]).contains (position))
            return i;

    return -1;
}

juce::String TriggerMarkers::describe (const Marker& marker)
{
    switch (marker.kind)
    {
        case DisplayCapture::MarkerKind::fired:
            return "Kick fired";

        case DisplayCapture::MarkerKind::tooQuiet:
        {
            // One decimal, dropped when the shortfall is a whole number of dB.
            const auto tenths = juce::roundToInt (marker.shortfallDb * 10.0f);
            // Rounding comes before the whole-number test, so 2.96 becomes 30 tenths and reads
            // "3", while 2.54 becomes 25 and reads "2.5".
            const auto number = tenths % 10 == 0 ? juce::String (tenths / 10) : juce::String (tenths / 10.0, 1);
            return "Kick too quiet by " + number + " dB";
        }

        case DisplayCapture::MarkerKind::tooSoon:
            return "Kick ignored: too soon after the last one";

        case DisplayCapture::MarkerKind::none:
            break;
    }

    return {};
}
