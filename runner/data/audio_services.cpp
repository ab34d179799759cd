// The defaults for the audio above the world: nothing to stop, no sound
// names.
#include "runner/data/audio_services.h"

#include "runner/base/hook_tables.h"

namespace {

void NoStop(bool) {}
int32_t NoSound(const char*) { return -1; }

constexpr AudioServices kWithoutAudio = {
    .stop_all = NoStop,
    .find_sound = NoSound,
};

}  // namespace

AudioServices g_AudioServices = kWithoutAudio;
const HookTable kAudioServicesHooks("g_AudioServices", g_AudioServices, kWithoutAudio,
                                    {"stop_all", "find_sound"});
bool g_NoAudio = false;

void AudioServices_Reset() {
  g_AudioServices = kWithoutAudio;
  g_NoAudio = false;
}
