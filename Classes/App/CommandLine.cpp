/*
 * Parses the program's arguments into AppOptions and stops at the first bad one, returning a
 * "commandline" error with code 1 whose message names the problem. An option that takes a value
 * consumes the next argument, whatever it looks like. Any other argument must be a URL with a
 * scheme. A repeated option or a second URL replaces the earlier one.
 */
#include "App/CommandLine.h"

#include <QRegularExpression>

namespace {

pt::Error usageError(const QString &message)
{
    return pt::Error{QStringLiteral("commandline"), 1, message};
}

} // namespace

QString commandLineUsage()
{
    return QStringLiteral("usage: pulsetide [--home DIR] [--bundle DIR] [--screen WxH@SCALE] "
                          "[--exit-after SECONDS] [--screenshot FILE] [URL]");
}

pt::Result<AppOptions> parseCommandLine(const QStringList &arguments)
{
    AppOptions options;
    // Starting at 1 skips the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Advancing i keeps the value from being read again as an option: "--home --bundle" makes
        // "--bundle" the home folder.
        const auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments.at(++i);
        };
        if (arg == QLatin1String("--home") || arg == QLatin1String("--bundle")
            || arg == QLatin1String("--screen") || arg == QLatin1String("--exit-after")
            || arg == QLatin1String("--screenshot")) {
            const auto value = next();
            if (!value)
                return usageError(arg + QStringLiteral(" needs a value"));
            if (arg == QLatin1String("--home")) {
                options.home = *value;
            } else if (arg == QLatin1String("--bundle")) {
                options.bundle = *value;
            } else if (arg == QLatin1String("--screenshot")) {
                options.screenshot = *value;
            } else if (arg == QLatin1String("--exit-after")) {
                bool ok = false;
                // Fractions such as 2.5 and a value of 0 are accepted; negative numbers are
                // refused.
                const double seconds = value->toDouble(&ok);
                if (!ok || seconds < 0)
                    return usageError(QStringLiteral("--exit-after takes a number of seconds"));
                options.exitAfterSeconds = seconds;
            } else {
                // Compiled once. "320x568" keeps the default scale of 2.0, "375x667@3" sets it to
                // 3, and "375x667@" does not match.
                static const QRegularExpression form(
                    QStringLiteral("^(\\d+)x(\\d+)(?:@(\\d+(?:\\.\\d+)?))?$"));
                const auto m = form.match(*value);
                // "0x568" matches the pattern but is refused here, as is a width too large for an
                // int, because toInt then returns 0.
                if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0)
                    return usageError(QStringLiteral("--screen takes WIDTHxHEIGHT@SCALE"));
                options.screenSize = QSize(m.captured(1).toInt(), m.captured(2).toInt());
                if (!m.captured(3).isEmpty())
                    options.screenScale = m.captured(3).toDouble();
                // The pattern allows no minus sign, so only "@0" or "@0.0" reaches this error.
                if (options.screenScale <= 0)
                    return usageError(QStringLiteral("--screen scale must be positive"));
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option ") + arg);
        } else {
            // A bare word such as "reset" parses without a scheme and is refused.
            const QUrl url(arg, QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty())
                return usageError(QStringLiteral("not a URL: ") + arg);
            options.url = url;
        }
    }
    return options;
}
