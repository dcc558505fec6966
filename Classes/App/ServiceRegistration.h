#pragma once

// Puts the real services behind the start-up seams (brand, downloads, audio, reset link,
// image source) before start-up runs.
namespace ServiceRegistration {

void registerAll();

} // namespace ServiceRegistration
