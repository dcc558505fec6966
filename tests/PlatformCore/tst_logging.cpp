#include "Platform/Core/Logging.h"
#include "Support/TestSupport.h"

#include <mutex>

using namespace pt;

Q_LOGGING_CATEGORY(lcLoggingTest, "pt.loggingtest")

class TestLogging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A log line names its function, not the whole C++ signature.
    void functionNames_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("name");
        QTest::newRow("member with return type")
            << QByteArray("void pt::detail::NetworkWorker::finished(const std::shared_ptr<Job>&, "
                          "QNetworkReply*)")
            << "pt::detail::NetworkWorker::finished";
        QTest::newRow("const member") << QByteArray("int pt::A::count() const") << "pt::A::count";
        QTest::newRow("template return type")
            << QByteArray("std::optional<std::pair<int, int> > pt::f(int)") << "pt::f";
        QTest::newRow("template class")
            << QByteArray("pt::Promise<T>::then(F) [with T = int]") << "pt::Promise<T>::then";
        QTest::newRow("lambda inside a member")
            << QByteArray("pt::Session::start()::<lambda()>") << "pt::Session::start";
        QTest::newRow("anonymous namespace")
            << QByteArray("void {anonymous}::messageHandler(QtMsgType)")
            << "{anonymous}::messageHandler";
        QTest::newRow("call operator")
            << QByteArray("void pt::Task::operator()(int) const") << "pt::Task::operator()";
        QTest::newRow("constructor") << QByteArray("pt::Bundle::Bundle()") << "pt::Bundle::Bundle";
        QTest::newRow("no parentheses") << QByteArray("main") << "main";
        QTest::newRow("empty") << QByteArray("") << "";
    }
    void functionNames()
    {
        QFETCH(QByteArray, signature);
        QTEST(Logging::functionName(signature.constData()), "name");
    }

    void linesCarryLevelCategoryPlaceAndFunction()
    {
        QStringList lines;
        std::mutex mutex; // guards lines; the logging thread and this one
        Logging::setCapture([&](QtMsgType, const QString &line) {
            std::lock_guard lock(mutex);
            lines.append(line);
        });
        qCWarning(lcLoggingTest) << "disk full";
        Logging::setCapture({});
        Logging::detachAllSinks();
        std::lock_guard lock(mutex);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QRegularExpression(
                     "^\\[warning\\] pt\\.loggingtest tst_logging\\.cpp:\\d+ "
                     "TestLogging::linesCarryLevelCategoryPlaceAndFunction: disk full$")),
                 qPrintable(lines.first()));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
