#pragma once

#include "Platform/UI/View.h"

#include <functional>

class QLineEdit;

namespace pt {

// A one-line text entry. A secure field never shows, copies or exposes its text.
class TextField : public View
{
    Q_OBJECT

public:
    enum class ReturnKeyType { Default, Go, Next, Done, Send };
    enum class KeyboardType { Default, EmailAddress, Url, NumberPad };

    explicit TextField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QFont font() const;
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type);
    // Padding between the border and the text.
    void setTextInsets(qreal horizontal)
    {
        m_insetX = horizontal;
        layoutSubviews();
    }

    // Asked when Return is pressed (the delegate's should-return); the answer is informative.
    void setShouldReturn(std::function<bool(TextField *)> handler)
    {
        m_shouldReturn = std::move(handler);
    }
    // Presses Return as the keyboard would.
    void pressReturn();

    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    // The editor itself, for tests that type into it.
    QLineEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void returnPressed();

protected:
    void layoutSubviews() override;
    void tintColorDidChange() override;

private:
    void applyPalette();

    QLineEdit *m_editor;
    QColor m_textColor{Qt::black};
    qreal m_insetX = 8;
    bool m_secure = false;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    KeyboardType m_keyboardType = KeyboardType::Default;
    std::function<bool(TextField *)> m_shouldReturn;
};

} // namespace pt
