#include "HostEditorWindow.h"
#include "HostedMarlune.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout stereoWithSidechain (const Set& sidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { Set::stereo(), sidechain };
        layout.outputBuses = { Set::stereo() };
        return layout;
    }

    /** Pixels of the plug-in's window near cream in the curve view's hint title, where "NO SIDECHAIN SIGNAL" is
        written; at the design size window pixels are design units. */
    int creamPixelsOfTheHint (const HostEditorWindow& window)
    {
        const auto pixels = window.capturePluginWindow();

        if (! pixels.has_value() || pixels->size.width != 780)
        {
            ADD_FAILURE() << "the plug-in's window could not be read at its design size";
            return -1;
        }

        // The curve view's plot spans x 218 to 748, its middle is at y 201 and the title sits above it; the middle
        // 300 pixels keep clear of the END line.
        auto count = 0;

        for (int y = 183; y < 201; ++y)
        {
            for (int x = 333; x < 633; ++x)
            {
                // Nothing else in the view comes this close to cream there: the curve is yellow, the traces darker.
                const auto rgb = pixels->at (x, y);
                const auto distance = std::abs ((int) ((rgb >> 16) & 0xff) - 0xf4) + std::abs ((int) ((rgb >> 8) & 0xff) - 0xf3)
                                    + std::abs ((int) (rgb & 0xff) - 0xe9);
                count += distance <= 120 ? 1 : 0;
            }
        }

        return count;
    }
}

TEST (HostTriggerFeedback, AudioModeWithTheSidechainDisabledShowsTheHintUntilKicksArrive)
{
    HostedMarlune hosted (48000.0, 512);
    ASSERT_TRUE (hosted.setLayout (stereoWithSidechain (Set::disabled())));
    hosted.prepare();
    hosted.setParameter ("Mode", 1.0f);
    hosted.process (TestSignals::constant (2, 4800, 0.25f));

    const HostEditorWindow window (hosted.getInstance());
    ASSERT_NE (window.getEditor(), nullptr);
    HostEditorWindow::runMessageLoop (300);
    EXPECT_GT (creamPixelsOfTheHint (window), 40) << "NO SIDECHAIN SIGNAL";

    // The host connects the sidechain, as a user routing the kick does, and kicks play.
    hosted.getInstance().releaseResources();
    ASSERT_TRUE (hosted.setLayout (stereoWithSidechain (Set::mono())));
    hosted.prepare();
    HostEditorWindow::runMessageLoop (300);
    EXPECT_GT (creamPixelsOfTheHint (window), 40) << "a connected but silent sidechain";

    auto input = TestSignals::constant (3, 48000, 0.25f);
    input.clear (2, 0, input.getNumSamples());
    TestSignals::addKicks (input, 2, 1, 48000.0, { 4800, 28800 }, 0.9f);
    hosted.process (input);
    HostEditorWindow::runMessageLoop (300);
    EXPECT_EQ (creamPixelsOfTheHint (window), 0);
}
