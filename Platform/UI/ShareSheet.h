#pragma once

#include <QVariantList>
#include <functional>

namespace pt {

class AlertOverlay;

// Shares items (texts, URLs, images): an action sheet offers copying them to the
// clipboard and, when the desktop can send mail, a mail with the texts and links.
namespace ShareSheet {

enum class Activity { Cancelled, Copy, Mail };

// The texts and URLs of the items, one per line, in order.
QString textOf(const QVariantList &items);
AlertOverlay *present(const QVariantList &items, std::function<void(Activity)> completion = {});

} // namespace ShareSheet

} // namespace pt
