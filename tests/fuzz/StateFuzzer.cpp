#include "StateOracle.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace
{
    /** A tripped framework assertion is a finding like any crash. */
    class AbortOnAssertion final : private juce::Logger
    {
    public:
        AbortOnAssertion() { juce::Logger::setCurrentLogger (this); }
        ~AbortOnAssertion() override { juce::Logger::setCurrentLogger (nullptr); }

    private:
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;

            if (message.startsWith ("JUCE Assertion failure"))
                std::abort();
        }
    };

    struct Harness
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        AbortOnAssertion logger;
        StateOracle oracle;
    };

    Harness* harness = nullptr;
}

// The entry points libFuzzer looks for.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();

    // libFuzzer ends with exit(): release the instances first, or the leak detector reports them.
    std::atexit ([] { delete harness; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto problem = harness->oracle.check (data, (int) size);

    if (problem.isNotEmpty())
    {
        std::cerr << "State invariant broken: " << problem << std::endl;
        std::abort();
    }

    return 0;
}
