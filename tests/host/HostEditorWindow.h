#pragma once

#include "PluginWindowProbe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** The plug-in's editor as a host shows it: the VST3 view or the LV2 X11 UI created through the framework's
    hosting, embedded in a real window on the desktop. Closing is destroying. */
class HostEditorWindow
{
public:
    explicit HostEditorWindow (juce::AudioPluginInstance& instance);
    ~HostEditorWindow();

    /** The host's side of the editor: the component the plug-in's view is embedded in. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    juce::Rectangle<int> getSize() const;

    /** Asks for a size as a host does when the user drags its frame, lets the plug-in answer, and returns the
        size the host settled on. */
    juce::Rectangle<int> requestSize (int width, int height);

    /** Runs the message loop until the host shows the expected size, giving up after a bounded number of rounds;
        returns the size shown at the end. */
    juce::Rectangle<int> waitForSize (juce::Rectangle<int> expected) const;

    /** The size of the plug-in's own window inside the embedding, once it matches what the host shows or after
        a bounded number of message-loop rounds. */
    std::optional<PluginWindowProbe::Size> settledPluginWindowSize() const;

    /** What the plug-in's own window shows on the screen now. */
    std::optional<PluginWindowProbe::Pixels> capturePluginWindow() const;

    static void runMessageLoop (int milliseconds);

private:
    juce::XEmbedComponent* getEmbedding() const;
    unsigned long pluginWindowParent() const;
    std::optional<PluginWindowProbe::Size> pluginWindowSize() const;

    /** Handles every event the X server has sent so far, then every callback queued until then. */
    static void handleEverythingPending();
    static void runQueuedCallbacks();

    const bool lv2;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};
