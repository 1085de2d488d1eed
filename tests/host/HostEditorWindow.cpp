#include "HostEditorWindow.h"

#include "XErrorGuard.h"
#include "XEventQueue.h"

#include <functional>

namespace
{
    constexpr int kSettleRounds = 50;
    constexpr int kSettleRoundMs = 20;

    // Long enough for the embedding to map and the plug-in's first timer ticks to run.
    constexpr int kAfterOpeningMs = 100;
    constexpr int kAfterResizingMs = 100;
    constexpr int kAfterClosingMs = 50;

    // A bound for the queue to reach a callback posted now, which is far more than a loaded machine needs. The
    // rounds are short: what a round handles after that callback has no later round to run in.
    constexpr int kQueueRounds = 5000;
    constexpr int kQueueRoundMs = 1;
}

HostEditorWindow::HostEditorWindow (juce::AudioPluginInstance& instance)
    : lv2 (instance.getPluginDescription().pluginFormatName == "LV2"),
      editor (instance.createEditorIfNeeded())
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
    // The framework's X11 embedding answers every configure event of the plug-in's window with a queued callback
    // that holds a raw pointer to the embedding, so none may be left in the queue when the embedding goes.
    // Everything the opening sent is handled first: on a loaded machine its events can still be waiting, and the
    // embedding takes back a window it has let go when it sees the notice of that window's first reparenting
    // late. Then the plug-in's window is detached, so that no further callbacks get queued, and whatever was
    // sent and queued until then is handled while the embedding still exists. The window is not hidden first: a
    // visibility change makes the framework's hosting hand the plug-in its size again.
    handleEverythingPending();

    if (auto* embedding = getEmbedding())
        embedding->removeClient();

    handleEverythingPending();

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

void HostEditorWindow::handleEverythingPending()
{
    [[maybe_unused]] const auto handled = XEventQueue::handleEventsSentSoFar();
    jassert (handled);
    runQueuedCallbacks();
}

void HostEditorWindow::runQueuedCallbacks()
{
    // The message queue is first in, first out: once this callback has run, so has everything posted before it.
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });

    for (int round = 0; round < kQueueRounds && ! *reached; ++round)
        runMessageLoop (kQueueRoundMs);

    jassert (*reached);
}

juce::XEmbedComponent* HostEditorWindow::getEmbedding() const
{
    if (editor == nullptr)
        return nullptr;

    // The host embeds the plug-in's view through an XEmbed component that fills its editor (for LV2 inside a
    // component of its own).
    std::function<juce::XEmbedComponent* (juce::Component&)> find = [&find] (juce::Component& parent) -> juce::XEmbedComponent*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
                return embedding;

            if (auto* inside = find (*child))
                return inside;
        }

        return nullptr;
    };

    return find (*editor);
}

unsigned long HostEditorWindow::pluginWindowParent() const
{
    auto* embedding = getEmbedding();

    if (embedding == nullptr)
        return 0;

    if (! lv2)
        return embedding->getHostWindowID();

    // The framework's LV2 hosting embeds a desktop window of its own, whose embedding is the parent it gives the
    // plug-in's UI.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* uiParent = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i)))
            return uiParent->getHostWindowID();

    return 0;
}

std::optional<PluginWindowProbe::Size> HostEditorWindow::pluginWindowSize() const
{
    if (const auto parent = pluginWindowParent(); parent != 0)
        return PluginWindowProbe::childWindowSize (parent);

    return std::nullopt;
}

std::optional<PluginWindowProbe::Pixels> HostEditorWindow::capturePluginWindow() const
{
    if (const auto parent = pluginWindowParent(); parent != 0)
        return PluginWindowProbe::childWindowPixels (parent);

    return std::nullopt;
}
