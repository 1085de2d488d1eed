/*
 * Collects the fastest CPU time of each benchmark while runs are reported, and at the end prints
 * the times beside the baselines of their groups. The ratios wait for Finalize because a baseline
 * may be reported after the benchmarks that are divided by it. Benchmarks whose names begin with
 * Engine are also held to the time of one particular baseline.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // Aggregates such as mean and median arrive as runs too, and would otherwise compete for
        // the minimum.
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;

        const auto name = run.benchmark_name();
        // The adjusted time is per iteration in the run's own unit: 2.5 us gives 2.5 * 1e9 / 1e6 =
        // 2500 ns.
        const auto nanoseconds = run.GetAdjustedCPUTime() * 1.0e9 / benchmark::GetTimeUnitMultiplier (run.time_unit);
        const auto known = std::find_if (figures.begin(), figures.end(), [&] (const Figure& f) { return f.name == name; });

        if (known == figures.end())
            figures.push_back ({ name, nanoseconds });
        else
            known->nanoseconds = std::min (known->nanoseconds, nanoseconds);
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();

    // The pointers stay valid because figures does not grow from here on.
    std::map<std::string, std::vector<const Figure*>> baselines;

    for (const auto& figure : figures)
    {
        const auto slash = figure.name.find ('/');
        if (slash != std::string::npos && figure.name.compare (slash + 1, 8, "Baseline") == 0)
            baselines[figure.name.substr (0, slash)].push_back (&figure);
    }

    std::printf ("\n%-48s %14s  %s\n", "benchmark", "CPU ns/iter", "ratio to the baselines of its group");

    for (const auto& figure : figures)
    {
        std::printf ("%-48s %14.1f ", figure.name.c_str(), figure.nanoseconds);
        const auto group = baselines.find (figure.name.substr (0, figure.name.find ('/')));

        if (group != baselines.end())
            for (const auto* baseline : group->second)
                std::printf ("  %.2fx %s", figure.nanoseconds / baseline->nanoseconds, baseline->name.c_str());

        std::printf ("\n");
    }

    // The engine must cost no more than the bare filtering kernel of its own group.
    for (const auto& figure : figures)
    {
        const auto slash = figure.name.find ('/');

        if (figure.name.rfind ("Engine", 0) != 0 || figure.name.compare (slash + 1, 8, "Baseline") == 0)
            continue;

        // Engine/X is held against Engine/BaselineWithSplits; a group without a benchmark of
        // exactly that name is passed over.
        const auto kernel = std::find_if (figures.begin(), figures.end(), [&] (const Figure& f)
                                          { return f.name == figure.name.substr (0, slash + 1) + "BaselineWithSplits"; });

        if (kernel != figures.end() && figure.nanoseconds > kernel->nanoseconds)
            std::printf ("FAIL %s costs %.2fx its kernel (at most 1.00x)\n", figure.name.c_str(),
                         figure.nanoseconds / kernel->nanoseconds);
    }
}
