#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <functional>

class SettingsViewController;

// What a selected row does, given the screen that shows it.
using SettingsAction = std::function<void(SettingsViewController *screen)>;

// The row models of the settings lists: plain values the builders fill in. They define no
// equality; rows are told apart by the identifiers the builders give them.

// A row model that carries an action run when its row is selected.
struct SettingsCellModel
{
    SettingsAction action;
};

struct SettingsHeaderCellModel : SettingsCellModel
{
    QString name;
    QString email;
    QString location;
    QString subscriptionStatus;
    QUrl artwork; // the member's picture
};

struct SettingsButtonCellModel : SettingsCellModel
{
    QString title;
};

struct SettingsStandardCellModel : SettingsCellModel
{
    QString text;
    QString rightIcon; // drawn in the icon font
    QColor textColor;
    QColor rightIconColor;
    bool shouldAllowSelection = false;
};

// The switch's action receives the switch's new value and is run by the switch, never by
// selecting the row.
struct SettingsSwitchCellModel
{
    QString text;
    QString rightIcon;
    QColor textColor;
    QColor rightIconColor;
    bool shouldAllowSelection = false;
    bool enabled = false; // the switch's state
    // Answers whether the change took; a switch whose change did not turns back.
    std::function<bool(bool on)> action;
};

struct SettingsAboutCellModel : SettingsCellModel
{
    QString builtBy;
    QString applicationCopyright;
    QString contentCopyright;
    QString rights;
};

struct SettingsDividerCellModel : SettingsCellModel
{
    bool thin = false; // 1 point high; otherwise 22
};

Q_DECLARE_METATYPE(SettingsHeaderCellModel)
Q_DECLARE_METATYPE(SettingsButtonCellModel)
Q_DECLARE_METATYPE(SettingsStandardCellModel)
Q_DECLARE_METATYPE(SettingsSwitchCellModel)
Q_DECLARE_METATYPE(SettingsAboutCellModel)
Q_DECLARE_METATYPE(SettingsDividerCellModel)
