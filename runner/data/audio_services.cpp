// The loader's defaults for the audio above it: chunks accepted unread,
// calls that do nothing, no sound names.
#include "runner/data/audio_services.h"

namespace {

bool SkipChunk(const DataImage&, uint64_t, uint64_t) { return true; }
void Nothing() {}
void NoStop(bool) {}
int32_t NoSound(const char*) { return -1; }

constexpr AudioServices kWithoutAudio = {
    .sounds_load = SkipChunk,
    .groups_load = SkipChunk,
    .entries_load = SkipChunk,
    .init = Nothing,
    .prepare = Nothing,
    .tick = Nothing,
    .stop_all = NoStop,
    .find_sound = NoSound,
    .register_builtins = Nothing,
    .post_system_status = Nothing,
};

}  // namespace

AudioServices g_AudioServices = kWithoutAudio;
bool g_NoAudio = false;

void AudioServices_Reset() {
  g_AudioServices = kWithoutAudio;
  g_NoAudio = false;
}
