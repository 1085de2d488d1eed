#pragma once

#include "editor/EditorLayout.h"
#include "editor/MarluneEditor.h"
#include "look/PresetButton.h"
#include "plugin/MarluneProcessor.h"

#include <gtest/gtest.h>

#include <memory>

/** A processor with its editor open in a real desktop window, and the means to reach the window's children and
    to click them with mouse events that travel through the window's peer, as a user's would. */
class EditorWindow
{
public:
    EditorWindow() { open(); }
    ~EditorWindow() { close(); }

    void open()
    {
        // Past the double-click time: the first press in this window never completes a click made in another.
        eventClock() += 1000;
        editor.reset (dynamic_cast<MarluneEditor*> (processor.createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    /** Closes the window the way a host does: the processor first forgets its editor. */
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }

    /** Opens the window again at a stored width, as a host opens a saved project's window. */
    void reopenAt (int width)
    {
        close();
        processor.setEditorWidth (width);
        open();
    }

    MarluneEditor& window() { return *editor; }
    PresetBank& bank() { return processor.getPresetBank(); }
    EditHistory& history() { return find<CurveEditor>().history; }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.getParameters().getParameter (id); }
    float rawValue (const char* id) { return processor.getParameters().getRawParameterValue (id)->load(); }

    /** Sets a parameter the way a host automates it. */
    void automate (const char* id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    template <typename ComponentType>
    ComponentType& find (std::function<bool (ComponentType&)> matches = {})
    {
        for (auto* child : editor->getChildren())
            if (auto* typed = dynamic_cast<ComponentType*> (child))
                if (matches == nullptr || matches (*typed))
                    return *typed;

        ADD_FAILURE() << "no such child";
        throw std::runtime_error ("child not found");
    }

    juce::Button& button (const juce::String& text)
    {
        return find<juce::Button> ([&text] (juce::Button& b) { return b.getButtonText() == text; });
    }

    juce::Component& withId (const juce::String& id)
    {
        auto* child = editor->findChildWithID (id);

        if (child == nullptr)
            throw std::runtime_error ("no child with that ID");

        return *child;
    }

    juce::ComboBox& modeBox() { return comboWithItem ("NOTE"); }
    juce::ComboBox& rateBox() { return comboWithItem ("1/4"); }
    juce::ComboBox& feelBox() { return comboWithItem ("DOTTED"); }

    juce::Slider& amountKnob()
    {
        return find<juce::Slider> ([] (juce::Slider& s) { return s.getSliderStyle() == juce::Slider::RotaryVerticalDrag; });
    }

    juce::Slider& thresholdSlider() { return dynamic_cast<juce::Slider&> (withId ("audioThreshold")); }

    juce::Label& thresholdLabel() { return find<juce::Label>(); }

    juce::Button& linkButton()
    {
        return find<juce::Button> ([] (juce::Button& b) { return b.getProperties().contains ("endpointLink"); });
    }

    PresetButton& tile (int presetIndex)
    {
        return find<PresetButton> ([presetIndex] (PresetButton& b) { return (int) b.getProperties()["curveIndex"] == presetIndex; });
    }

    /** A design point in window pixels at the window's current size. */
    juce::Point<float> toWindow (juce::Point<float> designPoint)
    {
        const auto fit = EditorLayout::fitDesign (editor->getWidth(), editor->getHeight());
        return designPoint.transformedBy (fit.getTransform());
    }

    void moveMouseTo (juce::Point<float> designPoint) { send (toWindow (designPoint), {}); }

    void click (juce::Point<float> designPoint, juce::ModifierKeys modifiers = {})
    {
        const auto at = toWindow (designPoint);
        send (at, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
        send (at, modifiers);
    }

    void doubleClick (juce::Point<float> designPoint)
    {
        click (designPoint);
        click (designPoint);
    }

    /** A press, a move and a release at window pixels, as a drag of the corner resizer is made, with keyboard
        modifiers held throughout. */
    void dragInWindow (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers = {})
    {
        const auto pressed = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        send (from, pressed);
        send ((from + to) / 2.0f, pressed);
        send (to, pressed);
        send (to, modifiers);
    }

    /** A left-button drag between two design points, through the window at its current scale. */
    void drag (juce::Point<float> designFrom, juce::Point<float> designTo, juce::ModifierKeys modifiers = {})
    {
        dragInWindow (toWindow (designFrom), toWindow (designTo), modifiers);
    }

    /** A key typed into the window, as the window system hands it over: to the focused child first, then up
        through its parents. Returns whether anything in the window used it; a key nothing uses goes on to the
        host. */
    bool typeKey (const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        const auto used = editor->getPeer()->handleKeyPress (key);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    void clickCentreOf (juce::Component& child, juce::ModifierKeys modifiers = {})
    {
        click (child.getBounds().toFloat().getCentre(), modifiers);
    }

    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    MarluneProcessor processor;

private:
    juce::ComboBox& comboWithItem (const juce::String& itemText)
    {
        return find<juce::ComboBox> ([&itemText] (juce::ComboBox& box)
        {
            for (int i = 0; i < box.getNumItems(); ++i)
                if (box.getItemText (i) == itemText)
                    return true;

            return false;
        });
    }

    void send (juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        const auto eventTime = (eventClock() += 20);
        // The window system reports the keyboard's modifiers through this global, as the native peer does.
        juce::ModifierKeys::currentModifiers = modifiers;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, eventTime);
    }

    /** One clock for the events of every window, so that the framework's click counting sees time move on. */
    static juce::int64& eventClock()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }

    std::unique_ptr<MarluneEditor> editor;
};
