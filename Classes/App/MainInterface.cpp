/*
 * Builds the interface root: a new navigation controller with a new PulsetideViewController as its
 * root.
 */
#include "App/MainInterface.h"

#include "View/Launch/PulsetideNavigationController.h"
#include "View/Launch/PulsetideViewController.h"

namespace MainInterface {

pt::ViewController *instantiate()
{
    return new PulsetideNavigationController(new PulsetideViewController);
}

} // namespace MainInterface
