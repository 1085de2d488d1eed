#pragma once

#include "../plugin/ThresholdLearning.h"

#include <juce_core/juce_core.h>

/** The window's fixed texts and the few that are built from state. */
namespace EditorTexts
{
    /** The maker's web site, opened by the brand link and named in its tooltip and in the quick guide. A fixed
        address: nothing the user or a file supplies ever changes it. */
    inline constexpr const char* kMakerWebsite = "https://marlune.audio";

    /** The host name of kMakerWebsite, as the texts show it. */
    juce::String makerDomain();

    juce::String brandLinkTooltip();

    inline constexpr const char* kThresholdTooltip = "Minimum sidechain attack level. Raise to ignore quieter clicks "
                                                     "and tails; lower for quiet kicks. Default -14 dB; double-click "
                                                     "to reset.";
    inline constexpr const char* kResetTooltip = "Restore this preset's factory curve. Other edited presets stay as "
                                                 "they are. Undo can restore the edit.";
    inline constexpr const char* kGuideTooltip = "Open the Marlune quick guide";
    inline constexpr const char* kAmountTooltip = "Ducking amount. The beak is the pointer. Double-click: 100%.";
    inline constexpr const char* kFeelTooltip = "Plain, triplet (2/3 of the chosen note duration) or dotted (3/2 of "
                                                "it), locked to project tempo.";
    inline constexpr const char* kLookaheadTooltip = "Starts the duck at the true start of each kick; adds 16 ms "
                                                     "latency (6 ms in NOTE). Turn off for live playing, or in hosts "
                                                     "that do not delay the sidechain.";
    inline constexpr const char* kKickFocusTooltip = "Kick focus: AUDIO listens to the kick's low band, so snares, "
                                                     "toms, hats and bleed on a drum bus or kick mic do not start "
                                                     "the duck. Off: the whole sidechain counts.";
    inline constexpr const char* kFocusTooltip = "Top of the kick's band: 150 Hz hears a sub as well as a tuned house "
                                                 "kick. Lower (60-120 Hz) if toms start the duck. Double-click: 150 Hz.";
    inline constexpr const char* kLearnTooltip = "Press, then play a few bars with kicks: Marlune listens for 8 s "
                                                 "and sets the focus and threshold that tell the kicks from the "
                                                 "other hits, or keeps yours if they do no better. Undo it in the host.";
    inline constexpr const char* kLearnNeedsFocusTooltip = "LEARN works through the kick focus: turn KICK FOCUS on.";
    inline constexpr const char* kSmoothTooltip = "Smooth: limits how fast the gain may change, taking the clicks out "
                                                  "of steep edges and retriggers (0-20 ms). With LOOKAHEAD the duck "
                                                  "stays on time; without it, it comes half the time late. "
                                                  "Double-click: 2 ms.";
    inline constexpr const char* kSnapTooltip = "Snap: dragged, added and nudged points land on sixteenths of the "
                                                "period and 5 % level steps. Hold ALT to move freely.";
    inline constexpr const char* kLinkedTooltip = "Endpoints linked. Click to unlink start and end levels.";
    inline constexpr const char* kUnlinkedTooltip = "Endpoints unlinked. Click to link end level to start.";

    inline constexpr const char* kHintText = "DRAG POINTS / SHIFT-DRAG CURVES / DOUBLE-CLICK ADD / RIGHT-CLICK REMOVE / "
                                             "DRAG SPACE: SELECT / ALT: NO SNAP / ARROWS / DEL / CTRL+C, V";

    /** "THRESHOLD: -14dB", with one decimal only when the value is not a whole number. */
    juce::String thresholdCaption (double decibels);

    /** "SMOOTH: 2.0 ms", "SMOOTH: OFF", or with the delay it adds "SMOOTH 4.0 ms, 2.0 LATE". */
    juce::String smoothCaption (double smoothingMs, double lateMs);

    /** "FOCUS: 150 Hz". */
    juce::String focusCaption (double hertz);

    /** What LEARN says over the threshold: while it listens ("LISTENING 3 s", "PLAY TO LEARN" before the host plays)
        and for a few seconds after ("LEARNED: -24.5dB", or why it changed nothing). Empty when it has nothing to say. */
    juce::String learnCaption (const ThresholdLearning::Status& status, juce::uint32 nowMs);

    /** What LEARN says over the focus for as long as it says what it set over the threshold ("LEARNED: 120 Hz");
        empty otherwise. */
    juce::String learnedFocusCaption (const ThresholdLearning::Status& status, juce::uint32 nowMs);

    /** "LATENCY 16.0 ms · 768 smp": the latency the host was told, in milliseconds at the given sample rate (0 ms
        before the rate is known) and in samples. */
    juce::String latencyReadout (int latencySamples, double sampleRate);

    /** The header's preset caption: the preset's name, " *" when edited, or "Custom curve" for no preset. */
    juce::String presetCaption (int currentPreset, bool modified);

    /** A tile's tooltip: the preset's name, noting when this instance holds an edit of it. */
    juce::String tileTooltip (int presetIndex, bool edited);
}
