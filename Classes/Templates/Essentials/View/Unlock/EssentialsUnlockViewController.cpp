#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"

EssentialsUnlockViewController::EssentialsUnlockViewController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsUnlockViewController"));
}

EssentialsUnlockViewController::~EssentialsUnlockViewController() = default;
