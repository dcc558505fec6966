#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace pt::bench {

// The repetitions of one benchmark: wall seconds per iteration and each counter, one value per
// repetition.
struct Repetitions
{
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
};

double median(std::vector<double> values);

// A console reporter that also keeps every repetition of every benchmark, so that a program can
// set the code it measures beside the floor it measured with it: by the median of each side,
// with the spread of its repetitions, and never by a single run.
class ComparisonReporter : public benchmark::ConsoleReporter
{
public:
    // Counters as columns; colours only on a terminal.
    ComparisonReporter();

    void ReportRuns(const std::vector<Run> &runs) override;

    struct Side
    {
        std::string label;
        std::string benchmark; // the benchmark's function name
    };

    // For each side: median, lowest and highest repetition of the wall time per iteration;
    // then the ratio of the medians, and the widest ratio the repetitions allow.
    void printComparison(const std::string &what, const Side &ours, const Side &floor) const;
    // The median of each counter for each side, one row per side.
    void printCounters(const std::string &what, const std::vector<Side> &sides,
                       const std::vector<std::string> &counters) const;

    // One closing line: "<what>: ratio <r> (goal at most <goal>)", the ratio of the medians;
    // "<what>: ratio - (...)" when a side did not run.
    void printRatio(const std::string &what, const Side &ours, const Side &floor,
                    double goal) const;
    // The same line without a goal: "<what>: ratio <r>", or "<what>: ratio - (a side did not
    // run)".
    void printRatio(const std::string &what, const Side &ours, const Side &floor) const;

    const Repetitions *repetitions(const std::string &benchmark) const;
    // The largest value of a counter over a benchmark's repetitions (a worst case, such as the
    // longest stall), and how many repetitions gave it; -1 and 0 when there is none.
    double largest(const std::string &benchmark, const std::string &counter,
                   size_t *repetitionCount = nullptr) const;

private:
    std::map<std::string, Repetitions> m_runs;
};

// Runs the benchmarks the arguments select into the reporter, with the repetitions of all of them
// interleaved in random order unless the arguments say otherwise: the code and its floor then
// meet the same moments of a busy machine instead of one side running through a quiet minute and
// the other a loud one.
void runInterleaved(int argc, char **argv, ComparisonReporter &reporter);

// The machine's load average over the last minute, or -1 where it cannot be read: printed
// beside figures that a busy machine moves.
double loadAverage();

// A warm-up that runs once per benchmark process, before the first measured repetition: a
// first run that pays for a cold server, cache or page-in would otherwise count.
template <typename Block> void warmUpOnce(const char *key, Block &&block)
{
    static std::map<std::string, bool> done;
    if (done[key])
        return;
    done[key] = true;
    block();
}

} // namespace pt::bench
