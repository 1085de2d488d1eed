#include "StderrAssertionWatch.h"
#include "XErrorGuard.h"
#include "support/AssertionCatcher.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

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
    }

    // Unloading the module at shutdown runs the plug-in's leak checks.
    const auto atShutdown = pluginAssertions.takeAssertions();

    for (const auto& line : atShutdown)
        std::cout << "The plug-in reported at shutdown: " << line << std::endl;

    return atShutdown.empty() ? result : 1;
}
