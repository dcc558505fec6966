#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace pt {
class BarButtonItem;
class Button;
class Label;
class NavigationController;
class TextField;
} // namespace pt

// The application's style vocabulary: per kind of control, a table from a selector text
// ("UIButton", ".primary", "#welcome_skip") to the block that styles a control. Blocks ask
// BrandService for fonts and colours each time they run, never when registered.
class Theme
{
public:
    using ButtonStyle = std::function<void(pt::Button *)>;
    using LabelStyle = std::function<void(pt::Label *)>;
    using TextFieldStyle = std::function<void(pt::TextField *)>;
    using NavigationStyle = std::function<void(pt::NavigationController *, bool animated)>;
    using BarButtonItemStyle = std::function<void(pt::BarButtonItem *)>;

    // Fills every table.
    Theme();

    QHash<QString, ButtonStyle> buttonThemes;
    QHash<QString, LabelStyle> labelThemes;
    QHash<QString, TextFieldStyle> textFieldThemes;
    QHash<QString, NavigationStyle> navigationThemes;
    QHash<QString, BarButtonItemStyle> barButtonItemThemes;

private:
    // Registering a selector again replaces its block.
    void buildThemes();
    void buildButtonThemes();
    void buildLabelThemes();
    void buildTextFieldThemes();
    void buildNavigationThemes();
    void buildBarButtonItemThemes();
};
