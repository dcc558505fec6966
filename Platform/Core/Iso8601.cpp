#include "Platform/Core/Iso8601.h"

#include <QTimeZone>

namespace pt::Iso8601 {

namespace {

// Every date the server sends and every one the store holds has the one form format() writes,
// and each sync page reads and writes thousands of them: that form is read and written here
// digit by digit, with the days counted in the proleptic Gregorian calendar as QDate counts
// them. Anything else goes through Qt's own ISO reading.
constexpr qsizetype kCanonicalLength = 20; // "yyyy-MM-ddTHH:mm:ssZ"
constexpr qint64 kSecondsPerDay = 86400;

struct CivilDate
{
    qint64 year;
    int month;
    int day;
};

// Days since 1970-01-01 to the date, and back (the era-based count of the Gregorian
// calendar's 400-year cycle).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

qint64 floorDivide(qint64 value, qint64 divisor)
{
    return value >= 0 ? value / divisor : -((divisor - 1 - value) / divisor);
}

void writeDigits(QChar *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + value % 10);
}

// The digits at text[from, from + width), or -1 when one of them is no ASCII digit.
int readDigits(const QChar *text, int from, int width)
{
    int value = 0;
    for (int i = from; i < from + width; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The instant of canonical text, or nothing when the text has another form or a field out of
// its range (which Qt's reading then judges: it has its own rules for hour 24, for example).
std::optional<QDateTime> parseCanonical(const QString &text)
{
    if (text.size() != kCanonicalLength)
        return std::nullopt;
    const QChar *c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' ||
        c[19] != u'Z')
        return std::nullopt;
    const int year = readDigits(c, 0, 4);
    const int month = readDigits(c, 5, 2);
    const int day = readDigits(c, 8, 2);
    const int hour = readDigits(c, 11, 2);
    const int minute = readDigits(c, 14, 2);
    const int second = readDigits(c, 17, 2);
    if (year < 1 || !QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const qint64 seconds =
        daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

QString format(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    const qint64 seconds = floorDivide(dateTime.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDivide(seconds, kSecondsPerDay);
    const qint64 secondOfDay = seconds - days * kSecondsPerDay;
    const CivilDate date = civilFromDays(days);
    if (date.year < 1 || date.year > 9999)
        return {}; // no four-digit year: parse() would refuse the text

    QString text(kCanonicalLength, Qt::Uninitialized);
    QChar *out = text.data();
    writeDigits(out, int(date.year), 4);
    out[4] = u'-';
    writeDigits(out + 5, date.month, 2);
    out[7] = u'-';
    writeDigits(out + 8, date.day, 2);
    out[10] = u'T';
    writeDigits(out + 11, int(secondOfDay / 3600), 2);
    out[13] = u':';
    writeDigits(out + 14, int(secondOfDay / 60 % 60), 2);
    out[16] = u':';
    writeDigits(out + 17, int(secondOfDay % 60), 2);
    out[19] = u'Z';
    return text;
}

std::optional<QDateTime> parse(const QString &text)
{
    if (auto canonical = parseCanonical(text))
        return canonical;
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 16 || trimmed.at(10) != QLatin1Char('T'))
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // Stored dates are written back in UTC with four-digit years; one whose UTC time falls
    // outside years 1 to 9999 could not be read again, so it is no date now either.
    const int utcYear = parsed.toUTC().date().year();
    if (utcYear < 1 || utcYear > 9999)
        return std::nullopt;
    return parsed;
}

} // namespace pt::Iso8601
