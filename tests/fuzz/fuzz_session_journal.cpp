// A background session's journal as the next start finds it on disk: loading it, naming its
// partial files and writing it back never reach outside the partial folder.

#include "FuzzSupport.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/SessionJournal.h"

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
    // After the final list, a finished body leaves the paused tasks that name its partial file.
    journal.addFinishedFile(QUrl(QStringLiteral("http://127.0.0.1/a.mp3")),
                            QStringLiteral("x.part"));
    return 0;
}
