#pragma once

#include "HelpPage.h"

/** The quick guide window's content: a fixed header above the scrolling sections. */
class HelpView : public juce::Component
{
public:
    HelpView();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A view sized to fit the main display's user area, or the full 660 x 600 where there is no display. */
    static std::unique_ptr<HelpView> create();

    /** The view's size for a display whose user area (without task bars) is the given one. */
    static juce::Point<int> sizeForUserArea (juce::Rectangle<int> userArea) noexcept;

    HelpPage& getPage() noexcept { return page; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    HelpPage page;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
};
