#include "Platform/UI/MailComposer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <utility>

namespace pt::MailComposer {

namespace {

std::optional<bool> g_override;
UrlOpener g_opener;

// The one check of the desktop's mail program. Main thread only: the worker hands its answer
// over through the event loop.
struct Availability
{
    std::function<bool()> probe; // empty: ask xdg-mime
    quint64 generation = 0;      // a probe swapped in by a test drops the older check's answer
    bool started = false;
    std::optional<bool> answer;
    QList<QPair<QPointer<QObject>, std::function<void(bool)>>> waiting;
};

Availability &availability()
{
    static Availability state;
    return state;
}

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

void deliverAnswer(quint64 generation, bool canSend)
{
    Availability &state = availability();
    if (generation != state.generation)
        return;
    state.answer = canSend;
    const auto waiting = std::exchange(state.waiting, {});
    for (const auto &[context, done] : waiting) {
        if (context)
            done(canSend);
    }
}

} // namespace

void checkMailAvailability()
{
    Availability &state = availability();
    QCoreApplication *app = QCoreApplication::instance();
    if (state.started || !app)
        return;
    state.started = true;
    // The global pool is waited for before the application object goes, so the answer always
    // finds it.
    QThreadPool::globalInstance()->start([app, probe = state.probe, generation = state.generation] {
        const bool canSend = probe ? probe() : detectMailHandler();
        QMetaObject::invokeMethod(
            app, [generation, canSend] { deliverAnswer(generation, canSend); },
            Qt::QueuedConnection);
    });
}

bool canSendMail()
{
    if (g_override)
        return *g_override;
    checkMailAvailability();
    return availability().answer.value_or(false);
}

void whenMailAvailabilityKnown(QObject *context, std::function<void(bool canSend)> done)
{
    if (!context || !done)
        return;
    Availability &state = availability();
    if (g_override || state.answer) {
        done(g_override ? *g_override : *state.answer);
        return;
    }
    state.waiting.append({context, std::move(done)});
    checkMailAvailability();
}

void setCanSendMailOverride(std::optional<bool> canSend)
{
    g_override = canSend;
}

void setMailHandlerProbe(std::function<bool()> probe)
{
    Availability &state = availability();
    state.probe = std::move(probe);
    ++state.generation;
    state.started = false;
    state.answer.reset();
    state.waiting.clear();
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
