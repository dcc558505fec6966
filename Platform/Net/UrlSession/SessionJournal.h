#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <mutex>

namespace pt {

// What a background session keeps on disk so that it outlives the process: its tasks with
// their resume data (checkpointed while they run, and written once more when the process ends)
// and the finished files whose events the delegate has not yet received. Written whole and
// atomically (temporary file, fsync, rename) on every change, so that a process killed at any
// moment leaves either the previous journal or the new one.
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
    // Gives the journal its file; a journal without one keeps nothing. A default session's
    // journal says so in its file: its finished files are no background events.
    void setFile(const QString &path, const QString &identifier, bool background = true);

    static QString pathFor(const QString &stateDirectory, const QString &identifier);
    // The session identifier a background session's journal file names, when it holds
    // undelivered finished files.
    static QString identifierWithFinishedFiles(const QString &path);
    // The partial files a journal file still needs: those of its paused tasks' resume data
    // and of its finished files.
    static QStringList partialFilesNamedIn(const QString &path);

    bool isEnabled() const { return !m_path.isEmpty(); }
    void load();
    // The paused tasks as loaded; the file no longer names them (the tasks made from them
    // journal themselves once they run).
    QList<PausedTask> takePausedTasks();
    QList<FinishedFile> finishedFiles() const;
    bool hasFinishedFiles() const;

    // The tasks that run now, with resume data up to the bytes already synced to disk. Does
    // nothing once the final list is set.
    void checkpointPausedTasks(const QList<PausedTask> &tasks);
    // The final list, at termination: no checkpoint replaces it afterwards.
    void setPausedTasks(const QList<PausedTask> &tasks);
    // A task's body is complete: in one write, the paused tasks become `running` (the tasks
    // still under way; once the final list is set, it only loses the entries that name the
    // same partial file) and the body joins the finished files. Answers its key.
    quint64 addFinishedFile(const QUrl &url, const QString &partialFile,
                            const QList<PausedTask> &running = {});
    void removeFinishedFile(quint64 key);

private:
    void writeLocked();

    QString m_path;
    QString m_identifier;
    bool m_background = true;
    mutable std::mutex m_mutex; // guards the lists and the file; the session's thread, the
                                // delegate queue and the caller that suspends the session
    QList<PausedTask> m_paused;
    QList<FinishedFile> m_finished;
    quint64 m_nextKey = 1;
    bool m_final = false; // the termination's list is written; checkpoints stop
};

} // namespace pt
