#include "MarluneEditor.h"

#include "../look/BrandBlock.h"
#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "EditorLayout.h"
#include "EditorTexts.h"

MarluneEditor::MarluneEditor (MarluneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      curveEditor (processorToEdit),
      frequencyRange (processorToEdit),
      brandLinkButton ({}, juce::URL (EditorTexts::kMakerWebsite))
{
    if (&getLookAndFeel() != &look)
        setLookAndFeel (&look);

    const auto width = EditorLayout::clampWidth (processorRef.getEditorWidth());
    setSize (width, EditorLayout::heightForWidth (width));

    setResizable (true, true);
    setResizeLimits (EditorLayout::kMinEditorWidth, EditorLayout::kMinEditorHeight, EditorLayout::kMaxEditorWidth,
                     EditorLayout::kMaxEditorHeight);
    getConstrainer()->setFixedAspectRatio (EditorLayout::kAspectRatio);

    for (auto* child : std::initializer_list<juce::Component*> { &curveEditor, &frequencyRange, &duckLogo,
                                                                &brandLinkButton, &amountKnob, &thresholdSlider,
                                                                &thresholdLabel, &modeBox, &rateBox, &bandButton,
                                                                &tripletButton, &lookaheadButton, &saveButton,
                                                                &loadButton, &resetButton, &undoButton, &redoButton,
                                                                &guideButton, &linkButton })
        addAndMakeVisible (child);

    setUpControls();

    timerCallback();
    startTimer (kRefreshIntervalMs);
}

MarluneEditor::~MarluneEditor()
{
    guideWindow.reset();
    stopTimer();
    setLookAndFeel (nullptr);
}

void MarluneEditor::resized()
{
    placeChildren();
    processorRef.setEditorWidth (EditorLayout::clampWidth (getWidth()));
}

void MarluneEditor::placeChildren()
{
    namespace layout = EditorLayout;

    const auto fit = layout::fitDesign (getWidth(), getHeight());
    layoutScale = fit.scale;
    layoutOffsetX = fit.offsetX;
    layoutOffsetY = fit.offsetY;
    const auto transform = fit.getTransform();

    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> designBounds)
    {
        child.setBounds (designBounds);
        child.setTransform (transform);
    };

    place (duckLogo, layout::kDuckLogo);
    place (brandLinkButton, layout::kBrandLink);
    place (amountKnob, layout::kAmountKnob);
    place (bandButton, layout::kBandButton);
    place (frequencyRange, layout::kFrequencyRange);
    place (modeBox, layout::kModeBox);
    place (rateBox, layout::kRateBox);
    place (tripletButton, layout::kTripletButton);
    place (guideButton, layout::kGuideButton);
    place (saveButton, layout::kSaveButton);
    place (loadButton, layout::kLoadButton);
    place (linkButton, layout::kLinkButton);
    place (thresholdLabel, layout::kThresholdLabel);
    place (thresholdSlider, layout::kThresholdSlider);
    place (lookaheadButton, layout::kLookaheadButton);
    place (curveEditor, layout::kCurveEditor);
    place (resetButton, layout::kResetButton);
    place (undoButton, layout::kUndoButton);
    place (redoButton, layout::kRedoButton);

    for (int slot = 0; slot < kNumPresets; ++slot)
        place (presetTiles[(size_t) layout::kTileOrder[(size_t) slot]], layout::tileSlotBounds (slot));
}

void MarluneEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::kBackgroundColour);
    g.addTransform (juce::AffineTransform::scale (layoutScale).translated (layoutOffsetX, layoutOffsetY));

    const auto brand = makeBrandBlock();
    g.setColour (Palette::kMutedTextColour);
    g.fillPath (brand.brandLine);
    g.setColour (Palette::kCreamColour);
    g.fillPath (brand.wordmark);

    g.setColour (Palette::kDividerColour);
    g.fillRect (EditorLayout::kHeaderDivider);
    g.fillRect (EditorLayout::kColumnDivider);

    paintCaptions (g);
}

void MarluneEditor::paintCaptions (juce::Graphics& g)
{
    const auto& bank = processorRef.getPresetBank();
    const auto preset = bank.getCurrentPreset();
    const auto audioMode = processorRef.getEffectiveMode() == TriggerMode::Audio;

    drawLabelText (g, "AMOUNT", EditorLayout::kAmountCaption, 10.0f, Palette::kMutedTextColour,
                   juce::Justification::centred);
    drawLabelText (g, EditorTexts::presetCaption (preset, bank.isPresetModified (preset)),
                   EditorLayout::presetCaptionBounds (audioMode), 14.0f, Palette::kCreamColour,
                   juce::Justification::centredLeft);
    drawLabelText (g, "16 SHAPES", EditorLayout::kShapesCaption, 10.0f, Palette::kMutedTextColour,
                   juce::Justification::centredLeft);
    drawLabelText (g, EditorTexts::kHintText, EditorLayout::kHintCaption, 8.5f, Palette::kMutedTextColour,
                   juce::Justification::centredLeft);
}

void MarluneEditor::timerCallback()
{
    const auto storedWidth = processorRef.getEditorWidth();

    if (storedWidth != getWidth())
        setBounds (getX(), getY(), storedWidth, EditorLayout::heightForWidth (storedWidth));

    showModeControls (processorRef.getEffectiveMode());

    auto& bank = processorRef.getPresetBank();
    const auto linked = bank.getActiveCurve().linked;
    linkButton.setToggleState (linked, juce::dontSendNotification);
    linkButton.setTooltip (linked ? EditorTexts::kLinkedTooltip : EditorTexts::kUnlinkedTooltip);

    frequencyRange.setEnabled (processorRef.getParameters().getRawParameterValue (ParameterIds::band)->load() > 0.5f);
    frequencyRange.updateSpectrum();

    refreshTiles();
    resetButton.setEnabled (bank.isPresetModified (bank.getCurrentPreset()));

    curveEditor.repaint();
    repaint();
}

void MarluneEditor::refreshTiles()
{
    const auto& bank = processorRef.getPresetBank();
    const auto current = bank.getCurrentPreset();

    for (int i = 0; i < kNumPresets; ++i)
    {
        auto& tile = presetTiles[(size_t) i];
        tile.curve = bank.getBankCurve (i);
        tile.edited = bank.isPresetModified (i);
        tile.getProperties().set ("curveActive", i == current);
        tile.setTooltip (EditorTexts::tileTooltip (i, tile.edited));
        tile.repaint();
    }
}
