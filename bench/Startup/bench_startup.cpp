// The cold start of the application against the floor of an empty Qt window: each repetition
// starts `pulsetide --home <fresh folder> --exit-after 0` offscreen (it ends through its normal
// termination as soon as its first screen is shown) or the bare window program beside it
// (shown, then quit after its first frame), both from this build's bin folder, the two sides
// interleaved. Measured per start: the wall time from spawning to reaping the process, its CPU
// time and its peak resident memory (the child's own rusage, which includes the programs it
// waited for). The end prints the medians, their spread and ratios; its last line reads
// "startup: wall ratio <r>, memory ratio <m>".

#include "bench/Support/Comparison.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kApplication = "BM_Application";
constexpr const char *kEmptyWindow = "BM_EmptyWindow";

struct Start
{
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// The environment of both sides: this one, headless.
std::vector<std::string> childEnvironment()
{
    std::vector<std::string> variables;
    for (char **variable = environ; *variable; ++variable) {
        if (std::string(*variable).rfind("QT_QPA_PLATFORM=", 0) != 0)
            variables.emplace_back(*variable);
    }
    variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    return variables;
}

Start run(const std::vector<std::string> &arguments)
{
    static const std::vector<std::string> environment = childEnvironment();
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    // Their lines would only measure the console.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Start start;
    const auto begun = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return start;
    int status = 0;
    rusage usage{};
    // Blocks until the child has gone; its rusage is its own.
    if (wait4(pid, &status, 0, &usage) != pid)
        return start;
    start.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    start.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    start.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes
    start.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return start;
}

std::string besideThisProgram(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name)).toStdString();
}

void measure(benchmark::State &state, const std::function<std::vector<std::string>()> &command,
             const char *warmUpKey)
{
    // The first start of each program pays for reading it from disk.
    pt::bench::warmUpOnce(warmUpKey, [&] { run(command()); });
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> arguments = command();
        state.ResumeTiming();
        const Start start = run(arguments);
        if (!start.ok) {
            state.SkipWithError("the program did not end with status 0");
            return;
        }
        state.SetIterationTime(start.wallSeconds);
        cpu += start.cpuSeconds;
        peak += start.peakMiB;
    }
    const double iterations = double(state.iterations());
    state.counters["cpu_ms"] = cpu * 1000 / iterations;
    state.counters["peak_MiB"] = peak / iterations;
}

void BM_Application(benchmark::State &state)
{
    // A fresh data folder for every start, as on a first launch.
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    measure(
        state,
        [&homes] {
            homes.push_back(std::make_unique<QTemporaryDir>());
            return std::vector<std::string>{besideThisProgram("pulsetide"), "--home",
                                            homes.back()->path().toStdString(), "--exit-after",
                                            "0"};
        },
        kApplication);
}

void BM_EmptyWindow(benchmark::State &state)
{
    measure(
        state, [] { return std::vector<std::string>{besideThisProgram("bench_startup_empty_window")}; },
        kEmptyWindow);
}

double medianOf(const pt::bench::Repetitions *runs, const std::string &counter)
{
    if (!runs || !runs->counters.count(counter))
        return 0;
    return pt::bench::median(runs->counters.at(counter));
}

} // namespace

BENCHMARK(BM_Application)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK(BM_EmptyWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const pt::bench::ComparisonReporter::Side application{"pulsetide", kApplication};
    const pt::bench::ComparisonReporter::Side empty{"empty window", kEmptyWindow};
    reporter.printComparison("Start to first frame and exit (wall)", application, empty);
    reporter.printCounters("CPU and peak resident memory", {application, empty},
                           {"cpu_ms", "peak_MiB"});

    const pt::bench::Repetitions *ours = reporter.repetitions(kApplication);
    const pt::bench::Repetitions *floor = reporter.repetitions(kEmptyWindow);
    const double ourWall = ours ? pt::bench::median(ours->seconds) : 0;
    const double floorWall = floor ? pt::bench::median(floor->seconds) : 0;
    const double floorCpu = medianOf(floor, "cpu_ms");
    const double floorPeak = medianOf(floor, "peak_MiB");
    if (floorCpu > 0)
        std::printf("  CPU ratio %.2f\n", medianOf(ours, "cpu_ms") / floorCpu);
    std::printf("startup: wall ratio %.2f, memory ratio %.2f\n",
                floorWall > 0 ? ourWall / floorWall : 0.0,
                floorPeak > 0 ? medianOf(ours, "peak_MiB") / floorPeak : 0.0);
    benchmark::Shutdown();
    return 0;
}
