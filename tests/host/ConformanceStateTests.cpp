/*
 * Checks that a saved state brings the plug-in back exactly, and that saving stays consistent
 * while other threads are busy. The round-trip test saves once, scrambles curves, selection, width
 * and parameters, restores the first save and expects the same bytes again. The thread test
 * alternates two known states on the message thread while audio runs, an editor is open and a
 * second thread saves. Its saves are then reduced to their curve and bank nodes and matched
 * against the two states. Reference chunks come from the plug-in's own save, because hand-built
 * XML need not match it byte for byte.
 */
#include "ConformanceSupport.h"
#include "HostEditorWindow.h"
#include "StateText.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wsign-conversion", "-Wfloat-equal", "-Wextra", "-Wunused-parameter",
                                     "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wcast-align")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    // Gives null when the data is not in JUCE's binary XML form, so callers test the result before
    // using it.
    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& chunk)
    {
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    juce::String number (float value)
    {
        return juce::var ((double) value).toString();
    }

    /** A valid curve of two to eight points with random levels and bends. */
    void writeRandomPoints (juce::XmlElement& node, juce::Random& random)
    {
        node.deleteAllChildElements();
        const auto count = 2 + random.nextInt (7);

        std::vector<float> steps;
        // Steps lie between 0.1 and 1.1, so neighbouring points never share an x. With eight
        // points the narrowest gap after scaling is about 0.1 / 6.7 = 0.015.
        for (int i = 1; i < count; ++i)
            steps.push_back (0.1f + random.nextFloat());

        const auto total = std::accumulate (steps.begin(), steps.end(), 0.0f);
        auto x = 0.0f;

        for (int i = 0; i < count; ++i)
        {
            auto* point = node.createNewChildElement ("P");
            // The last point is written as exactly 1, because the running sum of rounded steps may
            // end slightly beside it.
            point->setAttribute ("x", number (i == count - 1 ? 1.0f : x));
            point->setAttribute ("y", number (random.nextFloat()));
            // Spreads the bend from -3 up to just below 3.
            point->setAttribute ("bend", number (6.0f * random.nextFloat() - 3.0f));

            if (i < count - 1)
                x += steps[(size_t) i] / total;
        }
    }

    /** The saved state with every shape of the bank, the active curve, the selection and the width replaced. */
    juce::MemoryBlock randomisedBankChunk (const juce::MemoryBlock& saved, juce::Random& random)
    {
        auto xml = decode (saved);
        jassert (xml != nullptr);

        // nextInt excludes its limit, and the + 1 makes 1560 reachable: 624 + 936.
        xml->setAttribute ("editorWidth", 624 + random.nextInt (1560 - 624 + 1));

        // Only the points are replaced. The "modified" attribute of a shape is left as it was, so
        // countEditedShapes depends on what the plug-in writes when it saves.
        if (auto* bank = xml->getChildByName ("PresetBank"))
            for (auto* shape : bank->getChildWithTagNameIterator ("Shape"))
                writeRandomPoints (*shape, random);

        if (auto* curve = xml->getChildByName ("Curve"))
        {
            // Ranges from -1 to kNumPresets - 1. The starting case with a custom curve uses -1 as
            // well.
            curve->setAttribute ("preset", random.nextInt (kNumPresets + 1) - 1);
            curve->setAttribute ("modified", 1);
            writeRandomPoints (*curve, random);
        }

        return StateText::toChunk (*xml);
    }

    // Data that cannot be decoded, a missing bank and a shape without the attribute all count as
    // nothing edited.
    int countEditedShapes (const juce::MemoryBlock& chunk)
    {
        auto edited = 0;

        if (const auto xml = decode (chunk))
            if (const auto* bank = xml->getChildByName ("PresetBank"))
                for (const auto* shape : bank->getChildWithTagNameIterator ("Shape"))
                    edited += shape->getBoolAttribute ("modified") ? 1 : 0;

        return edited;
    }

    /** What the host shows for every parameter. A switch keeps whatever normalised value the host last sent
        it while it means the same, so the values the host shows are compared, not the raw numbers. */
    std::vector<juce::String> parameterTexts (juce::AudioPluginInstance& instance)
    {
        std::vector<juce::String> texts;

        for (auto* parameter : Conformance::pluginParameters (instance))
            texts.push_back (parameter->getCurrentValueAsText());

        return texts;
    }

    // The two mode flags repeat what the settings say, for expectedLatency to use. Change them
    // together with the settings: customNoteCase sets noteTrigger to 1 and so must pass noteMode
    // as true, which gives 288 samples at 48 kHz.
    struct StartCase
    {
        const char* description;
        StateText::Settings settings;
        bool audioMode;
        bool noteMode;
        juce::int64 seed;
    };

    void PrintTo (const StartCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    StartCase editedAudioCase()
    {
        return { "AUDIO with preset 3 edited", StateText::editedPreset (3, 62.5f, 1.0f, 2.0f, -31.0f, 1111), true, false,
                 0x73746174 };
    }

    StartCase customNoteCase()
    {
        StateText::Settings s;
        s.amount = 12.0f;
        s.noteTrigger = 1.0f;
        s.rate = 0.0f;
        s.editorWidth = 700;
        s.preset = -1;
        s.edited = StateText::makeEditedCurve();
        return { "NOTE with a custom curve", s, false, true, 4242 };
    }

    class ConformanceStateRoundTrip : public testing::TestWithParam<StartCase>
    {
    };
}

TEST_P (ConformanceStateRoundTrip, RestoringTheFirstSaveUndoesEveryRandomChange)
{
    constexpr double sampleRate = 48000.0;
    const auto& c = GetParam();
    SCOPED_TRACE ("seed " + juce::String (c.seed));

    HostedMarlune hosted (sampleRate, 256);
    hosted.prepare();
    // The block and the short message loop after the restore give both threads a chance to act on
    // the new state before the reference save is taken.
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (c.settings)));
    hosted.process (Conformance::makeDrive (hosted.getInstance(), 256, sampleRate));
    HostEditorWindow::runMessageLoop (20);

    const auto first = hosted.savePluginChunk();
    const auto firstValues = parameterTexts (hosted.getInstance());
    const auto latency = Conformance::expectedLatency (sampleRate, c.audioMode, c.noteMode);
    ASSERT_EQ (hosted.waitForLatency (latency), latency);

    juce::Random random (c.seed);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        // Each round starts from the first save, not from the previous round, but the generator
        // runs on, so the rounds differ. The chunk replaces curves, selection and width, and the
        // next call replaces the parameter values on top of it.
        hosted.restorePluginChunk (randomisedBankChunk (first, random));
        Conformance::randomiseParameters (hosted.getInstance(), random);
        hosted.process (Conformance::makeDrive (hosted.getInstance(), 512, sampleRate));
        HostEditorWindow::runMessageLoop (20);

        const auto changed = hosted.savePluginChunk();
        ASSERT_NE (changed, first) << "the random state did not get in, so restoring proves nothing";
        // More than half of the bank must come back as edited, which shows that the random shapes
        // were taken in and not just the parameters.
        EXPECT_GT (countEditedShapes (changed), kNumPresets / 2);

        hosted.restorePluginChunk (first);
        hosted.process (Conformance::makeDrive (hosted.getInstance(), 256, sampleRate));
        HostEditorWindow::runMessageLoop (20);

        // Compares whole chunks, so the editor width and the curve points have to return along
        // with the parameters.
        EXPECT_EQ (hosted.savePluginChunk(), first);
        EXPECT_EQ (parameterTexts (hosted.getInstance()), firstValues);
        EXPECT_EQ (hosted.waitForLatency (latency), latency);
    }
}

INSTANTIATE_TEST_SUITE_P (ConformanceStartingStates, ConformanceStateRoundTrip,
                          testing::Values (StartCase { "defaults", {}, false, false, 1 }, editedAudioCase(),
                                           customNoteCase()));

namespace
{
    // getExtensions calls the visitor back for the format the instance has; for anything but VST3
    // the pointer stays null. No reference is taken, so the result is good only as long as the
    // instance.
    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    /** A host's background thread that keeps saving the plug-in's state straight from its VST3 component, as
        hosts making backups or undo points do. Setting a state is for the message thread only: once a host has
        given it a run loop, the framework's VST3 client asserts on any other thread. */
    class SavingThread
    {
    public:
        explicit SavingThread (juce::AudioPluginInstance& instance)
            : thread ([this, &instance] { run (instance); })
        {
        }

        ~SavingThread() { stop(); }

        // Clears the flag, then joins, and only then reads the saves, which is why the vector
        // needs no lock. A second call finds nothing to join and returns the same saves, so the
        // destructor may follow an explicit stop.
        std::vector<juce::MemoryBlock> stop()
        {
            keepRunning = false;

            if (thread.joinable())
                thread.join();

            return saves;
        }

    private:
        void run (juce::AudioPluginInstance& instance)
        {
            auto* component = componentOf (instance);

            // Without a component the loop body never runs and the list of saves stays empty.
            while (keepRunning.load() && component != nullptr)
            {
                Steinberg::MemoryStream stream;

                // A save that the component reports as failed is dropped, not stored as an empty
                // chunk.
                if (component->getState (&stream) == Steinberg::kResultTrue)
                    saves.emplace_back (stream.getData(), (size_t) stream.getSize());

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        std::atomic<bool> keepRunning { true };
        std::vector<juce::MemoryBlock> saves;
        // Must stay the last member. The thread starts in the initialiser list and uses the flag
        // and the vector at once, so both have to be constructed before it.
        std::thread thread;
    };

    /** The curves and the selection of a saved state: the part written under the bank's lock in one go. */
    juce::String bankPart (const juce::MemoryBlock& chunk)
    {
        const auto xml = decode (chunk);

        // A save that cannot be read or lacks one of the nodes gives an empty string, and so
        // matches no state that has both.
        if (xml == nullptr || xml->getChildByName ("Curve") == nullptr || xml->getChildByName ("PresetBank") == nullptr)
            return {};

        return xml->getChildByName ("Curve")->toString() + xml->getChildByName ("PresetBank")->toString();
    }

    // Passes the settings through a fresh instance, so the chunk has the form the plug-in itself
    // writes and can be compared with later saves.
    juce::MemoryBlock canonicalChunk (const StateText::Settings& settings)
    {
        HostedMarlune source (48000.0, 256);
        source.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));
        return source.savePluginChunk();
    }
}

// Does the restoring on the message thread while the audio and saving threads work on the same
// instance. The two states must differ in their curves, or a mixture of them could not be
// recognised.
TEST (ConformanceStateThreads, StatesSetWhileAudioRunsTheEditorIsOpenAndAnotherThreadSavesStayWhole)
{
    constexpr int kRounds = 15;

    auto second = editedAudioCase().settings;
    second.editorWidth = 1300;
    const std::vector<juce::MemoryBlock> chunks { canonicalChunk (customNoteCase().settings), canonicalChunk (second) };
    ASSERT_NE (bankPart (chunks[0]), bankPart (chunks[1]));

    HostedMarlune hosted (48000.0, 256);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
    hosted.prepare();

    {
        // Declared before the two threads, so that leaving the block early still joins both before
        // the window is destroyed.
        const HostEditorWindow window (hosted.getInstance());
        ASSERT_NE (window.getEditor(), nullptr);

        // Every save from here on must be one of the two states.
        hosted.restorePluginChunk (chunks[1]);

        Conformance::AudioThread audio (hosted.getInstance(), 256);
        SavingThread saver (hosted.getInstance());

        for (int round = 0; round < kRounds; ++round)
        {
            for (const auto& chunk : chunks)
            {
                // The second chunk comes last in each round, so the loop ends on chunks[1]. The
                // width, latency and final save are checked against that state.
                hosted.restorePluginChunk (chunk);
                HostEditorWindow::runMessageLoop (5);
            }
        }

        const auto saves = saver.stop();
        const auto blocks = audio.stop();
        EXPECT_GT (blocks, 0);
        EXPECT_EQ (audio.getUnusableSamples(), 0);

        // A save taken while a state goes in holds one state's curves or the other's, never a mixture.
        ASSERT_FALSE (saves.empty());
        auto mixed = 0;
        for (const auto& save : saves)
            if (const auto part = bankPart (save); part != bankPart (chunks[0]) && part != bankPart (chunks[1]))
                ++mixed;

        EXPECT_EQ (mixed, 0) << "of " << saves.size() << " saves";

        // The editor and the latency report catch up with the last state on the message thread.
        EXPECT_EQ (window.waitForSize ({ 1300, juce::roundToInt (1300 * 446.0 / 780.0) }).getWidth(), 1300);
    }

    EXPECT_EQ (hosted.savePluginChunk(), chunks[1]);
    // The second state is in AUDIO, and 0.016 x 48000 = 768.
    EXPECT_EQ (hosted.waitForLatency (768), 768);
}
