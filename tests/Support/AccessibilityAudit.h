#pragma once

#include <QAccessible>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <algorithm>

// What a screen reader (and the end-to-end tour over AT-SPI) finds wrong on a screen: every
// shown control that can be activated needs a real role, a name a person reads and an action.
// The same rules as tests/EndToEnd/atspi_driver.py, checked in-process.
namespace pt::test {

// A name without a letter or digit (empty, icon-font glyphs, symbols) or an identifier
// ("signIn", "email_field", "login.title") is no name a person reads.
inline bool isReadableName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral(
        R"(^[a-z][a-z0-9]*([A-Z][A-Za-z0-9]*)+$|^[A-Za-z0-9]+([._][A-Za-z0-9]+)+$)"));
    const auto characters = name.toUcs4();
    const bool hasWords = std::any_of(characters.begin(), characters.end(),
                                      [](char32_t c) { return QChar::isLetterOrNumber(c); });
    return hasWords && !identifier.match(name.trimmed()).hasMatch();
}

inline QStringList accessibilityProblems(QAccessibleInterface *node, const QString &path = {})
{
    QStringList problems;
    if (!node || node->state().invisible)
        return problems;
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name);
    QStringList actions;
    if (QAccessibleActionInterface *action = node->actionInterface())
        actions = action->actionNames();
    const QStringList passive{QAccessibleActionInterface::setFocusAction(),
                              QAccessibleActionInterface::increaseAction(),
                              QAccessibleActionInterface::decreaseAction()};
    bool activating = false;
    for (const QString &action : std::as_const(actions))
        activating = activating || !passive.contains(action);
    static const QList<QAccessible::Role> controls{
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::EditableText, QAccessible::Slider,   QAccessible::SpinBox,
        QAccessible::ComboBox,     QAccessible::Link,     QAccessible::MenuItem};
    static const QList<QAccessible::Role> containers{
        QAccessible::List,   QAccessible::PageTabList, QAccessible::ToolBar,
        QAccessible::Window, QAccessible::Dialog,      QAccessible::AlertMessage};
    const QObject *object = node->object();
    const QString here = path + QLatin1Char('/') +
                         (object ? QString::fromLatin1(object->metaObject()->className())
                                 : QString::number(int(role), 16)) +
                         QLatin1Char('"') + name + QLatin1Char('"');
    const bool posingRole = role == QAccessible::Client || role == QAccessible::Pane ||
                            role == QAccessible::Grouping || role == QAccessible::NoRole;
    // A scroll area takes focus to scroll what it holds; that makes it no control.
    const bool scrollsOthers = posingRole && !activating && node->childCount() > 0;
    if ((activating || node->state().focusable || controls.contains(role)) && !scrollsOthers) {
        if (posingRole)
            problems << here + QStringLiteral(": a control posing as a container");
        else if (!containers.contains(role)) {
            if (!isReadableName(name))
                problems << here + QStringLiteral(": no readable name");
            if (object && !object->objectName().isEmpty() && name == object->objectName())
                problems << here + QStringLiteral(": named by its outlet");
            if (actions.isEmpty())
                problems << here + QStringLiteral(": no action");
        }
    }
    for (int i = 0; i < node->childCount(); ++i)
        problems << accessibilityProblems(node->child(i), here);
    return problems;
}

inline QStringList accessibilityProblems(QWidget *root)
{
    return accessibilityProblems(QAccessible::queryAccessibleInterface(root));
}

} // namespace pt::test
