// The device base and the silent output: a thread that mixes 1600-frame
// blocks at the real rate and throws them away, sleeping in between.
#include "runner/audio/alc_device.h"

#include "platform/audio/audio_system.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/base/timing.h"

namespace {

PlatAudioSystem* g_AudioSystem = nullptr;

// Asleep until the next block is due; a stop request is seen then, a block's
// time at most after it was made.
int NullDeviceThread(ThreadObject* thread) {
  auto* device = static_cast<ALCdevice_null*>(thread->argument);
  while (!thread->stop.load()) {
    device->MixDue(device->clock());
    Timing_SleepPrecise(device->NextBlockDue() - device->clock());
  }
  return 0;
}

}  // namespace

PlatAudioSystem* ALC_AudioSystem() {
  return g_AudioSystem != nullptr ? g_AudioSystem : PlatAudio_Sdl();
}

void ALC_SetAudioSystem(PlatAudioSystem* system) { g_AudioSystem = system; }

ALCdevice_struct::~ALCdevice_struct() = default;
void ALCdevice_struct::OpenPlayback(const char*) {}
void ALCdevice_struct::ClosePlayback() {}
void ALCdevice_struct::StartPlayback() {}
void ALCdevice_struct::StartMixing() {}
void ALCdevice_struct::StopMixing() {}
void ALCdevice_struct::OpenCapture(int32_t, int32_t) {}
void ALCdevice_struct::CloseCapture() {}
void ALCdevice_struct::StartCapture() {}
void ALCdevice_struct::StopCapture() {}
int32_t ALCdevice_struct::CaptureSamples(void*, int32_t) { return 0; }
int32_t ALCdevice_struct::AvailableSamples() { return 0; }

ALCdevice_null::ALCdevice_null(AudioClock clock) : clock(clock != nullptr ? clock : Timing_Time) {
  ThreadObject_Init(&thread);
}

// Callers stop the thread first.
ALCdevice_null::~ALCdevice_null() {
  Thread_Join(&thread);
  MemoryManager::Free(block);
  Mutex_Destroy(thread.term_mutex);
  delete thread.term_mutex;
}

void ALCdevice_null::StartMixing() {
  Thread_Start(&thread, NullDeviceThread, this, "ALCdevice_null thread", 1);
}

void ALCdevice_null::StopMixing() {
  MutexGuard lock(thread.term_mutex);
  thread.stop.store(true);
}

int32_t ALCdevice_null::MixDue(int64_t now) {
  if (!started) {
    const uint64_t bytes = static_cast<uint64_t>(update_size) *
                           KKOpenAL_FormatChannels(format) * KKOpenAL_FormatBytes(format);
    block = static_cast<uint8_t*>(MM_Alloc(bytes));
    start = now;
    started = true;
  }
  int64_t due = (now - start) * frequency / 1000000;
  int32_t blocks = 0;
  while (due >= update_size) {
    ALu_MixSources(this, block, update_size);
    ALu_AdvanceSources(this, update_size);
    start += static_cast<int64_t>(update_size) * 1000000 / frequency;
    due -= update_size;
    ++blocks;
  }
  return blocks;
}

int64_t ALCdevice_null::NextBlockDue() const {
  if (frequency <= 0) return start;
  // The first whole microsecond at which MixDue finds a whole block due.
  return start + (static_cast<int64_t>(update_size) * 1000000 + frequency - 1) / frequency;
}
