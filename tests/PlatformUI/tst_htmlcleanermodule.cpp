#include "Platform/Core/Modules.h"
#include "Platform/UI/HtmlCleaner.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace pt;

// The HTML parser comes from its module beside the program: without it no text reaches the
// importer (nothing of it could be made safe) and the reason is logged, instead of a crash.
class TestHtmlCleanerModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Modules::setDirectoryForTests({}); }

    // First: once open, the module stays open for the life of the process.
    void withoutItsModuleNoTextIsShown()
    {
        QTemporaryDir empty;
        Modules::setDirectoryForTests(empty.path());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("pulsetide-html could not be opened"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No HTML parser"));
        QCOMPARE(HtmlCleaner::clean(QStringLiteral("<p>Hello<script>run()</script>")).html,
                 QStringLiteral("<html><body></body></html>"));
    }

    void theModuleBesideTheProgramCleans()
    {
        const QString cleaned =
            HtmlCleaner::clean(QStringLiteral("<p>Hello<script>run()</script>")).html;
        QVERIFY2(cleaned.contains(QLatin1String("Hello")), qPrintable(cleaned));
        QVERIFY2(!cleaned.contains(QLatin1String("run()")), qPrintable(cleaned));
    }
};

QTEST_MAIN(TestHtmlCleanerModule)
#include "tst_htmlcleanermodule.moc"
