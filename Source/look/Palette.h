#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours every part of the window draws with. A colour "at alpha n" is withAlpha ((juce::uint8) n). */
namespace Palette
{
    inline const juce::Colour kBackgroundColour { 0xff171b20 };
    inline const juce::Colour kCreamColour { 0xfff4f3e9 };
    inline const juce::Colour kMintColour { 0xff65c7bb };
    inline const juce::Colour kYellowColour { 0xffffd94a };
    inline const juce::Colour kShadowColour { 0xff000000 };
    inline const juce::Colour kMutedTextColour { 0xff89939d };
    inline const juce::Colour kPanelColour { 0xff20262d };
    inline const juce::Colour kDividerColour { 0xff323a43 };
    inline const juce::Colour kHoverColour { 0xff303942 };
    inline const juce::Colour kEditedTileColour { 0xff253631 };
    inline const juce::Colour kActiveEditedTileColour { 0xffffc76b };
    inline const juce::Colour kSliderTrackBackgroundColour { 0xff353d46 };
    inline const juce::Colour kComboOutlineColour { 0xff39414a };
    inline const juce::Colour kKnobTrackColour { 0xff37404a };
    inline const juce::Colour kDuckBodyColour { 0xffbfc8cf };
    inline const juce::Colour kDuckWingColour { 0xff8d9aa4 };

    // The curve view, the band control and the logo duck.
    inline const juce::Colour kViewBackgroundColour { 0xff11161b };
    inline const juce::Colour kGridColour { 0xff293039 };
    inline const juce::Colour kInputTraceColour { 0x9946535d };
    inline const juce::Colour kSidechainColour { 0xffff956f };
    inline const juce::Colour kBeakColour { 0xffffac47 };
}
