#include "MemoryFigures.h"
#include "RatioReporter.h"
#include "WindowCpuFigures.h"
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
    // Memory first, so that the first instance measured really is the first in the process. MARLUNE_BENCH_FIGURES=0
    // leaves both out, for quick runs of the kernels.
    if (juce::SystemStats::getEnvironmentVariable ("MARLUNE_BENCH_FIGURES", "1") != "0")
    {
        printMemoryFigures();
        printWindowCpuFigures();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
