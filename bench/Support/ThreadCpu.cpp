/*
 * Meters processor time by thread group from Linux /proc. Threads are found by name or id and
 * registered with addThread(). start() and stop() bracket a measured stretch, adding each group's
 * run time, the summed run-queue wait and the process CPU time between two samples. The sums build
 * up over several brackets until reset(), and setCpuCounters() turns them into microseconds per
 * item.
 */
#include "bench/Support/ThreadCpu.h"

#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace pt::bench {

namespace {

// schedstat holds the time the thread ran and the time it waited on a run queue for a
// processor, in nanoseconds; finer than the clock ticks of /proc/<tid>/stat.
std::pair<double, double> threadRanAndWaited(int threadId)
{
    std::ifstream file("/proc/self/task/" + std::to_string(threadId) + "/schedstat");
    unsigned long long ranNs = 0;
    unsigned long long waitedNs = 0;
    // A thread that has exited has no file, so it reads as 0 run and 0 wait.
    if (!(file >> ranNs >> waitedNs))
        return {0, 0};
    return {double(ranNs) / 1e9, double(waitedNs) / 1e9};
}

std::string threadName(int threadId)
{
    std::ifstream file("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

std::vector<int> liveThreads()
{
    std::vector<int> ids;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (const dirent *entry = readdir(dir)) {
        // Skips the . and .. entries; every other entry is a thread id.
        if (entry->d_name[0] != '.')
            ids.push_back(std::atoi(entry->d_name));
    }
    closedir(dir);
    return ids;
}

} // namespace

int ThreadCpuMeter::currentThreadId()
{
    return int(syscall(SYS_gettid));
}

std::vector<int> ThreadCpuMeter::threadsNamed(const std::string &name)
{
    std::vector<int> ids;
    for (const int id : liveThreads()) {
        if (threadName(id) == name)
            ids.push_back(id);
    }
    return ids;
}

void ThreadCpuMeter::addThread(const std::string &group, int threadId)
{
    m_groupOfThread[threadId] = group;
    // emplace keeps a group's sum when another thread joins it, and a thread added again moves to
    // the new group.
    m_groupSeconds.emplace(group, 0.0);
}

ThreadCpuMeter::Sample ThreadCpuMeter::sample() const
{
    Sample sample;
    for (const auto &[id, group] : m_groupOfThread) {
        const auto [ran, waited] = threadRanAndWaited(id);
        sample.threadSeconds[id] = ran;
        sample.threadWaitSeconds[id] = waited;
    }
    timespec process{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    sample.processSeconds = double(process.tv_sec) + double(process.tv_nsec) / 1e9;
    return sample;
}

void ThreadCpuMeter::start()
{
    m_started = sample();
}

void ThreadCpuMeter::stop()
{
    const Sample now = sample();
    for (const auto &[id, seconds] : now.threadSeconds) {
        const auto before = m_started.threadSeconds.find(id);
        // Only threads sampled at both ends count, so a thread registered between start() and
        // stop() adds nothing to this bracket.
        if (before != m_started.threadSeconds.end())
            m_groupSeconds[m_groupOfThread.at(id)] += seconds - before->second;
    }
    for (const auto &[id, seconds] : now.threadWaitSeconds) {
        const auto before = m_started.threadWaitSeconds.find(id);
        if (before != m_started.threadWaitSeconds.end())
            m_waitSeconds += seconds - before->second;
    }
    m_processSeconds += now.processSeconds - m_started.processSeconds;
}

void ThreadCpuMeter::reset()
{
    // Zeroes the sums but keeps the groups and the registered threads.
    for (auto &[group, seconds] : m_groupSeconds)
        seconds = 0;
    m_processSeconds = 0;
    m_waitSeconds = 0;
}

std::map<std::string, double> ThreadCpuMeter::groupSeconds() const
{
    return m_groupSeconds;
}

void setCpuCounters(benchmark::State &state, const ThreadCpuMeter &meter, double itemsPerIteration)
{
    // Converts seconds to microseconds per item: 2 s over 1000 iterations of 4 items gives 2 × 1e6
    // / 4000 = 500 µs.
    const double perItem = 1e6 / (double(state.iterations()) * itemsPerIteration);
    double threads = 0;
    for (const auto &[group, seconds] : meter.groupSeconds()) {
        state.counters[group + "_us"] = seconds * perItem;
        threads += seconds;
    }
    // The sum of all groups' time, shown beside the whole process's CPU time.
    state.counters["threads_us"] = threads * perItem;
    state.counters["wait_us"] = meter.waitSeconds() * perItem;
    state.counters["process_us"] = meter.processSeconds() * perItem;
}

} // namespace pt::bench
