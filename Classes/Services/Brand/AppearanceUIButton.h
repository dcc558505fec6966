#pragma once

#include "Platform/UI/Button.h"

// A button whose title font is a property, so that an interface file can set it by name.
class AppearanceUIButton : public pt::Button
{
    Q_OBJECT
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont)

public:
    using pt::Button::Button;

    QFont titleFont() const { return m_titleFont; }
    // Takes the font only when it differs from the one last set.
    void setTitleFont(const QFont &font);

private:
    QFont m_titleFont;
};
