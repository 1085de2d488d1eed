#include "HostEditorWindow.h"
#include "HostedMarlune.h"
#include "StateText.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    void expectPluginWindowMatchesHost (const HostEditorWindow& window)
    {
        const auto host = window.getSize();
        const auto plugin = window.settledPluginWindowSize();

        ASSERT_TRUE (plugin.has_value()) << "the plug-in put no window into the host's embedding";
        EXPECT_EQ (plugin->width, host.getWidth());
        EXPECT_EQ (plugin->height, host.getHeight());
    }

    struct SizeRequest
    {
        int width;
        int height;
        bool withinLimitsAndRatio;   // 624..1560 wide at 780 : 446, which every editor of this plug-in takes as is
    };

    void PrintTo (const SizeRequest& r, std::ostream* os)
    {
        *os << r.width << " x " << r.height;
    }

    class EditorResizing : public testing::TestWithParam<SizeRequest>
    {
    };
}

TEST (HostEditor, OpensInARealWindowWithThePluginsViewInside)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    const HostEditorWindow window (hosted.getInstance());
    ASSERT_NE (window.getEditor(), nullptr);
    EXPECT_GT (window.getSize().getWidth(), 0);
    EXPECT_GT (window.getSize().getHeight(), 0);
    expectPluginWindowMatchesHost (window);
}

TEST_P (EditorResizing, SettlesOnASizeTheHostAndThePluginAgreeOn)
{
    const auto& request = GetParam();
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();

    HostEditorWindow window (hosted.getInstance());
    ASSERT_NE (window.getEditor(), nullptr);

    const auto accepted = window.requestSize (request.width, request.height);
    EXPECT_GT (accepted.getWidth(), 0);
    EXPECT_GT (accepted.getHeight(), 0);
    expectPluginWindowMatchesHost (window);

    if (request.withinLimitsAndRatio)
    {
        EXPECT_EQ (accepted.getWidth(), request.width);
        EXPECT_NEAR (accepted.getHeight(), request.height, 1);
    }

    // What the plug-in accepted once it accepts again unchanged.
    EXPECT_EQ (window.requestSize (accepted.getWidth(), accepted.getHeight()), accepted);
    expectPluginWindowMatchesHost (window);
}

INSTANTIATE_TEST_SUITE_P (Requests, EditorResizing,
                          testing::Values (SizeRequest { 1000, 572, true },
                                           SizeRequest { 624, 357, true },
                                           SizeRequest { 1560, 892, true },
                                           SizeRequest { 780, 446, true },
                                           SizeRequest { 300, 200, false },
                                           SizeRequest { 3000, 2000, false },
                                           SizeRequest { 1000, 300, false },
                                           SizeRequest { 700, 900, false }));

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
    const auto before = hosted.savePluginChunk();

    const auto audio = TestSignals::noise (2, 512, 0.3f);

    for (int opening = 0; opening < 10; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening + 1));

        const HostEditorWindow window (hosted.getInstance());
        ASSERT_NE (window.getEditor(), nullptr);
        expectPluginWindowMatchesHost (window);

        // The host keeps processing while the window is up.
        hosted.process (audio);
    }

    EXPECT_EQ (hosted.getInstance().getActiveEditor(), nullptr);
    EXPECT_EQ (hosted.savePluginChunk(), before);

    const auto root = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("editorWidth"), 1000);
    ASSERT_NE (root->getChildByName ("PresetBank"), nullptr);
    EXPECT_EQ (root->getChildByName ("PresetBank")->getChildElement (3)->getStringAttribute ("modified"), "1");
}
