// scripts/bootstrap runs before every scripts/run and scripts/test: on a machine that has
// everything it must neither install anything nor call a package tool.

#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Resolves the script's path from the source bundle directory, going up one level into scripts.
QString script()
{
    return QDir(pt::test::sourceBundleDir()).filePath(QStringLiteral("../scripts/bootstrap"));
}

// The packages the script lists, as bash reads its array.
QStringList listedPackages()
{
    // Lets bash read the array itself: sed cuts the lines from "packages=(" to a line starting
    // with ")", eval defines the array, and printf prints one element per line. Both markers must
    // start their lines, or the list comes back empty.
    QProcess bash;
    bash.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("eval \"$(sed -n '/^packages=(/,/^)/p' '%1')\"; "
                                              "printf '%s\\n' \"${packages[@]}\"")
                                   .arg(script())});
    bash.waitForFinished();
    // Empty lines are dropped, so an empty array gives an empty list.
    return QString::fromUtf8(bash.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestBootstrap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test gets a new temporary directory, which holds the shims, the calls log and the
        // status record.
        m_dir.emplace();
        // Every package tool the script could reach records its call instead of running.
        QDir().mkpath(toolsDir());
        // Each shim is a sh script that appends "<tool> <arguments>" to the calls file and is
        // executable by its owner. Because tools comes first in PATH, these shims shadow the real
        // tools.
        for (const char *tool : {"apt-get", "apt", "dpkg", "dpkg-query", "sudo"}) {
            QFile shim(QDir(toolsDir()).filePath(QString::fromLatin1(tool)));
            QVERIFY(shim.open(QIODevice::WriteOnly));
            shim.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n")
                           .arg(QLatin1String(tool), callsFile())
                           .toUtf8());
            shim.close();
            shim.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void listsOnlyRealPackageNames()
    {
        const QStringList packages = listedPackages();
        // The array must hold the real package name; the next check rejects a name that only
        // another package provides.
        QVERIFY(packages.contains(QStringLiteral("qt6-svg-dev")));
        // A name that only another package provides is never reported installed.
        QVERIFY(!packages.contains(QStringLiteral("libqt6svg6-dev")));
    }

    // Which packages dpkg's record holds, and what the script then does.
    void installsOnlyWhatIsMissing_data()
    {
        QTest::addColumn<QString>("leftOut");         // a listed package the record lacks
        QTest::addColumn<QString>("statusOfLeftOut"); // its record entry, if any
        QTest::addColumn<bool>("installs");
        // An empty leftOut matches no listed package, so every package is recorded as installed.
        QTest::newRow("everything installed") << QString() << QString() << false;
        QTest::newRow("one missing") << "qt6-svg-dev" << QString() << true;
        // A record entry whose status is not "install ok installed" still counts as missing, as
        // this row and the half-installed row expect.
        QTest::newRow("removed, configuration kept") << "sqlite3"
                                                     << "deinstall ok config-files" << true;
        QTest::newRow("half installed") << "cmake"
                                        << "install ok half-installed" << true;
    }
    void installsOnlyWhatIsMissing()
    {
        QFETCH(QString, leftOut);
        QFETCH(QString, statusOfLeftOut);
        QFETCH(bool, installs);
        QString status;
        for (const QString &package : listedPackages()) {
            // A left-out package with no status is written nowhere, so the record lacks it
            // entirely.
            if (package == leftOut && statusOfLeftOut.isEmpty())
                continue;
            const QString state =
                package == leftOut ? statusOfLeftOut : QStringLiteral("install ok installed");
            // Each entry follows the dpkg status layout, with a blank line between entries. The
            // Description carries a continuation line that starts with a space, so the script's
            // parser must skip multi-line fields.
            status += QStringLiteral("Package: %1\nStatus: %2\nArchitecture: amd64\n"
                                     "Description: a package\n continued\n\n")
                          .arg(package, state);
        }
        QFile record(m_dir->filePath(QStringLiteral("status")));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(status.toUtf8());
        record.close();

        QProcess bootstrap;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The tools directory is put before /usr/bin:/bin, so any package tool the script calls
        // reaches a shim.
        environment.insert(QStringLiteral("PATH"), toolsDir() + QStringLiteral(":/usr/bin:/bin"));
        // The script is pointed at the fake record through PT_DPKG_STATUS instead of the machine's
        // own.
        environment.insert(QStringLiteral("PT_DPKG_STATUS"), record.fileName());
        bootstrap.setProcessEnvironment(environment);
        bootstrap.start(QStringLiteral("bash"), {script()});
        QVERIFY(bootstrap.waitForFinished(30000));
        const QString output = QString::fromUtf8(bootstrap.readAllStandardOutput());
        QCOMPARE(bootstrap.exitCode(), 0);

        QFile calls(callsFile());
        // The calls file exists only if some shim ran, so a missing file reads as no calls.
        const QString called =
            calls.open(QIODevice::ReadOnly) ? QString::fromUtf8(calls.readAll()) : QString();
        if (!installs) {
            QCOMPARE(output.trimmed(), QStringLiteral("bootstrap: all packages present"));
            // On a complete machine the script must call no tool at all, not even a query tool
            // such as dpkg-query.
            QVERIFY2(called.isEmpty(), qPrintable(called));
            return;
        }
        QCOMPARE(output.trimmed(), QStringLiteral("bootstrap: installing ") + leftOut);
        // The pattern matches a line with apt-get, then install, then the package as a whole word
        // at the line's end; MultilineOption makes $ match each line's end. For example, "apt-get
        // -y install cmake" passes for cmake.
        QVERIFY2(called.contains(QRegularExpression(QStringLiteral("apt-get .*install .*\\b") +
                                                        QRegularExpression::escape(leftOut) +
                                                        QStringLiteral("$"),
                                                    QRegularExpression::MultilineOption)),
                 qPrintable(called));
    }

private:
    QString toolsDir() const { return m_dir->filePath(QStringLiteral("tools")); }
    QString callsFile() const { return m_dir->filePath(QStringLiteral("calls")); }

    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
