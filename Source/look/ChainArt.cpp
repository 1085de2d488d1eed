/*
 * Draws the endpoint-link button from its toggle state, which picks the links' positions, the
 * colour and the extra strokes. The background follows the button's size, but the chain uses fixed
 * coordinates.
 */
#include "ChainArt.h"

#include "Palette.h"

std::array<juce::Rectangle<float>, 2> chainLinkBounds (bool linked) noexcept
{
    // Linked, the links span 4 to 17 and 13 to 26 and overlap by 4; unlinked, 1 to 14 and 17 to 30
    // leave a gap of 3.
    const auto firstX = linked ? 4.0f : 1.0f;
    const auto secondX = linked ? 13.0f : 17.0f;
    return { juce::Rectangle<float> { firstX, 10.0f, 13.0f, 8.0f }, juce::Rectangle<float> { secondX, 10.0f, 13.0f, 8.0f } };
}

juce::Colour chainColour (bool linked) noexcept
{
    return linked ? Palette::kYellowColour : Palette::kMutedTextColour;
}

void drawChainButton (juce::Graphics& g, const juce::Button& button, bool shouldDrawButtonAsHighlighted)
{
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::kHoverColour : Palette::kPanelColour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);

    const auto linked = button.getToggleState();
    g.setColour (chainColour (linked));

    juce::Path links;

    for (const auto& link : chainLinkBounds (linked))
        links.addRoundedRectangle (link.getX(), link.getY(), link.getWidth(), link.getHeight(), 4.0f, 4.0f,
                                   true, true, true, true);

    g.strokePath (links, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  juce::AffineTransform::rotation (-0.5f, 15.0f, 14.0f));

    if (linked)
    {
        // The tilt applies only to the stroked links, so this bar through their pivot (15, 14) has
        // its slope written into its end points.
        g.drawLine (11.0f, 16.0f, 19.0f, 12.0f, 1.5f);
    }
    else
    {
        g.drawLine (11.0f, 4.0f, 12.0f, 7.0f, 1.2f);
        g.drawLine (20.0f, 20.0f, 21.0f, 24.0f, 1.2f);
    }
}
