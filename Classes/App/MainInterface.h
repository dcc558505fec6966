#pragma once

namespace pt {
class ViewController;
}

// The main interface: the application's one navigation controller with its root screen,
// handed to the key window at start.
namespace MainInterface {

pt::ViewController *instantiate();

} // namespace MainInterface
