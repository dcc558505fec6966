/*
 * Draws each settings screen in the key window and checks that it measures 320x568 in
 * device-independent pixels. Every data row builds its own settings environment against the brand
 * server, which is started once for all rows. Each row then stores a signed-in member with an
 * active membership, a cellular-download setting and three version and build entries. It shows
 * either a settings list of the row's type or the privacy page, and captures the window once that
 * screen has content.
 */
#include "SettingsTestEnvironment.h"
#include "View/Settings/SettingsContentController.h"
#include "View/Settings/SettingsViewController.h"

#include <QSignalSpy>

using namespace pt;
using namespace pt::brandserver;
using pt::test::ScreenTestEnvironment;
using pt::test::SettingsTestEnvironment;

// Each settings screen drawn in the 320x568 window, as a member sees it. The pictures go to
// $PT_SCREENSHOT_DIR when it is set.
class TestSettingsScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void screensAsDrawn_data()
    {
        QTest::addColumn<int>("screen"); // settings type, or 3 for the privacy page
        QTest::newRow("settings") << 0;
        QTest::newRow("about") << 1;
        QTest::newRow("version-history") << 2;
        QTest::newRow("privacy") << 3;
    }
    void screensAsDrawn()
    {
        QFETCH(int, screen);
        SettingsTestEnvironment env(m_server, {{"tell_friends", true}, {"send_feedback", true}});
        const AccountPtr member = ScreenTestEnvironment::storeSignedInMember();
        member->setFirstName("Ada");
        member->setLastName("Byron");
        member->setCity("London");
        member->setCountry("United Kingdom");
        QCOMPARE(RecordStore::save(member), SaveResult::Succeeded);
        QVERIFY(SettingsTestEnvironment::storeMembership("ACTIVE"));
        UserDefaults::standard().setValue("v1_allowCellularDownloads", true);
        UserDefaults::standard().setValue(VersionHistory::versionsKey,
                                          QStringList{"2.1", "2.2", "2.3"});
        UserDefaults::standard().setValue(VersionHistory::buildsKey, QStringList{"38", "41", "45"});

        std::unique_ptr<ViewController> first;
        // Row 3 is not a settings type, so it shows privacy.html read from the source bundle
        // directory instead.
        if (screen == 3) {
            QFile page(QDir(test::sourceBundleDir()).filePath("html/privacy.html"));
            QVERIFY(page.open(QIODevice::ReadOnly));
            first = std::make_unique<SettingsContentController>("Privacy",
                                                                QString::fromUtf8(page.readAll()));
        } else {
            first = std::make_unique<SettingsViewController>(uint(screen));
        }
        NavigationController *navigation = env.screens().show(std::move(first));
        // Only a settings list has a model to wait for. The privacy page relies on the fixed spin
        // alone.
        if (auto *list = qobject_cast<SettingsViewController *>(navigation->topViewController()))
            QTRY_VERIFY(list->model().totalRowCount() > 0);
        test::spin(100);

        const QImage shot = Application::shared().keyWindow()->grab().toImage();
        // The device-independent size divides by the pixel ratio, so the check also holds on
        // high-DPI displays.
        QCOMPARE(shot.deviceIndependentSize(), QSizeF(320, 568));
        const QString dir = qEnvironmentVariable("PT_SCREENSHOT_DIR");
        // The file name comes from the data tag, so the "about" row saves settings-about.png.
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(
                QStringLiteral("settings-%1.png").arg(QTest::currentDataTag()))));
    }

private:
    BrandServer m_server;
};

QTEST_MAIN(TestSettingsScreenshots)
#include "tst_settingsscreenshots.moc"
