/*
 * Turns a paused download's resume record into compact JSON and back. decode checks data read
 * back: it refuses anything without the current version, a valid http or https URL with a host, or
 * a partial name that passes isSafePartialName. It also clamps or clears fields that could harm
 * the next request.
 */
#include "Platform/Net/UrlSession/ResumeData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace pt {

namespace {
const QString kVersionKey = QStringLiteral("version");
const QString kUrlKey = QStringLiteral("url");
const QString kPartialKey = QStringLiteral("partial");
const QString kReceivedKey = QStringLiteral("received");
const QString kExpectedKey = QStringLiteral("expected");
const QString kValidatorKey = QStringLiteral("validator");
constexpr int kVersion = 1;
} // namespace

bool ResumeData::isSafePartialName(const QString &name)
{
    // One to 64 letters, digits, '_' or '-', then ".part": no separator or dot run can appear, so
    // "a1.part" passes and "../a.part" fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.part$"));
    return pattern.match(name).hasMatch();
}

QByteArray ResumeData::encode() const
{
    const QJsonObject object{
        {kVersionKey, kVersion},       {kUrlKey, url.toString(QUrl::FullyEncoded)},
        {kPartialKey, partialFile},    {kReceivedKey, bytesReceived},
        {kExpectedKey, expectedTotal}, {kValidatorKey, QString::fromLatin1(validator)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ResumeData> ResumeData::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-numeric version reads as 0 and is refused like any other mismatch.
    if (object.value(kVersionKey).toInt() != kVersion)
        return std::nullopt;
    ResumeData resume;
    resume.url = QUrl(object.value(kUrlKey).toString(), QUrl::StrictMode);
    const QString scheme = resume.url.scheme().toLower();
    if (!resume.url.isValid() || resume.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    resume.partialFile = object.value(kPartialKey).toString();
    // An empty name passes: the record then points at no partial file.
    if (!resume.partialFile.isEmpty() && !isSafePartialName(resume.partialFile))
        return std::nullopt;
    // A negative count becomes 0; a missing total reads as -1, the unknown size.
    resume.bytesReceived = std::max<qint64>(0, object.value(kReceivedKey).toInteger());
    resume.expectedTotal = object.value(kExpectedKey).toInteger(-1);
    resume.validator = object.value(kValidatorKey).toString().toLatin1();
    // A validator is sent back as a header value: no line breaks may ride along.
    if (resume.validator.contains('\r') || resume.validator.contains('\n'))
        resume.validator.clear();
    return resume;
}

} // namespace pt
