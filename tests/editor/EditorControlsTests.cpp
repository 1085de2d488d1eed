/*
 * Drives a real editor window with simulated clicks, box choices and host automation, then checks
 * the stored parameter values, the control states and the preset bank. Input runs two ways: a
 * choice in the window must reach the processor and its listeners, and a change made on the
 * processor or the bank must come back into the controls. Each test builds its own EditorWindow,
 * so presets, parameters and undo history start fresh. Where a change is made behind the editor's
 * back, a direct call to timerCallback() stands for the periodic refresh, so no test has to wait
 * for the timer.
 */
#include "EditorWindow.h"

#include "MessagePump.h"
#include "editor/EditorTexts.h"
#include "plugin/StateChunks.h"

#include <thread>

namespace
{
    /** What the host hears from the processor, in order: "mode begin", "mode 1", "mode end", ... */
    class HostRecorder : private juce::AudioProcessorListener
    {
    public:
        // Registration lasts as long as the recorder, which holds the processor by reference. The
        // tests therefore declare it after the EditorWindow: destruction runs in reverse, and the
        // listener is gone before the processor is.
        explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        // Tests compare the whole list, so an extra, lost or misplaced event fails them. Clear it
        // between two steps to see just what the second one sent.
        std::vector<juce::String> events;

    private:
        // Listener callbacks carry an index, while the expectations use IDs that survive a
        // reordering of the parameters. The cast relies on each reported parameter being of a type
        // that has an ID.
        juce::String nameOf (int index) const
        {
            return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
        }

        // JUCE passes the normalised value here, from 0 to 1, not the plain one. A switch gives 0
        // or 1, but the sixth of eight choices (index 5) arrives as 5/7, about 0.714.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.push_back (nameOf (index) + " " + juce::String (value));
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back (nameOf (index) + " begin");
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back (nameOf (index) + " end");
        }

        // The base class declares this pure virtual, so it needs a body. Leaving it empty keeps
        // general change notices out of the list.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
    };

    using Events = std::vector<juce::String>;

    // Picks an item by its visible text, as a user would. The synchronous notification runs the
    // box's change handlers before this returns, so callers can check the result on the next line.
    // A text that matches no item changes nothing and sends nothing.
    void choose (juce::ComboBox& box, const juce::String& itemText)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    // Gives a curve that differs from the factory shape in the level of its second point. The
    // result is the same on each call, so a test can store one copy and later compare the bank
    // with a new one.
    Curve editedCopyOf (int preset)
    {
        auto curve = factoryShape (preset);
        curve.points[1].y = 0.4f;
        return curve;
    }
}

// NOTE has no value of its own in the mode parameter. It is stored as mode 1 with noteTrigger 1,
// while AUDIO is mode 1 with noteTrigger 0.
TEST (EditorMode, NoteIsStoredAsAudioWithNoteTriggeringEachWriteOneGestureInOrder)
{
    EditorWindow window;
    HostRecorder host (window.processor);

    choose (window.modeBox(), "NOTE");
    // On the way in, mode is written first, so the step between the two writes is AUDIO. Writing
    // noteTrigger 1 first would already mean NOTE while mode still held 0.
    EXPECT_EQ (host.events, (Events { "mode begin", "mode 1", "mode end", "noteTrigger begin", "noteTrigger 1",
                                      "noteTrigger end" }));
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::mode), 1.0f);
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::noteTrigger), 1.0f);
    EXPECT_EQ (window.modeBox().getText(), "NOTE");
    EXPECT_FALSE (window.thresholdSlider().isVisible());

    host.events.clear();
    choose (window.modeBox(), "SYNC");
    // On the way out the order turns round: noteTrigger drops first, which gives AUDIO for a
    // moment, and then mode drops to SYNC. With mode first, the state between the writes would
    // still count as NOTE.
    EXPECT_EQ (host.events, (Events { "noteTrigger begin", "noteTrigger 0", "noteTrigger end", "mode begin", "mode 0",
                                      "mode end" }));
    EXPECT_EQ (window.processor.getEffectiveMode(), TriggerMode::Sync);
    EXPECT_EQ (window.modeBox().getText(), "SYNC");
}

TEST (EditorMode, OnlyValuesThatChangeReachTheHost)
{
    EditorWindow window;
    // Set before the recorder is attached, so this write does not appear among the events checked
    // below.
    window.automate (ParameterIds::mode, 1.0f);
    HostRecorder host (window.processor);

    choose (window.modeBox(), "AUDIO");
    EXPECT_TRUE (host.events.empty()) << "AUDIO was already stored";

    choose (window.modeBox(), "NOTE");
    EXPECT_EQ (host.events, (Events { "noteTrigger begin", "noteTrigger 1", "noteTrigger end" }))
        << "mode already holds AUDIO";
}

TEST (EditorMode, TheBoxAndTheThresholdFollowHostAutomation)
{
    EditorWindow window;
    auto& box = window.modeBox();
    auto& threshold = window.thresholdSlider();
    auto& caption = window.thresholdLabel();

    // The rows build on one another, since each changes a single parameter and the other keeps its
    // last value. The last row has mode at 0 and noteTrigger at 1 and still shows NOTE, so
    // noteTrigger outranks mode.
    struct Step
    {
        const char* parameter;
        float value;
        const char* shown;
        bool thresholdVisible;
    };

    for (const auto& step : { Step { ParameterIds::mode, 1.0f, "AUDIO", true },
                              Step { ParameterIds::noteTrigger, 1.0f, "NOTE", false },
                              Step { ParameterIds::noteTrigger, 0.0f, "AUDIO", true },
                              Step { ParameterIds::mode, 0.0f, "SYNC", false },
                              Step { ParameterIds::noteTrigger, 1.0f, "NOTE", false } })
    {
        window.automate (step.parameter, step.value);
        EXPECT_EQ (box.getText(), step.shown) << step.parameter << " " << step.value;
        EXPECT_EQ (threshold.isVisible(), step.thresholdVisible) << step.shown;
        EXPECT_EQ (caption.isVisible(), step.thresholdVisible) << step.shown;
    }
}

TEST (EditorMode, AutomationFromAnotherThreadArrivesOnTheMessageThread)
{
    EditorWindow window;
    window.automate (ParameterIds::mode, 1.0f);

    // The join ensures that the parameter write has finished, but not that the window has reacted.
    // Controls may be touched on the message thread alone, so the update still has to be delivered
    // there.
    std::thread host ([&window] { window.automate (ParameterIds::noteTrigger, 1.0f); });
    host.join();

    // The test itself runs on the message thread, so it has to pump the queue by hand. Without
    // this the update from the other thread would stay queued and the box would go on showing
    // AUDIO.
    EXPECT_TRUE (pumpMessagesUntil ([&window] { return window.modeBox().getText() == "NOTE"; }));
    EXPECT_EQ (window.modeBox().getText(), "NOTE");
    EXPECT_FALSE (window.thresholdSlider().isVisible());
}

TEST (EditorMode, TheRefreshAppliesTheSameVisibilityRule)
{
    EditorWindow window;
    window.automate (ParameterIds::mode, 1.0f);
    // Hidden by hand with no parameter change behind it, so no parameter callback will show the
    // slider again. The refresh has to work out the visibility from the mode by itself.
    window.thresholdSlider().setVisible (false);

    window.window().timerCallback();
    EXPECT_TRUE (window.thresholdSlider().isVisible());
    EXPECT_TRUE (window.thresholdLabel().isVisible());
}

TEST (EditorLookahead, ShownInAudioAndNoteOnlyAndFollowsItsParameterBothWays)
{
    EditorWindow window;
    auto& toggle = window.button ("LOOKAHEAD");
    // Visibility and state are separate: the button is hidden in SYNC, yet the parameter behind it
    // is on by default.
    EXPECT_FALSE (toggle.isVisible()) << "a fresh instance is in SYNC";
    EXPECT_TRUE (toggle.getToggleState());

    struct Step
    {
        const char* parameter;
        float value;
        bool visible;
    };

    // Again each row starts from the one before. In the third, mode falls to 0 while noteTrigger
    // is still 1, which is NOTE, so the button stays. It goes when noteTrigger falls too.
    for (const auto& step : { Step { ParameterIds::mode, 1.0f, true },
                              Step { ParameterIds::noteTrigger, 1.0f, true },
                              Step { ParameterIds::mode, 0.0f, true },
                              Step { ParameterIds::noteTrigger, 0.0f, false } })
    {
        window.automate (step.parameter, step.value);
        EXPECT_EQ (toggle.isVisible(), step.visible) << step.parameter << " " << step.value;
        // Visibility is checked once straight after the automation and once after a refresh. The
        // two paths must agree, or the button would flicker at the next timer tick.
        window.window().timerCallback();
        EXPECT_EQ (toggle.isVisible(), step.visible) << "after the refresh, " << step.parameter << " " << step.value;
    }

    // The loop ended in SYNC with the button hidden, so AUDIO is needed before it can be clicked.
    // The parameter is on at this point, and the click turns it off.
    window.automate (ParameterIds::mode, 1.0f);
    window.clickCentreOf (toggle);
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::lookahead), 0.0f);
    EXPECT_FALSE (toggle.getToggleState());

    window.automate (ParameterIds::lookahead, 1.0f);
    EXPECT_TRUE (toggle.getToggleState());

    EXPECT_EQ (toggle.getTooltip(), "Starts the duck at the true start of each kick; adds 16 ms latency (6 ms in NOTE). "
                                    "Turn off for live playing, or in hosts that do not delay the sidechain.");
}

TEST (EditorThreshold, TheCaptionShowsTheValueInDecibels)
{
    EditorWindow window;
    window.automate (ParameterIds::mode, 1.0f);
    EXPECT_EQ (window.thresholdLabel().getText(), "THRESHOLD: -14dB");

    window.automate (ParameterIds::threshold, -9.9f);
    EXPECT_EQ (window.thresholdLabel().getText(), "THRESHOLD: -9.9dB");

    window.automate (ParameterIds::threshold, -60.0f);
    EXPECT_EQ (window.thresholdLabel().getText(), "THRESHOLD: -60dB");
}

TEST (EditorThreshold, CaptionFormatting)
{
    // The caption rounds to one decimal and drops a decimal of zero. So -9.995 becomes -10.0 and
    // shows as -10, and -20.004 shows as -20. The -12.300001 case stands for float noise: a stored
    // -9.9f, for one, is really about -9.8999996.
    const std::pair<double, const char*> cases[] {
        { -10.0, "THRESHOLD: -10dB" }, { -9.9, "THRESHOLD: -9.9dB" },   { 0.0, "THRESHOLD: 0dB" },
        { -0.1, "THRESHOLD: -0.1dB" }, { -12.300001, "THRESHOLD: -12.3dB" }, { -9.995, "THRESHOLD: -10dB" },
        { -59.9, "THRESHOLD: -59.9dB" }, { -20.004, "THRESHOLD: -20dB" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (EditorTexts::thresholdCaption (value), text) << value;
}

TEST (EditorControls, DoubleClicksReturnTheKnobAndTheThresholdToTheirDefaults)
{
    EditorWindow window;
    // The threshold is hidden outside AUDIO, so the mode has to be set before the slider can be
    // double-clicked. Both values are also moved off their defaults, or the reset would have
    // nothing to show.
    window.automate (ParameterIds::mode, 1.0f);
    window.automate (ParameterIds::amount, 40.0f);
    window.automate (ParameterIds::threshold, -30.0f);

    window.doubleClick (window.amountKnob().getBounds().toFloat().getCentre());
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::amount), 100.0f);

    window.doubleClick (window.thresholdSlider().getBounds().toFloat().getCentre());
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::threshold), -14.0f);
    EXPECT_EQ (window.thresholdLabel().getText(), "THRESHOLD: -14dB");
}

TEST (EditorControls, AltClickAlsoReturnsTheKnobToFullAmount)
{
    EditorWindow window;
    window.automate (ParameterIds::amount, 25.0f);

    // One click with alt held does the same as a double-click. The amount starts at 25, so a
    // reading of 100 must come from the reset.
    window.click (window.amountKnob().getBounds().toFloat().getCentre(), juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::amount), 100.0f);
}

TEST (EditorControls, TheKnobShowsPercentAndTheBoxesAndSwitchesFollowTheirParameters)
{
    EditorWindow window;
    window.automate (ParameterIds::amount, 62.5f);
    EXPECT_EQ (window.amountKnob().getTextFromValue (window.amountKnob().getValue()), "62.5 %");

    // automate() takes plain values, not normalised ones. For noteLength they index a list in
    // which 0 is 1/32, 2 is an eighth, 5 is 1/1 and 6 is 2/1; for feel, 0 is plain, 1 triplet and
    // 2 dotted.
    window.automate (ParameterIds::noteLength, 6.0f);
    EXPECT_EQ (window.rateBox().getText(), "2/1");
    window.automate (ParameterIds::feel, 2.0f);
    EXPECT_EQ (window.feelBox().getText(), "DOTTED");

    window.clickCentreOf (window.button ("BAND ONLY"));
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::band), 1.0f);

    choose (window.rateBox(), "1/32");
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::noteLength), 0.0f);
    choose (window.feelBox(), "TRIPLET");
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::feel), 1.0f);

    // In a new instance the old pair plays nothing, so the boxes do not show it.
    window.automate (ParameterIds::rate, 3.0f);
    window.automate (ParameterIds::triplet, 0.0f);
    // Both boxes keep the choices made above, although rate and triplet now hold something else.
    EXPECT_EQ (window.rateBox().getText(), "1/32");
    EXPECT_EQ (window.feelBox().getText(), "TRIPLET");
}

TEST (EditorControls, TheLengthBoxesOfAnOldProjectShowItsAutomationAndAChoiceMovesItToTheNoteLengths)
{
    EditorWindow window;
    // Restoring this state makes the processor follow the old rate and triplet pair. That pair has
    // its own numbering: rate 1 shows as 1/4 and rate 3 as 1/1, whereas noteLength has 1/1 at 5.
    StateChunks::restore (window.processor, StateChunks::chunkAsVersion115Wrote ("1", "0"));
    window.window().timerCallback();
    EXPECT_EQ (window.rateBox().getText(), "1/4");
    EXPECT_EQ (window.feelBox().getText(), "PLAIN");

    // The project's automation of "Length" and "Triplet" plays, and the window shows it.
    window.automate (ParameterIds::rate, 3.0f);
    window.automate (ParameterIds::triplet, 1.0f);
    EXPECT_EQ (window.rateBox().getText(), "1/1");
    EXPECT_EQ (window.feelBox().getText(), "TRIPLET");

    // Choosing dotted keeps the 1/1 shown: the note lengths take it first, each as a gesture of its own.
    HostRecorder host (window.processor);
    choose (window.feelBox(), "DOTTED");
    EXPECT_TRUE (window.processor.followsNoteLengths());
    // Only the feel was chosen, yet the length is set as well. The old rate 3 has been carried
    // over as note length 5, both meaning 1/1, so the duration does not jump when the processor
    // changes over.
    EXPECT_EQ (window.processor.getNoteLength(), (NoteLength { 5, NoteLength::Feel::dotted }));
    EXPECT_EQ (window.rateBox().getText(), "1/1");
    // An assertion that stops the test, because the next lines index into the list. Three gestures
    // of three events each make nine.
    ASSERT_EQ (host.events.size(), 9u);
    // The normalised 5/7 has endless decimals, and how many are printed depends on the string
    // conversion. Its start is checked here, then the entry is replaced with a fixed text so the
    // whole list can be compared at once.
    EXPECT_TRUE (host.events[1].startsWith ("noteLength 0.714"));
    host.events[1] = "noteLength 5/7";
    // Feel is written twice. The first gesture carries over the old triplet (1 of 0 to 2, so 0.5),
    // and the second stores the choice of dotted (2 of 2, so 1).
    EXPECT_EQ (host.events, (Events { "noteLength begin", "noteLength 5/7", "noteLength end", "feel begin", "feel 0.5",
                                      "feel end", "feel begin", "feel 1", "feel end" }));

    // From then on the old pair's automation no longer plays or shows.
    window.automate (ParameterIds::rate, 0.0f);
    window.window().timerCallback();
    EXPECT_EQ (window.rateBox().getText(), "1/1");
}

TEST (EditorControls, TheBandControlIsEnabledOnlyWhileBandOnlyIsOn)
{
    EditorWindow window;
    auto& range = window.find<FrequencyRange>();
    EXPECT_FALSE (range.isEnabled());

    window.automate (ParameterIds::band, 1.0f);
    // The state is read after a refresh, so this test does not promise that automation alone
    // enables the range at once.
    window.window().timerCallback();
    EXPECT_TRUE (range.isEnabled());
}

TEST (EditorControls, IdentifiersTooltipsAndTheBrandLink)
{
    EditorWindow window;

    const std::pair<const char*, const char*> tooltips[] {
        { "brandLink", "Visit Kestrow Sounds - marlune.audio" },
        { "audioThreshold",
          "Minimum sidechain attack level. Raise to ignore quieter clicks and tails; lower for quiet kicks. Default "
          "-14 dB; double-click to reset." },
        { "resetPreset",
          "Restore this preset's factory curve. Other edited presets stay as they are. Undo can restore the edit." },
        { "quickGuide", "Open the Marlune quick guide" },
    };

    // The cast is to a reference, so a component that cannot hold a tooltip throws and fails the
    // test, where a pointer cast would give null.
    for (const auto& [id, tip] : tooltips)
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient&> (window.withId (id)).getTooltip(), tip) << id;

    EXPECT_EQ (window.amountKnob().getTooltip(), "Ducking amount. The beak is the pointer. Double-click: 100%.");
    EXPECT_EQ (window.feelBox().getTooltip(),
               "Plain, triplet (2/3 of the chosen note duration) or dotted (3/2 of it), locked to project tempo.");

    // These buttons must have no tooltip at all, so adding one means changing this list too.
    for (const auto* silent : { "BAND ONLY", "SAVE", "LOAD", "UNDO", "REDO" })
        EXPECT_TRUE (window.button (silent).getTooltip().isEmpty()) << silent;

    EXPECT_TRUE (window.modeBox().getTooltip().isEmpty());
    EXPECT_TRUE (window.rateBox().getTooltip().isEmpty());

    auto& brand = dynamic_cast<juce::HyperlinkButton&> (window.withId ("brandLink"));
    EXPECT_EQ (brand.getURL().toString (false), "https://marlune.audio");
    EXPECT_TRUE (brand.getButtonText().isEmpty());
}

TEST (EditorCommands, ResetRestoresOnlyTheCurrentPresetAndUndoBringsTheEditBack)
{
    EditorWindow window;
    auto& bank = window.bank();
    // setCurve() with a preset number also makes that preset the current one. Preset 2 is
    // therefore edited last: it is the one that the reset below acts on, and preset 9 is the
    // bystander.
    bank.setCurve (editedCopyOf (9), 9);
    bank.setCurve (editedCopyOf (2), 2);
    // The bank was changed directly, so the reset button learns of the edit through the refresh.
    // While disabled it would ignore the click below.
    window.window().timerCallback();

    auto& reset = window.withId ("resetPreset");
    ASSERT_TRUE (reset.isEnabled());

    window.clickCentreOf (reset);
    // The bank keeps a stored curve for each preset beside the active one, and the reset has to
    // bring back both.
    EXPECT_TRUE (curvesEqual (bank.getBankCurve (2), factoryShape (2)));
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (2)));
    EXPECT_TRUE (bank.isPresetModified (9)) << "other presets keep their edits";
    EXPECT_FALSE (reset.isEnabled());

    // No undo step was pushed by hand here, so the click on reset must have recorded the state
    // before it.
    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedCopyOf (2)));
    EXPECT_TRUE (reset.isEnabled());
}

TEST (EditorCommands, ResetIsDisabledForAnUneditedPresetAndWithNoPreset)
{
    EditorWindow window;
    auto& reset = window.withId ("resetPreset");
    EXPECT_FALSE (reset.isEnabled());

    // Number 40 lies outside the bank. The curve becomes active without belonging to a preset,
    // which the bank reports as -1, so there is no factory shape to return to.
    window.bank().setCurve (editedCopyOf (4), 40);
    window.window().timerCallback();
    EXPECT_EQ (window.bank().getCurrentPreset(), -1);
    EXPECT_FALSE (reset.isEnabled());

    // A tile that lacks the property also reads as false, because an empty var converts to false.
    for (int i = 0; i < kNumPresets; ++i)
        EXPECT_FALSE ((bool) window.tile (i).getProperties()["curveActive"]) << i;
}

TEST (EditorCommands, TheLinkButtonUnlinksAsOneUndoStepAndUndoLinksAgain)
{
    EditorWindow window;
    auto& link = window.linkButton();
    ASSERT_TRUE (link.getToggleState());
    EXPECT_EQ (link.getTooltip(), "Endpoints linked. Click to unlink start and end levels.");

    window.clickCentreOf (link);
    EXPECT_FALSE (window.bank().getActiveCurve().linked);
    EXPECT_FALSE (link.getToggleState());
    EXPECT_EQ (link.getTooltip(), "Endpoints unlinked. Click to link end level to start.");
    // Exactly one step in a history that was empty before: a single UNDO has to restore the link.
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_TRUE (window.bank().getActiveCurve().linked);
    EXPECT_TRUE (link.getToggleState());
}

TEST (EditorCommands, LinkingAgainCopiesTheStartLevelToTheEnd)
{
    EditorWindow window;
    auto curve = factoryShape (0);
    curve.linked = false;
    // The last point in use is at count - 1, and it gets a level of its own so that linking has
    // something to change.
    curve.points[(size_t) curve.count - 1].y = 0.9f;
    window.bank().setCurve (curve, 0);
    window.window().timerCallback();

    window.clickCentreOf (window.linkButton());
    const auto linked = window.bank().getActiveCurve();
    EXPECT_TRUE (linked.linked);
    EXPECT_FLOAT_EQ (linked.points[(size_t) linked.count - 1].y, linked.points[0].y);
}

TEST (EditorCommands, UndoAndRedoWalkTheBankAndEmptyStacksOnlyRefresh)
{
    EditorWindow window;
    auto& bank = window.bank();
    auto& undo = window.button ("UNDO");
    auto& redo = window.button ("REDO");

    // The step has to be pushed before the edit, since it stores the state to go back to.
    // setCurve() records nothing itself, which is why the second UNDO below finds an empty stack.
    window.history().pushUndo();
    bank.setCurve (editedCopyOf (0), PresetBank::kCurrentPreset);

    window.clickCentreOf (undo);
    EXPECT_FALSE (bank.isPresetModified (0));
    window.clickCentreOf (undo);
    EXPECT_FALSE (bank.isPresetModified (0)) << "the second UNDO has nothing left to undo";
    // The UNDO on the empty stack must not add a redo step, or REDO would later walk through a
    // state that never existed.
    EXPECT_EQ (window.history().getNumRedoSteps(), 1u);

    window.clickCentreOf (redo);
    EXPECT_TRUE (bank.isPresetModified (0));
    window.clickCentreOf (redo);
    EXPECT_TRUE (bank.isPresetModified (0));
    // The buttons do not follow the stacks: both stay enabled even though nothing is left to redo.
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_TRUE (redo.isEnabled());
}

TEST (EditorCommands, UndoSwitchesBackToThePreviousPresetWithItsEdits)
{
    EditorWindow window;
    auto& bank = window.bank();

    // A click on a tile records its own undo step, so with the one pushed next there are two. From
    // preset 0, the first UNDO removes the edit and stays on preset 2, and the second returns to
    // 0. Two REDOs then bring back preset 2 with its edit.
    window.clickCentreOf (window.tile (2));
    window.history().pushUndo();
    bank.setCurve (editedCopyOf (2), PresetBank::kCurrentPreset);

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_EQ (bank.getCurrentPreset(), 2);
    EXPECT_FALSE (bank.isPresetModified (2));

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_EQ (bank.getCurrentPreset(), 0);

    window.clickCentreOf (window.button ("REDO"));
    window.clickCentreOf (window.button ("REDO"));
    EXPECT_EQ (bank.getCurrentPreset(), 2);
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedCopyOf (2)));
}
