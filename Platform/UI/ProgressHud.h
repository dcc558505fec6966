#pragma once

#include <QPointer>
#include <QWidget>

namespace pt {

// A progress overlay with a spinner and a text, laid over a view (or the key window)
// until dismissed. It takes the touches of what it covers.
class ProgressHud : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Light, ExtraLight, Dark };

    static ProgressHud *show(QWidget *over, const QString &text, Style style = Style::Light);
    void dismiss();

    QString text() const { return m_text; }
    Style style() const { return m_style; }

    // The overlays shown and not yet dismissed, oldest first (tests read them).
    static QList<ProgressHud *> visibleHuds();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProgressHud(QWidget *parent, const QString &text, Style style);

    QString m_text;
    Style m_style;
    class ActivityIndicator *m_spinner;
};

} // namespace pt
