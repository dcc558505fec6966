/*
 * Tests the values behind the discover grid and the class detail screen: the block size chosen for
 * a width, equality and hashing of the tile, header, routine and guide row models, the rows
 * EssentialsClassDetailRows builds from a class or a summary and its playlist state, the header
 * cell's Sync caption, progress bar and layout, and the filling of the shared text. The helpers in
 * the anonymous namespace make the records in memory through RecordStore::make. The class and the
 * playlist they build both carry playlist identifier 12, so each test pairs them by passing them
 * together. The tests that build a header cell call pt::test::resetUi first.
 */
#include "Platform/Storage/RecordStore.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/LoadingHighlightView.h"
#include "Platform/UI/Screen.h"
#include "Services/Playlist/Track.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailRows.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCellModel.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderButton.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCellModel.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineCellModel.h"
#include "Templates/Essentials/View/Detail/EssentialsShareText.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellModel.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellSizeHelper.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QTest>

using EssentialsClassDetailRows::PlaylistState;

namespace {

// Every routine lasts 300 seconds, which the row tests expect to read as "5:00"; it is titled
// "Round n", and its video stays empty unless one is passed.
EssentialsRoutinePtr routine(int id, const QUrl &video = {})
{
    auto record = pt::RecordStore::make<EssentialsRoutine>();
    record->setIdentifier(QString::number(id));
    record->setTitle(QStringLiteral("Round %1").arg(id));
    record->setTotalTimeSeconds(300);
    record->setVideoURL(video);
    return record;
}

// Builds class 7, "Power", of 1830 seconds (read as "30:30"), with routines 701 up to 700 +
// routineCount and, when guide is set, a class guide titled "About Power". playlistMode becomes
// the class's own playlist mode, compared with the stored playlist's mode in the row tests.
EssentialsClassPtr detail(int routineCount, const QString &playlistMode, bool guide)
{
    auto record = pt::RecordStore::make<EssentialsClass>();
    record->setIdentifier(QStringLiteral("7"));
    record->setTitle(QStringLiteral("Power"));
    record->setTotalTimeSeconds(1830);
    record->setPlaylistIdentifier(QStringLiteral("12"));
    record->setPlaylistMode(playlistMode);
    QList<EssentialsRoutinePtr> routines;
    for (int r = 1; r <= routineCount; ++r)
        routines.append(routine(700 + r, r == 2 ? QUrl("http://media/r2.mp4") : QUrl()));
    record->setRoutines(routines);
    if (guide) {
        auto classGuide = pt::RecordStore::make<EssentialsGuide>();
        classGuide->setIdentifier(QStringLiteral("class_7"));
        classGuide->setTitle(QStringLiteral("About Power"));
        record->setGuide(classGuide);
    }
    return record;
}

// A negative count returns null, the case of no stored playlist; 0 gives a stored playlist with an
// empty track list, which the rows treat as having nothing to play.
PlaylistPtr playlist(const QString &mode, int trackCount)
{
    if (trackCount < 0)
        return nullptr; // not stored
    auto record = pt::RecordStore::make<Playlist>();
    record->setIdentifier(QStringLiteral("12"));
    record->setMode(mode);
    TrackList tracks;
    for (int t = 1; t <= trackCount; ++t) {
        auto track = pt::RecordStore::make<Track>();
        track->setIdentifier(QString::number(500 + t));
        track->setTitle(QStringLiteral("Track %1").arg(t));
        tracks.append(track);
    }
    record->setTracks(tracks);
    return record;
}

// QVariant::value gives a default-constructed Model when the row holds another type, so a wrong
// row kind shows up as empty fields rather than a crash.
template <typename Model> Model modelOf(const pt::RowItem &row)
{
    return row.data.value<Model>();
}

} // namespace

// The values behind the discover and class detail screens: block sizes, the row models'
// identities, the rows built from a class, the Sync caption and the shared text.
class TestEssentialsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows expect 20 points of margin to be taken from the width, the rest split into as many
    // columns of at least 90 points as fit, and the height to be 1.5 times the block's width. 320
    // leaves 300, three columns of 100 by 150; 375 leaves 355, three of about 118.3; 1024 leaves
    // 1004, eleven of about 91.3, since twelve would fall under 90.
    void blockSizeByScreenWidth_data()
    {
        QTest::addColumn<qreal>("screenWidth");
        QTest::addColumn<QSizeF>("block");
        QTest::newRow("320") << 320.0 << QSizeF(100, 150);
        QTest::newRow("375") << 375.0 << QSizeF(355.0 / 3, 1.5 * 355.0 / 3);
        QTest::newRow("1024") << 1024.0 << QSizeF(1004.0 / 11, 1.5 * 1004.0 / 11);
        // Too narrow for one 90-point column: one column of what is left, never 0 wide.
        QTest::newRow("100") << 100.0 << QSizeF(80, 120);
        // 109 leaves 89, just short of one 90-point column, so the single column takes all 89, and
        // the height is 133.5.
        QTest::newRow("109") << 109.0 << QSizeF(89, 133.5);
        // 15 is narrower than the 20-point margin itself: the block is the full 15 wide rather
        // than a negative width.
        QTest::newRow("15") << 15.0 << QSizeF(15, 22.5);
    }
    // QCOMPARE on qreal compares fuzzily, so an expected 355.0 / 3 matches the helper's quotient
    // without rounding; the last check holds for every row, the narrow ones too.
    void blockSizeByScreenWidth()
    {
        QFETCH(qreal, screenWidth);
        QFETCH(QSizeF, block);
        const QSizeF size = EssentialsDiscoverCellSizeHelper::blockSizeForWidth(screenWidth);
        QCOMPARE(size.width(), block.width());
        QCOMPARE(size.height(), block.height());
        QVERIFY(size.width() > 0);
    }

    // At a 375-point main screen the device size must equal blockSizeForWidth(375), 355 / 3 wide;
    // the screen is reset afterwards so later tests see its default size.
    void blockSizeFollowsTheMainScreen()
    {
        pt::test::resetUi();
        pt::Screen::main().setSize(QSizeF(375, 667));
        QCOMPARE(EssentialsDiscoverCellSizeHelper::blockSizeForDevice().width(), 355.0 / 3);
        pt::Screen::main().reset();
    }

    // Tile equality and hash take in the identifier and the artwork URL only; changing either one
    // must change the hash.
    void tileIdentityFollowsIdentifierAndArtwork()
    {
        const EssentialsDiscoverCellModel tile{"7", QUrl("http://a/7.png"), "Power 7"};
        QCOMPARE(tile, (EssentialsDiscoverCellModel{"7", QUrl("http://a/7.png"), "Power 7"}));
        QCOMPARE(tile.hash(),
                 (EssentialsDiscoverCellModel{"7", QUrl("http://a/7.png"), "Power 7"}).hash());
        QVERIFY(tile.hash() !=
                (EssentialsDiscoverCellModel{"7", QUrl("http://a/8.png"), "Power 7"}).hash());
        QVERIFY(tile.hash() !=
                (EssentialsDiscoverCellModel{"8", QUrl("http://a/7.png"), "Power 7"}).hash());
        // A new title alone keeps the tile: it is renamed in place, not replaced.
        const EssentialsDiscoverCellModel renamed{"7", QUrl("http://a/7.png"), "Power 8"};
        QCOMPARE(tile, renamed);
        QCOMPARE(tile.hash(), renamed.hash());
        // The identifier's hash times 961 plus the artwork's, wrapping; missing parts count 0.
        const EssentialsDiscoverCellModel bare{"7", QUrl(), QString()};
        const EssentialsDiscoverCellModel artOnly{QString(), QUrl("http://a/7.png"), QString()};
        // As the title is left out, the full tile's hash is the identifier's part (times 961) plus
        // the artwork's part, which is what a model with only the identifier and one with only the
        // artwork give.
        QCOMPARE(tile.hash(), bare.hash() + artOnly.hash());
        // With every part empty, each part counts 0, so the default model hashes to 0.
        QCOMPARE((EssentialsDiscoverCellModel{}).hash(), quint64(0));
        // RowItem carries the model in its QVariant data, so two variants holding equal models
        // must compare equal as well.
        QVERIFY(QVariant::fromValue(tile) ==
                QVariant::fromValue(EssentialsDiscoverCellModel{tile}));
    }

    void headerIdentityIgnoresOnlyTheOpenPlaylistFlag()
    {
        EssentialsDetailHeaderCellModel header;
        header.identifier = "7";
        header.title = "Power";
        header.duration = "30:30";
        header.showShare = true;
        header.syncing = true;
        // The header with only showShare and syncing set must give exactly this flag text.
        QCOMPARE(header.flagText(), QStringLiteral("10000001"));

        // A copy that differs only in playlistIsOpen stays equal and hashes the same, so the
        // header row keeps its identity when the playlist opens.
        EssentialsDetailHeaderCellModel open = header;
        open.playlistIsOpen = true;
        QCOMPARE(open, header);
        QCOMPARE(open.hash(), header.hash());

        // Pointers to members let one loop flip each of the four flags on a fresh copy of the
        // header; each flip alone must break both equality and the hash.
        for (bool EssentialsDetailHeaderCellModel::*flag :
             {&EssentialsDetailHeaderCellModel::showShare,
              &EssentialsDetailHeaderCellModel::showPlay, &EssentialsDetailHeaderCellModel::loading,
              &EssentialsDetailHeaderCellModel::lastItem}) {
            EssentialsDetailHeaderCellModel changed = header;
            changed.*flag = !(changed.*flag);
            QVERIFY(!(changed == header));
            QVERIFY(changed.hash() != header.hash());
        }
        // The header's hash, unlike the tile's, takes in the title.
        EssentialsDetailHeaderCellModel retitled = header;
        retitled.title = "Power Plus";
        QVERIFY(retitled.hash() != header.hash());
    }

    void routineAndGuideIdentity()
    {
        // The routine's identifier is left out of equality and hash, so two routines alike in
        // everything shown are one row.
        const EssentialsDetailRoutineCellModel routine{"701", "1", "Round", "Track", "5:00", false};
        EssentialsDetailRoutineCellModel otherRoutine = routine;
        otherRoutine.identifier = "999";
        QCOMPARE(otherRoutine, routine);
        QCOMPARE(otherRoutine.hash(), routine.hash());
        EssentialsDetailRoutineCellModel last = routine;
        last.lastItem = true;
        QVERIFY(!(last == routine));
        // lastItem is the last term, the hash so far times 31 plus the flag, so true adds exactly
        // 1.
        QCOMPARE(last.hash(), routine.hash() + 1); // ... * 31 + lastItem
        // The description lists every field but the identifier, in the order they are compared.
        QCOMPARE(routine.description(),
                 QStringLiteral("<EssentialsDetailRoutineCellModel: self.position=1, "
                                "self.title=Round, self.track=Track, self.duration=5:00, "
                                "self.lastItem=0>"));

        // The guide's hash also ends with lastItem added, so marking it last adds 1 and makes the
        // two unequal.
        const EssentialsDetailGuideCellModel guide{"About", false};
        const EssentialsDetailGuideCellModel lastGuide{"About", true};
        QCOMPARE(lastGuide.hash(), guide.hash() + 1);
        QVERIFY(!(guide == lastGuide));
    }

    // Columns: the class's playlist mode, the stored playlist's mode, its track count, whether
    // files still need syncing, then the header's expected Play, Playlist and Sync buttons and
    // whether routine rows show track titles.
    void rowsFromAClass_data()
    {
        QTest::addColumn<QString>("classMode");
        QTest::addColumn<QString>("playlistMode");
        QTest::addColumn<int>("tracks"); // -1: no playlist stored
        QTest::addColumn<bool>("syncRequired");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("playlistButton");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("trackTitles");
        // The class always has three routines; an integrated playlist with three tracks matches
        // them one to one, so each routine row shows its track's title.
        QTest::newRow("integrated, one per routine")
            << "INTEGRATED"
            << "INTEGRATED" << 3 << false << true << true << false << true;
        // Two or four tracks do not match three routines, so an integrated playlist shows no
        // button and no titles.
        QTest::newRow("integrated, too few")
            << "INTEGRATED"
            << "INTEGRATED" << 2 << false << false << false << false << false;
        QTest::newRow("integrated, too many")
            << "INTEGRATED"
            << "INTEGRATED" << 4 << false << false << false << false << false;
        // A standard playlist offers Play and Playlist with any nonzero count but never pairs
        // tracks with routines.
        QTest::newRow("plain, any count")
            << "STANDARD"
            << "STANDARD" << 2 << false << true << true << false << false;
        QTest::newRow("none") << "NONE"
                              << "NONE" << 3 << false << false << false << false << false;
        QTest::newRow("no tracks") << "STANDARD"
                                   << "STANDARD" << 0 << false << false << false << false << false;
        QTest::newRow("not stored")
            << "INTEGRATED"
            << "INTEGRATED" << -1 << false << false << false << false << false;
        // With files still to sync, Play and Playlist are hidden and Sync shows, while the track
        // titles already appear.
        QTest::newRow("files missing")
            << "INTEGRATED"
            << "INTEGRATED" << 3 << true << false << false << true << true;
    }
    void rowsFromAClass()
    {
        QFETCH(QString, classMode);
        QFETCH(QString, playlistMode);
        QFETCH(int, tracks);
        QFETCH(bool, syncRequired);
        QFETCH(bool, play);
        QFETCH(bool, playlistButton);
        QFETCH(bool, sync);
        QFETCH(bool, trackTitles);
        // Three routines with a guide make five rows: the header, one row per routine, then the
        // guide.
        const EssentialsClassPtr cls = detail(3, classMode, true);
        const QList<pt::RowItem> rows = EssentialsClassDetailRows::rowsForClass(
            *cls, PlaylistState{playlist(playlistMode, tracks), syncRequired, false}, false);

        QCOMPARE(rows.size(), 5);
        const auto header = modelOf<EssentialsDetailHeaderCellModel>(rows.first());
        QCOMPARE(header.showPlay, play);
        QCOMPARE(header.showPlaylist, playlistButton);
        QCOMPARE(header.showSync, sync);
        QVERIFY(header.showShare);
        QVERIFY(header.showWatch); // routine 2 has a video
        QCOMPARE(header.duration, QStringLiteral("30:30"));
        for (int r = 1; r <= 3; ++r) {
            const auto routineRow = modelOf<EssentialsDetailRoutineCellModel>(rows.at(r));
            QCOMPARE(routineRow.position, QString::number(r));
            QCOMPARE(routineRow.identifier, QString::number(700 + r));
            QCOMPARE(routineRow.duration, QStringLiteral("5:00"));
            QCOMPARE(routineRow.track, trackTitles ? QStringLiteral("Track %1").arg(r) : QString());
            QVERIFY(!routineRow.lastItem);
            // A row's identifier is the decimal form of its model's hash, so rows whose models
            // hash alike keep the same identifier.
            QCOMPARE(rows.at(r).identifier, QString::number(routineRow.hash()));
        }
        // The guide, being last, is the only row marked lastItem.
        const auto guide = modelOf<EssentialsDetailGuideCellModel>(rows.last());
        QVERIFY(guide.lastItem);
        QCOMPARE(rows.last().identifier, QString::number(guide.hash()));
        QCOMPARE(rows.last().cellIdentifier, QStringLiteral("EssentialsDetailGuideCell"));
    }

    // A class guide that is only a video has no title: its row names the class instead.
    void guideRowWithoutATitleNamesTheClass()
    {
        const EssentialsClassPtr cls = detail(1, "NONE", true);
        // The lambda rebuilds the rows on each call, so the second call sees the cleared guide
        // title.
        const auto guideTitle = [&] {
            return modelOf<EssentialsDetailGuideCellModel>(
                       EssentialsClassDetailRows::rowsForClass(*cls, PlaylistState{}, true).last())
                .title;
        };
        QCOMPARE(guideTitle(), QStringLiteral("About Power"));
        cls->guide()->setTitle(QString());
        QCOMPARE(guideTitle(), QStringLiteral("Power"));
    }

    void lastRowIsMarkedWhateverItsKind()
    {
        // A class with no routines and no guide gives the header alone, which then carries
        // lastItem; with true as the last argument it also comes back loading.
        const QList<pt::RowItem> alone = EssentialsClassDetailRows::rowsForClass(
            *detail(0, "NONE", false), PlaylistState{}, true);
        QCOMPARE(alone.size(), 1);
        const auto header = modelOf<EssentialsDetailHeaderCellModel>(alone.first());
        QVERIFY(header.lastItem);
        QVERIFY(header.loading);
        QVERIFY(!header.showWatch);
        // The header's identifier comes from its hash too, so its flags take part in its identity.
        QCOMPARE(alone.first().identifier, QString::number(header.hash()));

        // With two routines and no guide, the last routine is marked last and the header is not.
        const QList<pt::RowItem> routines = EssentialsClassDetailRows::rowsForClass(
            *detail(2, "NONE", false), PlaylistState{}, false);
        QVERIFY(modelOf<EssentialsDetailRoutineCellModel>(routines.last()).lastItem);
        QVERIFY(!modelOf<EssentialsDetailHeaderCellModel>(routines.first()).lastItem);
    }

    // An OPEN playlist sets playlistIsOpen on the header, but since that flag is left out of the
    // hash, the row keeps the identifier the STANDARD playlist gives.
    void openPlaylistNamesTheButtonWithoutChangingTheRow()
    {
        const EssentialsClassPtr cls = detail(2, "OPEN", false);
        const auto rows = EssentialsClassDetailRows::rowsForClass(
            *cls, PlaylistState{playlist("OPEN", 5), false, false}, false);
        const auto plain = EssentialsClassDetailRows::rowsForClass(
            *cls, PlaylistState{playlist("STANDARD", 5), false, false}, false);
        QVERIFY(modelOf<EssentialsDetailHeaderCellModel>(rows.first()).playlistIsOpen);
        QVERIFY(!modelOf<EssentialsDetailHeaderCellModel>(plain.first()).playlistIsOpen);
        QCOMPARE(rows.first().identifier, plain.first().identifier);
    }

    // A summary alone gives one loading header that is also the last row, with no duration and no
    // Share, Playlist or Watch button.
    void summaryGivesTheHeaderAlone()
    {
        auto summary = pt::RecordStore::make<EssentialsClassSummary>();
        summary->setIdentifier("9");
        summary->setTitle("Flow");
        summary->setArtworkURL(QUrl("http://a/9.png"));
        const auto rows = EssentialsClassDetailRows::rowsForSummary(summary, "9", true);
        QCOMPARE(rows.size(), 1);
        const auto header = modelOf<EssentialsDetailHeaderCellModel>(rows.first());
        QCOMPARE(header.title, QStringLiteral("Flow"));
        QVERIFY(header.duration.isEmpty());
        QVERIFY(header.loading && header.lastItem);
        QVERIFY(!header.showShare && !header.showPlaylist && !header.showWatch);

        // A summary deleted meanwhile still gives a header, named by the class alone.
        const auto gone = EssentialsClassDetailRows::rowsForSummary(nullptr, "9", false);
        // The header then takes its identifier from the second argument.
        QCOMPARE(modelOf<EssentialsDetailHeaderCellModel>(gone.first()).identifier, "9");
    }

    // videosForClass keeps routine order and skips routines without a video: r1 and r2, not
    // routine 3.
    void videosInRoutineOrder()
    {
        const EssentialsClassPtr cls = detail(3, "NONE", false);
        cls->routines().at(0)->setVideoURL(QUrl("http://media/r1.mp4"));
        QCOMPARE(EssentialsClassDetailRows::videosForClass(*cls),
                 (QList<QUrl>{QUrl("http://media/r1.mp4"), QUrl("http://media/r2.mp4")}));
        // A class with no routines has no video.
        QVERIFY(!EssentialsClassDetailRows::hasVideoForClass(*detail(0, "NONE", false)));
    }

    // Not syncing always reads "Sync" whatever the progress; syncing at 0 reads "Waiting", part
    // way "Syncing", and at 1 the button reads "Sync" again, takes taps and hides the bar even
    // though syncing is still set.
    void syncCaptionFollowsSyncingAndProgress_data()
    {
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<float>("progress");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("barShown");
        QTest::newRow("idle") << false << 0.0f << "Sync" << true << false;
        QTest::newRow("idle, part done") << false << 0.5f << "Sync" << true << false;
        QTest::newRow("waiting") << true << 0.0f << "Waiting" << false << true;
        QTest::newRow("syncing") << true << 0.4f << "Syncing" << false << true;
        QTest::newRow("done") << true << 1.0f << "Sync" << true << false;
    }
    void syncCaptionFollowsSyncingAndProgress()
    {
        QFETCH(bool, syncing);
        QFETCH(float, progress);
        QFETCH(QString, caption);
        QFETCH(bool, active);
        QFETCH(bool, barShown);
        pt::test::resetUi();
        EssentialsDetailHeaderCell cell;
        EssentialsDetailHeaderCellModel model;
        model.showSync = true;
        cell.setModel(model);
        // The bar always holds the value given, whether it is shown or hidden.
        cell.updateProgress(progress);
        cell.updateSyncStatus(syncing);
        QCOMPARE(cell.sync()->currentTitle(), caption);
        QCOMPARE(cell.sync()->isUserInteractionEnabled(), active);
        QCOMPARE(!cell.progress()->isHidden(), barShown);
        QCOMPARE(cell.progress()->progress(), progress);
    }

    // Growth below 1 slides; a jump to 1, or back, shows at once.
    void progressAnimatesOnlyGrowthBelowOne_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<bool>("animated");
        QTest::newRow("grows") << 0.2f << 0.5f << true;
        QTest::newRow("first bytes") << 0.0f << 0.1f << true;
        QTest::newRow("done") << 0.5f << 1.0f << false;
        QTest::newRow("shrinks") << 0.5f << 0.3f << false;
    }
    void progressAnimatesOnlyGrowthBelowOne()
    {
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(bool, animated);
        pt::test::resetUi(false);
        EssentialsDetailHeaderCell cell;
        EssentialsDetailHeaderCellModel model;
        model.showSync = true;
        model.syncing = true;
        cell.setModel(model);
        // The starting value is set on the bar directly, so only the step to the new value is
        // judged.
        cell.progress()->setProgress(from);
        cell.updateProgress(to);
        QCOMPARE(cell.progress()->progress(), to);
        QCOMPARE(cell.progress()->isAnimating(), animated);
        // While the slide runs, the value shown lags the value stored; without a slide the two
        // agree at once.
        QCOMPARE(cell.progress()->displayedProgress() == to, !animated);
        // A slide must still end on the target.
        QTRY_COMPARE(cell.progress()->displayedProgress(), to);
        // Puts animations back to instant for the tests that follow.
        pt::Animation::setInstant(true);
    }

    void headerLayoutAtPhoneWidth_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("showSync");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("syncHeight");
        // Artwork 320/3 by 160 from (10, 10); the Sync area 10 below it, 10 above the bottom.
        QTest::newRow("loading") << true << false << 0 << 234.0 << 44.0;
        // With Sync or loading the height is 10 + 160 + 10 + 44 + 10 = 234; without either the
        // 44-point area goes and only its margins remain, 190.
        QTest::newRow("sync") << false << true << 3 << 234.0 << 44.0;
        QTest::newRow("neither") << false << false << 1 << 190.0 << 0.0;
    }
    void headerLayoutAtPhoneWidth()
    {
        QFETCH(bool, loading);
        QFETCH(bool, showSync);
        QFETCH(int, buttons);
        QFETCH(qreal, height);
        QFETCH(qreal, syncHeight);
        pt::test::resetUi();
        EssentialsDetailHeaderCell cell;
        EssentialsDetailHeaderCellModel model;
        model.title = "Power";
        model.loading = loading;
        model.showSync = showSync;
        model.showShare = buttons >= 1;
        model.showPlaylist = buttons >= 2;
        model.showWatch = buttons >= 3;
        cell.setModel(model);
        // The fitted height is checked before the frame is set, then layout runs at that same
        // height.
        QCOMPARE(cell.fittingHeightForWidth(320), height);
        cell.setFrame(QRectF(0, 0, 320, height));
        cell.layoutIfNeeded();
        QCOMPARE(cell.artwork()->frame(), QRectF(10, 10, 320.0 / 3, 160));
        QCOMPARE(cell.sync()->frame(), QRectF(10, 180, 300, syncHeight));
        QCOMPARE(cell.loadingShimmer()->isHidden(), !loading);
        // The header buttons stand on the right column's bottom: Share on top, Watch lowest.
        const QList<EssentialsDetailHeaderButton *> placed = cell.placedHeaderButtons();
        QCOMPARE(placed.size(), buttons);
        const QRectF column = cell.rightLayoutView()->frame();
        // The right column starts 20 past the artwork's right edge: 10 + 106.67 + 20.
        QCOMPARE(column.left(), 10 + 320.0 / 3 + 20);
        for (int i = 0; i < placed.size(); ++i) {
            // Each button is 40 high and the full column width; in a column of height h, three
            // buttons take the tops h - 40, h - 80 and h - 120.
            QCOMPARE(placed.at(i)->frame(),
                     QRectF(0, column.height() - 40 * (i + 1), column.width(), 40));
        }
        if (buttons > 0)
            QCOMPARE(placed.last(), cell.share());
    }

    // The format's %1 takes the class title and %2 the third argument, each filled once.
    void sharedTextFillsPlaceholdersOnce_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "I'm working out with %1 on %2."
                               << "Power 1"
                               << "I'm working out with Power 1 on Pulsetide.";
        // Placeholders inside the inserted title are kept as text, not filled in turn.
        QTest::newRow("placeholders in the title stay") << "With %1 on %2."
                                                        << "100% %2 %1 %@ %n"
                                                        << "With 100% %2 %1 %@ %n on Pulsetide.";
        // Placeholders are matched by number, not by place, so %2 may come first.
        QTest::newRow("reordered") << "%2: %1"
                                   << "Flow"
                                   << "Pulsetide: Flow";
        // A format without placeholders is returned unchanged, and the title is dropped.
        QTest::newRow("no placeholders") << "Join me"
                                         << "Flow"
                                         << "Join me";
    }
    void sharedTextFillsPlaceholdersOnce()
    {
        QFETCH(QString, format);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QCOMPARE(EssentialsShareText::fill(format, title, "Pulsetide"), text);
    }
};

// QTEST_MAIN runs every private slot as a test, each _data slot supplying the rows of the test
// with the same stem.
QTEST_MAIN(TestEssentialsRows)
#include "tst_essentialsrows.moc"
