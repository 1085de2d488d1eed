/*
 * Exercises saving and loading a setup from the editor window: the file written, the state a load
 * restores, the undo steps it records and the dialogs behind the buttons. Most tests call
 * onSetupChosen() directly, where true saves and false loads, and so need no dialog. The others
 * click the buttons and pump messages until the dialog appears. Each test gets a folder of its
 * own, and open dialogs are cancelled when it ends.
 */
#include "EditorWindow.h"
#include "MessagePump.h"

namespace
{
    // The same preset gives the same curve on each call, so a test can build its expected value
    // afresh instead of keeping the one it stored.
    Curve editedCopyOf (int preset)
    {
        auto curve = factoryShape (preset);
        curve.points[1].y = 0.45f;
        return curve;
    }

    // Matches by title among JUCE's top-level windows, whether or not the alert is visible;
    // findWindow() also asks for visibility.
    juce::AlertWindow* findAlert (const juce::String& title)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getName() == title)
                    return alert;

        return nullptr;
    }

    /** A dialog that is on screen. */
    juce::TopLevelWindow* findWindow (const juce::String& title)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isVisible())
                return window;

        return nullptr;
    }

    // Searches depth first and tests a child before its own children. The parent itself is not
    // considered, and null means that nothing of the type was found.
    template <typename ComponentType>
    ComponentType* findInside (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

            if (auto* found = findInside<ComponentType> (*child))
                return found;
        }

        return nullptr;
    }

    /** Cancels the open dialogs as their Cancel buttons would, and lets their completions run. */
    void dismissModalWindows()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesUntil ([]
        {
            // Cancelling finishes through the message loop, hence the wait. A dialog with a new
            // title has to be added here, or this returns without waiting for it.
            return findWindow ("Save Marlune setup") == nullptr && findWindow ("Load Marlune setup") == nullptr
                && findWindow ("Save failed") == nullptr;
        });
    }

    class SetupCommands : public testing::Test
    {
    protected:
        // Runs after a failed assertion too, so a dialog left open does not carry over into the
        // next test.
        void TearDown() override { dismissModalWindows(); }

        // Must stay declared before the folder, whose initialiser uses it to create a directory at
        // that temporary path.
        juce::TemporaryFile folderName;
        juce::File folder = [this] { folderName.getFile().createDirectory(); return folderName.getFile(); }();
    };
}

TEST_F (SetupCommands, SaveWritesTheStateUnderTheSetupExtension)
{
    EditorWindow window;
    window.bank().setCurve (editedCopyOf (5), 5);

    // Both names must lead to Groove.marlune: the extension is added to the first and replaces
    // .txt in the second.
    for (const auto* typed : { "Groove", "Groove.txt" })
    {
        // Without this the second pass could succeed on the file left by the first.
        folder.getChildFile ("Groove.marlune").deleteFile();
        window.window().onSetupChosen (folder.getChildFile (typed), true);

        const auto saved = folder.getChildFile ("Groove.marlune");
        ASSERT_TRUE (saved.existsAsFile()) << typed;

        // The file must hold exactly the bytes the processor hands to a host as its state.
        juce::MemoryBlock state;
        window.processor.getStateInformation (state);
        juce::MemoryBlock written;
        saved.loadFileAsData (written);
        EXPECT_EQ (written, state) << typed;
    }

    EXPECT_FALSE (folder.getChildFile ("Groove.txt").exists());
    EXPECT_EQ (findAlert ("Save failed"), nullptr) << "no warning when writing works";
}

TEST_F (SetupCommands, ASaveThatCannotWriteWarnsTheUser)
{
    EditorWindow window;
    // An ordinary file stands where the parent folder should be, so nothing can be created beneath
    // it.
    const auto blocker = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    window.window().onSetupChosen (blocker.getChildFile ("Groove"), true);

    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlert ("Save failed") != nullptr; }));
    auto* alert = findAlert ("Save failed");
    EXPECT_EQ (alert->getDescription(), "Save failed. Could not write the preset file.");
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);
}

TEST_F (SetupCommands, ALoadedSetupReproducesTheInstanceAndUndoReturnsTheBank)
{
    const auto file = folder.getChildFile ("Session.marlune");
    {
        // This scope closes the first window before the second opens, so the setup can reach it
        // only through the file.
        EditorWindow source;
        source.bank().setCurve (editedCopyOf (9), 9);
        // Set last, so 3 is the current preset, while the edit of 9 must survive in the bank
        // without being active.
        source.bank().setCurve (editedCopyOf (3), 3);
        source.automate (ParameterIds::amount, 42.0f);
        source.automate (ParameterIds::noteTrigger, 1.0f);
        source.window().setSize (1000, 572);
        source.window().onSetupChosen (file, true);
    }

    EditorWindow window;
    window.window().onSetupChosen (file, false);
    // Run by hand so that the checks on the window below need not wait for the timer.
    window.window().timerCallback();

    auto& bank = window.bank();
    EXPECT_EQ (bank.getCurrentPreset(), 3);
    EXPECT_TRUE (bank.isPresetModified (9));
    EXPECT_TRUE (curvesEqual (bank.getBankCurve (9), editedCopyOf (9)));
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::amount), 42.0f);
    EXPECT_EQ (window.modeBox().getText(), "NOTE");
    EXPECT_EQ (window.window().getWidth(), 1000);
    EXPECT_EQ (window.tile (9).getTooltip(), juce::String::fromUTF8 ("Double dip \xe2\x80\x94 edited in this instance"));
    // The load is a single undo step although it changes several presets.
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_EQ (bank.getCurrentPreset(), 0);
    EXPECT_FALSE (bank.isPresetModified (9));
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::amount), 42.0f) << "parameters stay loaded";
    EXPECT_EQ (window.window().getWidth(), 1000) << "so does the size";
}

TEST_F (SetupCommands, CancelledOrMissingFilesChangeNothing)
{
    EditorWindow window;
    const auto before = window.bank().getBankSnapshot();

    // An empty file stands for a cancelled dialog, once for saving and once for loading. Then come
    // a file that does not exist and a folder in place of a file.
    window.window().onSetupChosen ({}, true);
    window.window().onSetupChosen ({}, false);
    window.window().onSetupChosen (folder.getChildFile ("Nowhere.marlune"), false);
    window.window().onSetupChosen (folder, false);

    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (curvesEqual (window.bank().getActiveCurve(), before.activeCurve));
}

TEST_F (SetupCommands, AnEmptyFileRecordsAStepAndChangesNothingElse)
{
    EditorWindow window;
    const auto empty = folder.getChildFile ("Empty.marlune");
    ASSERT_TRUE (empty.create());
    // The bank is edited first, so that a load which reset it to the factory shapes would be
    // noticed.
    window.bank().setCurve (editedCopyOf (0), 0);

    window.window().onSetupChosen (empty, false);
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);
    EXPECT_TRUE (curvesEqual (window.bank().getActiveCurve(), editedCopyOf (0)));
}

TEST_F (SetupCommands, TheButtonsOpenTheDialogsAndCancellingDoesNothing)
{
    EditorWindow window;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    window.clickCentreOf (window.button ("SAVE"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return findWindow ("Save Marlune setup") != nullptr; }));
    auto* browser = findInside<juce::FileBrowserComponent> (*findWindow ("Save Marlune setup"));
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    // The dialog must open with a suggested name in the user's documents folder.
    EXPECT_EQ (browser->getSelectedFile (0), documents.getChildFile ("My groove.marlune"));

    dismissModalWindows();
    EXPECT_EQ (findWindow ("Save Marlune setup"), nullptr);
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);

    window.clickCentreOf (window.button ("LOAD"));
    ASSERT_TRUE (pumpMessagesUntil ([] { return findWindow ("Load Marlune setup") != nullptr; }));
    browser = findInside<juce::FileBrowserComponent> (*findWindow ("Load Marlune setup"));
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isSaveMode());

    dismissModalWindows();
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);
}

TEST_F (SetupCommands, ClosingTheWindowWithTheDialogOpenIsSafe)
{
    EditorWindow window;
    window.clickCentreOf (window.button ("LOAD"));
    // The dialog must really be up before the window closes, otherwise the test would prove
    // nothing.
    ASSERT_TRUE (pumpMessagesUntil ([] { return findWindow ("Load Marlune setup") != nullptr; }));

    window.close();
    // Lets messages still queued for the dialog run now that the window is closed; the dialog must
    // have gone without being cancelled by the test.
    pumpMessagesFor (20);
    EXPECT_EQ (findWindow ("Load Marlune setup"), nullptr);
}
