/*
 * Measures the CPU time an open window takes while a separate thread feeds the processor audio in
 * real time. For each figure a fresh processor and window are set up and left to settle, then the
 * message loop runs for a fixed time, and the audio thread's own CPU time is taken off that of the
 * whole process. What remains is the cost of the window and its messages. The editor is measured
 * with its normal refresh and with full repaints, and a bare window shows what the framework costs
 * by itself.
 */
#include "WindowCpuFigures.h"

#include "editor/EditorLayout.h"
#include "editor/MarluneEditor.h"
#include "editor/MessagePump.h"
#include "support/ScriptedPlayHead.h"
#include "views/CurveViewGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    constexpr int kSecondsPerFigure = 8;

    // User and system time of all the threads in the process together, so the work of the audio
    // thread is in it and has to be subtracted by the caller.
    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    }

    // CPU time of the calling thread, so both readings of a difference must be taken on the thread
    // that is being measured.
    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    enum class Input
    {
        silence,
        noise,
        kicks
    };

    /** Feeds the processor one block at a time at the pace of a 48 kHz stream, as a host's audio thread does,
        and keeps count of its own CPU time. */
    class AudioThread final : public juce::Thread
    {
    public:
        AudioThread (MarluneProcessor& processorToFeed, ScriptedPlayHead& playHeadToMove, Input inputToPlay)
            : juce::Thread ("bench audio"), processor (processorToFeed), playHead (playHeadToMove), input (inputToPlay)
        {
        }

        void run() override
        {
            const auto start = threadCpuSeconds();
            juce::AudioBuffer<float> buffer (2, kBlockSize);
            juce::MidiBuffer midi;
            // A fixed seed gives each measurement the same noise, so two figures differ by the
            // window and not by the signal.
            juce::Random random { 42 };
            // The deadline moves on by exactly one block, 512 / 48000 s = 10.67 ms, whatever the
            // sleep really took. A late wake-up or the fraction cut off by the cast to int
            // therefore shortens or lengthens the next wait instead of adding up to drift.
            auto due = juce::Time::getMillisecondCounterHiRes();
            const auto beat = (int) (kSampleRate / 2.0);

            while (! threadShouldExit())
            {
                for (int i = 0; i < kBlockSize; ++i)
                {
                    // The time within the current beat, 0 to just under 0.5 s. At sample 24000 it
                    // returns to 0, which restarts the decaying 55 Hz sine as a new kick.
                    const auto t = (float) (played++ % beat) / (float) kSampleRate;
                    // Noise lies between -0.3 and 0.3; the kick starts at a level of 0.9 and has
                    // decayed to about 0.9 * e^-3 = 0.045 after 100 ms.
                    const auto sample = input == Input::noise ? random.nextFloat() * 0.6f - 0.3f
                                      : input == Input::kicks ? 0.9f * std::exp (-t * 30.0f)
                                                                    * std::sin (juce::MathConstants<float>::twoPi * 55.0f * t)
                                                              : 0.0f;
                    buffer.setSample (0, i, sample);
                    buffer.setSample (1, i, sample);
                }

                processor.processBlock (buffer, midi);
                playHead.advance (kBlockSize, kSampleRate);
                due += 1000.0 * kBlockSize / kSampleRate;
                const auto wait = due - juce::Time::getMillisecondCounterHiRes();

                // A wait of a millisecond or less, or a negative one when the thread is behind,
                // goes straight on to the next block so that the stream catches up.
                if (wait > 1.0)
                    juce::Thread::sleep ((int) wait);
            }

            // Stored once, as the last act of the thread. Until run() has ended the value is still
            // 0, so it is of use only after stopThread.
            cpuSeconds.store (threadCpuSeconds() - start);
        }

        std::atomic<double> cpuSeconds { 0.0 };

    private:
        MarluneProcessor& processor;
        ScriptedPlayHead& playHead;
        const Input input;
        int played = 0;
    };

    /** A left-button drag of the curve's second point up and down, sixty moves a second, through the window's
        peer as a user's mouse would. */
    class PointDragger final : private juce::Timer
    {
    public:
        PointDragger (MarluneEditor& editorToDrag, const Curve& curve) : editor (editorToDrag)
        {
            // The point is worked out in design coordinates, the view's position plus the point's
            // place inside the view, and then carried through the editor's own fit. The same drag
            // thus hits the point at both window sizes. The far end lies 40 design units to the
            // right and 50 up.
            const auto fit = EditorLayout::fitDesign (editor.getWidth(), editor.getHeight());
            const auto view = EditorLayout::kCurveEditor;
            const auto point = view.getPosition().toFloat()
                             + CurveViewGeometry (view.getWidth(), view.getHeight()).pointToScreen (curve.points[1]);
            from = point.transformedBy (fit.getTransform());
            to = (point + juce::Point<float> (40.0f, -50.0f)).transformedBy (fit.getTransform());
            // The button goes down on the point before the first timed move. This needs the
            // editor's peer, so the editor must already be on the desktop.
            send (from, juce::ModifierKeys::leftButtonModifier);
            startTimerHz (60);
        }

        ~PointDragger() override
        {
            // The timer stops first, so that no move with the button held can follow the release.
            stopTimer();
            send (from, {});
        }

    private:
        void timerCallback() override
        {
            // One round trip a second, eased by a cosine: move 15 is halfway, move 30 is at the
            // far end and move 60 is back at the start.
            const auto phase = (float) (++moves % 60) / 60.0f;
            const auto along = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * phase);
            send (from + (to - from) * along, juce::ModifierKeys::leftButtonModifier);
        }

        void send (juce::Point<float> position, juce::ModifierKeys modifiers)
        {
            // Event times are made up rather than read from the clock: 16 ms is about one sixtieth
            // of a second, and they rise steadily even when timer callbacks come late or bunched.
            eventTime += 16;
            // JUCE also keeps the modifiers in a global that components may ask for, so it has to
            // agree with the event being sent.
            juce::ModifierKeys::currentModifiers = modifiers;
            editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, eventTime);
        }

        MarluneEditor& editor;
        juce::Point<float> from;
        juce::Point<float> to;
        int moves = 0;
        juce::int64 eventTime = juce::Time::currentTimeMillis();
    };

    /** What any JUCE window of the same size costs on this machine: an opaque component that paints once and
        never again, in its own desktop window. The framework's own repaint timer runs for it as for any window. */
    class BareWindow final : public juce::Component
    {
    public:
        explicit BareWindow (int width)
        {
            setOpaque (true);
            setSize (width, EditorLayout::heightForWidth (width));
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    // One row of the table. The mode is in the parameter's own units and is normalised in measure.
    // Dragging needs an editor, so such a case must not be measured with Window::bare.
    struct Case
    {
        const char* name;
        float mode;
        bool playing;
        Input input;
        bool dragging;
    };

    enum class Window
    {
        marlune,
        marluneRepaintingEverything,
        bare
    };

    /** The window's share of one core over the measurement: the process's CPU less the audio thread's. */
    double measure (const Case& c, int width, Window window)
    {
        MarluneProcessor processor;
        auto layout = processor.getBusesLayout();
        // Without a sidechain the processor takes the two channels that AudioThread supplies.
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
        processor.setBusesLayout (layout);
        ScriptedPlayHead playHead;
        playHead.playing = c.playing;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (kSampleRate, kBlockSize);
        auto& mode = *processor.getParameters().getParameter (ParameterIds::mode);
        // Hosts set parameters in the range 0 to 1, so the plain value of the case is converted
        // first.
        mode.setValueNotifyingHost (mode.convertTo0to1 (c.mode));
        processor.setEditorWidth (width);

        std::unique_ptr<MarluneEditor> editor;
        std::unique_ptr<juce::Component> shown;

        if (window == Window::bare)
        {
            shown = std::make_unique<BareWindow> (width);
        }
        else
        {
            // The caller owns the editor that createEditorIfNeeded returns, hence the unique_ptr.
            // In the bare case editor stays null, and the code below uses that to tell the two
            // apart.
            editor.reset (dynamic_cast<MarluneEditor*> (processor.createEditorIfNeeded()));
            editor->setRepaintsEverythingOnEachTick (window == Window::marluneRepaintingEverything);
        }

        auto& component = editor != nullptr ? static_cast<juce::Component&> (*editor) : *shown;
        component.addToDesktop (0);
        component.setTopLeftPosition (0, 0);
        component.setVisible (true);
        // Opening the window and its first paints happen in this half second, before the first CPU
        // reading, so they stay out of the figure.
        pumpMessagesFor (500);

        AudioThread audio (processor, playHead, c.input);
        // Read before the thread starts, so that all the CPU time the audio thread reports lies
        // inside the measured span. Started earlier, the thread would have more subtracted than
        // was counted.
        const auto before = processCpuSeconds();
        audio.startThread (juce::Thread::Priority::highest);

        {
            // The scope ends the drag while the editor still exists and before the closing CPU
            // reading, so the release of the button is part of the measured cost.
            std::unique_ptr<PointDragger> dragger;

            if (c.dragging)
                dragger = std::make_unique<PointDragger> (*editor, processor.getPresetBank().getActiveCurve());

            const auto until = juce::Time::getMillisecondCounterHiRes() + 1000.0 * kSecondsPerFigure;

            // Blocking for the next message, as a host's event loop does, instead of polling.
            while (juce::Time::getMillisecondCounterHiRes() < until)
                juce::detail::dispatchNextMessageOnSystemQueue (false);
        }

        // Stopping comes before the subtraction because the thread publishes its CPU time when it
        // ends.
        audio.stopThread (2000);
        const auto windowSeconds = processCpuSeconds() - before - audio.cpuSeconds.load();

        // The processor must forget the editor before it is deleted, and both windows go before
        // the processor they may refer to.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
        shown.reset();
        processor.releaseResources();
        // With 2.0 s used by the process and 0.4 s by the audio thread, 1.6 s over 8 s gives 20 %.
        return 100.0 * windowSeconds / kSecondsPerFigure;
    }
}

void printWindowCpuFigures()
{
    // The first case also serves the bare window below, so it must remain one without dragging.
    const Case cases[] = {
        { "idle, transport stopped", 0.0f, false, Input::silence, false },
        { "SYNC playing noise", 0.0f, true, Input::noise, false },
        { "AUDIO, a kick per beat", 1.0f, true, Input::kicks, false },
        { "dragging a point", 0.0f, false, Input::silence, true },
    };

    std::printf ("\nWindow CPU, %% of one core over %d s, audio thread excluded\n", kSecondsPerFigure);
    std::printf ("%-28s %6s %10s %14s %8s\n", "case", "scale", "refresh", "full repaint", "ratio");

    for (const auto width : { EditorLayout::kBaseWidth, EditorLayout::kMaxEditorWidth })
        std::printf ("%-28s %5d%% %9.2f%%\n", "any JUCE window, still", width * 100 / EditorLayout::kBaseWidth,
                     measure (cases[0], width, Window::bare));

    // MARLUNE_WINDOW_CASES (words of the case names, separated by commas) measures only the cases it names, so
    // that two builds can be compared on one case many times over in the time the whole table takes.
    const auto chosen = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("MARLUNE_WINDOW_CASES", {}),
                                                       ",", {});

    for (const auto& c : cases)
    {
        const auto wanted = chosen.isEmpty()
                         || std::any_of (chosen.begin(), chosen.end(),
                                         [&c] (const juce::String& word) { return juce::String (c.name).contains (word.trim()); });

        if (! wanted)
            continue;

        for (const auto width : { EditorLayout::kBaseWidth, EditorLayout::kMaxEditorWidth })
        {
            const auto refreshed = measure (c, width, Window::marlune);
            const auto repainted = measure (c, width, Window::marluneRepaintingEverything);
            // A ratio below 1 means the normal refresh is cheaper than repainting everything; 0
            // stands in when there is nothing to divide by.
            std::printf ("%-28s %5d%% %9.2f%% %13.2f%% %8.3f\n", c.name, width * 100 / EditorLayout::kBaseWidth,
                         refreshed, repainted, repainted > 0.0 ? refreshed / repainted : 0.0);
            // A row takes over 16 s to measure, so it is pushed out at once even when the output
            // goes to a file or a pipe.
            std::fflush (stdout);
        }
    }

    std::printf ("\n");
}
