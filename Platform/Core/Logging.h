#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace pt {

// The levelled logging facility: Qt's logging categories (debug, info, warning, error
// via qCritical), every message carrying file, function and line. One message handler
// feeds the attached sinks; errors are written synchronously, the rest on a writer thread.
namespace Logging {

// Info and above for every category; debug lines only where QT_LOGGING_RULES asks for them
// (for example "pt.*.debug=true": the environment's rules win over these). Called once at
// the start of the process, before anything logs.
void useDefaultLevels();

// "void pt::A::run(int) const" as "pt::A::run": what a log line names as its function.
QString functionName(const char *signature);

void attachSystemLogSink();
void attachConsoleSink();
void detachAllSinks();
// Blocks until every queued message has been written (used at exit and in tests).
void flush();
// Writes what is queued and ends the writer thread; every later message is written at once on
// the thread that logs it. For the end of the process: its few last lines need no thread of
// their own, and nothing is left to flush or join afterwards.
void endWriterThread();

// Test hook: receives every formatted message as it is written.
using Capture = std::function<void(QtMsgType, const QString &)>;
void setCapture(Capture capture);

} // namespace Logging

// Plain diagnostic lines that go straight to the system log (and the console), with no
// level or source decoration. Texts are the system's own, for example "DB path: ...".
namespace SystemLog {

void write(const QString &line);

// Test hook: every line written, in order.
using Capture = std::function<void(const QString &)>;
void setCapture(Capture capture);

} // namespace SystemLog

} // namespace pt
