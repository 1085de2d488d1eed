#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

/** Prints the usual console table, then every figure (CPU time, steadier than wall time on a busy machine) as a
    ratio to its group's baselines measured in the same run. A benchmark named "Group/Baseline..." is a baseline
    for the benchmarks of "Group/", each with its own column. With repetitions each figure is its fastest run:
    other load on the machine only ever adds time. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure
    {
        std::string name;
        double nanoseconds;
    };

    std::vector<Figure> figures;
};
