/*
 * Turns a list of shared items into an action sheet. Copy is always offered, and Mail only when
 * MailComposer::canSendMail says so. The chosen button's index is mapped to an Activity and handed
 * to the optional completion. textOf supplies both the clipboard text and the mail body.
 */
#include "Platform/UI/ShareSheet.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/MailComposer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace pt::ShareSheet {

QString textOf(const QVariantList &items)
{
    QStringList lines;
    for (const QVariant &item : items) {
        // Other types, such as images, add no line, and an item that gives no line leaves no empty
        // line behind.
        if (item.typeId() == QMetaType::QUrl)
            lines.append(item.toUrl().toString());
        else if (item.typeId() == QMetaType::QString)
            lines.append(item.toString());
    }
    return lines.join(QLatin1Char('\n'));
}

AlertOverlay *present(const QVariantList &items, std::function<void(Activity)> completion)
{
    QStringList buttons{QStringLiteral("Copy")};
    const bool mail = MailComposer::canSendMail();
    if (mail)
        buttons.append(QStringLiteral("Mail"));
    return AlertOverlay::showActionSheet(QString(), QStringLiteral("Cancel"), buttons,
                                         [items, completion = std::move(completion)](int index) {
                                             Activity activity = Activity::Cancelled;
                                             // Index 1 is Copy and index 2 is Mail, which exists
                                             // only when the Mail button was added; any other
                                             // index reports Cancelled.
                                             if (index == 1) {
                                                 auto *data = new QMimeData;
                                                 data->setText(textOf(items));
                                                 // Only the first image goes on the clipboard,
                                                 // alongside the joined text.
                                                 for (const QVariant &item : items) {
                                                     if (item.typeId() == QMetaType::QImage) {
                                                         data->setImageData(item.value<QImage>());
                                                         break;
                                                     }
                                                 }
                                                 // The clipboard takes ownership of the mime data, so
                                                 // it is not deleted here.
                                                 QGuiApplication::clipboard()->setMimeData(data);
                                                 activity = Activity::Copy;
                                             } else if (index == 2) {
                                                 MailComposer::compose({}, QString(),
                                                                       textOf(items));
                                                 activity = Activity::Mail;
                                             }
                                             if (completion)
                                                 completion(activity);
                                         });
}

} // namespace pt::ShareSheet
