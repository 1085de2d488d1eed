/*
 * Connects the window's controls to the parameters, the preset bank and the threshold learning,
 * and opens the quick guide. Sliders and plain switches are bound by attachments, while the mode
 * box and the two note length boxes each depend on several parameters, so listeners show the
 * combined state and handlers write it back. Display updates send no notification, so they are not
 * taken for a user's choice. Commands that change the bank push an undo step first, then write,
 * then run the refresh. A learning round is shared state: LEARN toggles it, and leaving AUDIO or
 * switching kick focus off cancels it.
 */
#include "MarluneEditor.h"

#include "../look/Palette.h"
#include "ControlSetup.h"
#include "EditorTexts.h"
#include "HelpView.h"

void MarluneEditor::setUpControls()
{
    auto& parameters = processorRef.getParameters();

    brandLinkButton.setComponentID ("brandLink");
    brandLinkButton.setTooltip (EditorTexts::brandLinkTooltip());
    brandLinkButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    ControlSetup::setUpAmountKnob (amountKnob);
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (parameters, ParameterIds::amount, amountKnob));

    ControlSetup::setUpThresholdSlider (thresholdSlider);
    ControlSetup::setUpThresholdLabel (thresholdLabel);
    // Set before the attachment is made, whose first update can already move the slider. The
    // direct call below covers a value that leaves the slider where it was and so triggers
    // nothing.
    thresholdSlider.onValueChange = [this] { updateThresholdLabel(); };
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (parameters, ParameterIds::threshold,
                                                                     thresholdSlider));
    updateThresholdLabel();
    thresholdSlider.setTooltip (EditorTexts::kThresholdTooltip);

    setUpModeBox();

    ControlSetup::addNoteLengthItems (rateBox);
    ControlSetup::addFeelItems (feelBox);
    feelBox.setComponentID ("feel");
    // The value handed over is ignored: what the boxes show depends on several parameters
    // together, so showNoteLength reads them afresh.
    const auto follow = [this] (float) { showNoteLength(); };
    const auto attach = [&parameters, &follow] (const char* id)
    {
        return std::make_unique<juce::ParameterAttachment> (*parameters.getParameter (id), follow, nullptr);
    };
    noteLengthAttachment = attach (ParameterIds::noteLength);
    feelAttachment = attach (ParameterIds::feel);
    legacyLengthAttachment = attach (ParameterIds::rate);
    legacyTripletAttachment = attach (ParameterIds::triplet);
    rateBox.onChange = [this] { noteLengthChosen(); };
    feelBox.onChange = [this] { noteLengthChosen(); };
    // These attachments call back only when a parameter changes, so the first state has to be
    // shown by hand.
    showNoteLength();

    bandAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::band, bandButton);
    lookaheadAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::lookahead, lookaheadButton);
    // Attached before the focus slider, whose first update can run updateFocusControls. That
    // method reads this button and would cancel a running learning round if the button did not yet
    // show the parameter's state.
    kickFocusAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::kickFocus, kickFocusButton);

    ControlSetup::setUpFocusSlider (focusSlider);
    ControlSetup::setUpThresholdLabel (focusLabel);
    focusLabel.setComponentID ("focusCaption");
    focusSlider.onValueChange = [this] { updateFocusControls(); };
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (parameters, ParameterIds::focus, focusSlider));
    focusSlider.setTooltip (EditorTexts::kFocusTooltip);
    kickFocusButton.setTooltip (EditorTexts::kKickFocusTooltip);
    kickFocusButton.onClick = [this] { updateFocusControls(); };
    ControlSetup::setUpSmoothSlider (smoothSlider);
    ControlSetup::setUpThresholdLabel (smoothLabel);
    smoothLabel.setComponentID ("smoothCaption");
    smoothSlider.onValueChange = [this] { updateSmoothLabel(); };
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (parameters, ParameterIds::smooth, smoothSlider));
    smoothSlider.setTooltip (EditorTexts::kSmoothTooltip);
    updateSmoothLabel();

    learnButton.setComponentID ("learnThreshold");
    learnButton.onClick = [this]
    {
        processorRef.getThresholdLearning().toggle();
        updateThresholdLabel();
    };
    updateFocusControls();

    setUpCommands();
    setUpPresetTiles();

    amountKnob.setTooltip (EditorTexts::kAmountTooltip);
    feelBox.setTooltip (EditorTexts::kFeelTooltip);
    lookaheadButton.setTooltip (EditorTexts::kLookaheadTooltip);

    // A setting of the window, not of the sound: no host parameter, saved with the window's width.
    snapButton.setToggleState (processorRef.getSnapToGrid(), juce::dontSendNotification);
    snapButton.setTooltip (EditorTexts::kSnapTooltip);
    snapButton.onClick = [this] { processorRef.setSnapToGrid (snapButton.getToggleState()); };
}

void MarluneEditor::setUpModeBox()
{
    auto& parameters = processorRef.getParameters();
    ControlSetup::addModeItems (modeBox);

    // Both parameters share one listener, because the box's item follows from the two together.
    const auto follow = [this] (float) { syncModeFromParameters(); };
    modeAttachment = std::make_unique<juce::ParameterAttachment> (*parameters.getParameter (ParameterIds::mode),
                                                                  follow, nullptr);
    noteTriggerAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameters.getParameter (ParameterIds::noteTrigger), follow, nullptr);

    modeBox.onChange = [this] { modeChosen(); };
    syncModeFromParameters();
}

void MarluneEditor::setUpCommands()
{
    resetButton.setComponentID ("resetPreset");
    resetButton.setTooltip (EditorTexts::kResetTooltip);
    resetButton.onClick = [this] { resetPreset(); };

    linkButton.getProperties().set ("endpointLink", true);
    // The button flips before onClick runs, so toggleEndpointLink finds the new state in it.
    linkButton.setClickingTogglesState (true);
    linkButton.onClick = [this] { toggleEndpointLink(); };

    undoButton.onClick = [this]
    {
        curveEditor.history.undo();
        timerCallback();
    };
    redoButton.onClick = [this]
    {
        curveEditor.history.redo();
        timerCallback();
    };
    saveButton.onClick = [this] { launchSetupChooser (true); };
    loadButton.onClick = [this] { launchSetupChooser (false); };

    guideButton.setComponentID ("quickGuide");
    guideButton.setTooltip (EditorTexts::kGuideTooltip);
    guideButton.onClick = [this] { openQuickGuide(); };
}

void MarluneEditor::setUpPresetTiles()
{
    for (int i = 0; i < kNumPresets; ++i)
    {
        auto& tile = presetTiles[(size_t) i];
        addAndMakeVisible (tile);
        tile.getProperties().set ("curveIndex", i);
        tile.setTooltip (kFactoryShapeNames[(size_t) i]);
        tile.onClick = [this, i] { selectPresetTile (i); };
    }
}

void MarluneEditor::syncModeFromParameters()
{
    auto& parameters = processorRef.getParameters();
    // Items count from 0 as SYNC, AUDIO, NOTE. The note trigger decides first: while it is on, the
    // item is 2 whatever the mode parameter holds. Otherwise the mode's value is the item, so a
    // mode of 1 selects id 2 and shows the AUDIO controls.
    auto item = 2;

    if (parameters.getParameter (ParameterIds::noteTrigger)->getValue() <= 0.5f)
    {
        const auto* mode = parameters.getParameter (ParameterIds::mode);
        item = juce::roundToInt (mode->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, mode->getValue())));
    }

    // Box ids are one above the item, since id 0 means that nothing is selected.
    modeBox.setSelectedId (item + 1, juce::dontSendNotification);
    showModeControls (item == 2 ? TriggerMode::Note : item == 1 ? TriggerMode::Audio : TriggerMode::Sync);
}

NoteLength MarluneEditor::getShownNoteLength() const
{
    auto& parameters = processorRef.getParameters();
    const auto valueOf = [&parameters] (const char* id)
    {
        const auto* parameter = parameters.getParameter (id);
        // getValue() is normalised to 0 to 1; the conversion gives the parameter's own range,
        // which the note length functions are fed with.
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    // The parameters' own values: their listeners, this window's among them, hear of a change before the values the
    // processor reads have moved.
    if (processorRef.followsNoteLengths())
        return NoteLength::fromChoices (valueOf (ParameterIds::noteLength), valueOf (ParameterIds::feel));

    return NoteLength::fromLegacy (valueOf (ParameterIds::rate), valueOf (ParameterIds::triplet));
}

void MarluneEditor::showNoteLength()
{
    const auto length = getShownNoteLength();
    rateBox.setSelectedId (length.value + 1, juce::dontSendNotification);
    feelBox.setSelectedId ((int) length.feel + 1, juce::dontSendNotification);
}

void MarluneEditor::noteLengthChosen()
{
    // Both boxes are read before anything is written. Each parameter change can run
    // showNoteLength, which sets the boxes back to what plays and would wipe out the choice just
    // made. A box without a selection gives -1 and is skipped below.
    const auto value = rateBox.getSelectedId() - 1;
    const auto feel = feelBox.getSelectedId() - 1;

    // A project saved before the note lengths first takes the length it plays now on them, so that the box not
    // touched keeps what it shows.
    processorRef.adoptNoteLengths();
    const auto playing = getShownNoteLength();

    // Only a part that differs from what plays is written. Picking another feel with the length
    // untouched makes one gesture on the feel parameter and none on the length.
    if (value >= 0 && value != playing.value)
        noteLengthAttachment->setValueAsCompleteGesture ((float) value);

    if (feel >= 0 && feel != (int) playing.feel)
        feelAttachment->setValueAsCompleteGesture ((float) feel);
}

void MarluneEditor::showModeControls (TriggerMode mode)
{
    const auto audio = mode == TriggerMode::Audio;
    thresholdSlider.setVisible (audio);
    thresholdLabel.setVisible (audio);
    learnButton.setVisible (audio);
    kickFocusButton.setVisible (audio);
    focusSlider.setVisible (audio);
    focusLabel.setVisible (audio);

    // LEARN listens only in AUDIO; leaving it ends the round.
    if (! audio)
        processorRef.getThresholdLearning().cancel();

    // SYNC delays nothing, so the switch has nothing to offer there.
    lookaheadButton.setVisible (mode != TriggerMode::Sync);
}

void MarluneEditor::modeChosen()
{
    const auto id = modeBox.getSelectedId();

    // NOTE is held by two parameters: the note trigger on, and the mode at 1, which by itself
    // would show as AUDIO.
    if (id == 3)
    {
        modeAttachment->setValueAsCompleteGesture (1.0f);
        noteTriggerAttachment->setValueAsCompleteGesture (1.0f);
    }
    else if (id > 0)
    {
        // The id was read once at the top because each write can run syncModeFromParameters and
        // move the box. Going from NOTE to SYNC, the first write leaves the mode at 1, so the box
        // passes through AUDIO until the second write sets the mode to 0. An id of 0, with nothing
        // selected, writes nothing.
        noteTriggerAttachment->setValueAsCompleteGesture (0.0f);
        modeAttachment->setValueAsCompleteGesture ((float) (id - 1));
    }
}

void MarluneEditor::updateFocusControls()
{
    const auto focusing = kickFocusButton.getToggleState();
    // The caption depends on the present time as well as on the learning status, so it can change
    // without the slider moving; the refresh calls this method on each tick for that.
    const auto learned = EditorTexts::learnedFocusCaption (processorRef.getThresholdLearning().getStatus(),
                                                           juce::Time::getMillisecondCounter());
    focusLabel.setColour (juce::Label::textColourId, learned.isEmpty() ? Palette::kMutedTextColour : Palette::kYellowColour);
    focusLabel.setText (learned.isEmpty() ? EditorTexts::focusCaption (focusSlider.getValue()) : learned,
                        juce::dontSendNotification);
    focusSlider.setEnabled (focusing);
    focusLabel.setEnabled (focusing);
    learnButton.setEnabled (focusing);
    learnButton.setTooltip (focusing ? EditorTexts::kLearnTooltip : EditorTexts::kLearnNeedsFocusTooltip);

    // LEARN is disabled in this state, so a round left running could not be stopped with its
    // button.
    if (! focusing)
        processorRef.getThresholdLearning().cancel();
}

void MarluneEditor::updateSmoothLabel()
{
    // The delay it adds depends on the mode and the lookahead too; the refresh calls this for those.
    const auto times = processorRef.getSmoothingTimes();

    // Exact comparison is enough, as the fields hold a copy of the last values shown. The check
    // for an empty label lets the first call through even if the times equal the fields' initial
    // values.
    if (juce::exactlyEqual (times.smoothingMs, shownSmoothing.smoothingMs) && juce::exactlyEqual (times.lateMs, shownSmoothing.lateMs)
        && smoothLabel.getText().isNotEmpty())
        return;

    shownSmoothing = times;
    smoothLabel.setText (EditorTexts::smoothCaption (times.smoothingMs, times.lateMs), juce::dontSendNotification);
}

void MarluneEditor::updateThresholdLabel()
{
    const auto status = processorRef.getThresholdLearning().getStatus();
    const auto learning = EditorTexts::learnCaption (status, juce::Time::getMillisecondCounter());
    // The same button starts and stops a round, so its text follows the state rather than the
    // click; a round that ends by itself turns it back to LEARN at the next refresh.
    learnButton.setButtonText (status.state == ThresholdLearning::State::listening ? "STOP" : "LEARN");
    thresholdLabel.setColour (juce::Label::textColourId, learning.isEmpty() ? Palette::kMutedTextColour : Palette::kYellowColour);

    // A learning message takes the threshold caption's place for as long as it is not empty.
    if (learning.isNotEmpty())
    {
        thresholdLabel.setText (learning, juce::dontSendNotification);
        return;
    }

    thresholdLabel.setText (EditorTexts::thresholdCaption (thresholdSlider.getValue()), juce::dontSendNotification);
}

void MarluneEditor::resetPreset()
{
    // The undo step is pushed before the bank changes, so that it holds the curve as it was.
    curveEditor.history.pushUndo();
    auto& bank = processorRef.getPresetBank();
    const auto preset = bank.getCurrentPreset();

    // Keeps a preset number outside the factory shapes from being used to look one up.
    if (preset >= 0 && preset < kNumPresets)
        bank.setCurve (factoryShape (preset), preset);

    timerCallback();
}

void MarluneEditor::toggleEndpointLink()
{
    curveEditor.history.pushUndo();
    auto& bank = processorRef.getPresetBank();
    // This is a copy, so the new link flag reaches the bank only through setCurve.
    auto curve = bank.getActiveCurve();
    curve.linked = linkButton.getToggleState();
    bank.setCurve (curve, PresetBank::kCurrentPreset);
    timerCallback();
}

void MarluneEditor::selectPresetTile (int presetIndex)
{
    curveEditor.history.pushUndo();
    auto& bank = processorRef.getPresetBank();
    const auto preset = juce::jlimit (0, kNumPresets - 1, presetIndex);
    // Writes the bank's own curve back under its number, not the factory shape, so a preset that
    // was edited comes back with its edits.
    bank.setCurve (bank.getBankCurve (preset), preset);
    timerCallback();
}

void MarluneEditor::openQuickGuide()
{
    // Closing the guide only hides its window and leaves the pointer set, so visibility tells
    // whether it is open. A hidden one is replaced below by a new window, sized afresh for the
    // display.
    if (guideWindow != nullptr && guideWindow->isVisible())
    {
        guideWindow->toFront (true);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Marlune - Quick guide";
    options.dialogBackgroundColour = Palette::kBackgroundColour;
    // The dialog takes over the view and deletes it, hence the release.
    options.content.setOwned (HelpView::create().release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    guideWindow.reset (options.create());
    // The last argument keeps the window from deleting itself when dismissed, because guideWindow
    // owns it and would delete it a second time.
    guideWindow->enterModalState (true, nullptr, false);
}
