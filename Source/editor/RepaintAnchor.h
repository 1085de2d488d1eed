#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps every paint of a window anchored at its top-left corner.

    The framework paints the bounding box of the regions waiting for a repaint, with the drawing origin at that
    box's corner, and an anti-aliased edge drawn from another origin can round to a slightly different shade.
    Adding the corner pixel to every repaint request that passes through the window keeps each partial repaint on
    exactly the pixels a whole-window paint gives, at the cost of one more pixel. Installed as the window's
    cached image, which is the framework's hook on every repaint of the window and its children; it caches
    nothing. */
class RepaintAnchor final : public juce::CachedComponentImage
{
public:
    explicit RepaintAnchor (juce::Component& windowToAnchor) noexcept;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& window;
    bool addingCorner = false;
};
