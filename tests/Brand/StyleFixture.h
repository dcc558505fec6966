#pragma once

#include "Platform/Core/Bundle.h"
#include "Platform/Core/CssColor.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace pt::test {

// The brand every style test runs with: the text font with an offset of +2 and a second
// installed family as the icon font with -1, so that role and offset both show in a size.
inline const QByteArray kStyleCustomer =
    "{\"name\": \"Style\", \"mobile_customer_id\": \"style\","
    " \"theme\": {\"primary_color_css\": \"#e8542a\", \"secondary_color_css\": \"2d3e50\","
    " \"text_font_name\": \"DejaVu Sans\", \"text_bold_font_name\": \"DejaVu Sans Bold\","
    " \"icon_font_name\": \"DejaVu Serif\"}}";
inline const QByteArray kStyleFonts = "{\"DejaVu Sans\": 2, \"DejaVu Serif\": -1}";
inline const QString kTextFamily = QStringLiteral("DejaVu Sans");
inline const QString kIconFamily = QStringLiteral("DejaVu Serif");
constexpr int kTextOffset = 2;
constexpr int kIconOffset = -1;

// A bundle folder holding the given files, made the main bundle and loaded into a fresh
// brand with its style tables; the global appearance starts from nothing.
class StyleBundle
{
public:
    explicit StyleBundle(const QHash<QString, QByteArray> &files = {
                             {QStringLiteral("customer.json"), kStyleCustomer},
                             {QStringLiteral("fonts.json"), kStyleFonts}})
    {
        // An empty information dictionary, so the bundle has every file it looks for.
        write(QStringLiteral("Info.json"), "{}");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            write(it.key(), it.value());
        load(m_dir.path());
    }
    ~StyleBundle()
    {
        Bundle::main().setRoot(sourceBundleDir());
        resetAppearance();
    }

    static void load(const QString &root)
    {
        Bundle::main().setRoot(root);
        resetAppearance();
        BrandService::shared().reset();
        BrandService::shared().loadConfig();
        BrandService::shared().loadTheme();
    }

    static void resetAppearance()
    {
        NavigationBar::appearance() = {};
        BarButtonItem::appearance() = {};
        Screen::main().reset();
    }

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QTemporaryDir m_dir;
};

// A colour as the tables write it: "primary", "secondary", "white", "black", "clear" or
// CSS text, optionally followed by "@alpha".
inline QColor expectedColor(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('@'));
    QColor color;
    const QString name = parts.first();
    if (name == QLatin1String("primary"))
        color = BrandService::shared().primaryColor().value_or(QColor());
    else if (name == QLatin1String("secondary"))
        color = BrandService::shared().secondaryColor().value_or(QColor());
    else if (name == QLatin1String("white"))
        color = Qt::white;
    else if (name == QLatin1String("black"))
        color = Qt::black;
    else if (name == QLatin1String("clear"))
        color = Qt::transparent;
    else
        color = CssColor::parse(name).value_or(QColor());
    if (parts.size() == 2)
        color.setAlphaF(parts[1].toDouble());
    return color;
}

// "text 15", "icon 23" or "bold 15": the family and pixel size the brand should give.
struct ExpectedFont
{
    QString family;
    int pixelSize = 0;
    bool bold = false;
};

inline ExpectedFont expectedFont(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    const int size = parts.value(1).toInt();
    if (parts.first() == QLatin1String("icon"))
        return {kIconFamily, size + kIconOffset, false};
    return {kTextFamily, size + kTextOffset, parts.first() == QLatin1String("bold")};
}

} // namespace pt::test
