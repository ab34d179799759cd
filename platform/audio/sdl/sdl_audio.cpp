// The audio system over SDL2: each open stream holds one reference on SDL's
// audio subsystem and one SDL audio device; SDL's device thread runs the
// callbacks. SDL converts between the asked format and the hardware's.
#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/sdl/sdl_audio_format.h"

namespace {

// Frames per SDL callback; the runner's mixer works in blocks of this size.
constexpr Uint16 kCallbackFrames = 1024;

class SdlAudioStream final : public PlatAudioStream {
 public:
  SdlAudioStream(PlatAudioFill fill, PlatAudioTake take, void* user)
      : fill_(fill), take_(take), user_(user) {}
  ~SdlAudioStream() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(const char* name, bool capture, const PlatAudioFormat& wanted) {
    SDL_AudioSpec want{};
    want.freq = wanted.frequency;
    want.format = SdlAudio_SdlFormat(wanted);
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = kCallbackFrames;
    want.callback = &SdlAudioStream::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have, 0);
    if (device_ == 0) return false;
    format_ = SdlAudio_FormatOf(have.format, have.freq, have.channels);
    return true;
  }

  PlatAudioFormat Format() const override { return format_; }
  void Resume() override { SDL_PauseAudioDevice(device_, 0); }
  // SDL holds the device lock around each callback and takes it to pause.
  void Pause() override { SDL_PauseAudioDevice(device_, 1); }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int len) {
    auto* s = static_cast<SdlAudioStream*>(self);
    if (s->fill_ != nullptr) {
      s->fill_(s->user_, stream, len);
    } else {
      s->take_(s->user_, stream, len);
    }
  }

  PlatAudioFill fill_;
  PlatAudioTake take_;
  void* user_;
  SDL_AudioDeviceID device_ = 0;
  PlatAudioFormat format_;
};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA back end opens the same libasound, whose default handler
// prints every failed lookup to stderr: a machine without a sound card
// gets a screenful on each start. The runner reports a missing device in
// its own words, so the library's lines are dropped.
bool InitAudio() {
  snd_lib_error_set_handler(IgnoreAlsaError);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

PlatAudioStream* OpenStream(const char* name, bool capture, const PlatAudioFormat& wanted,
                            PlatAudioFill fill, PlatAudioTake take, void* user) {
  if (SdlAudio_SdlFormat(wanted) == 0) return nullptr;
  if (!InitAudio()) return nullptr;
  auto* stream = new SdlAudioStream(fill, take, user);
  if (!stream->Open(name, capture, wanted)) {
    delete stream;
    return nullptr;
  }
  return stream;
}

class SdlAudioSystem final : public PlatAudioSystem {
 public:
  PlatAudioStream* OpenOutput(const PlatAudioFormat& wanted, PlatAudioFill fill,
                              void* user) override {
    return OpenStream(nullptr, false, wanted, fill, nullptr, user);
  }

  int32_t CaptureDeviceCount() override {
    names_.clear();
    if (!InitAudio()) return 0;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 1);
      names_.emplace_back(name != nullptr ? name : "");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return static_cast<int32_t>(names_.size());
  }

  const char* CaptureDeviceName(int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(names_.size())) return nullptr;
    return names_[index].c_str();
  }

  PlatAudioStream* OpenCapture(const char* name, const PlatAudioFormat& wanted,
                               PlatAudioTake take, void* user) override {
    return OpenStream(name, true, wanted, nullptr, take, user);
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

PlatAudioSystem* PlatAudio_Sdl() {
  // Left to the end of the process, so the device names outlive every caller.
  static SdlAudioSystem* system = new SdlAudioSystem;
  return system;
}
