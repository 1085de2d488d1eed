/*
 * Saves and loads setups through an asynchronous file dialog. Launching builds the chooser and
 * returns at once; the answer arrives later in a callback, which passes the chosen file and the
 * save flag on to the step that writes or reads it. The chooser is a member because it has to
 * outlive the launching call.
 */
#include "MarluneEditor.h"

#include "../plugin/SetupFiles.h"

void MarluneEditor::launchSetupChooser (bool isSave)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // An empty File means the system reported no documents folder, so the dialog starts in the
    // working directory instead.
    const auto folder = documents == juce::File() ? juce::File::getCurrentWorkingDirectory() : documents;

    setupChooser = std::make_unique<juce::FileChooser> (isSave ? "Save Marlune setup" : "Load Marlune setup",
                                                        folder.getChildFile ("My groove.marlune"),
                                                        SetupFiles::kFilePattern, true);

    // The framework's own browser, used where the system has no native dialog, needs canSelectFiles for
    // saving too; native save dialogs select files anyway.
    const auto browserFlags = juce::FileBrowserComponent::canSelectFiles
                            | (isSave ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                      : juce::FileBrowserComponent::openMode);

    setupChooser->launchAsync (browserFlags,
                               [editor = juce::Component::SafePointer<MarluneEditor> (this), isSave] (
                                   const juce::FileChooser& chooser)
    {
        // The editor can be deleted while the dialog is open; the safe pointer is null then and
        // the answer is dropped.
        if (editor != nullptr)
            editor->onSetupChosen (chooser.getResult(), isSave);
    });
}

void MarluneEditor::onSetupChosen (const juce::File& result, bool isSave)
{
    // A cancelled dialog gives an empty File.
    if (result == juce::File())
        return;

    if (isSave)
    {
        if (! SetupFiles::save (result, processorRef))
            juce::AlertWindow::showAsync (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                                  SetupFiles::kSaveFailedTitle,
                                                                                  SetupFiles::kSaveFailedMessage),
                                          nullptr);
        return;
    }

    if (SetupFiles::load (result, processorRef, curveEditor.history))
        repaint();
}
