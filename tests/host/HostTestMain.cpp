#include "HostedMarlune.h"
#include "StderrAssertionWatch.h"
#include "XErrorGuard.h"
#include "support/AssertionCatcher.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
    // Tests of what only one format has. VST3 only: the component's class ID and its own state interface; mono
    // layouts and a sidechain the host switches off, which Marlune.vst3 negotiates while Marlune.lv2 declares
    // stereo ports that a host always connects; processing before the host prepared the plug-in, which an LV2
    // host cannot do (it must activate the plug-in first); non-finite input, on which the framework's LV2 client
    // asserts in Debug builds; and resizing the window from the host's side, which the framework's LV2 hosting
    // does not pass on to the plug-in's UI (the UI stays at its size). LV2 only: the bundle's Turtle files and the
    // two formats side by side.
    constexpr const char* kVst3Only = "PluginIdentity.ComponentClassId*:ConformanceStateThreads.*"
                                      ":Modes/HostTriggers.*mono*:AudioModeThreshold.*:AudioModeWithoutSidechain.*"
                                      ":HostTriggerFeedback.AudioModeWithTheSidechainDisabled*"
                                      ":ConformanceMisbehaviour.ProcessingBeforePreparation*"
                                      ":Modes/ConformanceHostileInput.NonFiniteInput*:Requests/EditorResizing.*";
    constexpr const char* kLv2Only = "Lv2*";

    /** `--format=lv2` runs the suite against Marlune.lv2; the default is Marlune.vst3. The other format's own
        tests are left out, of the listing too, so that CTest registers only what applies. */
    HostedMarlune::Format takeFormatOption (int argc, char** argv)
    {
        auto format = HostedMarlune::Format::vst3;

        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], "--format=lv2") == 0)
                format = HostedMarlune::Format::lv2;

        std::string filter = GTEST_FLAG_GET (filter);
        filter += filter.find ('-') == std::string::npos ? "-" : ":";
        filter += format == HostedMarlune::Format::lv2 ? kVst3Only : kLv2Only;
        GTEST_FLAG_SET (filter, filter);
        return format;
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    HostedMarlune::setFormat (takeFormatOption (argc, argv));

    // Listing the tests must work without an X server, so only a real run brings up the framework.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    StderrAssertionWatch pluginAssertions;
    auto result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        XErrorGuard::ignoreErrors();
        const AssertionCatcher catcher;
        result = RUN_ALL_TESTS();
        HostedMarlune::releaseFormats();
    }

    // Unloading the module at shutdown runs the plug-in's leak checks.
    const auto atShutdown = pluginAssertions.takeAssertions();

    for (const auto& line : atShutdown)
        std::cout << "The plug-in reported at shutdown: " << line << std::endl;

    return atShutdown.empty() ? result : 1;
}
