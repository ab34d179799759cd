// Mapping texts and the mapping database. Mapping text comes from files,
// the environment and scripts: every read is bounded by the text's length,
// and a number too large for its field leaves the element unset.
#include "runner/input/devices/gamepad_mapping.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"

// New mappings take this platform, and Gamepad_FindMapping matches only mappings with the same
// platform.
int32_t g_GamepadPlatformCode = GAMEPAD_PLATFORM_LINUX;
// Newest first, so a later mapping for the same GUID and platform hides earlier ones.
GamepadMapping* g_GamepadMappings = nullptr;

namespace {

// A key's position is its element number. Keys are compared without regard to case.
constexpr const char* kElementKeys[GAMEPAD_MAPPING_ELEMENTS] = {
    "a",      "b",     "x",         "y",          "leftshoulder", "rightshoulder",
    "lefttrigger", "righttrigger", "guide", "start", "leftstick", "rightstick",
    "dpup",   "dpdown", "dpleft",   "dpright",    "leftx",        "lefty",
    "rightx", "righty", "back"};

// Mapped places: elements 0 .. 15 and 20 are buttons, 16 .. 19 axes.
constexpr int32_t kButtonElements[GAMEPAD_MAPPED_BUTTONS] = {0, 1, 2,  3,  4,  5,  6,  7, 8,
                                                              9, 10, 11, 12, 13, 14, 15, 20};
constexpr int32_t kAxisElements[GAMEPAD_MAPPED_AXES] = {16, 17, 18, 19};

// Copies exactly n bytes and terminates the copy, so the source need not be terminated at n.
char* CopyText(const char* text, size_t n) {
  char* copy = static_cast<char*>(MM_Alloc(n + 1));
  std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number at text (white space and a sign allowed, no digits
// 0). False when it does not fit 32 bits.
bool ReadNumber(const char* text, int32_t* out) {
  while (IsSpace(*text)) ++text;
  bool negative = false;
  // The sign is read once, and text without digits reads as 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = n * 10 + (*text - '0');
    // Digits stop being read once past 2^31, so the int64 never overflows. Reading stops at the
    // first non-digit, so "3.8" reads 3.
    if (n > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) n = -n;
  // "-2147483648" fits, and "2147483648" is refused.
  if (n > INT32_MAX) return false;
  *out = int32_t(n);
  return true;
}

int32_t PlatformCode(const char* value) {
  if (strcasecmp(value, "windows") == 0) return GAMEPAD_PLATFORM_WINDOWS;
  if (strcasecmp(value, "mac os x") == 0) return GAMEPAD_PLATFORM_MAC;
  if (strcasecmp(value, "android") == 0) return GAMEPAD_PLATFORM_ANDROID;
  if (strcasecmp(value, "linux") == 0) return GAMEPAD_PLATFORM_LINUX;
  // Unknown platform names count as Windows.
  return GAMEPAD_PLATFORM_WINDOWS;
}

// Gives the names PlatformCode accepts back, so printed mappings parse back to the same code.
const char* PlatformName(int32_t code) {
  switch (code) {
    case GAMEPAD_PLATFORM_MAC: return "Mac OS X";
    case GAMEPAD_PLATFORM_ANDROID: return "android";
    case GAMEPAD_PLATFORM_LINUX: return "linux";
    default: return "Windows";
  }
}

GamepadMapping* NewMapping() {
  auto* m = static_cast<GamepadMapping*>(MM_Alloc(sizeof(GamepadMapping)));
  // A mapping without a platform field takes the running platform, so it matches here. Every
  // element starts unset, with number and mask -1.
  m->platform = g_GamepadPlatformCode;
  for (GamepadMappingElement& e : m->elements) e = {GAMEPAD_ELEMENT_NONE, -1, -1, 0};
  return m;
}

// A raw value of the element's kind, 0 when it has no such input; marks a
// raw button or axis read as its own kind.
float Read(const GamepadMappingElement& e, const float* raw_buttons, int32_t B,
           const float* raw_axes, int32_t A, const int32_t* raw_hats, int32_t H,
           bool* buttons_used, bool* axes_used, bool as_button) {
  switch (e.kind) {
    case GAMEPAD_ELEMENT_AXIS:
      if (e.number < 0 || e.number >= A) return 0.0f;
      // An axis read as a button is moved from -1..1 to 0..1: -1 gives 0, 0 gives 0.5, 1 gives 1.
      // Only an axis read as an axis is marked used.
      if (as_button) return (raw_axes[e.number] + 1.0f) / 2.0f;
      axes_used[e.number] = true;
      return raw_axes[e.number];
    case GAMEPAD_ELEMENT_BUTTON:
      if (e.number < 0 || e.number >= B) return 0.0f;
      if (as_button) buttons_used[e.number] = true;
      return raw_buttons[e.number];
    case GAMEPAD_ELEMENT_HAT:
      if (e.number < 0 || e.number >= H) return 0.0f;
      // A hat element is a button: 1 when any bit of its mask is set in the raw hat, else 0. Plus,
      // minus and invert modifiers are not applied in this function.
      return (raw_hats[e.number] & e.hat_mask) != 0 ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

}  // namespace

void Gamepad_ParseMappingValue(GamepadMappingElement* element, const char* value) {
  const char* v = value;
  uint32_t modifiers = 0;
  if (*v == '+') modifiers = GAMEPAD_MODIFIER_PLUS;
  if (*v == '-') modifiers = GAMEPAD_MODIFIER_MINUS;
  // The modifier is stored before the letter is checked. A value with an unknown letter changes
  // only the modifiers and keeps the element's kind and number.
  element->modifiers = modifiers;
  if (modifiers != 0) ++v;
  const char letter = *v;
  if (letter != 'a' && letter != 'b' && letter != 'h') {
    DebugOutputConsole->Output("Unable to parse gamepad mapping value - %s", value);
    return;
  }
  // The "~" two places and the mask three places after the letter count
  // only while the value reaches them.
  const size_t length = std::strlen(v);
  int32_t number = 0;
  int32_t mask = 0;
  // The hat mask is read three places after the letter, so "h0.4" gives hat 0 and mask 4. An axis
  // or button number that does not fit resets the element to unset.
  const bool fits = ReadNumber(v + 1, &number) && (letter != 'h' || length < 4 ||
                                                   ReadNumber(v + 3, &mask));
  if (!fits) {
    *element = {GAMEPAD_ELEMENT_NONE, -1, -1, modifiers};
    return;
  }
  element->number = number;
  if (letter == 'a') {
    element->kind = GAMEPAD_ELEMENT_AXIS;
    // "a3~" marks axis 3 as inverted.
    if (length > 2 && v[2] == '~') element->modifiers |= GAMEPAD_MODIFIER_INVERT;
  } else if (letter == 'b') {
    element->kind = GAMEPAD_ELEMENT_BUTTON;
  } else {
    element->kind = GAMEPAD_ELEMENT_HAT;
    element->hat_mask = mask;
  }
}

GamepadMapping* Gamepad_ParseMapping(const char* line) {
  if (line == nullptr) return nullptr;
  const char* first = std::strchr(line, ',');
  const char* second = first != nullptr ? std::strchr(first + 1, ',') : nullptr;
  // A line needs at least two commas, one for the GUID and one for the name. Otherwise it gives no
  // mapping.
  if (second == nullptr) return nullptr;
  GamepadMapping* m = NewMapping();
  m->guid = CopyText(line, size_t(first - line));
  m->name = CopyText(first + 1, size_t(second - first - 1));
  const char* field = second + 1;
  while (true) {
    const char* end = std::strchr(field, ',');
    const size_t n = end != nullptr ? size_t(end - field) : std::strlen(field);
    const char* colon = static_cast<const char*>(std::memchr(field, ':', n));
    // A field without a colon ends the line, as does the text's end. A trailing comma therefore
    // ends parsing quietly.
    if (colon == nullptr) break;
    char* key = CopyText(field, size_t(colon - field));
    char* value = CopyText(colon + 1, n - size_t(colon - field) - 1);
    if (strcasecmp(key, "platform") == 0) {
      m->platform = PlatformCode(value);
    } else if (value[0] != 0) {
      for (int32_t e = 0; e < GAMEPAD_MAPPING_ELEMENTS; ++e) {
        if (strcasecmp(key, kElementKeys[e]) == 0) {
          Gamepad_ParseMappingValue(&m->elements[e], value);
          break;
        }
      }
    }
    MM_Free(key);
    MM_Free(value);
    if (end == nullptr) break;
    field = end + 1;
  }
  return m;
}

int32_t Gamepad_ParseMappings(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  // A zero byte ends the text as the copy's terminator would.
  char* copy = CopyText(text, size_t(length));
  const char* end = copy + std::strlen(copy);
  int32_t added = 0;
  for (char* line = copy; line < end;) {
    char* stop = line;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    char* next = stop;
    while (next < end && (*next == '\r' || *next == '\n')) ++next;
    *stop = 0;
    // Lines starting with '#' are skipped. Lines that fail to parse are logged and not counted.
    if (line[0] != '#') {
      GamepadMapping* m = Gamepad_ParseMapping(line);
      if (m == nullptr) {
        DebugOutputConsole->Output("Unable to parse mapping string - %s\n", line);
      } else {
        Gamepad_AddMapping(m);
        ++added;
      }
    }
    line = next;
  }
  MM_Free(copy);
  return added;
}

void Gamepad_AddMapping(GamepadMapping* mapping) {
  // The flag tells FreeOwnedMapping that the list owns this mapping and frees it.
  mapping->in_database = 1;
  mapping->next = g_GamepadMappings;
  g_GamepadMappings = mapping;
}

namespace {

int32_t LoadMappings(const char* name, bool save_area) {
  int32_t size = 0;
  uint8_t* bytes = nullptr;
  // The save area is tried first when asked for. Otherwise the game bundle is used. Reads are
  // limited to LOADSAVE_TEXT_FILE_LIMIT.
  if (save_area && LoadSave_SaveFileExists(name)) {
    bytes = LoadSave_ReadSaveFile(name, &size, LOADSAVE_TEXT_FILE_LIMIT);
  } else if (LoadSave_BundleFileExists(name)) {
    bytes = LoadSave_ReadBundleFile(name, &size, LOADSAVE_TEXT_FILE_LIMIT);
  }
  if (bytes == nullptr) return 0;
  const int32_t added = Gamepad_ParseMappings(reinterpret_cast<const char*>(bytes), size);
  MM_Free(bytes);
  return added;
}

}  // namespace

int32_t Gamepad_LoadMappingFile(const char* name) { return LoadMappings(name, true); }

void Gamepad_LoadMappingDatabase() {
  // Sources are added as built-ins, then the file, then the environment. Because each one is put
  // at the front, a later source wins the lookup for the same GUID.
  Gamepad_ParseMappings(g_GamepadBuiltinMappings, g_GamepadBuiltinMappingsLength);
  // The file is optional: a run without a save area looks for it beside the
  // game only, rather than have the sandbox refuse a name nobody gave.
  LoadMappings("gamecontrollerdb.txt", GetSavePrePend()[0] != '\0');
  char* env = Platform_GetEnv("SDL_GAMECONTROLLERCONFIG");
  if (env == nullptr) return;
  // The environment variable is parsed as one mapping, not as a list of lines.
  GamepadMapping* m = Gamepad_ParseMapping(env);
  if (m != nullptr) Gamepad_AddMapping(m);
  MM_Free(env);
}

const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]) {
  char text[33];
  // The GUID becomes 32 lowercase hex characters plus a terminator. The comparison ignores case,
  // so database GUIDs in upper case match too.
  for (int32_t i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid[i]);
  for (const GamepadMapping* m = g_GamepadMappings; m != nullptr; m = m->next) {
    if (m->platform == g_GamepadPlatformCode && strcasecmp(m->guid, text) == 0) return m;
  }
  return nullptr;
}

char* Gamepad_MappingToString(const GamepadMapping* mapping) {
  // Each element writes at most a key, two numbers of 11 characters and
  // three marks.
  size_t size = std::strlen(mapping->guid) + std::strlen(mapping->name) + 32;
  for (const char* key : kElementKeys) size += std::strlen(key) + 28;
  char* text = static_cast<char*>(MM_Alloc(size));
  // Produces "guid,name,platform:X," followed by entries such as "a:b0," or "dpup:h0.1,". Unset
  // elements are left out, and the text ends with a comma.
  int n = std::snprintf(text, size, "%s,%s,platform:%s,", mapping->guid, mapping->name,
                        PlatformName(mapping->platform));
  for (int32_t i = 0; i < GAMEPAD_MAPPING_ELEMENTS; ++i) {
    const GamepadMappingElement& e = mapping->elements[i];
    char* at = text + n;
    const size_t left = size - size_t(n);
    if (e.kind == GAMEPAD_ELEMENT_AXIS) {
      n += std::snprintf(at, left, "%s:a%d,", kElementKeys[i], e.number);
    } else if (e.kind == GAMEPAD_ELEMENT_BUTTON) {
      n += std::snprintf(at, left, "%s:b%d,", kElementKeys[i], e.number);
    } else if (e.kind == GAMEPAD_ELEMENT_HAT) {
      n += std::snprintf(at, left, "%s:h%d.%d,", kElementKeys[i], e.number, e.hat_mask);
    }
  }
  return text;
}

void Gamepad_FreeMapping(GamepadMapping* mapping) {
  // Null is accepted. The list link is not followed, so the caller unlinks the mapping first.
  if (mapping == nullptr) return;
  MM_Free(mapping->guid);
  MM_Free(mapping->name);
  MM_Free(mapping);
}

void Gamepad_FreeMappings() {
  while (g_GamepadMappings != nullptr) {
    GamepadMapping* next = g_GamepadMappings->next;
    Gamepad_FreeMapping(g_GamepadMappings);
    g_GamepadMappings = next;
  }
}

void GamepadMapping_ApplyLayout(const GamepadMapping& mapping, const float* raw_buttons,
                                int32_t B, const float* raw_axes, int32_t A,
                                const int32_t* raw_hats, int32_t H, float* buttons,
                                int32_t* button_count, float* axes, int32_t* axis_count) {
  // Raw counts are capped at 128 to fit these flags. Inputs past the cap are neither mapped nor
  // appended.
  bool buttons_used[128] = {};
  bool axes_used[128] = {};
  if (B > 128) B = 128;
  if (A > 128) A = 128;
  // The first GAMEPAD_MAPPED_BUTTONS outputs follow kButtonElements, so output 16 is the "back"
  // element. The four mapped axes come next.
  for (int32_t i = 0; i < GAMEPAD_MAPPED_BUTTONS; ++i) {
    buttons[i] = Read(mapping.elements[kButtonElements[i]], raw_buttons, B, raw_axes, A,
                      raw_hats, H, buttons_used, axes_used, true);
  }
  for (int32_t i = 0; i < GAMEPAD_MAPPED_AXES; ++i) {
    axes[i] = Read(mapping.elements[kAxisElements[i]], raw_buttons, B, raw_axes, A, raw_hats,
                   H, buttons_used, axes_used, false);
  }
  int32_t nb = GAMEPAD_MAPPED_BUTTONS;
  // Raw inputs not consumed are appended in order. A 12-button pad whose mapping uses b0 to b10 as
  // buttons gives 18 buttons, with raw button 11 at index 17. An axis read as a trigger button is
  // not consumed, so it also appears among the appended axes.
  for (int32_t b = 0; b < B; ++b) {
    if (!buttons_used[b]) buttons[nb++] = raw_buttons[b];
  }
  int32_t na = GAMEPAD_MAPPED_AXES;
  for (int32_t a = 0; a < A; ++a) {
    if (!axes_used[a]) axes[na++] = raw_axes[a];
  }
  *button_count = nb;
  *axis_count = na;
}

// Pads and their mappings.

void GamepadDevice::FreeOwnedMapping() {
  // Database mappings are shared and are freed only by Gamepad_FreeMappings. The pointer is always
  // cleared.
  if (mapping_ != nullptr && mapping_->in_database == 0) Gamepad_FreeMapping(mapping_);
  mapping_ = nullptr;
}

void GamepadDevice::AssignGUID(const uint8_t guid[16]) {
  FreeOwnedMapping();
  MM_Free(guid_);
  // Holds the 32 hex characters and a terminator, in the form Gamepad_FindMapping compares.
  guid_ = static_cast<char*>(MM_Alloc(33));
  for (int32_t i = 0; i < 16; ++i) std::snprintf(guid_ + 2 * i, 3, "%02x", guid[i]);
  // The mapping found is a database one, so FreeOwnedMapping never frees it through this pointer.
  mapping_ = const_cast<GamepadMapping*>(Gamepad_FindMapping(guid));
}

void GamepadDevice::SetTestMapping(const char* text) {
  FreeOwnedMapping();
  // The parsed mapping is not added to the database, so the pad owns it. Null or unparsable text
  // leaves the pad without a mapping.
  mapping_ = Gamepad_ParseMapping(text);
}

void GamepadDevice::RemoveMapping() { FreeOwnedMapping(); }

char* GamepadDevice::GetMappingText() const {
  // The caller frees the returned text.
  return mapping_ != nullptr ? Gamepad_MappingToString(mapping_) : nullptr;
}
