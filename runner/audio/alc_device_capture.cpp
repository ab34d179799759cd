// Capture: the list of input devices, opening one by name, and the packet
// conversion into the ring of 16-bit mono samples.
#include "runner/audio/alc_device_capture.h"

#include <cstring>

#include "platform/audio/audio_system.h"
#include "runner/audio/ring_buffer.h"
#include "runner/base/console.h"
#include "runner/core/foundation/ref_string.h"

namespace {

// Rate of the samples in the ring: Capture_Convert resamples float input to it and
// WASAPI_OpenCaptureDevice asks for it.
constexpr int32_t kCaptureRate = 16000;

// Names one after another, each ending in a zero byte, the list ending with an empty name.
char g_CaptureDeviceList[kCaptureListBytes];

void TakeCapture(void* user, const uint8_t* data, int32_t bytes) {
  static_cast<ALCdevice_capture_wasapi*>(user)->TakePacket(data, bytes);
}

// Copied rather than cast, so a float is read at any byte offset.
float FloatAt(const uint8_t* in, int64_t index) {
  float v;
  std::memcpy(&v, in + index * 4, sizeof v);
  return v;
}

}  // namespace

// Position counts frames in 1/16384 units and carries the fraction of a frame across calls; 16-bit
// mono is copied as is and leaves it untouched; formats other than 32-bit mono or stereo give -1.
int32_t Capture_Convert(const void* in, int32_t frames, int32_t channels, int32_t bits,
                        int32_t rate, uint64_t* position, int16_t* out, int32_t capacity) {
  const auto* bytes = static_cast<const uint8_t*>(in);
  if (channels == 1 && bits == 16) {
    const int32_t n = frames < capacity ? frames : capacity;
    std::memcpy(out, bytes, static_cast<size_t>(n) * 2);
    return n;
  }
  if ((channels != 1 && channels != 2) || bits != 32) return -1;
  // Example: 48000 Hz gives step 3 * 16384 = 49152, so every third frame is kept and 480 frames
  // yield 160 samples; 44100 Hz gives 45158 after truncation.
  uint64_t step = static_cast<uint64_t>(static_cast<float>(rate) / kCaptureRate * 16384.0f);
  if (step == 0) step = 1;
  int32_t count = 0;
  const uint64_t end = static_cast<uint64_t>(frames) << 14;
  while (*position < end && count < capacity) {
    const int64_t frame = static_cast<int64_t>(*position >> 14);
    if (channels == 1) {
      out[count++] = static_cast<int16_t>(FloatAt(bytes, frame) * 32767.0f);
    } else {
      const float left = FloatAt(bytes, frame * 2) * 32767.0f;
      const float right = FloatAt(bytes, frame * 2 + 1) * 32767.0f;
      // Stereo is folded to mono by averaging the two channels.
      out[count++] = static_cast<int16_t>((left + right) * 0.5f);
    }
    *position += step;
  }
  *position -= *position < end ? *position : end;
  return count;
}

const char* WASAPI_EnumerateCaptureDevices() {
  // Each call rebuilds the list from zero, so a device removed since the last call drops out.
  std::memset(g_CaptureDeviceList, 0, sizeof g_CaptureDeviceList);
  PlatAudioSystem* system = ALC_AudioSystem();
  const int32_t count = system->CaptureDeviceCount();
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = system->CaptureDeviceName(i);
    const int32_t length = static_cast<int32_t>(std::strlen(name != nullptr ? name : ""));
    // The list keeps room for its closing empty name.
    if (used + length + 1 >= kCaptureListBytes) {
      DebugOutputConsole->Output("out of space for device string %d\n", i);
      break;
    }
    std::memcpy(g_CaptureDeviceList + used, name, static_cast<size_t>(length));
    used += length + 1;
  }
  return g_CaptureDeviceList;
}

ALCdevice_capture_wasapi* WASAPI_OpenCaptureDevice(const char* name) {
  if (name == nullptr) name = "";
  bool listed = false;
  // Only names in the list from the last enumeration are opened; the walk stops at the first empty
  // name, so an empty or null name is never found.
  for (const char* p = g_CaptureDeviceList; *p != 0 && !listed; p += std::strlen(p) + 1) {
    listed = std::strcmp(p, name) == 0;
  }
  if (!listed) {
    DebugOutputConsole->Output("could not find device %s\n", name);
    return nullptr;
  }
  auto* device = new ALCdevice_capture_wasapi(name);
  // 32000 bytes is one second of 16-bit samples at 16 kHz; OpenCapture doubles it for the ring.
  device->OpenCapture(kCaptureRate, 32000);
  if (device->stream == nullptr) {
    delete device;
    return nullptr;
  }
  return device;
}

ALCdevice_capture_wasapi::ALCdevice_capture_wasapi(const char* name)
    : endpoint(String_Duplicate(name)) {}

ALCdevice_capture_wasapi::~ALCdevice_capture_wasapi() {
  delete stream;
  delete ring;
  CodeMain_Free(endpoint);
}

void ALCdevice_capture_wasapi::OpenCapture(int32_t rate, int32_t bytes) {
  PlatAudioFormat wanted;
  wanted.frequency = rate;
  wanted.channels = 1;
  wanted.bits = 32;
  wanted.is_float = true;
  // The platform's capture stream does the endpoint activation and format
  // negotiation of the Windows audio client, so one message names the device
  // where that client has one per failing step.
  PlatAudioStream* opened = ALC_AudioSystem()->OpenCapture(endpoint, wanted, TakeCapture, this);
  if (opened == nullptr) {
    DebugOutputConsole->Output("could not open capture device %s\n", endpoint);
    return;
  }
  // The stream may grant another format than asked; TakePacket converts from what is stored here.
  const PlatAudioFormat got = opened->Format();
  capture_rate = got.frequency;
  channels = got.channels;
  bits = got.bits;
  // The ring exists before the stream is resumed, since the callback writes into it.
  ring = new RingBuffer(static_cast<uint64_t>(bytes) * 2);
  stream = opened;
  stream->Resume();
}

void ALCdevice_capture_wasapi::CloseCapture() {
  // The ring is kept, so samples already buffered can still be read after closing.
  if (stream == nullptr) return;
  stream->Pause();
  delete stream;
  stream = nullptr;
}

void ALCdevice_capture_wasapi::StartCapture() { capturing.store(1); }
void ALCdevice_capture_wasapi::StopCapture() { capturing.store(0); }

int32_t ALCdevice_capture_wasapi::CaptureSamples(void* destination, int32_t samples) {
  return ring != nullptr ? ring->Read(destination, samples * 2) : 0;
}

int32_t ALCdevice_capture_wasapi::AvailableSamples() {
  return ring != nullptr ? ring->Available() / 2 : 0;
}

void ALCdevice_capture_wasapi::TakePacket(const uint8_t* data, int32_t bytes) {
  const int32_t frame_bytes = channels * bits / 8;
  if (frame_bytes <= 0 || (bits != 16 && bits != 32)) {
    DebugOutputConsole->Output("Unhandled input format : %d channels, %d bits per sample\n",
                               channels, bits);
    return;
  }
  // Pieces fit both the conversion buffer and the output area; for 32-bit stereo a frame is 8
  // bytes.
  const int32_t piece_limit = static_cast<int32_t>(sizeof conversion) / frame_bytes;
  const int32_t piece_frames = piece_limit < kCaptureAreaSamples ? piece_limit : kCaptureAreaSamples;
  // While capture is stopped, packets still feed the ring at the same pace, as zeros.
  const bool silent = capturing.load() == 0;
  int32_t frames = bytes / frame_bytes;
  // Position starts at zero for each packet and carries the fractional frame from piece to piece.
  uint64_t position = 0;
  while (frames > 0) {
    const int32_t n = frames < piece_frames ? frames : piece_frames;
    const size_t piece_bytes = static_cast<size_t>(n) * frame_bytes;
    if (silent) {
      std::memset(conversion, 0, piece_bytes);
    } else {
      std::memcpy(conversion, data, piece_bytes);
    }
    const int32_t count =
        Capture_Convert(conversion, n, channels, bits, capture_rate, &position, output,
                        kCaptureAreaSamples);
    if (count < 0) {
      DebugOutputConsole->Output("Unhandled input format : %d channels, %d bits per sample\n",
                                 channels, bits);
      return;
    }
    // count samples of two bytes each.
    ring->Write(output, count * 2);
    data += piece_bytes;
    frames -= n;
  }
}
