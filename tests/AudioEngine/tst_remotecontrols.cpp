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
    }

    void heldSeekKeysSeekUntilReleased_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<RemoteCommand>("begin");
        QTest::addColumn<RemoteCommand>("end");
        QTest::newRow("fast-forward")
            << int(Qt::Key_AudioForward) << RemoteCommand::BeginSeekingForward
            << RemoteCommand::EndSeekingForward;
        QTest::newRow("rewind") << int(Qt::Key_AudioRewind) << RemoteCommand::BeginSeekingBackward
                                << RemoteCommand::EndSeekingBackward;
    }
    void heldSeekKeysSeekUntilReleased()
    {
        QFETCH(int, key);
        QFETCH(RemoteCommand, begin);
        QFETCH(RemoteCommand, end);
        press(key);
        for (int i = 0; i < 3; ++i) { // X11 repeats a held key as release and press pairs
            release(key, true);
            press(key, true);
        }
        QCOMPARE(m_received, QList<RemoteControlEvent>{begin});
        release(key);
        QCOMPARE(m_received, (QList<RemoteControlEvent>{begin, end}));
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
