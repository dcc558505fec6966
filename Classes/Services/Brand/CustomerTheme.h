/*
 * Holds the brand theme's two colours and five font names. Each is exposed as a property bound
 * straight to its member, which is where the base model's key table and transformers find them.
 */
#pragma once

#include "Services/API/PTBaseAPIModel.h"

#include <QColor>

// The brand's colours and font names: the "theme" object of the bundle file "customer".
class CustomerTheme : public PTBaseAPIModel
{
    // Q_GADGET gives the type meta-properties without making it a QObject, so it stays copyable.
    Q_GADGET
    Q_PROPERTY(QColor primaryColor MEMBER primaryColor)
    Q_PROPERTY(QColor secondaryColor MEMBER secondaryColor)
    Q_PROPERTY(QString textFontName MEMBER textFontName)
    Q_PROPERTY(QString textBoldFontName MEMBER textBoldFontName)
    Q_PROPERTY(QString textItalicFontName MEMBER textItalicFontName)
    Q_PROPERTY(QString textBoldItalicFontName MEMBER textBoldItalicFontName)
    Q_PROPERTY(QString iconFontName MEMBER iconFontName)

public:
    QColor primaryColor;
    QColor secondaryColor;
    QString textFontName;
    QString textBoldFontName;
    QString textItalicFontName;
    QString textBoldItalicFontName;
    QString iconFontName;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // The defaulted comparison checks the base model, then each of the seven members in
    // declaration order.
    friend bool operator==(const CustomerTheme &, const CustomerTheme &) = default;
};

// Lets the theme be carried inside a QVariant.
Q_DECLARE_METATYPE(CustomerTheme)
