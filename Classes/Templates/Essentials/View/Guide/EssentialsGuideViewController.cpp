#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"

EssentialsGuideViewController::EssentialsGuideViewController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsGuideViewController"));
}

EssentialsGuideViewController::~EssentialsGuideViewController() = default;
