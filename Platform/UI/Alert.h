#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace pt {

class Button;
class Label;

// What an alert or action sheet shows. Button indexes: the cancel button is 0, the other
// buttons count from 1 in the order given (also when there is no cancel button).
struct AlertContent
{
    enum class Kind { Alert, ActionSheet };
    Kind kind = Kind::Alert;
    QString title;
    QString message;
    QString cancelButton;
    QStringList otherButtons;

    // The title of the button with that index, or a null string.
    QString buttonTitle(int index) const;
};

// A non-blocking alert or action sheet laid over the key window. The completion receives
// the tapped index once; the overlay then goes away by itself.
class AlertOverlay : public QWidget
{
    Q_OBJECT

public:
    using Completion = std::function<void(int buttonIndex)>;

    static AlertOverlay *showAlert(const QString &title, const QString &message,
                                   const QString &cancelButton, const QStringList &otherButtons,
                                   Completion completion = {});
    static AlertOverlay *showActionSheet(const QString &title, const QString &cancelButton,
                                         const QStringList &otherButtons,
                                         Completion completion = {});
    static AlertOverlay *show(const AlertContent &content, Completion completion);

    const AlertContent &content() const { return m_content; }
    // Taps a button by index; false when there is no such button or it was tapped already.
    bool tapButton(int index);
    Button *buttonAt(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AlertOverlay(const AlertContent &content, Completion completion, QWidget *parent);
    void layOutPanel();

    AlertContent m_content;
    Completion m_completion;
    QWidget *m_panel = nullptr;
    QList<QPair<int, Button *>> m_buttons;
    bool m_done = false;
};

// What tests read: the alerts now shown (oldest first) and every alert shown so far.
namespace AlertRecorder {

QList<AlertOverlay *> visibleAlerts();
AlertOverlay *topAlert();
QList<AlertContent> history();
void clearHistory();
// Taps a button of the newest visible alert; false when none is shown.
bool tapTopAlert(int index);

} // namespace AlertRecorder

} // namespace pt
