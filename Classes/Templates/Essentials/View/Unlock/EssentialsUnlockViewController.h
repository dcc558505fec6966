#pragma once

#include "Platform/UI/ViewController.h"

// A program's marketing content for a member without a valid membership.
// Being built: the class exists so that the screens that open it can already do so.
class EssentialsUnlockViewController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit EssentialsUnlockViewController(QObject *parent = nullptr);
    ~EssentialsUnlockViewController() override;

    QString programIdentifier() const { return m_programIdentifier; }
    void setProgramIdentifier(const QString &identifier) { m_programIdentifier = identifier; }

private:
    QString m_programIdentifier;
};
