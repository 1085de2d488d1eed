#pragma once

#include "../look/BrandBlock.h"
#include "../look/MarluneLook.h"
#include "../look/PresetButton.h"
#include "../plugin/MarluneProcessor.h"
#include "../views/CurveEditor.h"
#include "../views/DuckLogo.h"
#include "../views/FrequencyRange.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

/** The plug-in window: one fixed design of 780 x 446 units, scaled uniformly from 80 % to 200 %, kept in step
    with the processor by a 33 ms poll. Every lasting setting lives in the processor; only the undo history
    lives here. */
class MarluneEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    static constexpr int kRefreshIntervalMs = 33;

    explicit MarluneEditor (MarluneProcessor& processorToEdit);
    ~MarluneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The refresh: follows the stored width, the mode, the link flag, the band switch and the bank. Also run
        after every command so the window shows its result at once. Repaints only what changed since the last
        paint, unless every tick is set to repaint everything. */
    void timerCallback() override;

    /** Repaints the whole window and all its children. */
    void repaintEverything();

    /** Makes each tick analyse the spectrum and repaint everything, as a reference for the cheaper refresh. */
    void setRepaintsEverythingOnEachTick (bool shouldRepaintEverything) noexcept;

    /** The latency the host was told, as the trigger modes show it; empty in SYNC. */
    juce::String getLatencyReadout() const;

    /** The window area the latency readout is painted in: its box and the edges of its glyphs. */
    juce::Rectangle<int> getLatencyReadoutArea() const;

    /** Opens the quick guide, or brings it to the front when it is already open. */
    void openQuickGuide();

    /** Completes SAVE or LOAD with the file picked in the dialog (an empty file when it was cancelled). */
    void onSetupChosen (const juce::File& result, bool isSave);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpControls();
    void setUpModeBox();
    void setUpCommands();
    void setUpPresetTiles();
    void placeChildren();
    void refreshTiles();
    void refreshPresetCaption();
    juce::Rectangle<int> getPresetCaptionArea (bool audioMode) const;
    void refreshLatencyReadout();

    void syncModeFromParameters();
    /** The length the engine plays: the note lengths, or `rate` and `triplet` in a project saved before them. */
    NoteLength getShownNoteLength() const;
    void showNoteLength();
    void noteLengthChosen();
    void showModeControls (TriggerMode mode);
    void updateThresholdLabel();
    void updateFocusControls();
    void updateSmoothLabel();
    void modeChosen();
    void resetPreset();
    void toggleEndpointLink();
    void selectPresetTile (int presetIndex);
    void launchSetupChooser (bool isSave);
    void paintBackdrop (juce::Graphics& g, const juce::String& presetCaption, bool audioMode,
                        const juce::String& latencyReadout) const;
    juce::String getPresetCaption() const;
    bool isAudioMode() const noexcept;

    MarluneProcessor& processorRef;
    MarluneLook look;
    float layoutScale = 1.0f;
    float layoutOffsetX = 0.0f;
    float layoutOffsetY = 0.0f;
    bool repaintsEverything = false;
    bool resizedSinceLastTick = true;

    // Built from glyph outlines once per window.
    const BrandBlock brandBlock = makeBrandBlock();
    juce::String refreshedCaption;
    bool refreshedAudioMode = false;
    juce::String refreshedLatency;

    DuckLogo duckLogo;
    CurveEditor curveEditor;
    FrequencyRange frequencyRange;
    juce::Slider amountKnob;
    juce::Slider thresholdSlider;
    juce::Label thresholdLabel;
    juce::ComboBox modeBox;
    juce::ComboBox rateBox;
    juce::ToggleButton bandButton { "BAND ONLY" };
    juce::ComboBox feelBox;
    juce::ToggleButton lookaheadButton { "LOOKAHEAD" };
    juce::ToggleButton kickFocusButton { "KICK FOCUS" };
    juce::Slider focusSlider;
    juce::Label focusLabel;
    juce::TextButton learnButton { "LEARN" };
    juce::ToggleButton snapButton { "SNAP" };
    juce::Slider smoothSlider;
    juce::Label smoothLabel;
    MarluneProcessor::SmoothingTimes shownSmoothing;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton resetButton { "RESET" };
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton redoButton { "REDO" };
    juce::TextButton guideButton { "?" };
    juce::TextButton linkButton;
    juce::HyperlinkButton brandLinkButton;
    std::array<PresetButton, kNumPresets> presetTiles;

    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    std::unique_ptr<juce::ParameterAttachment> noteTriggerAttachment;
    std::unique_ptr<ButtonAttachment> bandAttachment;
    // The boxes show what plays, which in an old project is the old pair: all four are followed, the note lengths set.
    std::unique_ptr<juce::ParameterAttachment> noteLengthAttachment;
    std::unique_ptr<juce::ParameterAttachment> feelAttachment;
    std::unique_ptr<juce::ParameterAttachment> legacyLengthAttachment;
    std::unique_ptr<juce::ParameterAttachment> legacyTripletAttachment;
    std::unique_ptr<ButtonAttachment> lookaheadAttachment;
    std::unique_ptr<ButtonAttachment> kickFocusAttachment;

    std::unique_ptr<juce::FileChooser> setupChooser;
    std::unique_ptr<juce::DialogWindow> guideWindow;
    juce::TooltipWindow tooltipWindow { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneEditor)
};
