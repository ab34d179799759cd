// Speaker layouts of the output formats and the panning table the mixer
// reads: 512 pan positions around the listener, each a row of speaker gains.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"

namespace {

constexpr float kPi = 3.1415927f;

// One entry per output format, picked by LayoutOf. Speakers and degrees are parallel arrays, and
// the LFE entry always comes after the panned ones.
struct Layout {
  int32_t count;  // entries of the speaker map, LFE included
  // Count of leading entries placed around the circle and given pan gains. When it is below count,
  // the one extra entry is the LFE, which never receives a gain.
  int32_t panned;
  int32_t speakers[8];  // in angle order, LFE last
  // Angles in degrees, with 0 straight ahead and negative values to the left. The LFE's 0 is never
  // read, because the panning loops stop at panned.
  int32_t degrees[8];
  int32_t output_order[8];  // layouts with LFE only; the others stay in angle order
};

const Layout kMono = {1, 1, {kSpeakerFrontCenter}, {0}, {}};
const Layout kStereo = {2, 2, {kSpeakerFrontLeft, kSpeakerFrontRight}, {-90, 90}, {}};
const Layout kQuad = {4,
                      4,
                      {kSpeakerBackLeft, kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackRight},
                      {-135, -45, 45, 135},
                      {}};
const Layout k51 = {6,
                    5,
                    {kSpeakerBackLeft, kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight,
                     kSpeakerBackRight, kSpeakerLFE},
                    {-110, -30, 0, 30, 110, 0},
                    {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLFE,
                     kSpeakerBackLeft, kSpeakerBackRight}};
const Layout k61 = {7,
                    6,
                    {kSpeakerSideLeft, kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight,
                     kSpeakerSideRight, kSpeakerBackCenter, kSpeakerLFE},
                    {-90, -30, 0, 30, 90, 180, 0},
                    {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLFE,
                     kSpeakerSideLeft, kSpeakerSideRight, kSpeakerBackCenter}};
const Layout k71 = {8,
                    7,
                    {kSpeakerBackLeft, kSpeakerSideLeft, kSpeakerFrontLeft, kSpeakerFrontCenter,
                     kSpeakerFrontRight, kSpeakerSideRight, kSpeakerBackRight, kSpeakerLFE},
                    {-150, -90, -30, 0, 30, 90, 150, 0},
                    {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLFE,
                     kSpeakerSideLeft, kSpeakerSideRight, kSpeakerBackLeft, kSpeakerBackRight}};

// Null for any format not listed; ALu_SetupPanning then leaves the device as it was.
const Layout* LayoutOf(int32_t format) {
  switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: return &kMono;
    case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32: return &kStereo;
    case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: return &kQuad;
    case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return &k51;
    case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return &k61;
    case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return &k71;
    default: return nullptr;
  }
}

struct SpeakerName {
  const char* short_name;
  const char* long_name;
  int32_t speaker;
};

constexpr SpeakerName kSpeakerNames[] = {
    {"fl", "front-left", kSpeakerFrontLeft},   {"fr", "front-right", kSpeakerFrontRight},
    {"fc", "front-center", kSpeakerFrontCenter}, {"bl", "back-left", kSpeakerBackLeft},
    {"br", "back-right", kSpeakerBackRight},   {"bc", "back-center", kSpeakerBackCenter},
    {"sl", "side-left", kSpeakerSideLeft},     {"sr", "side-right", kSpeakerSideRight},
};

// Exact, case-sensitive match on either the short or the long name; -1 when neither matches.
int32_t SpeakerOfName(const char* name) {
  for (const SpeakerName& n : kSpeakerNames) {
    if (std::strcmp(name, n.short_name) == 0 || std::strcmp(name, n.long_name) == 0) {
      return n.speaker;
    }
  }
  return -1;
}

// Sorts the first count entries by ascending angle, carrying the map along.
void SortByAngle(float* angles, int32_t* speaker_map, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t least = i;
    for (int32_t j = i + 1; j < count; ++j) {
      if (angles[j] < angles[least]) least = j;
    }
    std::swap(angles[i], angles[least]);
    std::swap(speaker_map[i], speaker_map[least]);
  }
}

}  // namespace

// Section and key are ignored, so ALu_ParseSpeakerLayout always passes "" and
// ALu_ApplySpeakerLayout returns at its empty check, before sorting.
const char* KKOpenAL_ConfigString(const char*, const char*, const char* fallback) {
  return fallback;
}

int32_t KKOpenAL_ConfigBool(const char*, const char*, int32_t fallback) { return fallback; }

void ALu_ApplySpeakerLayout(const char* key, const char* layout, float* angles,
                            int32_t* speaker_map, int32_t count) {
  // The layout is cut to 255 characters; the explicit terminator covers a longer source, which
  // strncpy leaves unterminated.
  char text[256];
  std::strncpy(text, layout, sizeof text - 1);
  text[sizeof text - 1] = 0;
  if (text[0] == 0) return;
  char* item = text;
  while (item != nullptr && *item != 0) {
    while (*item == ' ' || *item == ',') ++item;
    char* end = std::strchr(item, ',');
    if (end != nullptr) *end = 0;
    char* equals = std::strchr(item, '=');
    // An item with no "=", or one that starts with "=", is skipped without a message.
    if (equals != nullptr && equals != item) {
      char* name_end = equals;
      while (name_end > item && name_end[-1] == ' ') --name_end;
      *name_end = 0;
      const int32_t speaker = SpeakerOfName(item);
      if (speaker < 0) {
        DebugOutputConsole->Output("Unknown speaker for %s: \"%s\"\n", key, item);
      } else {
        // strtol skips leading spaces, so "fl = -30" gives speaker "fl" and -30, which becomes
        // about -0.5236 radians.
        const long angle = std::strtol(equals + 1, nullptr, 10);
        if (angle < -180 || angle > 180) {
          DebugOutputConsole->Output("Invalid angle for speaker \"%s\": %ld\n", item, angle);
        } else {
          // Every map entry holding that speaker takes the angle, and the map is then re-sorted so
          // the angles stay ascending.
          for (int32_t i = 0; i < count; ++i) {
            if (speaker_map[i] == speaker) angles[i] = static_cast<float>(angle) * kPi / 180.0f;
          }
        }
      }
    }
    item = end != nullptr ? end + 1 : nullptr;
  }
  SortByAngle(angles, speaker_map, count);
}

void ALu_ParseSpeakerLayout(const char* key, float* angles, int32_t* speaker_map, int32_t count) {
  ALu_ApplySpeakerLayout(key, KKOpenAL_ConfigString(nullptr, key, ""), angles, speaker_map,
                         count);
}

// Maps pan positions 0..511 to radians in four runs of 128. For example, 0 gives 0, 64 gives pi/4,
// 128 gives pi/2, 256 gives -pi, 384 gives -pi/2, and 511 gives about -0.008. The angle rises to
// just under pi, jumps to -pi, then climbs back towards 0.
float ALu_PanPosToAngle(int32_t p) {
  const float half_pi = kPi / 2.0f;
  if (p < 128) return static_cast<float>(std::atan(static_cast<float>(p) / (128 - p)));
  if (p < 256) {
    return static_cast<float>(std::atan(static_cast<float>(p - 128) / (256 - p))) + half_pi;
  }
  if (p < 384) {
    return static_cast<float>(std::atan(static_cast<float>(p - 256) / (384 - p))) - kPi;
  }
  return static_cast<float>(std::atan(static_cast<float>(p - 384) / (512 - p))) - half_pi;
}

void ALu_SetupPanning(ALCdevice_struct* device) {
  const Layout* layout = LayoutOf(device->format);
  if (layout == nullptr) return;
  float angles[kSpeakerChannels] = {};
  // Starts from the format's default map and angles; the layout key may then move the panned
  // speakers.
  device->channel_count = layout->count;
  for (int32_t i = 0; i < layout->count; ++i) {
    device->speaker_map[i] = layout->speakers[i];
    angles[i] = static_cast<float>(layout->degrees[i]) * kPi / 180.0f;
  }
  // Only the panned speakers are reordered: the LFE entry keeps its place.
  if (layout->count > 1) {
    // Only the first panned entries are passed, so the LFE is neither sorted nor given an angle.
    ALu_ParseSpeakerLayout("layout", angles, device->speaker_map, layout->panned);
  }

  const int32_t n = layout->panned;
  const int32_t* map = device->speaker_map;
  for (int32_t p = 0; p < kPanningPositions; ++p) {
    float* row = device->panning[p];
    for (int32_t c = 0; c < kSpeakerChannels; ++c) row[c] = 0.0f;
    // Mono sends every position at full gain to its single speaker.
    if (n == 1) {
      row[map[0]] = 1.0f;
      continue;
    }
    float a = ALu_PanPosToAngle(p);
    int32_t s = 0;
    while (s < n - 1 && !(angles[s] <= a && a < angles[s + 1])) ++s;
    if (s < n - 1) {
      // Constant-power panning: t runs over 0..pi/2 across the gap. Stereo at p = 0: a = 0, t = (0
      // + pi/2)(pi/2)/pi = pi/4, so each side gets 0.707.
      const double t = (a - angles[s]) * (kPi / 2.0f) / (angles[s + 1] - angles[s]);
      row[map[s]] = static_cast<float>(std::cos(t));
      row[map[s + 1]] = static_cast<float>(std::sin(t));
    } else {
      // Quad at p = 256: a = -pi lies below -3pi/4, so it becomes pi. Then t = (pi/4)(pi/2)/(pi/2)
      // = pi/4, giving equal gains to back-right and back-left.
      if (a < angles[0]) a += 2.0f * kPi;
      const double t =
          (a - angles[n - 1]) * (kPi / 2.0f) / (angles[0] + 2.0f * kPi - angles[n - 1]);
      row[map[n - 1]] = static_cast<float>(std::cos(t));
      row[map[0]] = static_cast<float>(std::sin(t));
    }
  }
  // Rows are indexed by speaker id, not by slot, so replacing the map with the output order
  // afterwards leaves the table unchanged. This also discards any reordering made by the layout
  // key.
  if (layout->panned < layout->count) {
    for (int32_t i = 0; i < layout->count; ++i) device->speaker_map[i] = layout->output_order[i];
  }
}
