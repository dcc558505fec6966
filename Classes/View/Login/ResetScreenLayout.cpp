/*
 * Builds and places the heading and body labels that the password-reset screens share.
 */
#include "View/Login/ResetScreenLayout.h"

#include "Platform/UI/Label.h"

namespace ResetScreenLayout {

pt::Label *makeLabel(pt::View *parent, const QString &name, const QString &text)
{
    auto *label = new pt::Label(text, parent);
    label->setObjectName(name);
    label->setNumberOfLines(0);
    label->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// Heading and body span the given width at x Margin, 12 points apart, and the answer adds 20
// points below the body. With top 60, a heading of 24 and a body of 40, the body starts at 96 and
// the answer is 156.
qreal layOutHeadingAndBody(pt::Label *heading, pt::Label *body, qreal top, qreal width)
{
    const qreal headingHeight = heading->sizeThatFits(QSizeF(width, 0)).height();
    heading->setFrame(QRectF(Margin, top, width, headingHeight));
    const qreal bodyTop = top + headingHeight + 12;
    const qreal bodyHeight = body->sizeThatFits(QSizeF(width, 0)).height();
    body->setFrame(QRectF(Margin, bodyTop, width, bodyHeight));
    return bodyTop + bodyHeight + 20;
}

} // namespace ResetScreenLayout
