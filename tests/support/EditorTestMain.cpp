#include "AssertionCatcher.h"
#include "BareXServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Only the real run needs the framework; listing the tests must work without it.
    const juce::ScopedJuceInitialiser_GUI juce;
    BareXServer::ignoreXErrors();
    const AssertionCatcher catcher;
    return RUN_ALL_TESTS();
}
