/*
 * Shows alerts and action sheets as overlays over the key window, and records them for scripted
 * checks. show builds the overlay, announces it while assistive technology is active, and appends
 * the overlay to a visible list and its content to a history. tapButton is the way out: it drops
 * the overlay from the visible list, hides it, schedules its deletion and runs the completion once
 * with the tapped index. AlertRecorder reads those lists, so the last shown overlay still present
 * is the top alert.
 */
#include "Platform/UI/Alert.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

#include <QAccessible>
#include <QPainter>
#include <QResizeEvent>

namespace pt {

namespace {

// Guarded pointers: an overlay deleted without tapButton leaves a null entry, which visibleAlerts
// skips.
QList<QPointer<AlertOverlay>> &visibleList()
{
    static QList<QPointer<AlertOverlay>> list;
    return list;
}

// Keeps every content shown until clearHistory, even after its overlay is gone.
QList<AlertContent> &historyList()
{
    static QList<AlertContent> list;
    return list;
}

constexpr qreal kAlertWidth = 270;
constexpr qreal kButtonHeight = 44;
constexpr qreal kPadding = 16;

QFont pixelFont(int size, bool bold = false)
{
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

} // namespace

// Index 0 is the cancel button and 1 onward the other buttons in order; with two other buttons,
// index 2 gives the second one and 3 gives an empty string.
QString AlertContent::buttonTitle(int index) const
{
    if (index == 0)
        return cancelButton.isEmpty() ? QString() : cancelButton;
    if (index >= 1 && index <= otherButtons.size())
        return otherButtons.at(index - 1);
    return {};
}

AlertOverlay *AlertOverlay::showAlert(const QString &title, const QString &message,
                                      const QString &cancelButton, const QStringList &otherButtons,
                                      Completion completion)
{
    return show({AlertContent::Kind::Alert, title, message, cancelButton, otherButtons},
                std::move(completion));
}

AlertOverlay *AlertOverlay::showActionSheet(const QString &title, const QString &cancelButton,
                                            const QStringList &otherButtons, Completion completion)
{
    return show({AlertContent::Kind::ActionSheet, title, QString(), cancelButton, otherButtons},
                std::move(completion));
}

AlertOverlay *AlertOverlay::show(const AlertContent &content, Completion completion)
{
    // The overlay becomes a child of the key window and is laid over its full size.
    Window *window = Application::shared().keyWindow();
    auto *overlay = new AlertOverlay(content, std::move(completion), window);
    window->addFullSizeLayer(overlay);
    // The Alert event is sent only while assistive technology is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(overlay, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }
    visibleList().append(overlay);
    historyList().append(content);
    return overlay;
}

AlertOverlay::AlertOverlay(const AlertContent &content, Completion completion, QWidget *parent)
    : QWidget(parent), m_content(content), m_completion(std::move(completion))
{
    // Labels and buttons go on this filled panel; layOutPanel sizes and places it, and the overlay
    // around it paints the dimming.
    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, QColor(0xf7, 0xf7, 0xf7));
    m_panel->setPalette(palette);

    auto addLabel = [this](const QString &text, const QFont &font) {
        // An empty title or message adds no label, so layOutPanel finds only the texts that exist,
        // by their alertText object name.
        if (text.isEmpty())
            return;
        auto *label = new Label(text, m_panel);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setObjectName(QStringLiteral("alertText"));
    };
    addLabel(content.title, pixelFont(17, true));
    addLabel(content.message, pixelFont(13));

    auto addButton = [this](int index, const QString &title, bool bold) {
        auto *button = new Button(title, m_panel);
        button->setTitleFont(pixelFont(17, bold));
        button->setTitleColor(QColor(0x00, 0x7a, 0xff));
        button->setTitleColor(QColor(0x00, 0x7a, 0xff, 0x80), ControlState::Highlighted);
        button->setBackgroundColor(Qt::white);
        // Each button carries its content index, not its position, so a tap on cancel reports 0
        // wherever it is drawn.
        connect(button, &Button::tapped, this, [this, index] { tapButton(index); });
        m_buttons.append({index, button});
    };
    // Alerts show the cancel button first, action sheets last, as the phone did.
    const bool cancelFirst = content.kind == AlertContent::Kind::Alert;
    if (cancelFirst && !content.cancelButton.isEmpty())
        addButton(0, content.cancelButton, true);
    for (int i = 0; i < content.otherButtons.size(); ++i)
        addButton(i + 1, content.otherButtons.at(i), false);
    // For an action sheet with two other buttons and a cancel button, m_buttons ends up holding
    // indexes 1, 2, 0, which is also the drawing order.
    if (!cancelFirst && !content.cancelButton.isEmpty())
        addButton(0, content.cancelButton, true);
}

Button *AlertOverlay::buttonAt(int index) const
{
    for (const auto &entry : m_buttons) {
        if (entry.first == index)
            return entry.second;
    }
    return nullptr;
}

bool AlertOverlay::tapButton(int index)
{
    // After the first tap m_done makes any further tap return false and do nothing, as does an
    // index with no button.
    if (m_done || !buttonAt(index))
        return false;
    m_done = true;
    visibleList().removeAll(this);
    hide();
    deleteLater();
    // deleteLater keeps the overlay alive while the completion runs, and moving the completion out
    // first means it runs at most once.
    if (Completion completion = std::move(m_completion))
        completion(index);
    return true;
}

void AlertOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutPanel();
}

void AlertOverlay::layOutPanel()
{
    // An alert is a fixed 270 wide; an action sheet spans the overlay less 8 on each side.
    const qreal panelWidth =
        m_content.kind == AlertContent::Kind::Alert ? kAlertWidth : width() - 16;
    qreal y = kPadding;
    const auto labels =
        m_panel->findChildren<Label *>(QStringLiteral("alertText"), Qt::FindDirectChildrenOnly);
    for (Label *label : labels) {
        // Each label gets its fitted height at the panel's inner width, plus 4 below it; the last
        // gap is then swapped for padding, so with one 20-high label y goes 16, 40, then 52 before
        // the buttons.
        const QSizeF size = label->sizeThatFits(QSizeF(panelWidth - 2 * kPadding, 0));
        label->setFrame(QRectF(kPadding, y, panelWidth - 2 * kPadding, size.height()));
        y += size.height() + 4;
    }
    y += kPadding - 4;
    for (const auto &entry : m_buttons) {
        // Each button is 44 high with a half-point gap above it, where the panel colour shows
        // through as a separator line against the white button.
        entry.second->setFrame(QRectF(0, y + 0.5, panelWidth, kButtonHeight - 0.5));
        y += kButtonHeight;
    }
    const qreal x = (width() - panelWidth) / 2;
    // Alerts are centred vertically and action sheets sit 8 above the bottom edge; y is now the
    // panel's full height.
    const qreal top =
        m_content.kind == AlertContent::Kind::Alert ? (height() - y) / 2 : height() - y - 8;
    m_panel->setGeometry(QRectF(x, top, panelWidth, y).toRect());
}

void AlertOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Dims the whole window beneath the panel with translucent black.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x66));
}

namespace AlertRecorder {

QList<AlertOverlay *> visibleAlerts()
{
    QList<AlertOverlay *> result;
    for (const auto &overlay : visibleList()) {
        if (overlay)
            result.append(overlay);
    }
    return result;
}

AlertOverlay *topAlert()
{
    const auto alerts = visibleAlerts();
    // The most recently shown overlay that still exists is the top one.
    return alerts.isEmpty() ? nullptr : alerts.last();
}

QList<AlertContent> history()
{
    return historyList();
}

void clearHistory()
{
    historyList().clear();
}

bool tapTopAlert(int index)
{
    AlertOverlay *top = topAlert();
    // Returns false when no alert is visible or the top alert has no button at that index.
    return top && top->tapButton(index);
}

} // namespace AlertRecorder

} // namespace pt
