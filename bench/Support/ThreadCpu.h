#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace pt::bench {

// CPU time of this process's threads (Linux, from /proc/self/task/<tid>/schedstat), so that a
// benchmark can say which of its threads did the work, not only how long the run took.
class ThreadCpuMeter
{
public:
    // The calling thread's id, as /proc names it.
    static int currentThreadId();
    // The ids of this process's live threads whose name (as `comm` shows it) is `name`.
    static std::vector<int> threadsNamed(const std::string &name);

    // Counts the thread under `group`. A thread in no group adds to no group.
    void addThread(const std::string &group, int threadId);

    // Between start() and stop() the CPU time of each group's threads adds up; intervals
    // accumulate until reset().
    void start();
    void stop();
    void reset();

    // Seconds of CPU per group, and for the whole process, over the measured intervals.
    std::map<std::string, double> groupSeconds() const;
    double processSeconds() const { return m_processSeconds; }
    // Seconds the meter's threads waited, ready to run, for a processor: on a busy machine, the
    // time other work took from them.
    double waitSeconds() const { return m_waitSeconds; }

private:
    struct Sample
    {
        std::map<int, double> threadSeconds;
        std::map<int, double> threadWaitSeconds;
        double processSeconds = 0;
    };
    Sample sample() const;

    std::map<int, std::string> m_groupOfThread;
    Sample m_started;
    std::map<std::string, double> m_groupSeconds;
    double m_processSeconds = 0;
    double m_waitSeconds = 0;
};

// Sets the counters "<group>_us" of each group, "threads_us" of the groups together and
// "process_us" of the whole process: CPU microseconds per item, one iteration processing
// `itemsPerIteration` items; and "wait_us", the groups' run-queue wait per item.
void setCpuCounters(benchmark::State &state, const ThreadCpuMeter &meter, double itemsPerIteration);

} // namespace pt::bench
