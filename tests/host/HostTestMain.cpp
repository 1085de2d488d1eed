#include "HostedMarlune.h"
#include "StderrAssertionWatch.h"
#include "XErrorGuard.h"
#include "support/AssertionCatcher.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
    /** `--format=lv2` runs the suite against Marlune.lv2; the default is Marlune.vst3. A run leaves out the other
        format's own tests (see tests/host/CMakeLists.txt). */
    HostedMarlune::Format takeFormatOption (int argc, char** argv)
    {
        auto format = HostedMarlune::Format::vst3;

        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], "--format=lv2") == 0)
                format = HostedMarlune::Format::lv2;

        // Listing leaves the filter to the caller: CTest's discovery lists without the run's arguments and filters
        // each format's listing itself.
        if (GTEST_FLAG_GET (list_tests))
            return format;

        std::string filter = GTEST_FLAG_GET (filter);
        filter += filter.find ('-') == std::string::npos ? "-" : ":";
        filter += format == HostedMarlune::Format::lv2 ? MARLUNE_VST3_ONLY_TESTS : MARLUNE_LV2_ONLY_TESTS;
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
