/*
 * Test doubles and setup for the pager tests. FakeDownloads reports files as present unless they
 * are listed in `missing`, and trackUrl gives each track a fixed URL. storeClass stores the
 * program first, then saves a class tree shaped by a ClassShape. When a playlist mode is set, it
 * then saves a playlist with its tracks inside one database transaction.
 */
#pragma once

#include "EssentialsRepositories/EssentialsTree.h"
#include "ExerciseRows/ExerciseRowFixture.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Services/Playlist/DownloadBridge.h"
#include "Services/Playlist/PlaylistService.h"

#include <QSet>
#include <QTest>

namespace pagerfixture {

// The download service as the pager sees it: files present unless listed as missing.
class FakeDownloads : public PlaylistDownloads
{
public:
    // URLs listed here report as needing a download and as absent from disk; every other URL
    // counts as present.
    QSet<QUrl> missing;

    void beginDownloadingFilesForRequests(const QList<DownloadRequest> &) override {}
    // True as soon as any URL is missing; an empty list needs no download.
    bool isDownloadRequiredForURLs(const QList<QUrl> &urls) override
    {
        for (const QUrl &url : urls) {
            if (missing.contains(url))
                return true;
        }
        return false;
    }
    // The count is always zero and the progress always default, whatever `missing` holds.
    qsizetype downloadCountForURLs(const QList<QUrl> &, bool) override { return 0; }
    DownloadProgress progressForURLs(const QList<QUrl> &) override { return {}; }
    bool downloadFileExistsForURL(const QUrl &url) override { return !missing.contains(url); }
    QString localPathForURL(const QUrl &url) override
    {
        // Always a path under /nonexistent/ named after the URL's file name, e.g.
        // /nonexistent/tone-0.wav for trackUrl(0).
        return QStringLiteral("/nonexistent/") + url.fileName();
    }
    bool autoDownloadMusic() override { return false; }
};

inline QUrl trackUrl(int i)
{
    // The same URL storeClass gives track i, so a test can put it in `missing`.
    return QUrl(QStringLiteral("http://127.0.0.1:9/tracks/tone-%1.wav").arg(i));
}

struct ClassShape
{
    int routines = 3;
    QString playlistMode = QStringLiteral("INTEGRATED"); // empty: the class names no playlist
    // 0 gives a playlist with no tracks.
    int tracks = -1;                                     // -1: one per routine
    // Indices past the routine count are ignored, so by default up to six routines each get a
    // video.
    QSet<int> routinesWithVideo{0, 1, 2, 3, 4, 5};
    QString templateKey = QStringLiteral("TEMPLATE_A");
};

// Class "1" with routines "101", "102", ... (each with one two-column exercise) and,
// unless told otherwise, an integrated playlist "9" of tracks "Track <n>" lasting 60 + n s.
inline void storeClass(const ClassShape &wanted)
{
    exerciserows::storeProgram(wanted.templateKey);
    QList<tree::RoutineSpec> routines;
    // Routine i gets identifier 101 + i and one exercise "e<101 + i>" with columns "Lunge" and "12
    // reps". For three routines that is 101, 102 and 103.
    for (int i = 0; i < wanted.routines; ++i)
        routines << tree::RoutineSpec{
            QString::number(101 + i),
            {tree::ExerciseSpec{QStringLiteral("e%1").arg(101 + i),
                                {QStringLiteral("Lunge"), QStringLiteral("12 reps")}}},
            QStringLiteral("Guide %1").arg(101 + i)};
    auto record = tree::makeClass(exerciserows::ClassId, routines, QStringLiteral("Power 1"));
    record->setArtworkURL(QUrl(QStringLiteral("http://127.0.0.1:9/artwork/class-1.png")));
    for (int i = 0; i < wanted.routines; ++i) {
        if (wanted.routinesWithVideo.contains(i))
            record->routines().at(i)->setVideoURL(
                QUrl(QStringLiteral("http://127.0.0.1:9/media/routine-%1.mp4").arg(101 + i)));
    }
    // With an empty mode the class is saved without a playlist identifier, and the function
    // returns right after the save.
    if (!wanted.playlistMode.isEmpty()) {
        record->setPlaylistIdentifier(QStringLiteral("9"));
        record->setPlaylistMode(wanted.playlistMode);
    }
    QVERIFY(tree::saveTree(record));
    if (wanted.playlistMode.isEmpty())
        return;
    auto playlist = pt::RecordStore::make<Playlist>();
    playlist->setIdentifier(QStringLiteral("9"));
    playlist->setMode(wanted.playlistMode);
    TrackList tracks;
    // For example, with 3 routines and tracks -1 there are three tracks: ids 501–503, titles
    // "Track 1" to "Track 3", lasting 61–63 s.
    const int trackCount = wanted.tracks < 0 ? wanted.routines : wanted.tracks;
    for (int i = 0; i < trackCount; ++i) {
        auto track = pt::RecordStore::make<Track>();
        track->setIdentifier(QString::number(501 + i));
        track->setTitle(QStringLiteral("Track %1").arg(i + 1));
        track->setDurationSeconds(quint64(61 + i));
        track->setAudioURL(trackUrl(i));
        tracks.append(track);
    }
    playlist->setTracks(tracks);
    // The batch lives until the function returns, so its scope spans the whole transaction.
    pt::RecordNotificationBatch batch;
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        // A failed begin, save or commit fails the calling test.
        QVERIFY(db.beginTransaction());
        QVERIFY(PlaylistService::shared().savePlaylist(playlist));
        QVERIFY(db.commit());
    });
}

} // namespace pagerfixture
