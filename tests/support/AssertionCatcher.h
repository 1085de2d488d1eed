#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Turns every JUCE assertion (logged through juce::Logger in test builds) into a failure of the test that
    tripped it, whichever thread it came from. */
class AssertionCatcher final : private juce::Logger
{
public:
    AssertionCatcher() { juce::Logger::setCurrentLogger (this); }
    ~AssertionCatcher() override { juce::Logger::setCurrentLogger (nullptr); }

private:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
        else
            std::cerr << message << std::endl;
    }
};
