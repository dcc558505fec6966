#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace pt::bench {

// A console reporter that also keeps each benchmark's mean wall time per iteration, so a
// program can print how its code compares with the floor it measured beside it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                m_meanSeconds[run.benchmark_name()] =
                    run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The mean of the first benchmark whose name contains the fragment.
    std::optional<double> meanSeconds(const std::string &nameFragment) const
    {
        for (const auto &[name, seconds] : m_meanSeconds) {
            if (name.find(nameFragment) != std::string::npos)
                return seconds;
        }
        return std::nullopt;
    }

    // Prints "<what>: <ours> ms, <floor> ms, ratio r" when both ran.
    void printRatio(const char *what, const std::string &ours, const char *oursLabel,
                    const std::string &floor, const char *floorLabel) const
    {
        const auto a = meanSeconds(ours);
        const auto b = meanSeconds(floor);
        if (!a || !b || *b <= 0)
            return;
        std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.2f\n", what, oursLabel, *a * 1000,
                    floorLabel, *b * 1000, *a / *b);
    }

private:
    std::map<std::string, double> m_meanSeconds;
};

} // namespace pt::bench
