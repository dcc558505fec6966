#include "Platform/Media/MediaKeys.h"
#include "Platform/Media/RemoteControlCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using pt::RemoteCommand;
using pt::RemoteControlCenter;
using pt::RemoteControlEvent;

Q_DECLARE_METATYPE(pt::RemoteControlEvent)

// The keyboard's media keys, whichever widget has the focus, reach the first responder as
// remote-control events once the application receives them.
class TestRemoteControls : public QObject
{
    Q_OBJECT

private:
    // X's default repeat rate is 25 a second; the filter's window is a little longer.
    static constexpr int kRepeatIntervalMs = 40;
    static constexpr int kWindowMs = 60;

    QList<RemoteControlEvent> m_received;
    std::unique_ptr<QObject> m_responder;
    std::unique_ptr<QLineEdit> m_focus; // a text field: typed keys must still reach it
    pt::MediaKeyFilter *m_filter = nullptr;

    void press(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(m_focus.get(), &event);
    }
    void release(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(m_focus.get(), &event);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_filter = new pt::MediaKeyFilter(qApp);
        m_filter->setRepeatWindow(std::chrono::milliseconds(kWindowMs));
        qApp->installEventFilter(m_filter);
    }
    void init()
    {
        m_received.clear();
        m_focus = std::make_unique<QLineEdit>();
        m_responder = std::make_unique<QObject>();
        auto &center = RemoteControlCenter::shared();
        center.reset();
        center.beginReceivingRemoteControlEvents();
        center.setFirstResponder(m_responder.get(), [this](const RemoteControlEvent &event) {
            m_received.append(event);
        });
    }

    void keysAreCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<RemoteCommand>("command");
        QTest::newRow("play") << int(Qt::Key_MediaPlay) << RemoteCommand::Play;
        QTest::newRow("pause") << int(Qt::Key_MediaPause) << RemoteCommand::Pause;
        QTest::newRow("play/pause")
            << int(Qt::Key_MediaTogglePlayPause) << RemoteCommand::TogglePlayPause;
        QTest::newRow("stop") << int(Qt::Key_MediaStop) << RemoteCommand::Stop;
        QTest::newRow("next") << int(Qt::Key_MediaNext) << RemoteCommand::NextTrack;
        QTest::newRow("previous") << int(Qt::Key_MediaPrevious) << RemoteCommand::PreviousTrack;
    }
    void keysAreCommands()
    {
        QFETCH(int, key);
        QFETCH(RemoteCommand, command);
        press(key);
        press(key, true); // a held key repeats: still one command
        release(key, true);
        release(key);
        QCOMPARE(m_received, QList<RemoteControlEvent>{command});
        QTest::qWait(2 * kWindowMs); // the release has nothing to add
        QCOMPARE(m_received, QList<RemoteControlEvent>{command});
    }

    // X repeats a held key as release and press pairs, one pair each repeat interval, and
    // Qt marks only some of them as auto-repeats: however they are marked, the seek lasts
    // from the first press to the last release.
    void heldSeekKeysSeekUntilReleased_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<RemoteCommand>("begin");
        QTest::addColumn<RemoteCommand>("end");
        QTest::addColumn<QString>("marks"); // per repeat: m marked, - not marked
        const QList<std::tuple<const char *, int, RemoteCommand, RemoteCommand>> keys{
            {"fast-forward", Qt::Key_AudioForward, RemoteCommand::BeginSeekingForward,
             RemoteCommand::EndSeekingForward},
            {"rewind", Qt::Key_AudioRewind, RemoteCommand::BeginSeekingBackward,
             RemoteCommand::EndSeekingBackward}};
        const QList<std::pair<const char *, QString>> patterns{
            {"every repeat marked", QStringLiteral("mmmmmmmmmmmm")},
            {"no repeat marked", QStringLiteral("------------")},
            {"some repeats marked", QStringLiteral("m--m-mm---m-")}};
        for (const auto &[name, key, begin, end] : keys) {
            for (const auto &[pattern, marks] : patterns)
                QTest::addRow("%s, %s", name, pattern) << key << begin << end << marks;
        }
    }
    void heldSeekKeysSeekUntilReleased()
    {
        QFETCH(int, key);
        QFETCH(RemoteCommand, begin);
        QFETCH(RemoteCommand, end);
        QFETCH(QString, marks);
        press(key);
        for (const QChar mark : marks) {
            QTest::qWait(kRepeatIntervalMs);
            release(key, mark == QLatin1Char('m'));
            press(key, mark == QLatin1Char('m'));
        }
        QTest::qWait(kRepeatIntervalMs);
        QCOMPARE(m_received, QList<RemoteControlEvent>{begin});
        release(key);
        QTRY_COMPARE(m_received, (QList<RemoteControlEvent>{begin, end}));
        QTest::qWait(2 * kWindowMs);
        QCOMPARE(m_received.size(), 2);
    }

    // A press that follows its release only after the repeat interval is a new press.
    void pressesApartAreSeparateHolds()
    {
        press(Qt::Key_AudioForward);
        release(Qt::Key_AudioForward);
        QTest::qWait(3 * kWindowMs);
        press(Qt::Key_AudioForward);
        release(Qt::Key_AudioForward);
        QTRY_COMPARE(m_received, (QList<RemoteControlEvent>{RemoteCommand::BeginSeekingForward,
                                                            RemoteCommand::EndSeekingForward,
                                                            RemoteCommand::BeginSeekingForward,
                                                            RemoteCommand::EndSeekingForward}));
        // Two quick taps of next are two tracks; its unmarked repeats while held are not.
        m_received.clear();
        press(Qt::Key_MediaNext);
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(kRepeatIntervalMs);
            release(Qt::Key_MediaNext);
            press(Qt::Key_MediaNext);
        }
        release(Qt::Key_MediaNext);
        QTest::qWait(3 * kWindowMs);
        press(Qt::Key_MediaNext);
        release(Qt::Key_MediaNext);
        QCOMPARE(m_received,
                 (QList<RemoteControlEvent>{RemoteCommand::NextTrack, RemoteCommand::NextTrack}));
    }

    // Fast-forward let go and rewind pressed at once: the first seek ends before the second
    // begins, without waiting for the repeat interval.
    void anotherKeyEndsTheReleasedHold()
    {
        press(Qt::Key_AudioForward);
        release(Qt::Key_AudioForward);
        press(Qt::Key_AudioRewind);
        QCOMPARE(m_received, (QList<RemoteControlEvent>{RemoteCommand::BeginSeekingForward,
                                                        RemoteCommand::EndSeekingForward,
                                                        RemoteCommand::BeginSeekingBackward}));
        release(Qt::Key_AudioRewind);
        QTRY_COMPARE(m_received.size(), 4);
        QCOMPARE(m_received.last(), RemoteControlEvent(RemoteCommand::EndSeekingBackward));
    }

    void otherKeysStillReachTheFocus()
    {
        QTest::keyClicks(m_focus.get(), QStringLiteral("ab"));
        QCOMPARE(m_focus->text(), QStringLiteral("ab"));
        QVERIFY(m_received.isEmpty());
    }

    // Before start-up has begun receiving, and once the responder has gone, nothing arrives.
    void onlyAReceivingApplicationGetsThem()
    {
        auto &center = RemoteControlCenter::shared();
        center.endReceivingRemoteControlEvents();
        press(Qt::Key_MediaNext);
        QVERIFY(!center.send(RemoteCommand::NextTrack));
        QVERIFY(m_received.isEmpty());

        center.beginReceivingRemoteControlEvents();
        m_responder.reset();
        press(Qt::Key_MediaNext);
        QVERIFY(m_received.isEmpty());
        QVERIFY(!center.send(RemoteCommand::NextTrack));
    }
};

QTEST_MAIN(TestRemoteControls)
#include "tst_remotecontrols.moc"
