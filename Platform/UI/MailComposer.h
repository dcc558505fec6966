#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace pt {

// Mail through the desktop's mail program: a mailto: link with recipients, subject and
// body, each percent-encoded so that no part can add header fields of its own.
namespace MailComposer {

// Whether the desktop has a program for mailto: links (asked once; settable for tests).
bool canSendMail();
void setCanSendMailOverride(std::optional<bool> canSend);

QUrl mailtoUrl(const QStringList &recipients, const QString &subject, const QString &body);
// Opens the link; false when mail cannot be sent or the desktop refused it.
bool compose(const QStringList &recipients, const QString &subject, const QString &body);

// Who opens URLs (QDesktopServices by default; tests record instead).
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);
bool openUrl(const QUrl &url);

} // namespace MailComposer

} // namespace pt
