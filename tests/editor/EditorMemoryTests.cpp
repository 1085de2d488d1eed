#include "EditorWindow.h"
#include "MessagePump.h"

#include "support/MemoryUsage.h"

TEST (EditorMemory, AnEditorOpenAtTwiceTheDesignSizeAddsLessThanEightMebibytes)
{
    // The first text laid out in a process builds the framework's Unicode tables (about 6.4 MiB), which every
    // instance after it shares; a first editor opened and closed leaves what each further editor adds.
    {
        EditorWindow first;
        first.window().getPeer()->performAnyPendingRepaintsNow();
        pumpMessagesFor (100);
    }

    MarluneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setEditorWidth (EditorLayout::kMaxEditorWidth);
    const auto before = MemoryUsage::now();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);

    // A few refreshes, each painted through the window's own image.
    for (int tick = 0; tick < 10; ++tick)
    {
        pumpMessagesFor (40);
        editor->getPeer()->performAnyPendingRepaintsNow();
    }

    const auto added = MemoryUsage::now().since (before);
    ASSERT_EQ (editor->getWidth(), EditorLayout::kMaxEditorWidth);

    // The window's image alone is 1560 x 892 pixels of 4 bytes: 5.3 MiB.
    EXPECT_GT (added.resident, (std::size_t) 4 << 20);
    EXPECT_LT (added.resident, (std::size_t) 8 << 20);

    processor.editorBeingDeleted (editor.get());
}
