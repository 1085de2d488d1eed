#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The little duck in the header. A click plays a short random fidget; it changes nothing else. */
class DuckLogo : public juce::Component,
                 public juce::Timer
{
public:
    enum FidgetStyle
    {
        Wobble = 0,
        Hop = 1,
        Spin = 2
    };

    /** How far the duck is moved from rest at one moment of a fidget. */
    struct Motion
    {
        float scale = 1.0f;
        float angle = 0.0f;
        float dx = 0.0f;
        float dy = 0.0f;
    };

    DuckLogo();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** A spin for 0, a hop for 1 to 3, a wobble for 4 to 7. */
    static FidgetStyle styleForRoll (int roll) noexcept;
    static double durationFor (FidgetStyle style) noexcept;

    /** The motion of a fidget at progress p (0 to 1); the duck is at rest at both ends. */
    static Motion motionAt (FidgetStyle style, double progress) noexcept;

    /** From the duck's drawing units to the component, for a motion. */
    static juce::AffineTransform transformFor (const Motion& motion) noexcept;

    bool isAnimating() const noexcept { return animating; }
    FidgetStyle getFidgetStyle() const noexcept { return (FidgetStyle) fidgetStyle; }
    double getAnimationStartMs() const noexcept { return animationStartMs; }
    double getAnimationDurationMs() const noexcept { return animationDurationMs; }

private:
    double animationStartMs = 0.0;
    double animationDurationMs = 850.0;
    int fidgetStyle = Wobble;
    bool animating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckLogo)
};
