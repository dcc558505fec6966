/*
 * Routes Qt log messages to syslog, stderr or both through one installed handler, with all shared
 * state in one static guarded by one mutex. Attaching a sink or a capture installs the handler
 * and, until endWriterThread, creates a DispatchQueue writer. The handler formats each line with
 * level, category, file, line and function, and passes it to the test capture. Critical and fatal
 * lines, and every line once no writer exists, are written on the calling thread; the rest are
 * queued to the writer. SystemLog writes undecorated lines straight to syslog and stderr.
 */
#include "Platform/Core/Logging.h"

#include "Platform/Core/Dispatch.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <syslog.h>

Q_LOGGING_CATEGORY(lcCore, "pt.core")

namespace pt {

namespace {

struct LogState
{
    std::mutex mutex; // guards the flags and the captures; any thread that logs
    bool systemLog = false;
    bool console = false;
    // Set once and never cleared, so openlog runs at most once per process.
    bool syslogOpen = false;
    Logging::Capture capture;
    SystemLog::Capture systemCapture;
    std::unique_ptr<DispatchQueue> writer; // also under the mutex: endWriterThread() takes it
    bool writerEnded = false; // from then on every message is written on its own thread
};

LogState &state()
{
    // A function-local static, built on first use even when the first log comes from any thread.
    static LogState s;
    return s;
}

void openSyslog(LogState &s)
{
    if (!s.syslogOpen) {
        openlog("pulsetide", LOG_PID, LOG_USER);
        s.syslogOpen = true;
    }
}

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_ERR;
    case QtFatalMsg: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "log";
}

QString format(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // A null file becomes empty and the directory is cut off: "src/Platform/Core/Logging.cpp"
    // gives "Logging.cpp". A line reads like "[warning] pt.core Logging.cpp:42 pt::A::run: text".
    const char *file = ctx.file ? ctx.file : "";
    if (const char *slash = std::strrchr(file, '/'))
        file = slash + 1;
    return QStringLiteral("[%1] %2 %3:%4 %5: %6")
        .arg(QLatin1String(levelName(type)), QLatin1String(ctx.category ? ctx.category : "default"),
             QLatin1String(file), QString::number(ctx.line), Logging::functionName(ctx.function),
             msg);
}

void writeOut(QtMsgType type, const QString &line, bool toSyslog, bool toConsole)
{
    // Passed through "%s", so a '%' in a message is printed and never read as a format directive.
    const QByteArray bytes = line.toUtf8();
    if (toSyslog)
        syslog(syslogPriority(type), "%s", bytes.constData());
    if (toConsole) {
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    auto &s = state();
    const QString line = format(type, ctx, msg);
    // Critical and fatal lines are written before the handler returns. Qt aborts after a fatal
    // message, so a queued fatal line would never be written.
    const bool atOnce = type == QtCriticalMsg || type == QtFatalMsg;
    bool toSyslog, toConsole, queued = false;
    Logging::Capture capture;
    {
        std::lock_guard lock(s.mutex);
        toSyslog = s.systemLog;
        // With neither sink attached, the console is used, so messages are not lost after
        // detachAllSinks.
        toConsole = s.console || (!s.systemLog && !s.console);
        // The capture is copied and called after the lock is released, so a capture that logs or
        // calls setCapture does not deadlock on this non-recursive mutex.
        capture = s.capture;
        // Queued under the lock, so that a writer being ended has every earlier line.
        if (!atOnce && s.writer) {
            // The block holds copies of the line and the sink flags, so later sink changes do not
            // alter a line already queued.
            s.writer->async(
                [type, line, toSyslog, toConsole] { writeOut(type, line, toSyslog, toConsole); });
            queued = true;
        }
    }
    if (capture)
        capture(type, line);
    if (!queued)
        writeOut(type, line, toSyslog, toConsole);
}

void installHandler()
{
    auto &s = state();
    {
        std::lock_guard lock(s.mutex);
        // The writer is created once and never again after endWriterThread. Repeated calls only
        // install the same handler again.
        if (!s.writer && !s.writerEnded)
            s.writer = std::make_unique<DispatchQueue>(QStringLiteral("pt.logging"));
    }
    qInstallMessageHandler(messageHandler);
}

} // namespace

namespace Logging {

void useDefaultLevels()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

QString functionName(const char *signature)
{
    if (!signature)
        return {};
    const QLatin1String text(signature);
    // The parameter list opens at the first parenthesis outside template arguments; the
    // return type ends at the last space before it, outside them too.
    int depth = 0;
    qsizetype open = text.size();
    qsizetype nameStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Spaces and parentheses inside template arguments are ignored: "std::map<int, int>
        // pt::f(int)" gives "pt::f".
        const char c = text.at(i).toLatin1();
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0 && c == ' ')
            nameStart = i + 1;
        else if (depth == 0 && c == '(') {
            // "operator()" names a function whose parameters come after its own parentheses.
            if (text.first(i).endsWith(QLatin1String("operator")) && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char(')')) {
                // Steps onto the ')' so that the next '(' opens the parameters: "void
                // pt::C::operator()(int)" gives "pt::C::operator()".
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    if (nameStart > open)
        nameStart = 0;
    // Without a parenthesis, everything after the last top-level space is returned.
    return QString(text.sliced(nameStart, open - nameStart));
}

void attachSystemLogSink()
{
    auto &s = state();
    {
        std::lock_guard lock(s.mutex);
        s.systemLog = true;
        openSyslog(s);
    }
    installHandler();
}

void attachConsoleSink()
{
    auto &s = state();
    {
        std::lock_guard lock(s.mutex);
        s.console = true;
    }
    installHandler();
}

// The handler stays installed and the captures stay set; only the sink flags are cleared.
void detachAllSinks()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.systemLog = false;
    s.console = false;
}

void flush()
{
    auto &s = state();
    // Held while the writer drains: its blocks never take it, and the writer cannot go meanwhile.
    std::lock_guard lock(s.mutex);
    if (s.writer)
        s.writer->waitForQueued();
}

void endWriterThread()
{
    auto &s = state();
    std::unique_ptr<DispatchQueue> writer;
    {
        std::lock_guard lock(s.mutex);
        // Set before the writer is taken, so a later attach or setCapture cannot create a new one.
        s.writerEnded = true;
        // Moved out under the lock and destroyed after it, so other threads can keep logging, now
        // directly, while the queue drains.
        writer = std::move(s.writer);
    }
    // Writes what is queued and joins the thread; at once when nothing was ever queued.
    writer.reset();
}

void setCapture(Capture capture)
{
    auto &s = state();
    {
        std::lock_guard lock(s.mutex);
        s.capture = std::move(capture);
    }
    // Installs the handler so the capture receives lines even when no sink was attached.
    installHandler();
}

} // namespace Logging

namespace SystemLog {

void write(const QString &line)
{
    auto &s = state();
    Capture capture;
    {
        std::lock_guard lock(s.mutex);
        // Opens syslog on first use, whether or not the system log sink is attached.
        openSyslog(s);
        capture = s.systemCapture;
    }
    const QByteArray bytes = line.toUtf8();
    // Written synchronously to both outputs whatever the sink flags say, so it can appear ahead of
    // Logging lines still queued.
    syslog(LOG_NOTICE, "%s", bytes.constData());
    std::fprintf(stderr, "pulsetide: %s\n", bytes.constData());
    std::fflush(stderr);
    if (capture)
        capture(line);
}

void setCapture(Capture capture)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    // Installs no handler: SystemLog lines never pass through Qt's message handler.
    s.systemCapture = std::move(capture);
}

} // namespace SystemLog

} // namespace pt
