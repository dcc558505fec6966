/*
 * Tests the playlist screen through AudioScreenFixture: each test stores an open playlist under
 * one identifier, pushes an AudioPlaylistController onto a navigation controller shown in a
 * DockHost, then checks the rows, cell layout, what a tap does, the background image and the mini
 * player. The fixture is built afresh in init and dropped in cleanup, so the stored playlists, the
 * engine's record and pending image requests start empty in each test. Leaving and returning to
 * the list drives the screen's appearance logic, and the rowsUpdated signal carries a RowDiff that
 * the spy unpacks from a QVariant.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Services/Playlist/PlaylistService.h"
#include "Utility/UI/ArtworkBackground.h"
#include "View/Audio/AudioPlaylistCell.h"
#include "View/Audio/AudioPlaylistController.h"
#include "View/Audio/AudioViewController.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioScreens/StoredPlaylist.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace pt;
using pt::test::AudioScreenFixture;
using pt::test::DockHost;

// Lets QSignalSpy's QVariant arguments be read back with value<RowDiff>() in
// rowsFollowThePlaylistOnEveryAppearance.
Q_DECLARE_METATYPE(pt::RowDiff)

namespace {

// Every stored playlist and the default screen share this identifier, so storing again replaces
// what an already shown screen reads on its next appearance.
const QString kPlaylist = QStringLiteral("pl-7");
// Stored with each playlist; the image fixture's answer calls are matched against this URL.
const QUrl kArtwork(QStringLiteral("https://media.example.com/art/open.jpg"));

// Tracks are (title, seconds) pairs; callers wrap the result in QVERIFY, treating a null pointer
// as a failed store.
PlaylistPtr storePlaylist(const QList<QPair<QString, quint64>> &tracks)
{
    return test::storeOpenPlaylist(kPlaylist, tracks, kArtwork);
}

// The index defaults to 0 and, as cellModelsCompareByTheirTexts shows, takes no part in equality.
AudioPlaylistCellModel cellModel(const QString &position, const QString &title,
                                 const QString &duration, quint64 index = 0)
{
    AudioPlaylistCellModel model;
    model.index = index;
    model.position = position;
    model.title = title;
    model.duration = duration;
    return model;
}

} // namespace

// The playlist screen: its rows, a tap that plays, the rows kept in step on every appearance,
// the artwork behind them and the mini player under them.
class TestPlaylistScreen : public QObject
{
    Q_OBJECT

private:
    std::optional<AudioScreenFixture> m_fixture;
    NavigationController *m_navigation = nullptr;
    AudioScreenFixture &fixture() { return *m_fixture; }

    // The identifier is set before the push so the screen reads it on its first appearance;
    // m_navigation is replaced on every call, so a second call leaves the earlier screen in the
    // old controller.
    AudioPlaylistController *showPlaylist(const QString &identifier = kPlaylist)
    {
        auto *screen = new AudioPlaylistController;
        screen->setPlaylistIdentifier(identifier);
        m_navigation = fixture().show(new DockHost);
        m_navigation->pushViewController(screen, false);
        return screen;
    }

    // qFatal aborts the whole run, not just the current test, so the callers' QVERIFY(cell) never
    // fails on its own.
    AudioPlaylistCell *cellAt(AudioPlaylistController *screen, int row)
    {
        auto *cell = qobject_cast<AudioPlaylistCell *>(screen->tableView()->cellForItem({0, row}));
        if (!cell)
            qFatal("no cell in row %d", row);
        return cell;
    }

    // Another screen over the list and back: the list appears again.
    void leaveAndReturn()
    {
        // Both steps run without animation and the tests check their effects straight after,
        // relying on the list's disappearance and reappearance having already run.
        m_navigation->pushViewController(new ViewController, false);
        m_navigation->popViewController(false);
    }

private Q_SLOTS:
    void init() { m_fixture.emplace(); }
    void cleanup() { m_fixture.reset(); }

    void rowsShowPositionTitleAndDuration()
    {
        // 185 s = 3*60 + 5 shows as "3:05", 62 s as "1:02", and 0 s shows no duration.
        QVERIFY(storePlaylist({{"Warm up", 185}, {"Intervals", 0}, {"Cool down", 62}}));
        AudioPlaylistController *screen = showPlaylist();
        QCOMPARE(screen->model().totalRowCount(), 3);
        QCOMPARE(screen->tableView()->numberOfItems(0), 3);
        const QStringList positions{"1.", "2.", "3."};
        const QStringList titles{"Warm up", "Intervals", "Cool down"};
        const QStringList durations{"3:05", "", "1:02"};
        for (int row = 0; row < 3; ++row) {
            const RowItem &item = screen->model().item({0, row});
            // Identifiers follow the row index, not the title, so a renamed track in the same row
            // comes out as a modification rather than a delete and an insert.
            QCOMPARE(item.identifier, QString::number(row));
            QCOMPARE(item.cellIdentifier, QStringLiteral("AudioPlaylistCell"));
            AudioPlaylistCell *cell = cellAt(screen, row);
            QVERIFY(cell);
            QCOMPARE(cell->positionLabel()->text(), positions.at(row));
            QCOMPARE(cell->titleLabel()->text(), titles.at(row));
            QCOMPARE(cell->durationLabel()->text(), durations.at(row));
            QCOMPARE(cell->accessory(), ListCell::Accessory::DisclosureIndicator);
            QCOMPARE(screen->tableView()->frameForItem({0, row}).height(), 44.0);
        }
        // A track of 0 seconds has no duration text at all.
        QVERIFY(
            screen->model().item({0, 1}).data.value<AudioPlaylistCellModel>().duration.isNull());
        QCOMPARE(screen->navigationItem()->title(), QString());
    }

    void cellLayout()
    {
        QVERIFY(storePlaylist({{"Warm up", 185}}));
        AudioPlaylistController *screen = showPlaylist();
        AudioPlaylistCell *cell = cellAt(screen, 0);
        cell->layoutIfNeeded();
        const QRectF content = cell->contentFrame();
        // A 30-point position column, 10 points from the left and the full 44-point row tall.
        QCOMPARE(cell->positionLabel()->frame(), QRectF(10, 0, 30, 44));
        const QRectF duration = cell->durationLabel()->frame();
        QCOMPARE(duration.right(), content.right());
        QVERIFY(duration.width() <= 50);
        const QRectF title = cell->titleLabel()->frame();
        // 50 = 10 margin + 30 position column + 10 gap; the title then stops 10 points short of
        // the duration.
        QCOMPARE(title.left(), 50.0);
        QCOMPARE(title.top(), 10.0);
        QCOMPARE(title.right(), duration.left() - 10);
        // A one-point separator on the row's last line: 43 = 44 - 1.
        QCOMPARE(cell->line()->frame(), QRectF(0, 43, cell->width(), 1));
    }

    // Positions of two digits keep their period in the 30-point column, drawn smaller; a
    // title longer than the row's line ends with an ellipsis, never past the duration.
    void longPositionsAndTitlesFitTheRow()
    {
        QList<QPair<QString, quint64>> tracks;
        for (int i = 1; i <= 12; ++i)
            tracks.append({QStringLiteral("Track %1").arg(i), 120});
        // Only the twelfth track gets a title too long for one line.
        tracks[11].first =
            QStringLiteral("Pulse Tone 12 (Sunrise Warm-up, Extended Mix for the Long Road Home)");
        QVERIFY(storePlaylist(tracks));
        AudioPlaylistController *screen = showPlaylist();
        QCOMPARE(screen->model().totalRowCount(), 12);
        const auto model = screen->model().item({0, 11}).data.value<AudioPlaylistCellModel>();
        QCOMPARE(model.position, QStringLiteral("12."));

        // A standalone cell at 320 points wide with the same accessory as the table's rows, so the
        // long title is bound to be cut.
        AudioPlaylistCell cell;
        cell.setFrame(QRectF(0, 0, 320, 44));
        cell.setAccessory(ListCell::Accessory::DisclosureIndicator);
        cell.setModel(model);
        cell.layoutIfNeeded();
        Label *position = cell.positionLabel();
        QCOMPARE(position->frame().width(), 30.0);
        // Any pixel with a grey value above 100 counts as ink; inkEnd ends up as the rightmost
        // such column.
        position->setBackgroundColor(Qt::black); // the white digits show as ink
        const QImage digits = position->grab().toImage();
        int inkEnd = -1;
        for (int x = 0; x < digits.width(); ++x) {
            for (int y = 0; y < digits.height(); ++y) {
                if (qGray(digits.pixel(x, y)) > 100)
                    inkEnd = x;
            }
        }
        // Ink in the label's last column would mean the period runs into the edge and is clipped.
        QVERIFY2(inkEnd >= 0 && inkEnd < digits.width() - 1, "the period is drawn whole");

        Label *title = cell.titleLabel();
        QCOMPARE(title->lineBreakMode(), LineBreakMode::TruncateTail);
        QVERIFY(title->frame().right() <= cell.durationLabel()->frame().left() - 10);
        QVERIFY(title->attributedText().boundingSize(title->width()).height() >
                title->frame().height()); // the whole title would not fit: it is cut
    }

    void tappingARowPlaysFromItAndOpensThePlayer()
    {
        const PlaylistPtr stored =
            storePlaylist({{"Warm up", 185}, {"Intervals", 0}, {"Cool down", 62}});
        QVERIFY(stored);
        AudioPlaylistController *screen = showPlaylist();
        // Tapping row 2 must make it the current track, play its URL, push the player and leave
        // the row unselected.
        screen->tableView()->tapItem({0, 2});
        AudioService &service = fixture().service();
        QCOMPARE(service.activePlaylist()->identifier(), kPlaylist);
        QCOMPARE(service.currentTrackIndex(), quint64(2));
        QCOMPARE(fixture().engine().played.last(),
                 AudioService::urlForTrack(stored->tracks().at(2)));
        QVERIFY(qobject_cast<AudioViewController *>(m_navigation->topViewController()));
        QVERIFY(!cellAt(screen, 2)->isSelected());
    }

    // The rows are rebuilt on every appearance; the table hears only of real changes.
    void rowsFollowThePlaylistOnEveryAppearance()
    {
        QVERIFY(storePlaylist({{"Warm up", 185}, {"Intervals", 0}, {"Cool down", 62}}));
        AudioPlaylistController *screen = showPlaylist();
        // The spy is attached after the first appearance, so the initial build of the rows is not
        // counted.
        QSignalSpy updates(screen, &AudioPlaylistController::rowsUpdated);
        AudioPlaylistCell *kept = cellAt(screen, 0);

        leaveAndReturn();
        // Returning to unchanged contents must emit nothing.
        QCOMPARE(updates.count(), 0);

        // Only the middle title changes, from "Intervals" to "Sprints".
        QVERIFY(storePlaylist({{"Warm up", 185}, {"Sprints", 0}, {"Cool down", 62}}));
        leaveAndReturn();
        QCOMPARE(updates.count(), 1);
        const RowDiff diff = updates.first().first().value<RowDiff>();
        // One change, row 1 of the old rows to row 1 of the new, with nothing inserted or deleted.
        QCOMPARE(diff.modifiedRows, (QList<RowChange>{{{0, 1}, {0, 1}}}));
        QVERIFY(diff.insertedRows.isEmpty() && diff.deletedRows.isEmpty());
        QCOMPARE(cellAt(screen, 1)->titleLabel()->text(), QStringLiteral("Sprints"));
        // The same cell object after the update shows the table was patched in place rather than
        // reloaded.
        QCOMPARE(cellAt(screen, 0), kept); // a batch update, not a reload
    }

    // Without a stored playlist: no rows over the blurred placeholder. The artwork, when it
    // arrives, replaces it.
    void backgroundPlaceholderThenArtwork()
    {
        // An identifier with nothing stored behind it: no rows, and no artwork request is left
        // pending.
        AudioPlaylistController *missing = showPlaylist(QStringLiteral("absent"));
        QCOMPARE(missing->model().totalRowCount(), 0);
        const QImage placeholder = ArtworkBackground::blurredPlaceholder();
        QVERIFY(!placeholder.isNull());
        QTRY_COMPARE(missing->background()->image(), placeholder); // blurred off the main thread
        QVERIFY(fixture().images->pending.isEmpty());

        QVERIFY(storePlaylist({{"Warm up", 185}}));
        AudioPlaylistController *screen = showPlaylist();
        QCOMPARE(screen->background()->image(), placeholder);
        QImage artwork(80, 80, QImage::Format_ARGB32);
        artwork.fill(QColor(30, 160, 90));
        // A failed load must leave the placeholder; spin(100) gives any queued handling of the
        // answer time to run.
        QVERIFY(fixture().images->answer(kArtwork, QImage())); // a failed load
        test::spin(100);
        QCOMPARE(screen->background()->image(), placeholder);
        // The second answer follows a new appearance of the list; this time the blurred artwork
        // replaces the placeholder.
        leaveAndReturn();
        QVERIFY(fixture().images->answer(kArtwork, artwork));
        const QImage blurred = ArtworkBackground::blurredArtwork(artwork);
        QTRY_COMPARE(screen->background()->image(), blurred); // blurred off the main thread
    }

    void hostsTheMiniPlayer()
    {
        const PlaylistPtr stored = storePlaylist({{"Warm up", 185}, {"Intervals", 30}});
        // Playing before the screen is shown, so the screen appears with the mini player and
        // becomes its delegate.
        fixture().startPlaying(stored, 1);
        AudioPlaylistController *screen = showPlaylist();
        QVERIFY(!m_navigation->isToolbarHidden());
        AudioDock *dock = AudioDock::dockInNavigationController(m_navigation);
        QCOMPARE(dock->delegate(), static_cast<AudioDockDelegate *>(screen));
        // The list starts under the bar; the artwork reaches up behind it.
        QCOMPARE(screen->tableView()->geometry().top(), 44);
        QCOMPARE(screen->background()->frame().top(), 0.0);
        dock->button()->tap();
        QVERIFY(qobject_cast<AudioViewController *>(m_navigation->topViewController()));
    }

    // Scrolled to its end while the mini player shows, the list's last row lies above the
    // mini player: a click there reaches the row and plays its track.
    void theLastRowClearsTheMiniPlayer()
    {
        QList<QPair<QString, quint64>> tracks;
        for (int i = 1; i <= 14; ++i)
            tracks.append({QStringLiteral("Track %1").arg(i), 120});
        const PlaylistPtr stored = storePlaylist(tracks);
        QVERIFY(stored);
        fixture().startPlaying(stored, 0);
        AudioPlaylistController *screen = showPlaylist();
        QVERIFY(!m_navigation->isToolbarHidden());
        AudioDock *dock = AudioDock::dockInNavigationController(m_navigation);
        QVERIFY(dock);

        TableView *table = screen->tableView();
        // Scrolled to the very end; spin(0) runs pending events so the scroll and layout take
        // effect before measuring.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        test::spin(0);
        QWidget *window = table->window();
        const QRect rowInContent = table->frameForItem({0, 13}).toAlignedRect();
        // The row's frame is in the content view's coordinates; mapping its corner to the window
        // puts it in the same space as the dock's rectangle.
        const QRect lastRow(table->contentView()->mapTo(window, rowInContent.topLeft()),
                            rowInContent.size());
        const QPoint rowCentre = lastRow.center();
        const QRect dockArea(dock->mapTo(window, QPoint(0, 0)), dock->size());
        QVERIFY2(!dockArea.intersects(lastRow), "the last row lies under the mini player");
        // childAt returns the topmost widget at the row's centre; it must belong to the table, or
        // something else would take the click.
        QWidget *under = window->childAt(rowCentre);
        QVERIFY(under);
        QVERIFY2(table->isAncestorOf(under), qPrintable(under->objectName()));

        // Clicking the window rather than the cell sends the press through normal hit testing, as
        // a real click would.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, rowCentre);
        QCOMPARE(fixture().service().currentTrackIndex(), quint64(13));
        QCOMPARE(fixture().engine().played.last(),
                 AudioService::urlForTrack(stored->tracks().at(13)));
        QVERIFY(qobject_cast<AudioViewController *>(m_navigation->topViewController()));
    }

    void cellModelsCompareByTheirTexts_data()
    {
        QTest::addColumn<AudioPlaylistCellModel>("a");
        QTest::addColumn<AudioPlaylistCellModel>("b");
        QTest::addColumn<bool>("equal");
        const auto base = cellModel("1.", "Warm up", "3:05");
        // A different index with the same texts still compares equal.
        QTest::newRow("same texts, other index")
            << base << cellModel("1.", "Warm up", "3:05", 4) << true;
        QTest::newRow("other title") << base << cellModel("1.", "Warm-up", "3:05") << false;
        QTest::newRow("other position") << base << cellModel("2.", "Warm up", "3:05") << false;
        QTest::newRow("both durations absent") << cellModel("1.", "Warm up", QString())
                                               << cellModel("1.", "Warm up", QString()) << true;
        // QString's == treats a null and an empty string as equal, so this row requires the
        // model's comparison to tell them apart.
        QTest::newRow("absent and empty duration")
            << cellModel("1.", "Warm up", QString())
            << cellModel("1.", "Warm up", QStringLiteral("")) << false;
    }
    void cellModelsCompareByTheirTexts()
    {
        QFETCH(AudioPlaylistCellModel, a);
        QFETCH(AudioPlaylistCellModel, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Rows hold their models inside QVariant data, so comparing the variants must give the
        // same answer as comparing the models.
        QCOMPARE(QVariant::fromValue(a) == QVariant::fromValue(b), equal);
        // Models that compare equal must also hash equal.
        if (equal)
            QCOMPARE(a.hash(), b.hash());
    }

    void cellModelHash()
    {
        const auto model = cellModel("1.", "Warm up", QString());
        // 961 = 31 * 31; the expected value has only the position and title terms, so with a null
        // duration the hash must add nothing for it.
        const quint64 expected = quint64(qHash(QStringLiteral("1."))) * 961u +
                                 quint64(qHash(QStringLiteral("Warm up"))) * 31u;
        QCOMPARE(model.hash(), expected);
    }
};

QTEST_MAIN(TestPlaylistScreen)
#include "tst_playlistscreen.moc"
