#pragma once

#include "Platform/UI/ViewController.h"

// A class's guide: its text, artwork and video.
// Being built: the class exists so that the screens that open it can already do so.
class EssentialsGuideViewController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit EssentialsGuideViewController(QObject *parent = nullptr);
    ~EssentialsGuideViewController() override;

    QString guideIdentifier() const { return m_guideIdentifier; }
    void setGuideIdentifier(const QString &identifier) { m_guideIdentifier = identifier; }

private:
    QString m_guideIdentifier;
};
