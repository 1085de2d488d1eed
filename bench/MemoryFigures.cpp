/*
 * Prints how much memory a playing processor adds to the process and how much more its open editor
 * adds. A reading is taken at the start, after the processor has played and after the editor has
 * refreshed, and each figure is the difference of two neighbouring readings. The processor
 * therefore has to stay alive until the last reading, or its release would be counted in the
 * editor's favour.
 */
#include "MemoryFigures.h"

#include "editor/EditorLayout.h"
#include "editor/MessagePump.h"
#include "plugin/MarluneProcessor.h"
#include "support/MemoryUsage.h"

#include <cstdio>
#include <memory>

namespace
{
    // Both figures are printed, but the limit applies to resident memory alone, and a figure
    // exactly at it is not marked OVER.
    void printFigure (const char* name, const MemoryUsage& usage, double limitMiB)
    {
        constexpr auto mebibyte = 1024.0 * 1024.0;
        std::printf ("%-48s %10.2f MiB %10.2f MiB %10.0f MiB%s\n", name, (double) usage.resident / mebibyte,
                     (double) usage.heap / mebibyte, limitMiB,
                     (double) usage.resident > limitMiB * mebibyte ? "  OVER" : "");
    }

    void processSomeBlocks (MarluneProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 200; ++block)
        {
            // A sawtooth that runs on across block borders: block 1 starts at sample 512, and 512
            // % 100 = 12 gives 0.12.
            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, (float) ((block * 512 + i) % 100) * 0.01f);

            buffer.copyFrom (1, 0, buffer, 0, 0, 512);
            processor.processBlock (buffer, midi);
        }
    }

    /** One processor, prepared and playing, then its editor open at 200 % for a second of refreshes. */
    void measure (const char* label)
    {
        const auto start = MemoryUsage::now();

        auto processor = std::make_unique<MarluneProcessor>();
        processor->prepareToPlay (48000.0, 512);
        processSomeBlocks (*processor);
        const auto withProcessor = MemoryUsage::now();

        processor->setEditorWidth (EditorLayout::kMaxEditorWidth);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);

        for (int tick = 0; tick < 30; ++tick)
        {
            processSomeBlocks (*processor);
            pumpMessagesFor (33);
            editor->getPeer()->performAnyPendingRepaintsNow();
        }

        const auto withEditor = MemoryUsage::now();

        printFigure ((juce::String ("Memory/Processor") + label).toRawUTF8(), withProcessor.since (start), 1.0);
        printFigure ((juce::String ("Memory/EditorAt200Percent") + label).toRawUTF8(), withEditor.since (withProcessor), 8.0);

        // JUCE expects the processor to have let go of its active editor before that editor is
        // destroyed.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void printMemoryFigures()
{
    std::printf ("\n%-48s %14s %14s %14s\n", "memory added", "resident", "heap in use", "resident limit");

    // The first instance in a process also loads what all instances share (the framework's statics, fonts).
    measure ("/FirstInProcess");
    measure ("/Another");
}
