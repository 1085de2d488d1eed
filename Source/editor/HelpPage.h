#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>

/** The quick guide's scrolling content: six sections, each a card with a title and a wrapped body. */
class HelpPage : public juce::Component
{
public:
    static constexpr size_t kNumSections = 6;
    using Section = std::pair<juce::String, juce::String>;

    HelpPage();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The guide's sections (title, body), bodies with their paragraphs one empty line apart. */
    static std::array<Section, kNumSections> makeSections();

    const std::array<juce::Rectangle<float>, kNumSections>& getCards() const noexcept { return cards; }
    const juce::TextLayout& getLayout (size_t section) const noexcept { return layouts[section]; }

private:
    int lastLayoutWidth = 0;
    std::array<Section, kNumSections> sections;
    std::array<juce::TextLayout, kNumSections> layouts;
    std::array<juce::Rectangle<float>, kNumSections> cards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPage)
};
