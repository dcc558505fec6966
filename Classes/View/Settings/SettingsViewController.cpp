#include "View/Settings/SettingsViewController.h"

SettingsViewController::SettingsViewController(uint type, QObject *parent)
    : pt::ViewController(parent), m_type(type)
{
    setObjectName(QStringLiteral("SettingsViewController"));
}

SettingsViewController::~SettingsViewController() = default;
