/*
 * Draws the plug-in window and keeps it in step with the processor. A timer tick reads the
 * processor and its preset bank, sets the controls silently and repaints the caption, readout and
 * tiles whose content differs from what was last shown. A resize works out one scale and offset,
 * which the children take as a transform and the backdrop painting applies again, so captions and
 * controls stay aligned. The window's width travels both ways: a resize stores it in the
 * processor, and a tick applies a stored width that differs.
 */
#include "MarluneEditor.h"

#include "../look/BrandBlock.h"
#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "EditorLayout.h"
#include "EditorTexts.h"
#include "RepaintAnchor.h"

namespace
{
    // Visits each descendant by itself, because a repaint of the parent alone leaves the cached
    // image of a child that has one valid.
    void repaintWithChildren (juce::Component& component)
    {
        component.repaint();

        for (auto* child : component.getChildren())
            repaintWithChildren (*child);
    }
}

MarluneEditor::MarluneEditor (MarluneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      curveEditor (processorToEdit),
      frequencyRange (processorToEdit),
      brandLinkButton ({}, juce::URL (EditorTexts::kMakerWebsite))
{
    if (&getLookAndFeel() != &look)
        setLookAndFeel (&look);

    // The component takes ownership of this object and deletes it.
    setCachedComponentImage (new RepaintAnchor (*this));

    // setSize runs resized() at once, which places the children and stores the width again. That
    // works before any child is added, since placeChildren only sets bounds and transforms on
    // members.
    const auto width = EditorLayout::clampWidth (processorRef.getEditorWidth());
    setSize (width, EditorLayout::heightForWidth (width));

    setResizable (true, true);
    setResizeLimits (EditorLayout::kMinEditorWidth, EditorLayout::kMinEditorHeight, EditorLayout::kMaxEditorWidth,
                     EditorLayout::kMaxEditorHeight);
    getConstrainer()->setFixedAspectRatio (EditorLayout::kAspectRatio);

    // Controls that belong to one trigger mode become visible here too; showModeControls, run from
    // setUpControls and again from the first refresh, hides those the mode does not use. The
    // preset tiles are added in setUpPresetTiles.
    for (auto* child : std::initializer_list<juce::Component*> { &curveEditor, &frequencyRange, &duckLogo,
                                                                &brandLinkButton, &amountKnob, &thresholdSlider,
                                                                &thresholdLabel, &modeBox, &rateBox, &bandButton,
                                                                &feelBox, &lookaheadButton, &snapButton,
                                                                &smoothSlider, &smoothLabel,
                                                                &kickFocusButton, &focusSlider, &focusLabel,
                                                                &learnButton, &saveButton,
                                                                &loadButton, &resetButton, &undoButton, &redoButton,
                                                                &guideButton, &linkButton })
        addAndMakeVisible (child);

    setUpControls();

    // One refresh by hand fills in the captions, tiles and button states, so the window does not
    // wait a timer interval for them.
    timerCallback();
    startTimer (kRefreshIntervalMs);
}

MarluneEditor::~MarluneEditor()
{
    guideWindow.reset();
    stopTimer();
    // Members are destroyed before the base component, so the window has to let go of the look
    // while it still exists.
    setLookAndFeel (nullptr);
}

void MarluneEditor::resized()
{
    resizedSinceLastTick = true;
    placeChildren();
    // The next tick compares the window with this stored width. It is clamped, so a window outside
    // the limits is not stored as it stands.
    processorRef.setEditorWidth (EditorLayout::clampWidth (getWidth()));
}

void MarluneEditor::placeChildren()
{
    namespace layout = EditorLayout;

    // Kept in fields because paintBackdrop and the two repaint areas rebuild the same transform
    // from them; a child placed with another one would drift away from its caption.
    const auto fit = layout::fitDesign (getWidth(), getHeight());
    layoutScale = fit.scale;
    layoutOffsetX = fit.offsetX;
    layoutOffsetY = fit.offsetY;
    const auto transform = fit.getTransform();

    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> designBounds)
    {
        // The bounds stay in design units and the transform alone does the scaling, so a child's
        // own size, and the layout it derives from it, is the same at each window size.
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
    place (feelBox, layout::kFeelBox);
    place (guideButton, layout::kGuideButton);
    place (saveButton, layout::kSaveButton);
    place (loadButton, layout::kLoadButton);
    place (linkButton, layout::kLinkButton);
    place (thresholdLabel, layout::kThresholdLabel);
    place (thresholdSlider, layout::kThresholdSlider);
    place (lookaheadButton, layout::kLookaheadButton);
    place (learnButton, layout::kLearnButton);
    place (kickFocusButton, layout::kKickFocusButton);
    place (focusLabel, layout::kFocusLabel);
    place (focusSlider, layout::kFocusSlider);
    place (curveEditor, layout::kCurveEditor);
    place (snapButton, layout::kSnapButton);
    place (smoothLabel, layout::kSmoothLabel);
    place (smoothSlider, layout::kSmoothSlider);
    place (resetButton, layout::kResetButton);
    place (undoButton, layout::kUndoButton);
    place (redoButton, layout::kRedoButton);

    // The tiles are indexed by preset, not by position: the order table says which preset sits in
    // a slot. It has to name each preset once, or a tile is left without bounds.
    for (int slot = 0; slot < kNumPresets; ++slot)
        place (presetTiles[(size_t) layout::kTileOrder[(size_t) slot]], layout::tileSlotBounds (slot));
}

juce::String MarluneEditor::getPresetCaption() const
{
    const auto& bank = processorRef.getPresetBank();
    const auto preset = bank.getCurrentPreset();
    return EditorTexts::presetCaption (preset, bank.isPresetModified (preset));
}

bool MarluneEditor::isAudioMode() const noexcept
{
    return processorRef.getEffectiveMode() == TriggerMode::Audio;
}

void MarluneEditor::paint (juce::Graphics& g)
{
    // Drawn straight into the window: a cached copy would cost a second window-sized image, while a paint clipped
    // to a child that changed skips every shape and text outside the clip.
    paintBackdrop (g, getPresetCaption(), isAudioMode(), getLatencyReadout());
}

juce::String MarluneEditor::getLatencyReadout() const
{
    if (processorRef.getEffectiveMode() == TriggerMode::Sync)
        return {};

    return EditorTexts::latencyReadout (processorRef.getLatencySamples(), processorRef.getPreparedSampleRate());
}

void MarluneEditor::paintBackdrop (juce::Graphics& g, const juce::String& presetCaption, bool audioMode,
                                   const juce::String& latencyReadout) const
{
    // Filled before the transform is added, so the colour covers the whole window, including any
    // margin left around the scaled design.
    g.fillAll (Palette::kBackgroundColour);
    g.addTransform (juce::AffineTransform::scale (layoutScale).translated (layoutOffsetX, layoutOffsetY));

    g.setColour (Palette::kMutedTextColour);
    g.fillPath (brandBlock.brandLine);
    g.setColour (Palette::kCreamColour);
    g.fillPath (brandBlock.wordmark);

    g.setColour (Palette::kDividerColour);
    g.fillRect (EditorLayout::kHeaderDivider);
    g.fillRect (EditorLayout::kColumnDivider);

    drawLabelText (g, "AMOUNT", EditorLayout::kAmountCaption, 10.0f, Palette::kMutedTextColour,
                   juce::Justification::centred);
    drawLabelText (g, presetCaption, EditorLayout::presetCaptionBounds (audioMode), 14.0f, Palette::kCreamColour,
                   juce::Justification::centredLeft);
    drawLabelText (g, "16 SHAPES", EditorLayout::kShapesCaption, 10.0f, Palette::kMutedTextColour,
                   juce::Justification::centredLeft);
    drawLabelText (g, EditorTexts::kHintText, EditorLayout::kHintCaption, 8.5f, Palette::kMutedTextColour,
                   juce::Justification::centredLeft);

    if (latencyReadout.isNotEmpty())
        drawLabelText (g, latencyReadout, EditorLayout::kLatencyCaption, 10.0f, Palette::kMutedTextColour,
                       juce::Justification::centredRight);
}

void MarluneEditor::repaintEverything()
{
    repaintWithChildren (*this);
}

void MarluneEditor::setRepaintsEverythingOnEachTick (bool shouldRepaintEverything) noexcept
{
    repaintsEverything = shouldRepaintEverything;
}

void MarluneEditor::timerCallback()
{
    // A window that grows can be painted before the window system has grown it; the tick after a resize
    // repaints the whole window once more.
    if (std::exchange (resizedSinceLastTick, false))
        repaint();

    const auto storedWidth = processorRef.getEditorWidth();

    // The stored width wins over the window's, which is how a restored project resizes an open
    // window. setBounds runs resized(), so the children are placed anew before the rest of the
    // refresh.
    if (storedWidth != getWidth())
        setBounds (getX(), getY(), storedWidth, EditorLayout::heightForWidth (storedWidth));

    showModeControls (processorRef.getEffectiveMode());
    // A restored project may switch between the pairs without moving a parameter.
    showNoteLength();
    updateThresholdLabel();
    updateFocusControls();
    updateSmoothLabel();

    auto& bank = processorRef.getPresetBank();
    const auto linked = bank.getActiveCurve().linked;
    // Set without notification, because a notified toggle would run the click handler, which
    // pushes an undo step and writes the curve.
    linkButton.setToggleState (linked, juce::dontSendNotification);
    linkButton.setTooltip (linked ? EditorTexts::kLinkedTooltip : EditorTexts::kUnlinkedTooltip);
    snapButton.setToggleState (processorRef.getSnapToGrid(), juce::dontSendNotification);

    // The raw value is a float even for a switch, so above one half counts as on.
    frequencyRange.setEnabled (processorRef.getParameters().getRawParameterValue (ParameterIds::band)->load() > 0.5f);
    frequencyRange.updateSpectrum (repaintsEverything);

    refreshTiles();
    resetButton.setEnabled (bank.isPresetModified (bank.getCurrentPreset()));

    curveEditor.refresh();
    refreshPresetCaption();
    refreshLatencyReadout();

    if (repaintsEverything)
        repaintEverything();
}

juce::Rectangle<int> MarluneEditor::getPresetCaptionArea (bool audioMode) const
{
    // The caption's box with room for the edges of its anti-aliased glyphs, and no more: a repaint whose edge
    // crosses a neighbour's drawing can shade that drawing's edge differently.
    const auto transform = juce::AffineTransform::scale (layoutScale).translated (layoutOffsetX, layoutOffsetY);
    // The 2 units are added before scaling and so grow with the window: at a scale of 1.5 they
    // cover 3 pixels. Rounding outwards keeps partly covered pixels in the area.
    return EditorLayout::presetCaptionBounds (audioMode).toFloat().expanded (2.0f).transformedBy (transform)
        .getSmallestIntegerContainer();
}

void MarluneEditor::refreshPresetCaption()
{
    const auto caption = getPresetCaption();
    const auto audioMode = isAudioMode();

    // The mode is compared as well as the text, since it decides the caption's box and can change
    // while the text stays the same.
    if (caption == refreshedCaption && audioMode == refreshedAudioMode)
        return;

    // The first area clears the caption where it was last shown, the second draws it where it
    // belongs now. If only the text changed, both are the same area.
    for (const auto area : { getPresetCaptionArea (refreshedAudioMode), getPresetCaptionArea (audioMode) })
    {
        repaint (area);

        // The wide caption's box reaches over the threshold control; a control it crosses is repainted whole, so
        // the edge of the repaint never cuts through the control's drawing.
        for (auto* child : getChildren())
            if (child->isVisible() && area.intersects (getLocalArea (child, child->getLocalBounds())))
                child->repaint();
    }

    // Stored after the loop, which still needs the old mode to find the area to clear.
    refreshedCaption = caption;
    refreshedAudioMode = audioMode;
}

juce::Rectangle<int> MarluneEditor::getLatencyReadoutArea() const
{
    // As for the preset caption: the box and the edges of its glyphs, nothing of its neighbours.
    const auto transform = juce::AffineTransform::scale (layoutScale).translated (layoutOffsetX, layoutOffsetY);
    return EditorLayout::kLatencyCaption.toFloat().expanded (2.0f).transformedBy (transform)
        .getSmallestIntegerContainer();
}

void MarluneEditor::refreshLatencyReadout()
{
    const auto readout = getLatencyReadout();

    if (readout == refreshedLatency)
        return;

    // The readout's box does not depend on the mode, so one area covers both the old text and the
    // new.
    repaint (getLatencyReadoutArea());
    refreshedLatency = readout;
}

void MarluneEditor::refreshTiles()
{
    const auto& bank = processorRef.getPresetBank();
    const auto current = bank.getCurrentPreset();

    for (int i = 0; i < kNumPresets; ++i)
    {
        auto& tile = presetTiles[(size_t) i];
        const auto curve = bank.getBankCurve (i);
        const auto edited = bank.isPresetModified (i);
        // set() returns true only if the property's value changed, so this line both tells the
        // tile whether it is active and reports a switch. Moving from preset 1 to preset 4 gives
        // true for those two tiles alone, and the others stay unpainted unless their curve or
        // edited mark differs.
        const auto activeChanged = tile.getProperties().set ("curveActive", i == current);
        const auto changed = activeChanged || edited != tile.edited || ! curvesEqual (curve, tile.curve);
        // The tile's copies are what the next refresh compares against, so they are updated only
        // after the comparison above.
        tile.curve = curve;
        tile.edited = edited;
        tile.setTooltip (EditorTexts::tileTooltip (i, tile.edited));

        if (changed)
            tile.repaint();
    }
}
