// A background session's journal as the next start finds it on disk: loading it, naming its
// partial files and writing it back never reach outside the partial folder, and what it writes
// back, the next start reads as it was written.

#include "FuzzSupport.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/SessionJournal.h"

#include <algorithm>

namespace {

using Journal = pt::SessionJournal;

struct Read
{
    QList<Journal::FinishedFile> finished;
    QList<Journal::PausedTask> paused;
};

// The journal file as the next start reads it (taking the paused tasks rewrites the file
// without them, as at a start).
Read reread(const QString &path, const QString &identifier, Journal &next)
{
    next.setFile(path, identifier);
    next.load();
    return {next.finishedFiles(), next.takePausedTasks()};
}

bool samePaused(const QList<Journal::PausedTask> &a, const QList<Journal::PausedTask> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.url == y.url && x.resumeData == y.resumeData;
    });
}

// Keys are handed out per run; the url and the partial file are what is kept.
bool sameFinished(const QList<Journal::FinishedFile> &a, const QList<Journal::FinishedFile> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.url == y.url && x.partialFile == y.partialFile;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString identifier = QStringLiteral("com.pulsetide.DownloadService.background_wifi");
    const QString path = pt::SessionJournal::pathFor(fuzz::scratchPath(QString()), identifier);
    if (!fuzz::writeFile(path, data, size))
        return 0;

    pt::SessionJournal::identifierWithFinishedFiles(path);
    for (const QString &name : pt::SessionJournal::partialFilesNamedIn(path))
        PT_FUZZ_CHECK(pt::ResumeData::isSafePartialName(name));
    pt::SessionJournal journal;
    journal.setFile(path, identifier);
    journal.load();
    for (const auto &finished : journal.finishedFiles())
        PT_FUZZ_CHECK(pt::ResumeData::isSafePartialName(finished.partialFile));
    const auto paused = journal.takePausedTasks();
    for (const auto &task : paused)
        pt::ResumeData::decode(task.resumeData);
    journal.checkpointPausedTasks(paused);
    journal.setPausedTasks(paused);
    {
        Journal next;
        const Read read = reread(path, identifier, next);
        PT_FUZZ_CHECK(sameFinished(read.finished, journal.finishedFiles()));
        PT_FUZZ_CHECK(samePaused(read.paused, paused));
    }
    journal.setPausedTasks(paused); // the reread took them from the file
    // After the final list, a finished body leaves the paused tasks that name its partial file.
    journal.addFinishedFile(QUrl(QStringLiteral("http://127.0.0.1/a.mp3")),
                            QStringLiteral("x.part"));
    PT_FUZZ_CHECK(Journal::identifierWithFinishedFiles(path) == identifier);
    PT_FUZZ_CHECK(Journal::partialFilesNamedIn(path).contains(QStringLiteral("x.part")));
    Journal next;
    const Read read = reread(path, identifier, next);
    PT_FUZZ_CHECK(sameFinished(read.finished, journal.finishedFiles()));
    for (const Journal::PausedTask &task : read.paused) {
        const auto resume = pt::ResumeData::decode(task.resumeData);
        PT_FUZZ_CHECK(!resume || resume->partialFile != QLatin1String("x.part"));
    }
    return 0;
}
