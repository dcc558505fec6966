/*
 * Wraps a frameless QLineEdit inside a View, passing text, placeholder, font and focus straight to
 * it and relaying its textChanged and Return. The editor's palette is rebuilt from the stored text
 * colour and the view's tint whenever either changes, and layoutSubviews keeps the editor inset
 * sideways by m_insetX. Secure entry switches echo mode and input-method hints; the keyboard type
 * sets hints only while the field is not secure.
 */
#include "Platform/UI/TextField.h"

#include "Platform/UI/Accessibility/Accessibility.h"

#include <QLineEdit>

namespace pt {

// The editor is a child widget, so it is deleted with the field.
TextField::TextField(QWidget *parent) : View(parent), m_editor(new QLineEdit(this))
{
    m_editor->setFrame(false);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font;
    font.setPixelSize(17);
    m_editor->setFont(font);
    // Focus given to the field lands in the editor, so setFocus() on the field and
    // becomeFirstResponder() behave alike.
    setFocusProxy(m_editor);
    // Applied once here so the transparent base and the default black text hold before any tint or
    // colour is set.
    applyPalette();
    connect(m_editor, &QLineEdit::textChanged, this, &TextField::textChanged);
    // Return goes through pressReturn(), so the keyboard and a programmatic press both run the
    // should-return handler before the signal.
    connect(m_editor, &QLineEdit::returnPressed, this, &TextField::pressReturn);
}

QString TextField::text() const
{
    return m_editor->text();
}

void TextField::setText(const QString &text)
{
    m_editor->setText(text);
}

QString TextField::placeholder() const
{
    return m_editor->placeholderText();
}

void TextField::setPlaceholder(const QString &placeholder)
{
    m_editor->setPlaceholderText(placeholder);
    Accessibility::notifyNameChanged(this);
}

QFont TextField::font() const
{
    return m_editor->font();
}

void TextField::setFont(const QFont &font)
{
    m_editor->setFont(font);
}

void TextField::setTextColor(const QColor &color)
{
    m_textColor = color;
    applyPalette();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    // Password echo also keeps the text out of the clipboard and input-method history.
    m_editor->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // These hints replace any keyboard-type hints; turning secure entry off sets no hints, and the
    // type's hints come back only with the next setKeyboardType() call.
    m_editor->setInputMethodHints(
        secure ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
               : Qt::ImhNone);
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    // While secure, the type is only stored, so the secure hints are not overwritten.
    if (m_secure)
        return;
    switch (type) {
    case KeyboardType::EmailAddress:
        m_editor->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case KeyboardType::Url:
        m_editor->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case KeyboardType::NumberPad:
        m_editor->setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case KeyboardType::Default:
        m_editor->setInputMethodHints(Qt::ImhNone);
        break;
    }
}

void TextField::pressReturn()
{
    // The handler's answer is not used: returnPressed is emitted whatever it returns.
    if (m_shouldReturn)
        m_shouldReturn(this);
    Q_EMIT returnPressed();
}

void TextField::becomeFirstResponder()
{
    m_editor->setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder()
{
    m_editor->clearFocus();
}

bool TextField::isFirstResponder() const
{
    return m_editor->hasFocus();
}

void TextField::layoutSubviews()
{
    // Example: a 100-wide field with inset 8 puts the editor at x 8, 84 wide; a field narrower
    // than twice the inset gets a zero-width editor.
    m_editor->setGeometry(
        QRectF(m_insetX, 0, std::max<qreal>(0, width() - 2 * m_insetX), height()).toRect());
}

void TextField::tintColorDidChange()
{
    applyPalette();
}

void TextField::applyPalette()
{
    QPalette palette = m_editor->palette();
    // A transparent base lets the View's own background, corners and border show through the
    // editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_textColor);
    // With no valid tint the editor keeps its palette's selection colour.
    if (tintColor().isValid())
        palette.setColor(QPalette::Highlight, tintColor());
    m_editor->setPalette(palette);
}

} // namespace pt
