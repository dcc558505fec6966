/*
 * Keeps three tables keyed by download file name behind one mutex: the live downloads, one
 * progress entry per download, and the downloads given up for good. Each public method holds the
 * lock while it touches a table. Progress entries come from insertProgress or recordWrite.
 * recordResume, recordFinished, recordRefused and recordGaveUp then change those entries, and
 * sumOfProgress folds them into a single total. recordGaveUp moves a download from the downloads
 * into the failures. From there, takeUnannouncedFailures marks it as told and takeGivenUp removes
 * it. The static helpers fraction and apply never lock, so apply must only be given an entry while
 * the lock is held.
 */
#include "Services/Download/DownloadTables.h"

#include <algorithm>
#include <cmath>

void DownloadTables::insertDownload(const DownloadPtr &download)
{
    // A null pointer yields an empty identifier and is dropped with it, so m_downloads never holds
    // a null pointer or an empty key.
    const QString identifier = download ? download->identifier() : QString();
    if (identifier.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // A download with the same identifier replaces the earlier one.
    m_downloads.insert(identifier, download);
}

void DownloadTables::insertProgress(const DownloadProgress &progress)
{
    std::lock_guard lock(m_mutex);
    // Unlike insertDownload there is no identifier check, and an entry with the same identifier
    // replaces the old one.
    m_progress.insert(progress.identifier, progress);
}

DownloadPtr DownloadTables::download(const QString &identifier, bool includeFailed) const
{
    DownloadPtr found;
    {
        std::lock_guard lock(m_mutex);
        // value() gives a null pointer for an unknown name; the lock covers only the lookup.
        found = m_downloads.value(identifier);
    }
    if (found && !includeFailed && found->error())
        return nullptr;
    return found;
}

void DownloadTables::removeDownload(const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    m_downloads.remove(identifier);
}

void DownloadTables::removeAllDownloads()
{
    std::lock_guard lock(m_mutex);
    m_downloads.clear();
}

QList<DownloadPtr> DownloadTables::allDownloads() const
{
    std::lock_guard lock(m_mutex);
    // Hands back a copy of the pointer list in hash order, so the caller can walk it after the
    // lock is released.
    return m_downloads.values();
}

int DownloadTables::countInSessions(const QStringList &sessionNames) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const DownloadPtr &download : m_downloads) {
        // No null check is needed, because insertDownload never stores a null pointer; failed
        // downloads are counted too.
        if (sessionNames.contains(download->session()))
            ++count;
    }
    return count;
}

std::optional<DownloadProgress> DownloadTables::progress(const QString &identifier) const
{
    // An empty name answers nothing even if insertProgress stored an entry under it.
    if (identifier.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto it = m_progress.constFind(identifier);
    if (it == m_progress.constEnd())
        return std::nullopt;
    return *it;
}

namespace {
// The largest float below 1 (about 0.99999994), used to cap fractions that are not yet complete.
const float kBelowOne = std::nextafter(1.0f, 0.0f);
}

float DownloadTables::fraction(qint64 received, qint64 expected)
{
    // A server that sends no length reports a negative total: the fraction stays 0.
    if (expected <= 0 || received <= 0)
        return 0.0f;
    // Only a complete transfer returns exactly 1.
    if (received >= expected)
        return 1.0f;
    // Example: received 99,999,999 of 100,000,000 rounds to 100,000,000 as a float, so the
    // quotient is 1.0 and is capped to kBelowOne.
    return std::min(float(received) / float(expected), kBelowOne);
}

DownloadProgress DownloadTables::sumOfProgress(const QStringList &identifiers) const
{
    DownloadProgress sum;
    bool lengthUnknown = false;
    {
        std::lock_guard lock(m_mutex);
        for (const QString &identifier : identifiers) {
            const auto it = m_progress.constFind(identifier);
            if (it == m_progress.constEnd())
                continue;
            // A negative total means the response carried no length.
            qint64 expected = it->expectedFileSizeBytes;
            const qint64 received = it->receivedFileSizeBytes;
            if (expected < 0) {
                lengthUnknown = true;
                const DownloadPtr download = m_downloads.value(identifier);
                // A name missing from the downloads counts as having no catalogued size.
                const qint64 catalogued = download ? qint64(download->bytes()) : 0;
                if (catalogued <= 0)
                    continue; // nothing to weigh its bytes against
                // Example: 7,000 bytes received against a catalogued 5,000 gives an expected
                // 7,000, so the bytes count in full.
                expected = std::max(received, catalogued);
            }
            sum.expectedFileSizeBytes += expected;
            // Caps each entry's bytes at its own total, so an overrun (120 of 100) adds only 100
            // and the fraction cannot pass 1.
            sum.receivedFileSizeBytes += std::min(received, expected);
        }
    }
    sum.downloadProgress = fraction(sum.receivedFileSizeBytes, sum.expectedFileSizeBytes);
    // Even when the catalogued sizes are all reached, an unknown length keeps the sum short of
    // complete.
    if (lengthUnknown)
        sum.downloadProgress = std::min(sum.downloadProgress, kBelowOne);
    return sum;
}

void DownloadTables::recordFinished(const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_progress.find(identifier);
    if (identifier.isEmpty() || it == m_progress.end())
        return;
    // Example: expected -1 with 4,096 received becomes 4,096 of 4,096, so the fraction is 1.
    if (it->expectedFileSizeBytes < 0)
        it->expectedFileSizeBytes = it->receivedFileSizeBytes;
    // A total of 0 still gives fraction 0, by the rule in fraction.
    it->receivedFileSizeBytes = it->expectedFileSizeBytes;
    it->downloadProgress = fraction(it->receivedFileSizeBytes, it->expectedFileSizeBytes);
}

void DownloadTables::recordRefused(const QString &identifier, qint64 expectedBytes)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_progress.find(identifier);
    if (identifier.isEmpty() || it == m_progress.end())
        return;
    it->expectedFileSizeBytes = expectedBytes;
    it->receivedFileSizeBytes = 0;
    it->downloadProgress = 0.0f;
}

void DownloadTables::recordGaveUp(const DownloadPtr &download, bool lackOfSpace)
{
    const QString identifier = download ? download->identifier() : QString();
    if (identifier.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_downloads.remove(identifier);
    // Replaces any earlier failure under the name, with announced reset so the next
    // takeUnannouncedFailures counts it again.
    m_givenUp.insert(identifier, GivenUp{download, lackOfSpace, false});
    if (const auto it = m_progress.find(identifier); it != m_progress.end()) {
        // The catalogue size becomes the total, converted from unsigned to qint64.
        it->expectedFileSizeBytes = qint64(download->bytes());
        it->receivedFileSizeBytes = 0;
        it->downloadProgress = 0.0f;
    }
}

DownloadPtr DownloadTables::takeGivenUp(const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    // take() on a missing name returns a default GivenUp whose download is null.
    return m_givenUp.take(identifier).download;
}

DownloadFailures DownloadTables::takeUnannouncedFailures(const QStringList &identifiers)
{
    DownloadFailures failures;
    std::lock_guard lock(m_mutex);
    for (const QString &identifier : identifiers) {
        const auto it = m_givenUp.find(identifier);
        // A name listed twice counts once, because the first pass marks it as announced.
        if (it == m_givenUp.end() || it->announced)
            continue;
        it->announced = true;
        ++failures.count;
        failures.lackOfSpace = failures.lackOfSpace || it->lackOfSpace;
    }
    return failures;
}

std::optional<qint64> DownloadTables::apply(DownloadProgress &entry, qint64 received,
                                            qint64 expected)
{
    std::optional<qint64> replaced;
    // A fresh entry (total 0) never reports a replacement. Example: a total of 5,000 changed to
    // 6,000 answers 5,000, and -1 changed to 6,000 answers -1.
    if (expected != entry.expectedFileSizeBytes && entry.expectedFileSizeBytes != 0)
        replaced = entry.expectedFileSizeBytes;
    entry.expectedFileSizeBytes = expected;
    entry.receivedFileSizeBytes = received;
    entry.downloadProgress = fraction(received, expected);
    return replaced;
}

std::optional<qint64> DownloadTables::recordWrite(const QString &entryKey,
                                                  const DownloadPtr &download, qint64 totalWritten,
                                                  qint64 totalExpected)
{
    const QString identifier = download ? download->identifier() : QString();
    const QUrl url = download ? download->url() : QUrl();
    std::lock_guard lock(m_mutex);
    // Looks up the download's own identifier first; with no download or no entry under it, falls
    // back to entryKey.
    auto it = m_progress.find(identifier);
    if (identifier.isEmpty() || it == m_progress.end()) {
        it = m_progress.find(entryKey);
        if (it == m_progress.end()) {
            DownloadProgress created;
            created.identifier = identifier;
            created.url = url;
            // The new entry is keyed by entryKey, and its identifier and URL stay empty when
            // download is null.
            it = m_progress.insert(entryKey, created);
        }
    }
    return apply(*it, totalWritten, totalExpected);
}

std::optional<qint64> DownloadTables::recordResume(const QString &identifier, qint64 offset,
                                                   qint64 expectedTotal)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_progress.find(identifier);
    // Unlike recordWrite, this never creates an entry.
    if (identifier.isEmpty() || it == m_progress.end())
        return std::nullopt;
    return apply(*it, offset, expectedTotal);
}
