#include "Platform/UI/MailComposer.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace pt::MailComposer {

namespace {

std::optional<bool> g_override;
std::optional<bool> g_detected; // main thread only
UrlOpener g_opener;

bool detectMailHandler()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool canSendMail()
{
    if (g_override)
        return *g_override;
    if (!g_detected)
        g_detected = detectMailHandler();
    return *g_detected;
}

void setCanSendMailOverride(std::optional<bool> canSend)
{
    g_override = canSend;
}

QUrl mailtoUrl(const QStringList &recipients, const QString &subject, const QString &body)
{
    // Every part is encoded with only the unreserved characters (and '@' in addresses)
    // left as they are: a '?', '&' or line break in a value stays inside that value.
    QByteArray encoded("mailto:");
    QByteArrayList addresses;
    for (const QString &recipient : recipients) {
        const QString trimmed = recipient.trimmed();
        if (!trimmed.isEmpty())
            addresses.append(QUrl::toPercentEncoding(trimmed, "@"));
    }
    encoded += addresses.join(',');
    QByteArrayList fields;
    if (!subject.isEmpty())
        fields.append("subject=" + QUrl::toPercentEncoding(subject));
    if (!body.isEmpty())
        fields.append("body=" + QUrl::toPercentEncoding(body));
    if (!fields.isEmpty())
        encoded += '?' + fields.join('&');
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void setUrlOpener(UrlOpener opener)
{
    g_opener = std::move(opener);
}

bool openUrl(const QUrl &url)
{
    if (g_opener)
        return g_opener(url);
    return QDesktopServices::openUrl(url);
}

bool compose(const QStringList &recipients, const QString &subject, const QString &body)
{
    if (!canSendMail())
        return false;
    return openUrl(mailtoUrl(recipients, subject, body));
}

} // namespace pt::MailComposer
