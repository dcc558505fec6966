/*
 * Checks the core value conversions. ISO 8601 text is read into QDateTime and written back as
 * whole UTC seconds ending in Z. CSS-style hex colour text is read and written through CssColor.
 * Bundle finds resource files and Info.json keys under a root directory. Most parse rows also
 * format the result and parse it again, and the ISO cases are compared with Qt's own ISO reading
 * and writing, both row by row and over twenty thousand random instants.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/CssColor.h"
#include "Platform/Core/Iso8601.h"
#include "Support/TestSupport.h"

#include <QRandomGenerator>
#include <QTimeZone>

using namespace pt;

class TestCoreValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iso8601Format()
    {
        // The 789 milliseconds are expected to vanish from the output, since format writes whole
        // seconds only.
        const QDateTime t(QDate(2015, 3, 1), QTime(12, 34, 56, 789), QTimeZone::utc());
        QCOMPARE(Iso8601::format(t), QStringLiteral("2015-03-01T12:34:56Z"));
        // QTimeZone(3600) is one hour east of UTC, so 13:34:56 there is 12:34:56 UTC, and the text
        // is written in UTC rather than with +01:00.
        const QDateTime offset(QDate(2015, 3, 1), QTime(13, 34, 56), QTimeZone(3600));
        QCOMPARE(Iso8601::format(offset), QStringLiteral("2015-03-01T12:34:56Z"));
    }

    void iso8601Parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("epoch");
        // The epoch column is whole seconds since 1970 UTC; invalid rows carry 0, which is never
        // compared.
        QTest::newRow("utc") << "2015-03-01T12:34:56Z" << true << qint64(1425213296);
        QTest::newRow("offset") << "2015-03-01T13:34:56+01:00" << true << qint64(1425213296);
        // The .250 seconds are accepted but vanish when toSecsSinceEpoch is compared, so this row
        // has the same epoch as the utc row.
        QTest::newRow("fraction") << "2015-03-01T12:34:56.250Z" << true << qint64(1425213296);
        QTest::newRow("date only") << "2015-03-01" << false << qint64(0);
        QTest::newRow("garbage") << "yesterday" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        // Dates whose UTC time has no four-digit year could never be written back.
        QTest::newRow("last UTC second") << "9999-12-31T23:59:59Z" << true << qint64(253402300799);
        // Ten hours behind UTC, 23:00 on the last day of 9999 is 09:00 on 1 January 10000 in UTC,
        // so parse refuses it.
        QTest::newRow("offset into year 10000")
            << "9999-12-31T23:00:00-10:00" << false << qint64(0);
        // One hour ahead, 00:30 on 1 January of year 1 is 23:30 on 31 December of year 0 in UTC,
        // outside the four-digit years, so it is refused.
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
        // A year-10000 instant is a valid QDateTime, yet format gives an empty string instead of a
        // five-digit year; an invalid QDateTime gives an empty string as well.
        QVERIFY(Iso8601::format(late).isEmpty());
        QVERIFY(Iso8601::format(QDateTime()).isEmpty());
    }

    void iso8601WithoutZoneIsLocal()
    {
        // Text with neither Z nor an offset is taken as local wall-clock time, so the expected
        // instant is built with QDateTime's default local spec and depends on the machine's zone.
        const auto parsed = Iso8601::parse(QStringLiteral("2015-03-01T12:34:56"));
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toSecsSinceEpoch(),
                 QDateTime(QDate(2015, 3, 1), QTime(12, 34, 56)).toSecsSinceEpoch());
    }

    // Dates in the form the server and the store use are read and written without Qt's
    // general ISO code; the results must be Qt's, to the time spec, for every such text and
    // instant, including the calendar's edges.
    void iso8601CanonicalFormMatchesQt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << "1970-01-01T00:00:00Z";
        QTest::newRow("before epoch") << "1969-12-31T23:59:59Z";
        QTest::newRow("first year") << "0001-01-01T00:00:00Z";
        QTest::newRow("last second") << "9999-12-31T23:59:59Z";
        QTest::newRow("leap day 2000") << "2000-02-29T12:00:00Z";
        QTest::newRow("leap day 2024") << "2024-02-29T06:07:08Z";
        // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 2000.
        QTest::newRow("no leap day 1900") << "1900-02-29T00:00:00Z";
        QTest::newRow("no leap day 2023") << "2023-02-29T00:00:00Z";
        QTest::newRow("day 31 of a 30-day month") << "2015-04-31T00:00:00Z";
        QTest::newRow("month 13") << "2015-13-01T00:00:00Z";
        QTest::newRow("month 0") << "2015-00-01T00:00:00Z";
        QTest::newRow("day 0") << "2015-03-00T00:00:00Z";
        QTest::newRow("hour 24") << "2015-03-01T24:00:00Z";
        QTest::newRow("minute 60") << "2015-03-01T12:60:00Z";
        QTest::newRow("leap second") << "2015-06-30T23:59:60Z";
        QTest::newRow("year 0") << "0000-06-01T00:00:00Z";
        QTest::newRow("sign in a field") << "2015-03-+1T00:00:00Z";
        QTest::newRow("lower-case z") << "2015-03-01T12:34:56z";
        QTest::newRow("Arabic-Indic digit")
            << QString::fromUtf8("2015-03-0\u0661T00:00:00Z");
    }
    void iso8601CanonicalFormMatchesQt()
    {
        QFETCH(QString, text);
        const QDateTime qt = QDateTime::fromString(text, Qt::ISODate);
        const auto parsed = Iso8601::parse(text);
        // The table gives no verdict for these rows: each text must be accepted exactly when Qt
        // accepts it.
        QCOMPARE(parsed.has_value(), qt.isValid());
        if (parsed) {
            // Milliseconds are compared, so an accepted text must give Qt's exact instant, and its
            // time spec too, such as UTC for a trailing Z.
            QCOMPARE(parsed->toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
            QCOMPARE(parsed->timeSpec(), qt.timeSpec());
            // The expected text is Qt's UTC form with a fixed pattern, which pads the year to four
            // digits and drops milliseconds.
            QCOMPARE(Iso8601::format(*parsed), qt.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        }
    }

    void iso8601AgreesWithQtOverTheCalendar()
    {
        // Seconds spread over years 1 to 9999 and packed around the epoch, in UTC, in local
        // time and at an offset: written as Qt writes them and read back as Qt reads them.
        const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        const qint64 last = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                .toSecsSinceEpoch();
        // A fixed seed makes every run draw the same instants, so a failure repeats.
        QRandomGenerator random(20151);
        for (int i = 0; i < 20000; ++i) {
            // One draw in four falls within 200,000,000 seconds (about six years) either side of
            // the epoch, negatives included; the rest are spread from year 1 to 9999.
            const qint64 seconds = i % 4 == 0 ? random.bounded(-200000000, 200000000)
                                              : first + qint64(random.bounded(double(last - first)));
            // A random millisecond is added to the whole second; for second -5 this gives -5000 +
            // 500 = -4500 ms, still inside second -5, so the written text keeps that second.
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
                seconds * 1000 + random.bounded(1000), Qt::UTC);
            // The same instant in UTC, in local time and at -37800 seconds (ten and a half hours
            // behind UTC) must all be written as one UTC text.
            for (const QDateTime &date : {utc, utc.toLocalTime(), utc.toOffsetFromUtc(-37800)}) {
                const QString expected = date.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss'Z'");
                QCOMPARE(Iso8601::format(date), expected);
                const auto back = Iso8601::parse(expected);
                QVERIFY2(back.has_value(), qPrintable(expected));
                QCOMPARE(back->toSecsSinceEpoch(), seconds);
                // Text ending in Z reads back as UTC even when the written date was local or
                // offset.
                QCOMPARE(back->timeSpec(), Qt::UTC);
            }
        }
    }

    void cssColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("color");
        // Each of the three digits is doubled: f becomes ff = 255, 0 becomes 00, a becomes aa =
        // 170.
        QTest::newRow("#RGB") << "#f0a" << true << QColor(255, 0, 170);
        QTest::newRow("#RRGGBB") << "#eeeeee" << true << QColor(238, 238, 238);
        QTest::newRow("no hash") << "3f3f3f" << true << QColor(63, 63, 63);
        // Eight digits put alpha first: 80 is 128, followed by the red, green and blue pairs.
        QTest::newRow("AARRGGBB") << "#80ff0000" << true << QColor(255, 0, 0, 128);
        QTest::newRow("8 digits no hash") << "00000000" << true << QColor(0, 0, 0, 0);
        // Five digits match none of the 3, 6 and 8 digit forms the valid rows use.
        QTest::newRow("five digits") << "#12345" << false << QColor();
        QTest::newRow("not hex") << "#zzzzzz" << false << QColor();
        QTest::newRow("empty") << "" << false << QColor();
        // The number parser takes more than digits; a colour does not.
        QTest::newRow("0x prefix") << "0x1" << false << QColor();
        QTest::newRow("0x prefix, six") << "#0x1234" << false << QColor();
        // Three characters follow the hash, as in #RGB, but the third is a NUL, which must not end
        // the text early.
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
            // format is checked only through parse: what it writes must read back to the same ARGB
            // value, alpha included.
            QCOMPARE(CssColor::parse(CssColor::format(*parsed))->rgba(), color.rgba()); // round trip
        }
    }

    void bundleFindsResourcesAndInfo()
    {
        QTemporaryDir dir;
        // The resource sits in a subdirectory, so pathForResource must look below the root, not
        // only in it.
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        QFile a(dir.filePath(QStringLiteral("sub/config.json")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("{}");
        a.close();
        QFile info(dir.filePath(QStringLiteral("Info.json")));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // Info.json at the root is where infoString and infoValue find their keys; only
        // PT_BUILD_TYPE is checked.
        info.write(R"({"PT_BUILD_TYPE": "debug", "CFBundleVersion": "42"})");
        info.close();

        Bundle bundle;
        // The root is set before any lookup; QTemporaryDir removes the whole tree when the test
        // ends.
        bundle.setRoot(dir.path());
        QCOMPARE(bundle.pathForResource(QStringLiteral("config"), QStringLiteral("json")),
                 dir.filePath(QStringLiteral("sub/config.json")));
        QVERIFY(bundle.pathForResource(QStringLiteral("missing"), QStringLiteral("json")).isEmpty());
        // A missing resource gives an empty path and an empty optional for its data.
        QVERIFY(!bundle.dataForResource(QStringLiteral("missing"), QStringLiteral("json")).has_value());
        QCOMPARE(bundle.infoString(QStringLiteral("PT_BUILD_TYPE")), QStringLiteral("debug"));
        QVERIFY(!bundle.infoValue(QStringLiteral("absent")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCoreValues)
#include "tst_corevalues.moc"
