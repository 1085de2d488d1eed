#pragma once

#include "../engine/DisplayReader.h"
#include "CurveViewGeometry.h"

#include <array>

/** The AUDIO mode's markers of the current period as the curve view draws them: a filled one where the curve of a
    fired kick starts, a hollow one at the onset of each kick that came close to the threshold and did not fire.
    Markers of other cycles, and markers rewritten while they were read, are left out. */
class TriggerMarkers
{
public:
    static constexpr float kHalfWidth = 4.0f;
    static constexpr float kHeight = 6.0f;

    struct Marker
    {
        float x = 0.0f;
        DisplayCapture::MarkerKind kind = DisplayCapture::MarkerKind::none;
        float shortfallDb = 0.0f;
    };

    /** Reads the published markers; with `shown` false there are none. */
    void read (const DisplayReader& reader, const CurveViewGeometry& geometry, bool shown) noexcept;

    bool drawsSameAs (const TriggerMarkers& other) const noexcept;

    int size() const noexcept { return count; }
    const Marker& operator[] (int index) const noexcept { return markers[(size_t) index]; }

    /** The triangle a marker is drawn as, pointing down from the top of the plot. */
    static juce::Path makeShape (const Marker& marker);

    /** Where a marker answers the mouse: its triangle with a little room around it. */
    static juce::Rectangle<float> getHitArea (const Marker& marker) noexcept;

    /** The last marker under a position, or -1. */
    int findAt (juce::Point<float> position) const noexcept;

    /** What a marker's tooltip says. */
    static juce::String describe (const Marker& marker);

private:
    std::array<Marker, DisplayCapture::kMaxMarkers> markers {};
    int count = 0;
};
