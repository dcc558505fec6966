/*
 * Checks that NotificationCenter delivers posts by name, optionally filtered by object, in the
 * poster's call. Each test builds its own center. An observer stays registered while the token
 * from addObserver lives, and resetting that token removes it, even in the middle of a delivery.
 * postOnMainThread, called from a worker queue, must reach observers on the main thread.
 */
#include "Platform/Core/NotificationCenter.h"
#include "Support/TestSupport.h"

using namespace pt;

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversSynchronouslyAndFiltersByObject()
    {
        NotificationCenter center;
        QStringList seen;
        // With no object given, this observer sees every post of "n", whatever its object.
        auto any = center.addObserver(QStringLiteral("n"), [&](const Notification &n) {
            seen << QStringLiteral("any:") + n.object.toString();
        });
        auto onlyA = center.addObserver(QStringLiteral("n"), [&](const Notification &n) {
            seen << QStringLiteral("a:") + n.userInfo.value(QStringLiteral("k")).toString();
        }, QStringLiteral("A"));
        center.post(QStringLiteral("n"), QStringLiteral("A"), {{QStringLiteral("k"), 1}});
        center.post(QStringLiteral("n"), QStringLiteral("B"));
        center.post(QStringLiteral("other"));
        // The order shows delivery in registration order, and the post of "other" reaches no
        // observer.
        QCOMPARE(seen, (QStringList{QStringLiteral("any:A"), QStringLiteral("a:1"), QStringLiteral("any:B")}));
    }

    void tokenRemovesObserver()
    {
        NotificationCenter center;
        int count = 0;
        {
            // The token goes out of scope at the closing brace, which removes the observer before
            // the second post.
            auto token = center.addObserver(QStringLiteral("n"), [&](const Notification &) { ++count; });
            center.post(QStringLiteral("n"));
            QCOMPARE(center.observerCount(QStringLiteral("n")), 1);
        }
        center.post(QStringLiteral("n"));
        QCOMPARE(count, 1);
        QCOMPARE(center.observerCount(QStringLiteral("n")), 0);
    }

    void observerRemovedByAnEarlierObserverIsSkipped()
    {
        NotificationCenter center;
        NotificationObserver second;
        bool secondRan = false;
        // The first observer, registered earlier, resets the second's token during the same post,
        // so the second must not run.
        auto first = center.addObserver(QStringLiteral("n"), [&](const Notification &) { second.reset(); });
        second = center.addObserver(QStringLiteral("n"), [&](const Notification &) { secondRan = true; });
        center.post(QStringLiteral("n"));
        QVERIFY(!secondRan);
    }

    void postOnMainThreadHandsOver()
    {
        NotificationCenter center;
        bool onMain = false;
        auto token = center.addObserver(QStringLiteral("n"), [&](const Notification &) {
            onMain = Dispatch::isMainThread();
        });
        DispatchQueue worker(QStringLiteral("test.poster"));
        worker.async([&center] { center.postOnMainThread({QStringLiteral("n"), {}, {}}); });
        // QTRY_VERIFY runs the event loop until the handed-over post arrives or the wait times
        // out.
        QTRY_VERIFY(onMain);
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
