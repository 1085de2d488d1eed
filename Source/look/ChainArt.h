#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The two chain links of the endpoint-link button, before the chain's tilt: interlocked when linked, apart when
    not. */
std::array<juce::Rectangle<float>, 2> chainLinkBounds (bool linked) noexcept;

juce::Colour chainColour (bool linked) noexcept;

/** The link button's background and chain, in the button's own coordinates. */
void drawChainButton (juce::Graphics& g, const juce::Button& button, bool shouldDrawButtonAsHighlighted);
