/*
 * Collects every repetition of a benchmark run and prints it beside a floor. runInterleaved()
 * starts google benchmark with random interleaving on and this reporter attached. Each
 * ReportRuns() call files wall time per iteration and counter values under the function name. The
 * print methods and largest() then read that store by benchmark name, so they only have content
 * after the run returns.
 */
#include "bench/Support/Comparison.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pt::bench {

double median(std::vector<double> values)
{
    // Takes its argument by value, so sorting leaves the caller's vector alone; an empty set
    // answers 0.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An odd count takes the middle value and an even count the mean of the two middle ones: {3,
    // 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ComparisonReporter::ComparisonReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{
}

namespace {

std::vector<char *> interleavedArguments(int argc, char **argv)
{
    // Static, so the pointer put in the returned vector stays valid after this function returns.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments(argv, argv + argc);
    // Any argument that mentions the flag, whether true or false, leaves the choice to the caller.
    const bool chosen = std::any_of(arguments.begin(), arguments.end(), [](const char *argument) {
        return std::string(argument).find("benchmark_enable_random_interleaving") !=
               std::string::npos;
    });
    if (!chosen)
        arguments.insert(arguments.begin() + 1, interleave);
    // A null entry after the last argument, as argv has; the count passed to Initialize leaves it
    // out.
    arguments.push_back(nullptr);
    return arguments;
}

} // namespace

void runInterleaved(int argc, char **argv, ComparisonReporter &reporter)
{
    std::vector<char *> arguments = interleavedArguments(argc, argv);
    int count = int(arguments.size()) - 1;
    // Initialize takes the count by pointer and may take the flags it knows out of the array.
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

void ComparisonReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Only rows for single repetitions count: aggregate rows such as mean or median, failed
        // runs and runs without iterations are skipped.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        // Keyed by function name, so every repetition of a benchmark lands in one Repetitions,
        // with one entry per repetition.
        Repetitions &kept = m_runs[run.run_name.function_name];
        kept.seconds.push_back(run.real_accumulated_time / double(run.iterations));
        for (const auto &[name, counter] : run.counters)
            kept.counters[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

const Repetitions *ComparisonReporter::repetitions(const std::string &benchmark) const
{
    const auto it = m_runs.find(benchmark);
    return it == m_runs.end() || it->second.seconds.empty() ? nullptr : &it->second;
}

double ComparisonReporter::largest(const std::string &benchmark, const std::string &counter,
                                   size_t *repetitionCount) const
{
    if (repetitionCount)
        *repetitionCount = 0;
    const Repetitions *runs = repetitions(benchmark);
    if (!runs)
        return -1;
    const auto it = runs->counters.find(counter);
    if (it == runs->counters.end() || it->second.empty())
        return -1;
    if (repetitionCount)
        *repetitionCount = it->second.size();
    // No averaging: the single worst repetition is returned, so stalls of 4, 9 and 6 give 9 and a
    // count of 3.
    return *std::max_element(it->second.begin(), it->second.end());
}

double loadAverage()
{
    double load[1] = {-1};
    // getloadavg answers how many samples it filled; anything other than 1 falls back to -1.
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void ComparisonReporter::printComparison(const std::string &what, const Side &ours,
                                         const Side &floor) const
{
    const Repetitions *a = repetitions(ours.benchmark);
    const Repetitions *b = repetitions(floor.benchmark);
    std::printf("\n%s\n", what.c_str());
    for (const auto &[side, runs] : {std::pair{&ours, a}, std::pair{&floor, b}}) {
        if (!runs) {
            std::printf("  %-14s did not run\n", side->label.c_str());
            continue;
        }
        const auto [low, high] = std::minmax_element(runs->seconds.begin(), runs->seconds.end());
        std::printf("  %-14s median %9.1f ms   (lowest %.1f, highest %.1f; %zu repetitions)\n",
                    side->label.c_str(), median(runs->seconds) * 1000, *low * 1000, *high * 1000,
                    runs->seconds.size());
    }
    // The ratio needs both sides and a positive floor median, which also keeps it from dividing by
    // zero.
    if (!a || !b || median(b->seconds) <= 0)
        return;
    const auto [aLow, aHigh] = std::minmax_element(a->seconds.begin(), a->seconds.end());
    const auto [bLow, bHigh] = std::minmax_element(b->seconds.begin(), b->seconds.end());
    // The bounds pair each side's extremes the opposite way: ours at 10..12 ms against a floor at
    // 5..6 ms gives 10/6 = 1.67 .. 12/5 = 2.40.
    std::printf("  ratio of medians %.2f   (widest the repetitions allow: %.2f .. %.2f)\n",
                median(a->seconds) / median(b->seconds), *aLow / *bHigh, *aHigh / *bLow);
}

void ComparisonReporter::printRatio(const std::string &what, const Side &ours, const Side &floor,
                                    double goal) const
{
    const Repetitions *a = repetitions(ours.benchmark);
    const Repetitions *b = repetitions(floor.benchmark);
    if (!a || !b || median(b->seconds) <= 0) {
        std::printf("%s: ratio - (goal at most %.2f; a side did not run)\n", what.c_str(), goal);
        return;
    }
    std::printf("%s: ratio %.2f (goal at most %.2f)\n", what.c_str(),
                median(a->seconds) / median(b->seconds), goal);
}

void ComparisonReporter::printRatio(const std::string &what, const Side &ours,
                                    const Side &floor) const
{
    const Repetitions *a = repetitions(ours.benchmark);
    const Repetitions *b = repetitions(floor.benchmark);
    if (!a || !b || median(b->seconds) <= 0) {
        std::printf("%s: ratio - (a side did not run)\n", what.c_str());
        return;
    }
    std::printf("%s: ratio %.2f\n", what.c_str(), median(a->seconds) / median(b->seconds));
}

void ComparisonReporter::printCounters(const std::string &what, const std::vector<Side> &sides,
                                       const std::vector<std::string> &counters) const
{
    // The header row leaves the label column blank and puts one column per counter.
    std::printf("\n%s (medians of the repetitions)\n  %-14s", what.c_str(), "");
    for (const std::string &counter : counters)
        std::printf(" %14s", counter.c_str());
    std::printf("\n");
    for (const Side &side : sides) {
        const Repetitions *runs = repetitions(side.benchmark);
        std::printf("  %-14s", side.label.c_str());
        for (const std::string &counter : counters) {
            const std::vector<double> *values = nullptr;
            if (runs) {
                const auto it = runs->counters.find(counter);
                values = it == runs->counters.end() ? nullptr : &it->second;
            }
            // A side that did not run, or that lacks the counter, shows "-" in that column.
            if (values)
                std::printf(" %14.2f", median(*values));
            else
                std::printf(" %14s", "-");
        }
        std::printf("\n");
    }
}

} // namespace pt::bench
