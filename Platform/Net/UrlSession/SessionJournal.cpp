#include "Platform/Net/UrlSession/SessionJournal.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/DurableFiles.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/UrlSessionLogging.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pt {

namespace {
const QString kIdentifierKey = QStringLiteral("identifier");
const QString kPausedKey = QStringLiteral("paused");
const QString kFinishedKey = QStringLiteral("finished");
const QString kUrlKey = QStringLiteral("url");
const QString kResumeKey = QStringLiteral("resumeData");
const QString kPartialKey = QStringLiteral("partial");
const QString kForegroundKey = QStringLiteral("foreground");

// A URL as the journal writes it back: a text the tolerant parser takes as it stands (a raw
// '#' inside a fragment, say) is written encoded and would read back as another URL; taken in
// its written form, what this run holds and what the next start reads stay the same.
QUrl urlAsWritten(const QString &text)
{
    return QUrl(QUrl(text).toString(QUrl::FullyEncoded));
}
} // namespace

void SessionJournal::setFile(const QString &path, const QString &identifier, bool background)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_identifier = identifier;
    m_background = background;
}

QString SessionJournal::identifierWithFinishedFiles(const QString &path)
{
    const auto contents = PrivateFiles::readFile(path);
    if (!contents || !contents.value())
        return {};
    const QJsonObject root = QJsonDocument::fromJson(*contents.value()).object();
    if (root.value(kFinishedKey).toArray().isEmpty() || root.value(kForegroundKey).toBool())
        return {};
    return root.value(kIdentifierKey).toString();
}

QStringList SessionJournal::partialFilesNamedIn(const QString &path)
{
    SessionJournal journal;
    journal.setFile(path, {});
    journal.load();
    QStringList names;
    for (const PausedTask &task : std::as_const(journal.m_paused)) {
        if (const auto resume = ResumeData::decode(task.resumeData);
            resume && !resume->partialFile.isEmpty())
            names.append(resume->partialFile);
    }
    for (const FinishedFile &file : std::as_const(journal.m_finished))
        names.append(file.partialFile);
    return names;
}

QString SessionJournal::pathFor(const QString &stateDirectory, const QString &identifier)
{
    // The identifier names a file: keep it to characters that cannot leave the folder.
    // One "_" for each other character (a surrogate pair is one), in a loop rather than a
    // regular expression: this runs at every start.
    QString safe;
    safe.reserve(identifier.size());
    for (qsizetype i = 0; i < identifier.size(); ++i) {
        const char16_t u = identifier.at(i).unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
        safe.append(kept ? QChar(u) : QChar(u'_'));
        if (QChar::isHighSurrogate(u) && i + 1 < identifier.size() &&
            identifier.at(i + 1).isLowSurrogate())
            ++i;
    }
    safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    return QDir(stateDirectory).filePath(safe + QStringLiteral(".journal.json"));
}

void SessionJournal::load()
{
    std::lock_guard lock(m_mutex);
    m_paused.clear();
    m_finished.clear();
    // Never through a link or from another user's file: the journal names files we open.
    const auto contents = PrivateFiles::readFile(m_path);
    if (!contents || !contents.value()) {
        if (!contents)
            qCWarning(lcUrlSession) << "cannot read the session journal" << m_path
                                    << contents.error().message;
        return;
    }
    const QJsonObject root = QJsonDocument::fromJson(*contents.value()).object();
    for (const QJsonValue &value : root.value(kPausedKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const QUrl url = urlAsWritten(entry.value(kUrlKey).toString());
        if (url.isValid() && !url.isEmpty())
            m_paused.append(
                {url, QByteArray::fromBase64(entry.value(kResumeKey).toString().toLatin1())});
    }
    for (const QJsonValue &value : root.value(kFinishedKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const QUrl url = urlAsWritten(entry.value(kUrlKey).toString());
        const QString partial = entry.value(kPartialKey).toString();
        if (url.isValid() && ResumeData::isSafePartialName(partial))
            m_finished.append({m_nextKey++, url, partial});
    }
}

QList<SessionJournal::PausedTask> SessionJournal::takePausedTasks()
{
    std::lock_guard lock(m_mutex);
    QList<PausedTask> taken;
    taken.swap(m_paused);
    writeLocked();
    return taken;
}

QList<SessionJournal::FinishedFile> SessionJournal::finishedFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool SessionJournal::hasFinishedFiles() const
{
    std::lock_guard lock(m_mutex);
    return !m_finished.isEmpty();
}

void SessionJournal::checkpointPausedTasks(const QList<PausedTask> &tasks)
{
    std::lock_guard lock(m_mutex);
    if (m_final)
        return;
    m_paused = tasks;
    writeLocked();
}

void SessionJournal::setPausedTasks(const QList<PausedTask> &tasks)
{
    std::lock_guard lock(m_mutex);
    m_final = true;
    m_paused = tasks;
    writeLocked();
}

quint64 SessionJournal::addFinishedFile(const QUrl &url, const QString &partialFile,
                                        const QList<PausedTask> &running)
{
    std::lock_guard lock(m_mutex);
    // A paused entry left behind would fetch the finished body again at the next start, or
    // continue it in place while the same file is handed over as finished.
    if (!m_final) {
        m_paused = running;
    } else {
        m_paused.removeIf([&partialFile](const PausedTask &task) {
            const auto resume = ResumeData::decode(task.resumeData);
            return resume && resume->partialFile == partialFile;
        });
    }
    const quint64 key = m_nextKey++;
    m_finished.append({key, url, partialFile});
    writeLocked();
    return key;
}

void SessionJournal::removeFinishedFile(quint64 key)
{
    std::lock_guard lock(m_mutex);
    const auto removed =
        m_finished.removeIf([key](const FinishedFile &file) { return file.key == key; });
    if (removed > 0)
        writeLocked();
}

void SessionJournal::writeLocked()
{
    if (m_path.isEmpty())
        return;
    if (m_paused.isEmpty() && m_finished.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    QJsonArray paused, finished;
    for (const PausedTask &task : std::as_const(m_paused)) {
        paused.append(QJsonObject{{kUrlKey, task.url.toString(QUrl::FullyEncoded)},
                                  {kResumeKey, QString::fromLatin1(task.resumeData.toBase64())}});
    }
    for (const FinishedFile &file : std::as_const(m_finished)) {
        finished.append(QJsonObject{{kUrlKey, file.url.toString(QUrl::FullyEncoded)},
                                    {kPartialKey, file.partialFile}});
    }
    const QString directory = QFileInfo(m_path).absolutePath();
    AppPaths::ensureDirectory(directory);
    // Written to a new owner-only file whose bytes reach the disk before the rename makes them
    // the journal (a link in its place is replaced, never written through); the folder is
    // synced so that the rename itself lasts.
    QJsonObject root{
        {kIdentifierKey, m_identifier}, {kPausedKey, paused}, {kFinishedKey, finished}};
    if (!m_background)
        root.insert(kForegroundKey, true);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (const auto failure = PrivateFiles::writeFile(m_path, json)) {
        qCWarning(lcUrlSession) << "cannot write the session journal" << m_path
                                << failure->message;
        return;
    }
    DurableFiles::syncDirectory(directory);
}

} // namespace pt
