/*
 * Shows the database failure message over the key window, and ends the event loop with ExitCode
 * when the member dismisses it, when the application terminates, or when an optional timer fires.
 * All three triggers call one shared finish closure. A shared flag lets only the first call act.
 * The exit is queued so that beforeExit and the exit itself run after the handler that triggered
 * them has returned. show() adds exec() around present() for a run whose event loop has not
 * started yet.
 */
#include "App/StartupFailure.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/Application.h"
#include "Utility/PTTranslationService.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <memory>

namespace StartupFailure {

void present(const QString &reason, const Options &options)
{
    auto &application = pt::Application::shared();
    application.keyWindow()->show();

    auto finished = std::make_shared<bool>(false);
    const auto finish = [finished, beforeExit = options.beforeExit] {
        // exchange returns the old value, so the first call sees false and carries on, and every
        // later call sees true and returns; a timer firing after a tap exits only once.
        if (std::exchange(*finished, true))
            return;
        // Later, from the event loop: the tap that got here comes from a button of the window
        // that beforeExit lets go.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [beforeExit] {
                if (beforeExit)
                    beforeExit();
                QCoreApplication::exit(ExitCode);
            },
            Qt::QueuedConnection);
    };
    const auto text = [](const char *key) {
        return PTTranslationService::translate(QString::fromLatin1(key));
    };
    pt::AlertOverlay::showAlert(text("startup.database_unavailable.alert.title"),
                                text("startup.database_unavailable.alert.message").arg(reason),
                                text("startup.database_unavailable.alert.close_button"), {},
                                [finish](int) { finish(); });
    // Closing the window and the terminating signals arrive as the application's termination.
    QObject::connect(&application, &pt::Application::willTerminate, &application, finish);
    if (options.exitAfterSeconds) {
        // Seconds become whole milliseconds: 2.5 gives 2500 ms, and 0 fires on the next turn of
        // the loop.
        QTimer::singleShot(std::chrono::milliseconds(qint64(*options.exitAfterSeconds * 1000)),
                           &application, finish);
    }
}

int show(const QString &reason, const Options &options)
{
    present(reason, options);
    QCoreApplication::exec();
    return ExitCode;
}

} // namespace StartupFailure
