#include "Services/Account/ResetLink.h"

#include "App/AppServices.h"
#include "App/SharedData.h"

#include <QRegularExpression>
#include <mutex>

namespace ResetLink {

namespace {

struct Presenter
{
    std::mutex mutex; // guards show: set by the screens' layer, used by links (main thread)
    UpdatePasswordPresenter show;
};

Presenter &presenter()
{
    static Presenter instance;
    return instance;
}

} // namespace

std::optional<QString> tokenFromURL(const QUrl &url)
{
    static const QRegularExpression segment(
        QStringLiteral("^/([A-Za-z0-9._~-]{1,%1})$").arg(MaximumTokenLength));
    if (!url.isValid() || url.host() != QLatin1String("reset") || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty() || url.port() != -1)
        return std::nullopt;
    // The path as it came, still encoded: an encoded slash must not pass for a segment.
    const auto match = segment.match(url.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    const QString token = match.captured(1);
    if (token == QLatin1String(".") || token == QLatin1String(".."))
        return std::nullopt;
    return token;
}

void handle(const QUrl &url)
{
    const auto token = tokenFromURL(url);
    if (!token)
        return;
    SharedData &shared = SharedData::shared();
    shared.setValue(SharedData::ResetPasswordTokenKey, *token);
    // Without the mark the link started the application: the launch decision sees the token
    // and the welcome screen shows the screen itself.
    if (!shared.contains(SharedData::ResetPasswordBackgroundLaunchKey))
        return;
    shared.remove(SharedData::ResetPasswordBackgroundLaunchKey);
    UpdatePasswordPresenter show;
    {
        std::lock_guard lock(presenter().mutex);
        show = presenter().show;
    }
    if (show)
        show();
}

void setUpdatePasswordPresenter(UpdatePasswordPresenter show)
{
    std::lock_guard lock(presenter().mutex);
    presenter().show = std::move(show);
}

void install()
{
    AppServices::setResetLinkHandler(&handle);
}

} // namespace ResetLink
