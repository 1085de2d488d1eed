#pragma once

#include "../curves/Curve.h"

#include <juce_core/juce_core.h>

#include <optional>

/** A curve as a short line of text for the clipboard, readable and editable by hand:

        marlune-curve 1 linked: 0 0.2 0; 0.25 1 -1.5; 1 0.2 0

    The header names the format's version and the endpoint link ("linked" or "unlinked"); each point is its
    position, level and bend. */
namespace CurveClipboardText
{
    juce::String toText (const Curve& curve);

    /** The curve the text describes, checked as every curve entering the bank is; nothing for anything else. */
    std::optional<Curve> fromText (const juce::String& text);
}
