#include "Platform/Core/Bundle.h"
#include "Platform/Core/CssColor.h"
#include "Platform/Core/Iso8601.h"
#include "Support/TestSupport.h"

#include <QTimeZone>

using namespace pt;

class TestCoreValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iso8601Format()
    {
        const QDateTime t(QDate(2015, 3, 1), QTime(12, 34, 56, 789), QTimeZone::utc());
        QCOMPARE(Iso8601::format(t), QStringLiteral("2015-03-01T12:34:56Z"));
        const QDateTime offset(QDate(2015, 3, 1), QTime(13, 34, 56), QTimeZone(3600));
        QCOMPARE(Iso8601::format(offset), QStringLiteral("2015-03-01T12:34:56Z"));
    }

    void iso8601Parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("epoch");
        QTest::newRow("utc") << "2015-03-01T12:34:56Z" << true << qint64(1425213296);
        QTest::newRow("offset") << "2015-03-01T13:34:56+01:00" << true << qint64(1425213296);
        QTest::newRow("fraction") << "2015-03-01T12:34:56.250Z" << true << qint64(1425213296);
        QTest::newRow("date only") << "2015-03-01" << false << qint64(0);
        QTest::newRow("garbage") << "yesterday" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        // Dates whose UTC time has no four-digit year could never be written back.
        QTest::newRow("last UTC second") << "9999-12-31T23:59:59Z" << true << qint64(253402300799);
        QTest::newRow("offset into year 10000")
            << "9999-12-31T23:00:00-10:00" << false << qint64(0);
        QTest::newRow("offset into year 0") << "0001-01-01T00:30:00+01:00" << false << qint64(0);
    }
    void iso8601Parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, epoch);
        const auto parsed = Iso8601::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->toSecsSinceEpoch(), epoch);
            // What is accepted is written and read back as the same instant.
            QCOMPARE(Iso8601::parse(Iso8601::format(*parsed))->toSecsSinceEpoch(), epoch);
        }
    }

    void iso8601FormatsOnlyFourDigitYears()
    {
        const QDateTime late(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc());
        QVERIFY(late.isValid());
        QVERIFY(Iso8601::format(late).isEmpty());
        QVERIFY(Iso8601::format(QDateTime()).isEmpty());
    }

    void iso8601WithoutZoneIsLocal()
    {
        const auto parsed = Iso8601::parse(QStringLiteral("2015-03-01T12:34:56"));
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toSecsSinceEpoch(),
                 QDateTime(QDate(2015, 3, 1), QTime(12, 34, 56)).toSecsSinceEpoch());
    }

    void cssColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("color");
        QTest::newRow("#RGB") << "#f0a" << true << QColor(255, 0, 170);
        QTest::newRow("#RRGGBB") << "#eeeeee" << true << QColor(238, 238, 238);
        QTest::newRow("no hash") << "3f3f3f" << true << QColor(63, 63, 63);
        QTest::newRow("AARRGGBB") << "#80ff0000" << true << QColor(255, 0, 0, 128);
        QTest::newRow("8 digits no hash") << "00000000" << true << QColor(0, 0, 0, 0);
        QTest::newRow("five digits") << "#12345" << false << QColor();
        QTest::newRow("not hex") << "#zzzzzz" << false << QColor();
        QTest::newRow("empty") << "" << false << QColor();
        // The number parser takes more than digits; a colour does not.
        QTest::newRow("0x prefix") << "0x1" << false << QColor();
        QTest::newRow("0x prefix, six") << "#0x1234" << false << QColor();
        QTest::newRow("embedded NUL") << QString::fromUtf8("#ab\0", 4) << false << QColor();
        QTest::newRow("sign") << "+ff" << false << QColor();
        QTest::newRow("inner space") << "#ff ff00" << false << QColor();
    }
    void cssColors()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QColor, color);
        const auto parsed = CssColor::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->rgba(), color.rgba());
            QCOMPARE(CssColor::parse(CssColor::format(*parsed))->rgba(), color.rgba()); // round trip
        }
    }

    void bundleFindsResourcesAndInfo()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        QFile a(dir.filePath(QStringLiteral("sub/config.json")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("{}");
        a.close();
        QFile info(dir.filePath(QStringLiteral("Info.json")));
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"PT_BUILD_TYPE": "debug", "CFBundleVersion": "42"})");
        info.close();

        Bundle bundle;
        bundle.setRoot(dir.path());
        QCOMPARE(bundle.pathForResource(QStringLiteral("config"), QStringLiteral("json")),
                 dir.filePath(QStringLiteral("sub/config.json")));
        QVERIFY(bundle.pathForResource(QStringLiteral("missing"), QStringLiteral("json")).isEmpty());
        QVERIFY(!bundle.dataForResource(QStringLiteral("missing"), QStringLiteral("json")).has_value());
        QCOMPARE(bundle.infoString(QStringLiteral("PT_BUILD_TYPE")), QStringLiteral("debug"));
        QVERIFY(!bundle.infoValue(QStringLiteral("absent")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCoreValues)
#include "tst_corevalues.moc"
