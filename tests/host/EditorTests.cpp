/*
 * Opens the plug-in's editor in a real host window and checks that its size obeys the width limits
 * and the design ratio, and survives closing and reopening. Each test loads its own plug-in
 * instance, prepares it and then builds a window on it, so the window is destroyed before the
 * instance it shows. Sizes reach the editor either through a restored state chunk or through a
 * host-side size request. They are read back from the host component, from the plug-in's own
 * window and from the saved chunk, and these have to agree.
 */
#include "HostEditorWindow.h"
#include "HostedMarlune.h"
#include "StateText.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    // The fatal assertion leaves only this helper, not the test that called it, so a caller
    // carries on after a missing plug-in window.
    void expectPluginWindowMatchesHost (const HostEditorWindow& window)
    {
        const auto host = window.getSize();
        // This runs the message loop in bounded rounds until both sizes agree, so a late resize
        // passes and a lasting mismatch still reaches the comparisons below.
        const auto plugin = window.settledPluginWindowSize();

        ASSERT_TRUE (plugin.has_value()) << "the plug-in put no window into the host's embedding";
        EXPECT_EQ (plugin->width, host.getWidth());
        EXPECT_EQ (plugin->height, host.getHeight());
    }

    constexpr int kMinWidth = 624;
    constexpr int kMaxWidth = 1560;

    // The height follows from the 780 x 446 design size, rounded to a whole pixel: width 1000
    // gives 571.79, so 572, and width 624 gives 356.8, so 357.
    int heightForWidth (int width)
    {
        return juce::roundToInt (width * 446.0 / 780.0);
    }

    struct SizeRequest
    {
        int width;
        int height;
        int expectedWidth;   // 0 where only the limits and the ratio are promised
    };

    // Yields -1 when the chunk cannot be parsed or has no width attribute, a value no accepted
    // width can equal, so the comparison in the test fails instead of passing by accident.
    int savedEditorWidth (HostedMarlune& hosted)
    {
        const auto chunk = hosted.savePluginChunk();
        const auto root = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return root != nullptr ? root->getIntAttribute ("editorWidth", -1) : -1;
    }

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // SizeRequest; without it a failing case would show the struct's raw bytes.
    void PrintTo (const SizeRequest& r, std::ostream* os)
    {
        *os << r.width << " x " << r.height;
    }

    class EditorResizing : public testing::TestWithParam<SizeRequest>
    {
    };
}

TEST (HostEditor, OpensAtTheDesignSizeInARealWindowWithThePluginsViewInside)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    const HostEditorWindow window (hosted.getInstance());
    ASSERT_NE (window.getEditor(), nullptr);
    EXPECT_EQ (window.getSize(), juce::Rectangle<int> (780, 446));
    expectPluginWindowMatchesHost (window);
}

TEST (HostEditor, RestoringAStateWhileOpenResizesTheWindowToItsWidth)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    const HostEditorWindow window (hosted.getInstance());
    ASSERT_NE (window.getEditor(), nullptr);

    StateText::Settings settings;
    settings.editorWidth = 1000;
    // The restore comes after the window is open, so the new width has to travel from the plug-in
    // to a host component that already exists.
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));

    const auto expected = juce::Rectangle<int> (1000, heightForWidth (1000));
    EXPECT_EQ (window.waitForSize (expected), expected);
    expectPluginWindowMatchesHost (window);
}

TEST_P (EditorResizing, SettlesWithinTheLimitsAtTheDesignRatioAndIsRemembered)
{
    const auto& request = GetParam();
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    // Declared outside the block below because the saved state and the reopened window are
    // compared with it after the first window has gone.
    auto accepted = juce::Rectangle<int>();

    {
        HostEditorWindow window (hosted.getInstance());
        ASSERT_NE (window.getEditor(), nullptr);

        accepted = window.requestSize (request.width, request.height);
        expectPluginWindowMatchesHost (window);

        EXPECT_GE (accepted.getWidth(), kMinWidth);
        EXPECT_LE (accepted.getWidth(), kMaxWidth);
        // One pixel of slack allows for the two sides rounding the height differently.
        EXPECT_NEAR (accepted.getHeight(), heightForWidth (accepted.getWidth()), 1);

        if (request.expectedWidth > 0)
        {
            EXPECT_EQ (accepted.getWidth(), request.expectedWidth);
        }

        // What the plug-in accepted once it accepts again unchanged.
        EXPECT_EQ (window.requestSize (accepted.getWidth(), accepted.getHeight()), accepted);
        expectPluginWindowMatchesHost (window);
    }

    // The width goes into the state the host saves, and the next window opens at it.
    EXPECT_EQ (savedEditorWidth (hosted), accepted.getWidth());

    const HostEditorWindow reopened (hosted.getInstance());
    ASSERT_NE (reopened.getEditor(), nullptr);
    EXPECT_EQ (reopened.getSize(), accepted);
}

// Requests at the design ratio name their exact result: 390 is raised to 624 and 3120 is cut to
// 1560. Those off the ratio, such as 1000 x 300, could be settled by either side, so they carry 0
// and skip the exact width check.
INSTANTIATE_TEST_SUITE_P (Requests, EditorResizing,
                          testing::Values (SizeRequest { 1000, 572, 1000 },
                                           SizeRequest { 624, 357, 624 },
                                           SizeRequest { 1560, 892, 1560 },
                                           SizeRequest { 780, 446, 780 },
                                           SizeRequest { 390, 223, 624 },
                                           SizeRequest { 3120, 1784, 1560 },
                                           SizeRequest { 300, 200, 0 },
                                           SizeRequest { 3000, 2000, 0 },
                                           SizeRequest { 1000, 300, 0 },
                                           SizeRequest { 700, 900, 0 }));

TEST (HostEditor, TenReopeningsKeepTheRestoredBankAndWidth)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    StateText::Settings settings;
    settings.editorWidth = 1000;
    settings.preset = 3;
    settings.editedIndex = 3;
    settings.edited = StateText::makeEditedCurve();
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));
    // The reference is saved after the restore and before the first opening, so a change made by
    // any of the openings shows up in the final comparison.
    const auto before = hosted.savePluginChunk();

    const auto audio = TestSignals::noise (2, 512, 0.3f);

    for (int opening = 0; opening < 10; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening + 1));

        // The window lives for one pass of the loop, so each pass is a full open and close on the
        // same instance.
        const HostEditorWindow window (hosted.getInstance());
        ASSERT_NE (window.getEditor(), nullptr);
        EXPECT_EQ (window.getSize(), juce::Rectangle<int> (1000, heightForWidth (1000)));
        expectPluginWindowMatchesHost (window);

        // The host keeps processing while the window is up.
        hosted.process (audio);
    }

    EXPECT_EQ (hosted.getInstance().getActiveEditor(), nullptr);
    EXPECT_EQ (hosted.savePluginChunk(), before);

    // Equal chunks would also result if the restore had never taken effect, so the reference
    // itself is checked for the width and the edited preset.
    const auto root = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("editorWidth"), 1000);
    ASSERT_NE (root->getChildByName ("PresetBank"), nullptr);
    // Child elements count from zero, so index 3 is the entry that editedIndex selected above.
    EXPECT_EQ (root->getChildByName ("PresetBank")->getChildElement (3)->getStringAttribute ("modified"), "1");
}
