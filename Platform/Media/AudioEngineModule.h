#pragma once

#include "Platform/Media/AudioEngine.h"

#include <memory>

namespace pt {

// The GStreamer engine, from the module that holds it (opened on the first call, so that
// GStreamer is loaded and initialised only when something is first played). When the module
// cannot be opened the answer is an engine that plays nothing: each play ends in the error
// state, as a file that cannot be decoded would.
std::unique_ptr<AudioEngine> makeAudioEngine();

// The module's entry: a new engine with the default sink.
using MakeAudioEngineFunction = AudioEngine *(*)();
inline constexpr const char *kAudioEngineModule = "pulsetide-gstreamer";
inline constexpr const char *kMakeAudioEngineSymbol = "pt_makeAudioEngine";

} // namespace pt
