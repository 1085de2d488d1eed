/*
 * Times full repaints of the editor at two widths and a single timer tick, next to a plain fill
 * that serves as the baseline. Each case builds its editor and canvas before the timing loop, so
 * opening and closing are not measured.
 */
#include "editor/EditorLayout.h"
#include "editor/MarluneEditor.h"
#include "plugin/MarluneProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    /** An open editor of a fresh instance at a stored width, closed the way a host closes it. */
    class OpenEditor
    {
    public:
        explicit OpenEditor (int width)
        {
            // The width must be stored before the editor is created, as nothing here resizes it
            // afterwards.
            processor.setEditorWidth (width);
            editor.reset (dynamic_cast<MarluneEditor*> (processor.createEditorIfNeeded()));
        }

        ~OpenEditor()
        {
            // The processor has to be told while the editor still exists; only then is it deleted.
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        // Declared before the editor, so it is destroyed after it.
        MarluneProcessor processor;
        std::unique_ptr<MarluneEditor> editor;
    };

    juce::Image makeCanvas (int width)
    {
        return { juce::Image::ARGB, width, EditorLayout::heightForWidth (width), true };
    }

    void baselineFill (benchmark::State& state)
    {
        // The same canvas size as the 200 percent repaint, so those two times compare directly.
        auto canvas = makeCanvas (EditorLayout::kMaxEditorWidth);

        for (auto _ : state)
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::black);
            benchmark::DoNotOptimize (canvas.getPixelAt (0, 0));
        }
    }

    void repaint (benchmark::State& state, int width)
    {
        OpenEditor open (width);
        auto canvas = makeCanvas (width);

        for (auto _ : state)
        {
            juce::Graphics g (canvas);
            open.editor->paintEntireComponent (g, false);
            benchmark::DoNotOptimize (canvas.getPixelAt (0, 0));
        }
    }

    void refreshTick (benchmark::State& state)
    {
        OpenEditor open (EditorLayout::kBaseWidth);

        // No audio block is processed between ticks, so this is the cost for an idle instance.
        for (auto _ : state)
            open.editor->timerCallback();
    }
}

BENCHMARK (baselineFill)->Name ("Editor/BaselineFill1560x892");
BENCHMARK_CAPTURE (repaint, at100, EditorLayout::kBaseWidth)->Name ("Editor/Repaint100Percent");
BENCHMARK_CAPTURE (repaint, at200, EditorLayout::kMaxEditorWidth)->Name ("Editor/Repaint200Percent");
BENCHMARK (refreshTick)->Name ("Editor/RefreshTick");
