/*
 * Lays a full-size overlay over a widget or the key window and draws a centred rounded box holding
 * a spinning indicator and wrapped text. A process-wide list records the overlays shown. The
 * overlay follows its parent's size through an event filter, and dismiss removes it from the list,
 * hides it and schedules its deletion.
 */
#include "Platform/UI/ProgressHud.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Indicators.h"

#include <QEvent>
#include <QPainter>

namespace pt {

namespace {
QList<QPointer<ProgressHud>> &huds()
{
    // Guarded pointers: an overlay destroyed without dismiss turns null in the list, and
    // visibleHuds skips it.
    static QList<QPointer<ProgressHud>> list;
    return list;
}
constexpr qreal kBoxSize = 140;
} // namespace

ProgressHud *ProgressHud::show(QWidget *over, const QString &text, Style style)
{
    // parent is dereferenced below, so a key window is needed whenever over is null.
    QWidget *parent = over ? over : Application::shared().keyWindow();
    auto *hud = new ProgressHud(parent, text, style);
    hud->setGeometry(parent->rect());
    hud->raise();
    hud->QWidget::show();
    huds().append(hud);
    return hud;
}

ProgressHud::ProgressHud(QWidget *parent, const QString &text, Style style)
    : QWidget(parent), m_text(text), m_style(style), m_spinner(new ActivityIndicator(this))
{
    m_spinner->setColor(style == Style::Dark ? QColor(Qt::white) : QColor(0x33, 0x33, 0x33));
    m_spinner->setFrame(QRectF(0, 0, 37, 37));
    m_spinner->startAnimating();
    // Watching the parent lets the overlay resize along with it.
    parent->installEventFilter(this);
}

void ProgressHud::dismiss()
{
    huds().removeAll(this);
    hide();
    deleteLater();
}

QList<ProgressHud *> ProgressHud::visibleHuds()
{
    QList<ProgressHud *> result;
    for (const auto &hud : huds()) {
        if (hud)
            result.append(hud);
    }
    return result;
}

bool ProgressHud::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF((width() - kBoxSize) / 2, (height() - kBoxSize) / 2),
                     QSizeF(kBoxSize, kBoxSize));
    const QColor fill = m_style == Style::Dark         ? QColor(0x20, 0x20, 0x20, 0xe6)
                        : m_style == Style::ExtraLight ? QColor(0xff, 0xff, 0xff, 0xf5)
                                                       : QColor(0xf2, 0xf2, 0xf2, 0xe6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 10, 10);
    // The 37-wide spinner is centred on the box (half its width rounded to 18) and sits 30 below
    // the box's top.
    m_spinner->move(int(box.center().x() - 18), int(box.top() + 30));
    QFont font;
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(m_style == Style::Dark ? Qt::white : QColor(0x33, 0x33, 0x33));
    // The text gets the box's width less 8 on each side and starts 80 below the box's top.
    painter.drawText(QRectF(box.left() + 8, box.top() + 80, kBoxSize - 16, 50),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

} // namespace pt
