#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <mutex>

namespace pt {

// What a background session keeps on disk so that it outlives the process: the tasks it had
// when the process ended (with their resume data) and the finished files whose events the
// delegate has not yet received. Written whole, atomically, on every change.
class SessionJournal
{
public:
    struct PausedTask
    {
        QUrl url;
        QByteArray resumeData; // empty: start again from the URL
    };
    struct FinishedFile
    {
        quint64 key = 0;
        QUrl url;
        QString partialFile; // a name inside the partial folder
    };

    SessionJournal() = default;
    // Gives the journal its file; a journal without one keeps nothing.
    void setFile(const QString &path, const QString &identifier);

    static QString pathFor(const QString &stateDirectory, const QString &identifier);
    // The session identifier a journal file names, when it holds undelivered finished files.
    static QString identifierWithFinishedFiles(const QString &path);
    // The partial files a journal file still needs: those of its paused tasks' resume data
    // and of its finished files.
    static QStringList partialFilesNamedIn(const QString &path);

    bool isEnabled() const { return !m_path.isEmpty(); }
    void load();
    QList<PausedTask> takePausedTasks();
    QList<FinishedFile> finishedFiles() const;
    bool hasFinishedFiles() const;

    void setPausedTasks(const QList<PausedTask> &tasks);
    quint64 addFinishedFile(const QUrl &url, const QString &partialFile);
    void removeFinishedFile(quint64 key);

private:
    void writeLocked();

    QString m_path;
    QString m_identifier;
    mutable std::mutex m_mutex; // guards the lists and the file; the session's thread, the
                                // delegate queue and the caller that suspends the session
    QList<PausedTask> m_paused;
    QList<FinishedFile> m_finished;
    quint64 m_nextKey = 1;
};

} // namespace pt
