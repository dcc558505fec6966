#pragma once

#include "Platform/UI/ViewController.h"

// The settings (type 0), about (1) and version-history (2) lists.
// Being built: the class exists so that the screens that open it can already do so.
class SettingsViewController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit SettingsViewController(uint type, QObject *parent = nullptr);
    ~SettingsViewController() override;

    uint type() const { return m_type; }

private:
    uint m_type = 0;
};
