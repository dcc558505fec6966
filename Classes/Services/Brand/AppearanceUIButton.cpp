/*
 * Remembers the font property's value and passes changes on to the base button.
 */
#include "Services/Brand/AppearanceUIButton.h"

void AppearanceUIButton::setTitleFont(const QFont &font)
{
    if (font == m_titleFont)
        return;
    m_titleFont = font;
    pt::Button::setTitleFont(font);
}
