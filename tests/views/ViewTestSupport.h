/*
 * Drives a view in tests without a real mouse or window. ViewWindow builds mouse events and hands
 * them straight to the view's handlers, keeping the press position, modifiers, click count and
 * drag flag between calls. A press therefore has to come before dragTo or release. GestureRecorder
 * stands beside it and counts the gesture starts and ends a parameter reports.
 */
#pragma once

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <memory>

/** A prepared processor with one view, and a mouse that drives the view through its own handlers in the order
    JUCE delivers them: press, drags, release, and for a double-click a second press and release followed by the
    double-click itself. */
template <typename ViewType>
class ViewWindow
{
public:
    ViewWindow (int width, int height, int sidechainChannels = 0, double sampleRate = 44100.0)
        : harness (sampleRate, 512, 2, sidechainChannels),
          view (std::make_unique<ViewType> (harness.processor))
    {
        // A host tells the processor its rate before preparing it; the views read it back.
        harness.processor.setRateAndBufferSizeDetails (sampleRate, 512);
        view->setBounds (0, 0, width, height);
    }

    void move (juce::Point<float> at, juce::ModifierKeys modifiers = {})
    {
        view->mouseMove (makeEvent (at, modifiers, at, 1, false));
    }

    void press (juce::Point<float> at, juce::ModifierKeys modifiers = {}) { pressWithClicks (at, modifiers, 1); }

    void dragTo (juce::Point<float> at)
    {
        view->mouseDrag (makeEvent (at, heldModifiers, pressPosition, clicks, true));
        // Stays set until the next press, so the release that follows also reports a drag.
        dragged = true;
    }

    void release (juce::Point<float> at)
    {
        view->mouseUp (makeEvent (at, heldModifiers.withoutMouseButtons(), pressPosition, clicks, dragged));
        // Kept for doubleClick, whose last event comes after the release has cleared
        // heldModifiers.
        releasedModifiers = heldModifiers;
        heldModifiers = {};
    }

    void click (juce::Point<float> at, juce::ModifierKeys modifiers = {})
    {
        press (at, modifiers);
        release (at);
    }

    // Makes a single jump from start to end; for positions in between, call press, dragTo and
    // release directly.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers = {})
    {
        press (from, modifiers);
        dragTo (to);
        release (to);
    }

    void doubleClick (juce::Point<float> at, juce::ModifierKeys modifiers = {})
    {
        click (at, modifiers);
        pressWithClicks (at, modifiers, 2);
        release (at);
        view->mouseDoubleClick (makeEvent (at, releasedModifiers, at, 2, false));
    }

    // Paints the view and its children into a cleared image. The view keeps its own size and the
    // transform enlarges the drawing, so 554 x 210 at scale 2 gives 1108 x 420 pixels.
    juce::Image render (float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view->getWidth() * scale),
                           juce::roundToInt ((float) view->getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view->paintEntireComponent (g, false);
        return image;
    }

    void setParameter (const char* id, float value) { harness.setParameter (id, value); }

    // The id has to name an existing parameter, as the pointer is dereferenced at once. The result
    // is in the parameter's own range, not normalised to 0..1.
    float rawValue (const char* id)
    {
        return harness.processor.getParameters().getRawParameterValue (id)->load();
    }

    MarluneProcessor& processor() { return harness.processor; }
    PresetBank& bank() { return harness.processor.getPresetBank(); }

    // Declared before the view because the view is built from its processor; members are destroyed
    // in reverse, so the view goes first.
    ProcessorHarness harness;
    std::unique_ptr<ViewType> view;

private:
    void pressWithClicks (juce::Point<float> at, juce::ModifierKeys modifiers, int numClicks)
    {
        // The left button is added only when the modifiers bring no button, so rightButton() stays
        // a pure right click and shiftKey() becomes shift plus left.
        const auto button = modifiers.isAnyMouseButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier;
        heldModifiers = modifiers.withFlags (button);
        pressPosition = at;
        clicks = numClicks;
        dragged = false;
        view->mouseDown (makeEvent (at, heldModifiers, at, clicks, false));
    }

    juce::MouseEvent makeEvent (juce::Point<float> at, juce::ModifierKeys modifiers, juce::Point<float> downAt,
                                int numClicks, bool wasDragged)
    {
        // Each event is 20 ms after the previous one, so the five events of a double-click span 80
        // ms. The same time also serves as the press time.
        eventTime += 20;
        const auto time = juce::Time (eventTime);
        return { juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, view.get(), view.get(), time, downAt, time, numClicks,
                 wasDragged };
    }

    juce::ModifierKeys heldModifiers;
    juce::ModifierKeys releasedModifiers;
    juce::Point<float> pressPosition;
    int clicks = 1;
    bool dragged = false;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** Records the gestures a host sees on one parameter. */
class GestureRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    // Keeps a reference and registers itself, so the parameter must outlive the recorder.
    explicit GestureRecorder (juce::AudioProcessorParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~GestureRecorder() override { parameter.removeListener (this); }

    int begins = 0;
    int ends = 0;

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        // The conditional picks the counter itself, so exactly one goes up per call; equal counts
        // mean no gesture is left open.
        ++(starting ? begins : ends);
    }

    juce::AudioProcessorParameter& parameter;
};

inline juce::ModifierKeys shiftKey() { return juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
inline juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
inline juce::ModifierKeys middleButton() { return juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier); }
