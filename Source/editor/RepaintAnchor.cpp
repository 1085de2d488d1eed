/*
 * Passes painting straight through to the window and widens partial repaint requests to include
 * its corner.
 */
#include "RepaintAnchor.h"

RepaintAnchor::RepaintAnchor (juce::Component& windowToAnchor) noexcept
    : window (windowToAnchor)
{
}

void RepaintAnchor::paint (juce::Graphics& g)
{
    window.paintEntireComponent (g, false);
}

bool RepaintAnchor::invalidateAll()
{
    return true;
}

bool RepaintAnchor::invalidate (const juce::Rectangle<int>& area)
{
    // The repaint below re-enters this method; the flag stops it adding again.
    if (! addingCorner && ! area.contains (juce::Point<int>()))
    {
        const juce::ScopedValueSetter<bool> adding (addingCorner, true);
        window.repaint (0, 0, 1, 1);
    }

    return true;
}

void RepaintAnchor::releaseResources()
{
}
