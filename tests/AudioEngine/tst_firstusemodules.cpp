#include "Platform/Core/Modules.h"
#include "Platform/Media/AudioEngineModule.h"
#include "Platform/Media/MoviePlayback.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(pt::AudioEngineState)

// The audio engine and the movie player come from their modules beside the program; without
// them music ends in the error state and a video asks to be left, instead of failing to play
// at all or crashing.
class TestFirstUseModules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { pt::Modules::setDirectoryForTests({}); }

    void theModulesBesideTheProgramOpen()
    {
        const std::unique_ptr<pt::AudioEngine> engine = pt::makeAudioEngine();
        QCOMPARE(engine->metaObject()->className(), "pt::GstAudioEngine");
        QObject owner;
        const std::unique_ptr<pt::MoviePlayback> movie = pt::makeMoviePlayback(&owner);
        QVERIFY(movie->player());
        QVERIFY(movie->view());
    }

    void withoutItsModuleNothingPlaysAndNothingBreaks()
    {
        QTemporaryDir empty;
        pt::Modules::setDirectoryForTests(empty.path());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No audio engine"));
        const std::unique_ptr<pt::AudioEngine> engine = pt::makeAudioEngine();
        QSignalSpy states(engine.get(), &pt::AudioEngine::stateChanged);
        engine->play(QUrl::fromLocalFile(empty.filePath(QStringLiteral("track.wav"))));
        QCOMPARE(engine->state(), pt::AudioEngineState::Stopped); // reported later, not now
        QTRY_COMPARE(states.size(), 1);
        QCOMPARE(states.first().first().value<pt::AudioEngineState>(),
                 pt::AudioEngineState::Error);
        engine->stop();
        QTRY_COMPARE(engine->state(), pt::AudioEngineState::Stopped);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        QObject owner;
        const std::unique_ptr<pt::MoviePlayback> movie = pt::makeMoviePlayback(&owner);
        QVERIFY(!movie->player());
        const std::unique_ptr<QWidget> view(movie->view());
        QVERIFY(view);
        int exits = 0;
        movie->onExitRequested([&exits] { ++exits; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No movie player"));
        movie->play();
        QCOMPARE(exits, 0); // asked in a later turn, never from inside play()
        QTRY_COMPARE(exits, 1);
    }
};

QTEST_MAIN(TestFirstUseModules)
#include "tst_firstusemodules.moc"
