// The entry of the module that holds the GStreamer engine (see AudioEngineModule.h).
#include "Platform/Media/AudioEngineModule.h"
#include "Platform/Media/GstAudioEngine.h"

extern "C" Q_DECL_EXPORT pt::AudioEngine *pt_makeAudioEngine()
{
    return new pt::GstAudioEngine();
}
