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

    const juce::ScopedJuceInitialiser_GUI juce;
    XErrorGuard::ignoreErrors();
    const AssertionCatcher catcher;
    return RUN_ALL_TESTS();
}
