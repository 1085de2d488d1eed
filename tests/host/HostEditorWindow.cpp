#include "HostEditorWindow.h"

#include "XErrorGuard.h"

namespace
{
    constexpr int kSettleRounds = 50;
    constexpr int kSettleRoundMs = 20;

    // Long enough for the embedding to map and the plug-in's first timer ticks to run.
    constexpr int kAfterOpeningMs = 100;
    constexpr int kAfterResizingMs = 100;
    constexpr int kAfterClosingMs = 50;
}

HostEditorWindow::HostEditorWindow (juce::AudioPluginInstance& instance)
    : editor (instance.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    window = std::make_unique<juce::DocumentWindow> ("Marlune", juce::Colours::black, 0, true);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (20, 20);
    window->setVisible (true);
    XErrorGuard::ignoreErrors();
    runMessageLoop (kAfterOpeningMs);
}

HostEditorWindow::~HostEditorWindow()
{
    // The framework's X11 embedding queues callbacks that point at itself: let them run while it still exists.
    if (window != nullptr)
        window->setVisible (false);

    runMessageLoop (kAfterClosingMs);

    if (window != nullptr)
        window->clearContentComponent();

    editor.reset();
    window.reset();
    runMessageLoop (kAfterClosingMs);
    XErrorGuard::ignoreErrors();
}

juce::Rectangle<int> HostEditorWindow::getSize() const
{
    return editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> HostEditorWindow::requestSize (int width, int height)
{
    if (editor == nullptr)
        return {};

    editor->setSize (width, height);
    runMessageLoop (kAfterResizingMs);
    return getSize();
}

juce::Rectangle<int> HostEditorWindow::waitForSize (juce::Rectangle<int> expected) const
{
    for (int round = 0; round < kSettleRounds && getSize() != expected; ++round)
        runMessageLoop (kSettleRoundMs);

    return getSize();
}

std::optional<PluginWindowProbe::Size> HostEditorWindow::settledPluginWindowSize() const
{
    auto size = pluginWindowSize();

    for (int round = 0; round < kSettleRounds; ++round)
    {
        if (size.has_value() && size->width == getSize().getWidth() && size->height == getSize().getHeight())
            break;

        runMessageLoop (kSettleRoundMs);
        size = pluginWindowSize();
    }

    return size;
}

void HostEditorWindow::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::optional<PluginWindowProbe::Size> HostEditorWindow::pluginWindowSize() const
{
    if (editor == nullptr)
        return std::nullopt;

    // The host embeds the plug-in's view through an XEmbed component that fills its editor.
    for (auto* child : editor->getChildren())
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
            return PluginWindowProbe::childWindowSize (embedding->getHostWindowID());

    return std::nullopt;
}
