#pragma once

// What every harness shares: the input as Qt types, a check that ends the run like a crash (so
// libFuzzer keeps the input that broke it), and a quiet Qt: the parsers log what they refuse,
// and at fuzzing speed that would drown the fuzzer's own output.

#include <QByteArray>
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

// The input as the file at the path (replacing it); false when it cannot be written.
inline bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes(data, size)) == qint64(size);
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

// Installed before the first input of every harness.
inline const bool qtSilenced = [] {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg)
            std::abort();
    });
    return true;
}();

} // namespace fuzz
