#pragma once

// What every harness shares: the input as Qt types, a check that ends the run like a crash (so
// libFuzzer keeps the input that broke it), and a quiet Qt: the parsers log what they refuse,
// and at fuzzing speed that would drown the fuzzer's own output.

#include "Platform/Core/JsonMapper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

#define PT_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (false)

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as a JSON object, or nothing when it is none.
inline std::optional<QJsonObject> jsonObject(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes(data, size));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The bytes as the file at the path (replacing it); false when it cannot be written.
inline bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

inline bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    return writeFile(path, bytes(data, size));
}

// A file in a folder of the harness's own, which lives for the whole run. The folder is in
// memory where the system has a tmpfs: a harness whose code syncs what it writes (the session
// journal) would otherwise wait for the disk on every input.
inline QString scratchPath(const QString &name)
{
    static const QTemporaryDir folder =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QTemporaryDir(QStringLiteral("/dev/shm/pulsetide-fuzz-XXXXXX"))
            : QTemporaryDir();
    return folder.filePath(name);
}

// For harnesses whose code needs a Qt application object (the record layer's queue, notices):
// call from LLVMFuzzerInitialize; the object lives for the run.
inline int startApplication(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

// Delivers, when it goes, what the input left queued for the main thread (QSettings queues a
// flush on every change, notices go out queued): nothing runs the event loop between inputs.
// A queue that only grows would make every input look like a leak to libFuzzer, which then
// scans the whole heap after each one, at a twentieth of the speed.
struct DeliverPostedEvents
{
    DeliverPostedEvents() = default;
    DeliverPostedEvents(const DeliverPostedEvents &) = delete;
    DeliverPostedEvents &operator=(const DeliverPostedEvents &) = delete;
    ~DeliverPostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A text as the server or a file may give it: none, empty, blank (white space and line breaks
// only), padded, or anything.
inline QString anyText(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("");
    case 2:
        return QStringLiteral(" \n\t\u00a0");
    case 3:
        return QStringLiteral(" x ");
    default:
        return QString::fromStdString(input.ConsumeRandomLengthString(24));
    }
}

// A new empty folder of the harness's own for this input; the previous input's goes. Files
// read by libraries that cache by name (QSettings) are read afresh from a new name.
inline QString freshFolder()
{
    static int count = 0;
    static QString previous;
    if (!previous.isEmpty())
        QDir(previous).removeRecursively();
    previous = scratchPath(QStringLiteral("input-%1").arg(++count));
    QDir().mkpath(previous);
    return previous;
}

// A model the mapper read writes back to JSON, and that JSON reads back into a model that
// writes the same JSON again: what the mapper accepts survives being stored and read again.
// (The first write may normalise: a number read into text comes back as text.)
template <pt::JsonModel M> QJsonObject checkRoundTrip(const M &model)
{
    const auto written = pt::JsonMapper::toJson(model);
    PT_FUZZ_CHECK(written.ok());
    const auto again = pt::JsonMapper::fromJson<M>(written.value());
    PT_FUZZ_CHECK(again.ok());
    const auto rewritten = pt::JsonMapper::toJson(again.value());
    PT_FUZZ_CHECK(rewritten.ok() && rewritten.value() == written.value());
    return written.value();
}

// Installed before the first input of every harness.
inline const bool qtSilenced = [] {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg)
            std::abort();
    });
    return true;
}();

} // namespace fuzz
