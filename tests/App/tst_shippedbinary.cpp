// The binary a member gets takes no test commands: neither the one `cmake --install` puts in
// place nor the one scripts/run runs holds them. The test binary, built from the same sources,
// does, which shows that the search looks for the right thing.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kTestCommandScheme = QByteArrayLiteral("pulsetide-test");

// Whether the bytes hold the scheme as code would: in UTF-16 (a QStringLiteral) or in 8 bits.
// The 8-bit form alone is not enough: it reaches a binary only through names in its debug
// information, which ccache may take from another target's identical object.
bool holdsScheme(const QByteArray &contents)
{
    const QString scheme = QString::fromLatin1(kTestCommandScheme);
    const QByteArray utf16(reinterpret_cast<const char *>(scheme.utf16()),
                           scheme.size() * qsizetype(sizeof(char16_t)));
    return contents.contains(kTestCommandScheme) || contents.contains(utf16);
}

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

// What a bash evaluation of scripts/run's own lines gives for the binary it runs.
QString binaryScriptsRunRuns()
{
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PT_BUILD_DIR"), environment("PT_BUILD_TREE"));
    bash.setProcessEnvironment(env);
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("set -eu; here=$1; "
                               "eval \"$(grep -E '^(build_dir|bin|app)=' \"$here/scripts/run\")\"; "
                               "printf '%s' \"$app\""),
                QStringLiteral("bash"), environment("PT_SOURCE_TREE")});
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(bash.readAllStandardOutput());
}

} // namespace

class TestShippedBinary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : {"PT_CMAKE", "PT_BUILD_TREE", "PT_SOURCE_TREE",
                                 "PT_APPLICATION_BINARY", "PT_TESTABLE_BINARY"}) {
            if (environment(name).isEmpty())
                QSKIP("the build's paths reach this test through ctest");
        }
    }

    void testCommandsOnlyInTheTestBinary_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("hasTestCommands");
        QTest::newRow("installed") << "installed" << false;
        QTest::newRow("run by scripts/run") << "scripts/run" << false;
        QTest::newRow("test binary") << "testable" << true;
    }
    void testCommandsOnlyInTheTestBinary()
    {
        QFETCH(QString, which);
        QFETCH(bool, hasTestCommands);
        QTemporaryDir prefix;
        QString binary;
        if (which == QLatin1String("installed")) {
            QProcess install;
            install.setProcessChannelMode(QProcess::MergedChannels);
            install.start(environment("PT_CMAKE"),
                          {QStringLiteral("--install"), environment("PT_BUILD_TREE"),
                           QStringLiteral("--prefix"), prefix.path()});
            QVERIFY(install.waitForFinished(120000));
            QVERIFY2(install.exitCode() == 0, install.readAll().constData());
            binary = prefix.filePath(QStringLiteral("bin/pulsetide"));
            QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("bin/pulsetide-testable"))));
            // Nor the modules it opens.
            QDirIterator modules(prefix.filePath(QStringLiteral("lib")), QDir::Files,
                                 QDirIterator::Subdirectories);
            while (modules.hasNext()) {
                QFile module(modules.next());
                QVERIFY(module.open(QIODevice::ReadOnly));
                QVERIFY2(!holdsScheme(module.readAll()), qPrintable(module.fileName()));
            }
        } else if (which == QLatin1String("scripts/run")) {
            binary = binaryScriptsRunRuns();
            QCOMPARE(QFileInfo(binary).canonicalFilePath(),
                     QFileInfo(environment("PT_APPLICATION_BINARY")).canonicalFilePath());
        } else {
            binary = environment("PT_TESTABLE_BINARY");
        }

        QFile file(binary);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(binary));
        const QByteArray contents = file.readAll();
        QVERIFY(contents.startsWith("\177ELF"));
        QVERIFY2(holdsScheme(contents) == hasTestCommands, qPrintable(binary));
    }
};

QTEST_GUILESS_MAIN(TestShippedBinary)
#include "tst_shippedbinary.moc"
