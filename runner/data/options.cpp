// Runtime options: the options chunk, its constant list and "options.ini".
#include "runner/data/options.h"

#include <cstdlib>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/platform_services.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/debugger_state.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/loader_input_services.h"
#include "runner/io/ini_file.h"
#include "runner/io/load_save.h"

GameOptions g_GameOptions;

namespace {

constexpr const char* kTag = "OPTN";
// These are byte offsets in the chunk body where the constant count sits, in the old form and the
// new form.
constexpr uint64_t kOldConstantCount = 140;
constexpr uint64_t kNewConstantCount = 60;

// The value starts at 0 and the read's result is not checked; callers bound the body before they
// read fields.
uint32_t ReadU32(const DataImage& image, uint64_t offset) {
  uint32_t v = 0;
  DataImage_ReadU32(image, offset, &v);
  return v;
}

// Bits of the new form's flag word.
constexpr uint64_t kFlagAudio = 1ull << 2;
constexpr uint64_t kFlagShowCursor = 1ull << 4;
constexpr uint64_t kFlagDisplayModeSwitch = 1ull << 7;
constexpr uint64_t kFlagAltEnter = 1ull << 9;
constexpr uint64_t kFlagFreezeOnFocusLoss = 1ull << 15;
constexpr uint64_t kFlagAbortOnError = 1ull << 21;
constexpr uint64_t kFlagSandboxOff = 1ull << 28;

// Frees each name and value, then both arrays, and zeroes the count, so the next fill starts at
// slot 0.
void FreeConstants() {
  for (int32_t i = 0; i < g_GameOptions.constant_count; ++i) {
    MM_Free(g_GameOptions.constant_names[i]);
    MM_Free(g_GameOptions.constant_values[i]);
  }
  MM_Free(g_GameOptions.constant_names);
  MM_Free(g_GameOptions.constant_values);
  g_GameOptions.constant_names = nullptr;
  g_GameOptions.constant_values = nullptr;
  g_GameOptions.constant_count = 0;
}

// Reads base 10 only: null, or text with no leading digits, gives 0, and the long result is cut to
// 32 bits.
int32_t DecimalValue(const char* text) {
  return int32_t(std::strtol(text != nullptr ? text : "", nullptr, 10));
}

// The constant pairs start at list; each name and value is a text in the
// image (offset 0: none).
bool ReadConstants(const DataImage& image, uint64_t list, uint32_t count) {
  // Pairs are laid out as name, value, name, value, so entry i belongs to pair i / 2; every offset
  // is checked before anything changes, so a rejected list keeps the previous constants.
  for (uint32_t i = 0; i < 2 * count; ++i) {
    const uint32_t offset = ReadU32(image, list + 4 * uint64_t(i));
    if (offset != 0 && DataImage_Text(image, offset) == nullptr) {
      return DataFile_Reject(kTag, "text of constant %u lies outside the file", i / 2);
    }
  }
  auto text = [&](uint32_t i, uint32_t part) -> const char* {
    const uint32_t offset = ReadU32(image, list + 8 * uint64_t(i) + 4 * part);
    return offset != 0 ? DataImage_Text(image, offset) : nullptr;
  };
  auto is = [](const char* name, const char* wanted) {
    return name != nullptr && std::strcmp(name, wanted) == 0;
  };

  // The first walk applies the two "@@" settings and counts the rest; for a repeated setting each
  // copy is applied in turn, so the last one wins, and each copy is dropped from the count, as the
  // second walk skips it.
  uint32_t kept = count;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = text(i, 0);
    const char* value = text(i, 1);
    if (is(name, "@@SleepMargin")) {
      g_GameOptions.sleep_margin = DecimalValue(value);
      --kept;
    } else if (is(name, "@@DrawColour")) {
      // Base 0 accepts decimal, "0x" hex and leading-zero octal; the value becomes both the
      // current and the starting draw colour.
      const uint32_t colour = uint32_t(std::strtoll(value != nullptr ? value : "", nullptr, 0));
      g_GameOptions.draw_colour = colour;
      g_GameOptions.draw_colour_start = colour;
      --kept;
    }
  }

  // The old list goes only after every offset has passed; when only "@@" entries exist, the list
  // ends empty with null arrays.
  FreeConstants();
  if (kept == 0) return true;
  // Both arrays are sized by kept, which equals the number of entries the second walk stores, so
  // constant_count ends at kept.
  g_GameOptions.constant_names = static_cast<char**>(MM_Alloc(uint64_t(kept) * sizeof(char*)));
  g_GameOptions.constant_values = static_cast<char**>(MM_Alloc(uint64_t(kept) * sizeof(char*)));
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = text(i, 0);
    const char* value = text(i, 1);
    if (is(name, "@@SleepMargin") || is(name, "@@DrawColour")) continue;
    const int32_t at = g_GameOptions.constant_count++;
    // The texts are copied, so the list does not depend on the data file's image.
    g_GameOptions.constant_names[at] = name != nullptr ? String_Duplicate(name) : nullptr;
    g_GameOptions.constant_values[at] = value != nullptr ? String_Duplicate(value) : nullptr;
    if (is(name, "VersionMajor")) {
      g_GameOptions.version_major = DecimalValue(value);
    } else if (is(name, "VersionMinor")) {
      g_GameOptions.version_minor = DecimalValue(value);
    }
  }
  return true;
}

// The constant count at `at`, bounded by the body: 8 bytes per pair.
bool ReadConstantList(const DataImage& image, uint64_t body, uint64_t length, uint64_t at) {
  // Example: at 60 needs at least 64 bytes; with length 100, at most (100 - 60 - 4) / 8 = 4 pairs
  // fit, so a count of 5 is rejected.
  if (length < at + 4) return DataFile_Reject(kTag, "body too short for its constant count");
  const uint32_t count = ReadU32(image, body + at);
  if (count > (length - at - 4) / 8) {
    return DataFile_Reject(kTag, "%u constants do not fit in the chunk", count);
  }
  return ReadConstants(image, body + at + 4, count);
}

}  // namespace

// Puts the display fields back to the struct's own defaults and empties the constant list; audio,
// sleep margin, draw colours, versions, debug and orientation keep their values.
void Option_Reset() {
  g_GameOptions.show_cursor = true;
  g_GameOptions.window_colour = 0xFFFFFF;
  g_GameOptions.display_mode_switch = false;
  g_GameOptions.colour_depth = 0;
  g_GameOptions.resolution = 0;
  g_GameOptions.refresh = 0;
  g_GameOptions.alt_enter = true;
  g_GameOptions.freeze_on_focus_loss = false;
  g_ErrorOptionShowDialog = true;
  g_ErrorOptionAbortOnAll = false;
  FreeConstants();
}

void Options_Free() { FreeConstants(); }

bool OPTN_Load(const DataImage& image, uint64_t body, uint64_t length) {
  if (length < 4 || !DataImage_Contains(image, body, length)) {
    return DataFile_Reject(kTag, "body too short for its form");
  }
  GameOptions& o = g_GameOptions;
  // A negative first word (top bit set) marks the new form; any other value is read as the old
  // form.
  if (int32_t(ReadU32(image, body)) < 0) {
    if (length < kNewConstantCount + 4) return DataFile_Reject(kTag, "body too short for its form");
    if (ReadU32(image, body + 4) != 2) return true;  // another form version: nothing is set
    // The low half comes from body + 8 and the high half from body + 12; every flag bit tested
    // lies in the low half.
    const uint64_t flags = uint64_t(ReadU32(image, body + 8)) |
                           uint64_t(ReadU32(image, body + 12)) << 32;
    o.audio_enabled = (flags & kFlagAudio) != 0;
    o.show_cursor = (flags & kFlagShowCursor) != 0;
    o.display_mode_switch = (flags & kFlagDisplayModeSwitch) != 0;
    o.alt_enter = (flags & kFlagAltEnter) != 0;
    o.freeze_on_focus_loss = (flags & kFlagFreezeOnFocusLoss) != 0;
    g_ErrorOptionAbortOnAll = (flags & kFlagAbortOnError) != 0;
    // Only the new form sets the sandbox switch; the old form leaves it as it was.
    LoadSave_SetSandboxOff((flags & kFlagSandboxOff) != 0);
    o.window_colour = int32_t(ReadU32(image, body + 20));
    o.colour_depth = int32_t(ReadU32(image, body + 24));
    o.resolution = int32_t(ReadU32(image, body + 28));
    o.refresh = int32_t(ReadU32(image, body + 32));
    // The input layer gets the colour only when it has installed its entry; otherwise the value
    // stays in the options only.
    if (g_LoaderInputServices.window_colour != nullptr) {
      g_LoaderInputServices.window_colour(uint32_t(o.window_colour));
    }
    return ReadConstantList(image, body, length, kNewConstantCount);
  }
  // The old form's fields lie at fixed offsets up to 128 and its constant count at 140, so it
  // needs at least 144 bytes; each flag is on when its word is non-zero.
  if (length < kOldConstantCount + 4) return DataFile_Reject(kTag, "body too short for its form");
  auto field = [&](uint64_t at) { return int32_t(ReadU32(image, body + at)); };
  o.audio_enabled = field(8) != 0;
  o.show_cursor = field(16) != 0;
  o.window_colour = field(32);
  o.display_mode_switch = field(36) != 0;
  o.colour_depth = field(40);
  o.resolution = field(44);
  o.refresh = field(48);
  o.alt_enter = field(60) != 0;
  o.freeze_on_focus_loss = field(88) != 0;
  g_ErrorOptionAbortOnAll = field(128) != 0;
  if (g_LoaderInputServices.window_colour != nullptr) {
    g_LoaderInputServices.window_colour(uint32_t(o.window_colour));
  }
  return ReadConstantList(image, body, length, kOldConstantCount);
}

// A null document changes nothing, not even the orientation lock.
void Options_ReadIni(IniFile* document) {
  if (document == nullptr) return;
  // Each key is looked up first, so an absent key keeps the current value instead of taking
  // ReadInt's default.
  if (document->FindKey("DEFAULT", "Debug") != nullptr) {
    g_GameOptions.debug_mode = document->ReadInt("DEFAULT", "Debug", 0) != 0;
    // Debug on also shows the debug overlay; Debug=0 clears the mode but leaves the overlay flags
    // as they were.
    if (g_GameOptions.debug_mode) DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
  }
  if (document->FindKey("DEFAULT", "Trace") != nullptr) {
    g_GameOptions.trace = document->ReadInt("DEFAULT", "Trace", 0) != 0;
  }
  const struct {
    const char* key;
    bool* value;
  } orientations[] = {
      {"OrientLandscape", &g_GameOptions.orient_landscape},
      {"OrientLandscapeFlipped", &g_GameOptions.orient_landscape_flipped},
      {"OrientPortrait", &g_GameOptions.orient_portrait},
      {"OrientPortraitFlipped", &g_GameOptions.orient_portrait_flipped},
  };
  for (const auto& o : orientations) {
    if (document->FindKey("DEFAULT", o.key) == nullptr) continue;
    const char* text = document->ReadString("DEFAULT", o.key, "");
    // Only exactly "True" or "False" (case matters) sets the flag from its first letter; any other
    // text is read as an integer.
    if (std::strcmp(text, "True") == 0 || std::strcmp(text, "False") == 0) {
      *o.value = text[0] == 'T';
    } else {
      *o.value = document->ReadInt("DEFAULT", o.key, 0) != 0;
    }
  }
  // This runs even when no orientation key is present; the argument order is landscape, portrait,
  // then the two flipped flags, which differs from the field order.
  Platform_SetOrientationLock(g_GameOptions.orient_landscape, g_GameOptions.orient_portrait,
                              g_GameOptions.orient_landscape_flipped,
                              g_GameOptions.orient_portrait_flipped);
}

// The old text is freed first, so a null text still leaves the slot empty.
void String_AssignTrimmed(char** slot, const char* text) {
  MM_Free(*slot);
  *slot = nullptr;
  if (text == nullptr) return;
  // Only ASCII blanks and control bytes are trimmed: bytes from 0x80 belong
  // to UTF-8 sequences.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  // Example: "  abc\n" gives start 2, end 5 and the copy "abc"; an all-blank text gives an empty
  // string, not null.
  size_t start = 0, end = std::strlen(text);
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  auto* copy = static_cast<char*>(MM_Alloc(end - start + 1));
  std::memcpy(copy, text + start, end - start);
  copy[end - start] = '\0';
  *slot = copy;
}
