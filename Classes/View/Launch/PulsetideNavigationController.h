#pragma once

#include "Platform/UI/NavigationController.h"

// The application's one navigation controller; it decides which orientations the screens
// may take.
class PulsetideNavigationController : public pt::NavigationController
{
    Q_OBJECT

public:
    // Bits of the platform's interface orientations (1 << orientation).
    static constexpr int PortraitMask = 1 << 1;
    static constexpr int AllButUpsideDownMask = (1 << 1) | (1 << 3) | (1 << 4);

    using pt::NavigationController::NavigationController;

    // Read afresh every time: the feature "rotation" allows both landscapes.
    int supportedInterfaceOrientations() const override;
};
