#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;

namespace pt {

// Mail through the desktop's mail program: a mailto: link with recipients, subject and
// body, each percent-encoded so that no part can add header fields of its own.
namespace MailComposer {

// Whether the desktop has a program for mailto: links. The desktop is asked once, off the main
// thread (xdg-mime can take seconds); until it has answered, mail counts as unavailable.
bool canSendMail();
// Starts that one check early (start-up calls it); later calls do nothing.
void checkMailAvailability();
// Runs done on the main thread with the answer: at once when it is known, else when the check
// ends, unless context is gone by then. Main thread only.
void whenMailAvailabilityKnown(QObject *context, std::function<void(bool canSend)> done);
void setCanSendMailOverride(std::optional<bool> canSend);
// Test hook: what the check runs instead of asking the desktop; also forgets the last answer.
void setMailHandlerProbe(std::function<bool()> probe);

QUrl mailtoUrl(const QStringList &recipients, const QString &subject, const QString &body);
// Opens the link; false when mail cannot be sent or the desktop refused it.
bool compose(const QStringList &recipients, const QString &subject, const QString &body);

// Who opens URLs (QDesktopServices by default; tests record instead).
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);
bool openUrl(const QUrl &url);

} // namespace MailComposer

} // namespace pt
