// The cold start of the application against the floor of an empty Qt window: each repetition
// starts `pulsetide --home <fresh folder> --exit-after 0` offscreen (it ends through its normal
// termination as soon as its first screen is shown) or the bare window program beside it
// (shown, then quit after its first frame), both from this build's bin folder, the two sides
// interleaved. Measured per start: the wall time from spawning to reaping the process, its CPU
// time and its peak resident memory (the child's own rusage, which includes the programs it
// waited for). The end prints the medians, their spread and ratios; its line reads
// "startup: wall ratio <r>, memory ratio <m>".
//
// Then a signed-in member's start to the discover grid: the test build started on a data folder
// that holds 10,000 classes, against the same with 25, each timed from spawning to the first
// frame that shows the grid's tiles (the test command "end-after-grid" logs it and ends the
// run). Each folder has a fake server of its own (brand-server, serving that many classes) and
// is made once, outside the timed part, as the application makes it: a sign-in and a summary
// sync against that server, in a child process of this program. The last line reads
// "startup with 10000 classes: wall ratio <r>".

#include "EssentialsRecords/EssentialsTestBundle.h"
#include "Platform/Core/AppPaths.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Program/ProgramService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "bench/Support/Comparison.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kApplication = "BM_Application";
constexpr const char *kEmptyWindow = "BM_EmptyWindow";
constexpr const char *kLargeCatalogue = "BM_SignedInStart10000";
constexpr const char *kSmallCatalogue = "BM_SignedInStart25";
// What the test build logs once the grid's first frame is on screen.
constexpr const char *kGridShown = "Discover grid shown";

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

// Spawns the program; with `line`, its standard error comes through a pipe and the wall time is
// taken when that line arrives (the run must still end with status 0), else when it has gone.
Start run(const std::vector<std::string> &arguments, const char *line = nullptr)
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
    int pipeEnds[2] = {-1, -1};
    if (line && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return Start{};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (line)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Start start;
    const auto begun = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::optional<std::chrono::steady_clock::time_point> lineSeen;
    if (line) {
        ::close(pipeEnds[1]);
        // Read to the end, so that the child never blocks on a full pipe.
        std::string output;
        char buffer[4096];
        for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            output.append(buffer, size_t(n));
            if (!lineSeen && output.find(line) != std::string::npos)
                lineSeen = std::chrono::steady_clock::now();
        }
        ::close(pipeEnds[0]);
    }
    if (spawned != 0)
        return start;
    int status = 0;
    rusage usage{};
    // Blocks until the child has gone; its rusage is its own.
    if (wait4(pid, &status, 0, &usage) != pid)
        return start;
    if (line && !lineSeen)
        return start;
    start.wallSeconds = std::chrono::duration<double>(
                            lineSeen.value_or(std::chrono::steady_clock::now()) - begun)
                            .count();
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
             const char *warmUpKey, const char *line = nullptr)
{
    // The first start of each program pays for reading it from disk.
    pt::bench::warmUpOnce(warmUpKey, [&] { run(command(), line); });
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> arguments = command();
        state.ResumeTiming();
        const Start start = run(arguments, line);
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

// The argument that makes this program prepare one signed-in data folder and exit (see
// prepareSignedInFolder), so that the sign-in and the sync never grow the benchmark's own
// process: a spawned child's peak resident memory counts its parent's too.
constexpr const char *kPrepareArgument = "--prepare-signed-in-folder";

// The fake server as its own process: brand-server serving a generated catalogue.
class ServerProcess
{
public:
    explicit ServerProcess(int classes)
    {
        int pipeEnds[2] = {-1, -1};
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        const std::string program = besideThisProgram("brand-server");
        const std::string count = std::to_string(classes);
        const char *argv[] = {program.c_str(), "--port", "0", "--classes", count.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        // "listening on 127.0.0.1:<port>", once it listens.
        std::string line;
        char c = 0;
        while (m_pid > 0 && line.find('\n') == std::string::npos && ::read(pipeEnds[0], &c, 1) == 1)
            line += c;
        ::close(pipeEnds[0]);
        const size_t colon = line.rfind(':');
        if (colon != std::string::npos)
            m_port = quint16(std::stoi(line.substr(colon + 1)));
    }
    ~ServerProcess()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    quint16 port() const { return m_port; }

private:
    pid_t m_pid = 0;
    quint16 m_port = 0;
};

// A signed-in member's data folder with a catalogue of a given size, the server that serves it
// and a copy of the shipped bundle pointed at that server. Made once, outside the timed part.
class SignedInFolder
{
public:
    explicit SignedInFolder(int classes) : m_server(classes)
    {
        m_ready = m_server.port() != 0 && m_home.isValid() && copyBundle() && prepare();
    }

    bool ready() const { return m_ready; }
    QString home() const { return m_home.path(); }
    QString bundle() const { return m_bundle.path(); }

private:
    bool copyBundle()
    {
        const QDir source(pt::test::sourceBundleDir());
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = m_bundle.filePath(source.relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                return false;
        }
        QFile endpoints(m_bundle.filePath(QStringLiteral("endpoints.json")));
        if (!endpoints.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        endpoints.write(QStringLiteral("{\"endpoints\": {\"local\": {\"host\": \"127.0.0.1:%1\", "
                                       "\"secure\": false}}}")
                            .arg(m_server.port())
                            .toUtf8());
        return true;
    }

    // In a child process of this program: prepareSignedInFolder.
    bool prepare()
    {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const std::string home = m_home.path().toStdString();
        const std::string port = std::to_string(m_server.port());
        const char *argv[] = {self.c_str(), kPrepareArgument, home.c_str(), port.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    ServerProcess m_server;
    QTemporaryDir m_home;
    QTemporaryDir m_bundle;
    bool m_ready = false;
};

// What a member's first run leaves in `home`: signed in as the demo member, the programs and
// every summary of the server's catalogue stored. The details are left to the starts (their
// prefetch is off here), as after a sync whose detail fetches have not all run yet.
bool prepareSignedInFolder(const QString &home, quint16 port)
{
    const EssentialsTestBundle config(QJsonObject{}, port);
    pt::AppPaths::setHome(home);
    SecureDataService::shared()._inspectAndInitialiseKeychain();
    bool ok = StorageService().open();
    const auto signedIn = AccountService().authenticateWithCleartextPassword(
        QStringLiteral("demo@pulsetide.test"), QStringLiteral("pulsetide-demo"));
    ok = ok && pt::test::waitForSettled(signedIn, 60000) && signedIn.isFulfilled();
    const auto programs = ProgramService().syncPrograms();
    ok = ok && pt::test::waitForSettled(programs, 60000) && programs.isFulfilled();
    {
        EssentialsSyncService engine;
        const auto synced = engine.sync(true);
        ok = ok && pt::test::waitForSettled(synced, 600000) && synced.isFulfilled();
        const auto passes = EssentialsSyncService::afterQueuedPasses();
        ok = ok && pt::test::waitForSettled(passes, 600000);
    }
    StorageService::close();
    return ok;
}

// One folder per catalogue size, made when first asked for.
SignedInFolder &signedInFolder(int classes)
{
    static std::map<int, std::unique_ptr<SignedInFolder>> folders;
    std::unique_ptr<SignedInFolder> &folder = folders[classes];
    if (!folder)
        folder = std::make_unique<SignedInFolder>(classes);
    return *folder;
}

void measureSignedInStart(benchmark::State &state, int classes, const char *warmUpKey)
{
    const SignedInFolder &folder = signedInFolder(classes);
    if (!folder.ready()) {
        state.SkipWithError("the signed-in data folder could not be made");
        return;
    }
    measure(
        state,
        [&folder] {
            // The exit is a safeguard: the test command ends the run once the grid is shown.
            return std::vector<std::string>{besideThisProgram("pulsetide-testable"),
                                            "--home",
                                            folder.home().toStdString(),
                                            "--bundle",
                                            folder.bundle().toStdString(),
                                            "--exit-after",
                                            "120",
                                            "pulsetide-test://end-after-grid"};
        },
        warmUpKey, kGridShown);
}

void BM_SignedInStart10000(benchmark::State &state)
{
    measureSignedInStart(state, 10000, kLargeCatalogue);
}

void BM_SignedInStart25(benchmark::State &state)
{
    measureSignedInStart(state, 25, kSmallCatalogue);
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
BENCHMARK(BM_SignedInStart10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK(BM_SignedInStart25)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == kPrepareArgument) {
        // The folder's sign-in and sync lines would only fill the console.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        return prepareSignedInFolder(QString::fromLocal8Bit(argv[2]),
                                     quint16(std::stoi(argv[3])))
                   ? 0
                   : 1;
    }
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

    const pt::bench::ComparisonReporter::Side large{"10000 classes", kLargeCatalogue};
    const pt::bench::ComparisonReporter::Side small{"25 classes", kSmallCatalogue};
    reporter.printComparison("Signed-in start to the discover grid's first frame (wall)", large,
                             small);
    reporter.printCounters("CPU and peak resident memory", {large, small}, {"cpu_ms", "peak_MiB"});
    const pt::bench::Repetitions *largeRuns = reporter.repetitions(kLargeCatalogue);
    const pt::bench::Repetitions *smallRuns = reporter.repetitions(kSmallCatalogue);
    const double smallWall = smallRuns ? pt::bench::median(smallRuns->seconds) : 0;
    std::printf("startup with 10000 classes: wall ratio %.2f\n",
                largeRuns && smallWall > 0 ? pt::bench::median(largeRuns->seconds) / smallWall
                                           : 0.0);
    benchmark::Shutdown();
    return 0;
}
