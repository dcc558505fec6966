/*
 * Drives the platform's modal overlays through Qt Test: alerts and action sheets, the progress
 * HUD, mailto composition and the share sheet. Alerts are reached through AlertRecorder, which
 * sees the stack of visible alerts with the newest on top and keeps a history of those shown. Mail
 * tests install a URL opener that records URLs instead of starting a mail program, and they can
 * force the send-mail answer. Before each test, init resets the UI and these overrides, so no test
 * sees another's alerts, opener or availability answer.
 */
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/ProgressHud.h"
#include "Platform/UI/ShareSheet.h"
#include "UiTestSupport.h"

#include <QAtomicInt>
#include <QClipboard>
#include <QGuiApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

using namespace pt;

class TestOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        pt::test::resetUi();
        AlertRecorder::clearHistory();
        Application::shared().keyWindow()->show();
        // std::nullopt drops any forced true or false that an earlier test set.
        MailComposer::setCanSendMailOverride(std::nullopt);
        // An empty opener removes the recording lambdas, which capture locals of tests that have
        // already returned.
        MailComposer::setUrlOpener({});
    }

    void alertButtonsAreTappedByIndex_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        for (int kind : {int(AlertContent::Kind::Alert), int(AlertContent::Kind::ActionSheet)}) {
            // Row names take "alert" when kind is 0 and "sheet" otherwise.
            const QByteArray name = kind == 0 ? "alert" : "sheet";
            // Index 0 is the cancel title, and 1 and 2 are the other buttons in order, so index 2
            // reads "Help".
            QTest::newRow(name + " cancel") << kind << 0 << "Close";
            QTest::newRow(name + " first other") << kind << 1 << "Try again";
            QTest::newRow(name + " second other") << kind << 2 << "Help";
        }
    }

    void alertButtonsAreTappedByIndex()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QString, title);
        QList<int> tapped;
        AlertOverlay::show(
            {AlertContent::Kind(kind), "Sorry", "It failed", "Close", {"Try again", "Help"}},
            [&](int i) { tapped.append(i); });
        AlertOverlay *alert = AlertRecorder::topAlert();
        QVERIFY(alert);
        // buttonTitle numbers buttons the same way as the tap callback, so the title and the
        // tapped index refer to the same button.
        QCOMPARE(alert->content().buttonTitle(index), title);
        // The member's click reaches the same index as the recorder's tap.
        QTest::mouseClick(alert->buttonAt(index), Qt::LeftButton);
        QCOMPARE(tapped, QList<int>{index});
        // A tapped alert leaves the stack, so a later tap finds nothing, yet the history still
        // holds the one alert shown.
        QVERIFY(AlertRecorder::visibleAlerts().isEmpty());
        QVERIFY(!AlertRecorder::tapTopAlert(0));
        QCOMPARE(AlertRecorder::history().size(), 1);
        QCOMPARE(AlertRecorder::history().first().title, QStringLiteral("Sorry"));
    }

    void alertsStackAndAnswerOnce()
    {
        QList<QString> answers;
        AlertOverlay::showAlert("First", {}, "OK", {},
                                [&](int i) { answers.append("first:" + QString::number(i)); });
        AlertOverlay::showAlert("Second", {}, {}, {"Yes"},
                                [&](int i) { answers.append("second:" + QString::number(i)); });
        QCOMPARE(AlertRecorder::visibleAlerts().size(), 2);
        QCOMPARE(AlertRecorder::topAlert()->content().title, QStringLiteral("Second"));
        // The alert shown later sits on top and answers first.
        QVERIFY(!AlertRecorder::tapTopAlert(0)); // no cancel button on this one
        QVERIFY(AlertRecorder::tapTopAlert(1));
        AlertOverlay *first = AlertRecorder::topAlert();
        // After the second alert has gone, the first one is on top again.
        QVERIFY(first->tapButton(0));
        // A second tap on an alert that has already answered returns false and calls nothing, so
        // each callback runs at most once.
        QVERIFY(!first->tapButton(0));
        QCOMPARE(answers, (QList<QString>{"second:1", "first:0"}));
    }

    void progressOverlayShowsUntilDismissed()
    {
        QWidget *over = Application::shared().keyWindow();
        ProgressHud *hud = ProgressHud::show(over, "Please wait", ProgressHud::Style::ExtraLight);
        QCOMPARE(ProgressHud::visibleHuds(), QList<ProgressHud *>{hud});
        QCOMPARE(hud->text(), QStringLiteral("Please wait"));
        // The HUD covers the whole rect of the widget it was shown over.
        QCOMPARE(hud->geometry(), over->rect());
        hud->dismiss();
        QVERIFY(ProgressHud::visibleHuds().isEmpty());
    }

    void mailtoKeepsEveryPartInsideItsField_data()
    {
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("encoded");
        // Spaces become %20, and the subject and body become separate query fields.
        QTest::newRow("plain") << QStringList{"help@brand.test"} << "Need Help Signing In"
                               << "I need help signing in."
                               << QByteArray("mailto:help@brand.test?subject=Need%20Help%20Signing%"
                                             "20In&body=I%20need%20help%20signing%20in.");
        // The recipient's ? and =, the subject's & and = and the body's newline are all
        // percent-encoded, e.g. "A&B=C" becomes A%26B%3DC, so none of them can start a new field.
        QTest::newRow("separators stay inside")
            << QStringList{"a@b.test?cc=evil@x.test"} << "A&B=C"
            << "line1\nline2"
            << QByteArray(
                   "mailto:a@b.test%3Fcc%3Devil@x.test?subject=A%26B%3DC&body=line1%0Aline2");
        // With no recipient the path is empty, and the empty subject leaves no subject field.
        QTest::newRow("no recipient, body only")
            << QStringList{} << ""
            << "Look: https://brand.test/x?y=1"
            << QByteArray("mailto:?body=Look%3A%20https%3A%2F%2Fbrand.test%2Fx%3Fy%3D1");
    }

    void mailtoKeepsEveryPartInsideItsField()
    {
        QFETCH(QStringList, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, encoded);
        // Encoded bytes are compared, so the exact percent-encoding is checked, not just the
        // decoded parts.
        QCOMPARE(MailComposer::mailtoUrl(to, subject, body).toEncoded(), encoded);
    }

    void mailIsOpenedOnlyWhenTheDesktopCanSendIt()
    {
        QList<QUrl> opened;
        MailComposer::setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // When sending is forced off, compose fails before the opener is called.
        MailComposer::setCanSendMailOverride(false);
        QVERIFY(!MailComposer::compose({"help@brand.test"}, "S", "B"));
        QVERIFY(opened.isEmpty());
        // When sending is forced on, exactly one mailto URL reaches the opener.
        MailComposer::setCanSendMailOverride(true);
        QVERIFY(MailComposer::compose({"help@brand.test"}, "S", "B"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
    }

    // The desktop's mail program is asked once, on a worker: the main thread never waits, and
    // everyone who asked hears the one answer on the main thread.
    void mailAvailabilityIsCheckedOnceOffTheMainThread()
    {
        // The probe blocks on this semaphore until the test releases it, which holds the answer
        // pending while the test checks that nothing has been delivered yet.
        QSemaphore release;
        QAtomicInt probes;
        QAtomicPointer<QThread> probeThread;
        MailComposer::setMailHandlerProbe([&] {
            probes.fetchAndAddOrdered(1);
            probeThread.storeRelease(QThread::currentThread());
            release.acquire(); // the desktop is slow to answer
            return true;
        });
        QList<bool> answers;
        QObject first;
        QObject afterwards;
        // This object is deleted while the probe is still pending; its callback would append !can,
        // so the final {true} shows that it never runs.
        auto *goneBeforeTheAnswer = new QObject;
        MailComposer::whenMailAvailabilityKnown(&first, [&](bool can) { answers.append(can); });
        QVERIFY(!MailComposer::canSendMail()); // not known yet: unavailable, without waiting
        MailComposer::whenMailAvailabilityKnown(goneBeforeTheAnswer,
                                                [&](bool can) { answers.append(!can); });
        MailComposer::checkMailAvailability();
        delete goneBeforeTheAnswer;
        // The wait lasts until the probe starts, and the next check proves that it ran on a thread
        // other than the test's.
        QTRY_VERIFY(probeThread.loadAcquire());
        QVERIFY(probeThread.loadAcquire() != QThread::currentThread());
        QVERIFY(answers.isEmpty());

        // The probe can now return true; QTRY_COMPARE spins the event loop so that the answer can
        // reach the main thread.
        release.release();
        QTRY_COMPARE(answers, QList<bool>{true});
        QVERIFY(MailComposer::canSendMail());
        MailComposer::whenMailAvailabilityKnown(&afterwards,
                                                [&](bool can) { answers.append(can); });
        QCOMPARE(answers, (QList<bool>{true, true})); // known now: answered at once
        // Three requests (two registrations and the explicit check) led to a single probe.
        QCOMPARE(probes.loadAcquire(), 1);
        // The probe's lambda captures locals of this test, so it is removed before they go out of
        // scope.
        MailComposer::setMailHandlerProbe({});
    }

    void shareSheetCopiesOrMails()
    {
        QList<QUrl> opened;
        MailComposer::setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        MailComposer::setCanSendMailOverride(true);
        // The items are text, a null image and a URL; only the text and the URL show up in what is
        // copied or mailed, joined by a newline.
        const QVariantList items{QStringLiteral("Try Class 1 with Brand"),
                                 QVariant::fromValue(QImage()), QUrl("https://brand.test/")};
        QList<ShareSheet::Activity> activities;
        ShareSheet::present(items, [&](ShareSheet::Activity a) { activities.append(a); });
        // With cancel at index 0, Copy is at index 1 and Mail at index 2.
        QCOMPARE(AlertRecorder::topAlert()->content().otherButtons, (QStringList{"Copy", "Mail"}));
        QVERIFY(AlertRecorder::tapTopAlert(1));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Try Class 1 with Brand\nhttps://brand.test/"));

        // The sheet is shown again because the first tap closed it.
        ShareSheet::present(items, [&](ShareSheet::Activity a) { activities.append(a); });
        QVERIFY(AlertRecorder::tapTopAlert(2));
        QCOMPARE(opened.size(), 1);
        // The mail body holds the same newline-joined text, percent-encoded, with the newline as
        // %0A.
        QVERIFY(opened.first().toEncoded().contains(
            "body=Try%20Class%201%20with%20Brand%0Ahttps%3A%2F%2Fbrand.test%2F"));
        QCOMPARE(activities, (QList<ShareSheet::Activity>{ShareSheet::Activity::Copy,
                                                          ShareSheet::Activity::Mail}));
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
