#include "CurveViewFixture.h"
#include "engine/DisplayReader.h"
#include "views/WaveformColumns.h"

#include <atomic>
#include <thread>

/** The audio thread plays and publishes display data while the message thread paints the view, reads the
    columns and edits the curve. Run under ThreadSanitizer too. */
using ConcurrencyCurveEditor = CurveViewTest;

TEST_F (ConcurrencyCurveEditor, PaintingWhileTheAudioThreadPublishes)
{
    constexpr float kInput = 0.5f;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), kInput, buffer.getNumSamples());

            window.processor().processBlock (buffer, midi);
            ++blocks;
        }
    });

    WaveformColumns columns;
    const DisplayReader reader (window.processor().getDisplayCapture());
    const auto expectedInput = kInput * (float) geometry().getPlotHeight() * 0.38f;
    auto drawnColumns = 0;
    auto wrongColumns = 0;

    for (int frame = 0; frame < 200 || blocks.load() < 100; ++frame)
    {
        window.render();
        columns.read (reader, geometry(), true);

        // Every bin ever written holds the same input peak, so any column drawn, torn or not, shows it.
        for (const auto& column : columns.getColumns())
        {
            if (column.drawn)
            {
                ++drawnColumns;
                wrongColumns += juce::approximatelyEqual (column.input, expectedInput) ? 0 : 1;
            }
        }

        if (frame % 20 == 0)
            window.drag (pointOnScreen (1), at (0.3f, (float) (frame % 100) / 100.0f));
    }

    stop.store (true);
    audio.join();

    EXPECT_GT (drawnColumns, 0);
    EXPECT_EQ (wrongColumns, 0);
}
