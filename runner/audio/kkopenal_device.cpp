// The device calls: opening the output (or the silent stand-in), capture,
// the two queries, and the start-up call that makes the mixing context
// current.
#include "runner/audio/alc_device.h"
#include "runner/audio/alc_device_capture.h"
#include "runner/audio/alc_device_output.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"

namespace {

bool g_DefaultDeviceOpened = false;
KKOpenALContext* g_DefaultContext = nullptr;
ALCdevice_struct* g_DefaultDevice = nullptr;

}  // namespace

// The name is ignored. Each step is followed by alGetError, which also clears the word, so an
// error left pending from before this call counts as a failure too and leads to the fallback. The
// fallback's steps are not checked, so the function never returns null.
ALCdevice_struct* alcOpenDevice(const char*) {
  auto* device = new ALCdevice_wasapi();
  device->OpenPlayback("null");
  bool ok = alGetError() == AL_NO_ERROR;
  if (ok) {
    ALu_SetupPanning(device);
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) {
    device->StartPlayback();
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) {
    device->StartMixing();
    ok = alGetError() == AL_NO_ERROR;
  }
  if (ok) return device;
  delete device;
  OutputConsole->Output(
      "Could not initialize audio output device.  Falling back to use dummy output.\n");
  auto* fallback = new ALCdevice_null();
  fallback->OpenPlayback("null");
  ALu_SetupPanning(fallback);
  fallback->StartPlayback();
  fallback->StartMixing();
  return fallback;
}

bool alcCloseDevice(ALCdevice_struct* device) {
  // Mixing stops before playback closes, so the mixing thread is not writing into an output that
  // has already been closed.
  device->StopMixing();
  device->ClosePlayback();
  delete device;
  return true;
}

// Frequency, format and buffer size are ignored; only the name reaches the capture layer.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, int32_t, int32_t, int32_t) {
  return WASAPI_OpenCaptureDevice(name);
}

// Capture is stopped before it is closed; the device record is not deleted here.
bool alcCaptureCloseDevice(ALCdevice_struct* device) {
  device->StopCapture();
  device->CloseCapture();
  return true;
}

void alcCaptureStart(ALCdevice_struct* device) { device->StartCapture(); }
void alcCaptureStop(ALCdevice_struct* device) { device->StopCapture(); }

int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples) {
  return device->CaptureSamples(destination, samples);
}

// Only ALC_CAPTURE_SAMPLES is answered. Even then nothing is written unless there is an output
// slot, a size of at least 1 and a device.
void alcGetIntegerv(ALCdevice_struct* device, int32_t param, int32_t size, int32_t* value) {
  if (param != ALC_CAPTURE_SAMPLES) {
    DebugOutputConsole->Output("KKOpenAl alcGetIntegerv currently does not support parameter %d\n",
                               param);
    return;
  }
  if (value != nullptr && size >= 1 && device != nullptr) *value = device->AvailableSamples();
}

// With no device, the capture specifier lists the capture devices. Any non-null device gets the
// same fixed name for ALC_DEVICE_SPECIFIER.
const char* alcGetString(ALCdevice_struct* device, int32_t param) {
  switch (param) {
    case ALC_CAPTURE_DEVICE_SPECIFIER:
      if (device == nullptr) return WASAPI_EnumerateCaptureDevices();
      DebugOutputConsole->Output(
          "KKOpenAl alcGetString currently does not support getting the name of a device\n");
      return nullptr;
    case ALC_DEVICE_SPECIFIER:
      return device != nullptr ? "KKOpenAL Device" : nullptr;
    default:
      DebugOutputConsole->Output(
          "KKOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
      return nullptr;
  }
}

bool Audio_OpenDefaultDevice(void* a, void* b) {
  // a and b must be both null or both given, and a second call while the device is open returns
  // false. The failure paths below undo the earlier steps in reverse order.
  if (g_DefaultDeviceOpened || (a == nullptr) != (b == nullptr)) return false;
  ALCdevice_struct* device = alcOpenDevice(nullptr);
  if (device == nullptr) return false;
  KKOpenALContext* context = alcCreateContext(device);
  if (context == nullptr) {
    alcCloseDevice(device);
    return false;
  }
  if (!alcMakeContextCurrent(context)) {
    alcDestroyContext(context);
    alcCloseDevice(device);
    return false;
  }
  g_DefaultDeviceOpened = true;
  g_DefaultContext = context;
  g_DefaultDevice = device;
  return true;
}

void Audio_CloseDefaultDevice() {
  if (!g_DefaultDeviceOpened) return;
  // The current context is cleared only when it is the default one, so a different current context
  // is left in place.
  if (alcGetCurrentContext() == g_DefaultContext) alcMakeContextCurrent(nullptr);
  // The device's thread stops mixing before its context goes.
  alcCloseDevice(g_DefaultDevice);
  alcDestroyContext(g_DefaultContext);
  // Clearing these lets Audio_OpenDefaultDevice succeed again.
  g_DefaultDevice = nullptr;
  g_DefaultContext = nullptr;
  g_DefaultDeviceOpened = false;
}
