/*
 * Puts a fixed title header above a viewport that scrolls the guide's page. The constructor gives
 * the view its full size, the factory fits it to the main display, and each resize passes the page
 * a new width while the page keeps its own height.
 */
#include "HelpView.h"

#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"

namespace
{
    constexpr int kFullWidth = 660;
    constexpr int kFullHeight = 600;
    constexpr int kHeaderHeight = 76;
}

HelpView::HelpView()
{
    // The page is a member of this view, so the viewport must not delete it.
    viewport.setViewedComponent (&page, false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::kMutedTextColour);
    addAndMakeVisible (viewport);
    setSize (kFullWidth, kFullHeight);
}

std::unique_ptr<HelpView> HelpView::create()
{
    auto view = std::make_unique<HelpView>();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto size = sizeForUserArea (display->userArea);
        view->setSize (size.x, size.y);
    }

    return view;
}

juce::Point<int> HelpView::sizeForUserArea (juce::Rectangle<int> userArea) noexcept
{
    // A user area of 1280 x 640 gives 660 x 560: the width stops at its full size, the height
    // leaves 80 pixels free.
    return { juce::jmin (kFullWidth, juce::jmax (320, userArea.getWidth() - 80)),
             juce::jmin (kFullHeight, juce::jmax (300, userArea.getHeight() - 80)) };
}

void HelpView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::kBackgroundColour);
    drawLabelText (g, "MARLUNE / QUICK GUIDE", { 24, 14, getWidth() - 48, 30 }, 22.0f, Palette::kYellowColour,
                   juce::Justification::centredLeft);
    drawLabelText (g, "Controls, timing and preset editing", { 24, 46, getWidth() - 48, 20 }, 13.0f,
                   Palette::kMutedTextColour, juce::Justification::centredLeft);
}

void HelpView::resized()
{
    viewport.setBounds (0, kHeaderHeight, getWidth(), getHeight() - kHeaderHeight);
    // Keeping the page's position keeps the place the reader has scrolled to.
    page.setBounds (page.getX(), page.getY(), viewport.getWidth() - viewport.getScrollBarThickness(),
                    page.getHeight());
}
