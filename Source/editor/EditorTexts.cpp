/*
 * Builds the window's captions and tooltips from values passed in, keeping no state. The two LEARN
 * captions depend on each other: the focus caption is shown only while the threshold caption
 * reports success, so both vanish together.
 */
#include "EditorTexts.h"

#include "../curves/FactoryShapes.h"

#include <cmath>

namespace EditorTexts
{
    juce::String makerDomain()
    {
        return juce::URL (kMakerWebsite).getDomain();
    }

    juce::String brandLinkTooltip()
    {
        return "Visit Kestrow Sounds - " + makerDomain();
    }

    juce::String thresholdCaption (double decibels)
    {
        // The tolerance hides float noise: -14.004 reads "-14dB", while -24.5 keeps its decimal.
        const auto whole = std::abs (decibels - std::round (decibels)) < 0.01;
        const auto number = whole ? juce::String (juce::roundToInt (decibels)) : juce::String (decibels, 1);
        return "THRESHOLD: " + number + "dB";
    }

    juce::String smoothCaption (double smoothingMs, double lateMs)
    {
        // Written as a negation so that NaN also reads as OFF.
        if (! (smoothingMs > 0.0))
            return "SMOOTH: OFF";

        // A delay under 0.05 ms would print as "0.0 LATE", so it is left out.
        if (lateMs < 0.05)
            return "SMOOTH: " + juce::String (smoothingMs, 1) + " ms";

        return "SMOOTH " + juce::String (smoothingMs, 1) + " ms, " + juce::String (lateMs, 1) + " LATE";
    }

    juce::String focusCaption (double hertz)
    {
        return "FOCUS: " + juce::String (juce::roundToInt (hertz)) + " Hz";
    }

    juce::String learnCaption (const ThresholdLearning::Status& status, juce::uint32 nowMs)
    {
        using State = ThresholdLearning::State;
        using Outcome = ThresholdLearner::Outcome;
        constexpr juce::uint32 shownForMs = 5000;

        if (status.state == State::listening)
            return status.secondsHeard <= 0.0 ? juce::String ("PLAY TO LEARN")
                                              : "LISTENING " + juce::String ((int) std::ceil (status.secondsHeard)) + " s";

        // Unsigned subtraction stays right when the millisecond counter wraps: finished at
        // 4294967000 and now 704 gives 1000 ms.
        if (status.state != State::finished || nowMs - status.finishedAtMs >= shownForMs)
            return {};

        switch (status.result.outcome)
        {
            case Outcome::set:
                // Reuses the threshold's number format and drops everything up to the first ": ".
                return "LEARNED: " + thresholdCaption (status.result.thresholdDb).fromFirstOccurrenceOf (": ", false, false);
            case Outcome::noBetterSetting: return "KEPT: NOTHING BETTER";
            case Outcome::noSidechain: return "NO SIDECHAIN SIGNAL";
            case Outcome::noKicks: return "NO KICKS HEARD";
            case Outcome::noSeparableKick: return "NO CLEAR KICK";
        }

        return {};
    }

    juce::String learnedFocusCaption (const ThresholdLearning::Status& status, juce::uint32 nowMs)
    {
        const auto shown = learnCaption (status, nowMs);

        // Tests the wording itself, so changing "LEARNED" in learnCaption would silence this
        // caption. A focus of 0 means only a threshold was learned.
        if (! shown.startsWith ("LEARNED") || status.result.focusHz <= 0.0f)
            return {};

        return "LEARNED: " + focusCaption (status.result.focusHz).fromFirstOccurrenceOf (": ", false, false);
    }

    juce::String latencyReadout (int latencySamples, double sampleRate)
    {
        // 768 samples at 48000 Hz give 16.0 ms; a rate of 0 skips the division.
        const auto milliseconds = sampleRate > 0.0 ? (double) latencySamples * 1000.0 / sampleRate : 0.0;
        return "LATENCY " + juce::String (milliseconds, 1) + juce::String::fromUTF8 (" ms \xc2\xb7 ")
             + juce::String (latencySamples) + " smp";
    }

    juce::String presetCaption (int currentPreset, bool modified)
    {
        // Guards the array read below as well as naming the curve that belongs to no preset.
        if (currentPreset < 0 || currentPreset >= kNumPresets)
            return "Custom curve";

        const juce::String name { kFactoryShapeNames[(size_t) currentPreset] };
        return modified ? name + " *" : name;
    }

    juce::String tileTooltip (int presetIndex, bool edited)
    {
        // An index out of range takes the nearest preset's name instead of reading outside the
        // array.
        const juce::String name { kFactoryShapeNames[(size_t) juce::jlimit (0, kNumPresets - 1, presetIndex)] };
        return edited ? name + juce::String::fromUTF8 (" \xe2\x80\x94 edited in this instance") : name;
    }
}
