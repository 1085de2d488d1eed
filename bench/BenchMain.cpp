#include "MemoryFigures.h"
#include "RatioReporter.h"
#include "support/BareXServer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    const juce::ScopedJuceInitialiser_GUI juce;
    BareXServer::ignoreXErrors();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printMemoryFigures();
    benchmark::Shutdown();
    return 0;
}
