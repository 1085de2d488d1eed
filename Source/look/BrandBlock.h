#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's two lines over the brand link, in design units: the maker's name above the product's wordmark,
    both 114 units wide, left-aligned at x 73 and centred together on y 30.5. */
struct BrandBlock
{
    juce::Path brandLine;
    juce::Path wordmark;
};

/** "marlune" letter by letter in Trebuchet MS bold (or the framework's fallback), each letter tilted the other
    way from its neighbour and set after the last by its own width plus a fixed tracking, before scaling. */
juce::Path makeWordmarkPath();

BrandBlock makeBrandBlock();
