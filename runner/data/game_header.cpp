// The general header: both loading passes and the room order.
#include "runner/data/game_header.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/frame_timer.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_walk.h"
#include "runner/io/save_area.h"

// Filled by both passes. The owned strings and the room order are freed only by GameHeader_Reset
// and Room_LoadOrder.
GameHeader g_GameHeader;
int32_t g_DataFormatNumber = 0;
void (*g_BuiltinRegistrar)() = nullptr;
const Hook kBuiltinRegistrarHook("g_BuiltinRegistrar", g_BuiltinRegistrar, nullptr);

namespace {

constexpr const char* kTag = "GEN8";

// Read through KeptFlagWord by both passes, so it must be set before pass 1 to take effect.
bool g_window_forced = false;

// Example: with the window forced, the flag word 0x1003 is kept as 0x1002.
uint32_t KeptFlagWord(uint32_t flag_word) {
  return g_window_forced ? flag_word & ~GAME_FLAG_FULLSCREEN : flag_word;
}
// 72 bytes reach through the flag word at 68 to 71. Pass 2 always requires them, and pass 1
// requires them below version 10.
constexpr uint64_t kMinimumLength = 72;  // every version reads the flag word at 68
// Frame rates taken from the header: a frame of at most 1,000 seconds, of
// at least a microsecond.
constexpr float kMinFrameRate = 0.001f;
// The range test below fails for NaN too, since every comparison with NaN is false.
constexpr float kMaxFrameRate = 1000000.0f;

// The body as a bounded image of its own: reads past its end fail.
struct HeaderBody {
  // Offsets passed to the members count from the body's start, not from the image's start.
  DataImage image;
  uint64_t offset;
  uint64_t length;

  // Written as a subtraction so that at + size cannot overflow. Example: for a length of 100,
  // Fits(96, 4) holds and Fits(97, 4) does not.
  bool Fits(uint64_t at, uint64_t size) const { return at <= length && size <= length - at; }
  uint32_t U32(uint64_t at) const {
    uint32_t v = 0;
    DataImage_ReadU32(image, offset + at, &v);
    return v;
  }
  int32_t I32(uint64_t at) const { return int32_t(U32(at)); }
  uint64_t U64(uint64_t at) const { return uint64_t(U32(at)) | uint64_t(U32(at + 4)) << 32; }
  // Unchecked: used only for bytes 0 and 1, after the body is known to hold at least 2 bytes.
  uint8_t U8(uint64_t at) const { return image.base[offset + at]; }
};

// The length a header of version v needs for the fields pass 1 reads.
uint64_t FirstPassLength(int32_t v) {
  // Each step covers the last field its version adds. Version 10 adds the display name at 100 to
  // 103, version 12 the feature mask up to 119, and version 13 the app id at 120 to 123.
  if (v >= 13) return 124;
  if (v >= 12) return 120;
  if (v >= 10) return 104;
  return kMinimumLength;
}

// The text at the name offset stored at `at`: *text null for offset 0;
// false for an offset that does not lead to a terminated text in the image.
bool ReadName(const HeaderBody& h, uint64_t at, const char** text) {
  uint32_t offset = h.U32(at);
  *text = nullptr;
  // An offset of 0 means no name and still counts as success.
  if (offset == 0) return true;
  *text = DataImage_Text(h.image, offset);
  return *text != nullptr;
}

void Replace(char** slot, const char* text) {
  MM_Free(*slot);
  *slot = text != nullptr ? String_Duplicate(text) : nullptr;
}

bool OpenBody(const DataImage& image, uint64_t body, uint64_t length, uint64_t needed,
              HeaderBody* h) {
  if (!DataImage_Contains(image, body, length)) {
    return DataFile_Reject(kTag, "body outside the file");
  }
  *h = HeaderBody{image, body, length};
  if (length < 2) return DataFile_Reject(kTag, "body too short for a format version");
  // A needed length of 0 lets the version byte choose it, as in pass 1. Pass 2 passes a fixed 72.
  if (needed == 0) needed = FirstPassLength(h->U8(1));
  if (length < needed) {
    return DataFile_Reject(kTag, "body of %llu bytes is too short for format version %d",
                           static_cast<unsigned long long>(length), int(h->U8(1)));
  }
  return true;
}

}  // namespace

void GameHeader_SetWindowForced(bool forced) { g_window_forced = forced; }

// Frees the owned strings and the room order, then puts fresh copies of the two default names in
// place.
void GameHeader_Reset() {
  MM_Free(g_GameHeader.config_name);
  MM_Free(g_GameHeader.project_name);
  MM_Free(g_GameHeader.display_name);
  MM_Free(g_GameHeader.room_order);
  g_GameHeader = GameHeader{};
  g_GameHeader.config_name = String_Duplicate("Default");
  g_GameHeader.display_name = String_Duplicate(GAME_HEADER_DEFAULT_DISPLAY_NAME);
}

// Example: version 9 keeps the count at 100, while version 14 and later keep it at 128.
uint32_t GameHeader_RoomOrderOffset(int32_t v) {
  if (v <= 7) return 44;
  if (v <= 9) return 100;
  if (v == 10) return 104;
  if (v == 11) return 112;
  if (v == 12) return 120;
  if (v == 13) return 124;
  return 128;
}

bool GameHeader_ReadFirstPass(const DataImage& image, uint64_t body, uint64_t length) {
  HeaderBody h;
  if (!OpenBody(image, body, length, 0, &h)) return false;
  const int32_t v = h.U8(1);

  // ReadName sets its output before any early return; only display_name, which is read only from
  // version 10, needs an initial null.
  const char *game_name, *config_name, *project_name, *display_name = nullptr;
  // Every name is checked before any global changes, so a rejected header leaves g_GameHeader and
  // the flags untouched.
  if (!ReadName(h, 4, &game_name) || !ReadName(h, 8, &config_name) ||
      !ReadName(h, 40, &project_name) || (v >= 10 && !ReadName(h, 100, &display_name))) {
    return DataFile_Reject(kTag, "a name offset lies outside the file");
  }
  // The first pass ever sets the defaults first, so Replace always has owned strings to free.
  if (g_GameHeader.config_name == nullptr) GameHeader_Reset();

  g_GameHeader.body = body;
  g_GameHeader.body_length = length;
  g_GameHeader.debug_byte = h.U8(0);
  // Not copied: the pointer stays valid only while the image lives.
  g_GameHeader.game_name = game_name;
  Replace(&g_GameHeader.config_name, config_name != nullptr ? config_name : "Default");
  Replace(&g_GameHeader.project_name, project_name);
  g_GameHeader.game_id = h.I32(20);

  GameHeaderFlags& flags = g_GameHeaderFlags;
  // Only ever set here, never cleared, and taken from the raw word, before the window override
  // applies.
  if ((h.U32(68) & GAME_FLAG_STEAM) != 0) flags.steam = true;
  if (display_name != nullptr) Replace(&g_GameHeader.display_name, display_name);
  g_GameHeader.feature_mask = v >= 12 ? h.U64(112) : ~uint64_t(0);
  if (v >= 13) g_GameHeader.steam_app_id = h.I32(120);
  if (v >= 8) {
    g_GameHeader.window_width = h.I32(60);
    g_GameHeader.window_height = h.I32(64);
    g_GameHeader.flag_word = KeptFlagWord(h.U32(68));
    flags.object_runtime = (g_GameHeader.flag_word & GAME_FLAG_OBJECT_RUNTIME) != 0;
  }
  // Below version 8, the flag word keeps its earlier value (2 after a reset).
  flags.flag_word = g_GameHeader.flag_word;
  SaveArea_SetProject(g_GameHeader.project_name,
                      (g_GameHeader.flag_word & GAME_FLAG_ROAMING_SAVE_AREA) != 0);
  SaveArea_NoteOldPlace();
  flags.debug_byte = g_GameHeader.debug_byte;
  flags.bytecode_format = v;
  g_DataFormatNumber = 800;
  g_GameHeader.format15 = v >= 15;
  flags.newer_format = g_GameHeader.format15;
  SilentConsole->Output("InitVSLFunctions\n");
  // A word of 2 or more at 44 selects the newer-runtime mode, and pass 2 needs that mode to read
  // the frame rate.
  flags.newer_runtime = h.I32(44) >= 2;
  Console_SetNewerRuntimeMode(flags.newer_runtime);
  // Called last, so the builtin groups see the modes set above.
  if (g_BuiltinRegistrar != nullptr) g_BuiltinRegistrar();
  return true;
}

bool GEN8_Load(const DataImage& image, uint64_t body, uint64_t length) {
  HeaderBody h;
  if (!OpenBody(image, body, length, kMinimumLength, &h)) return false;
  const int32_t v = h.U8(1);
  g_GameHeader.body = body;
  g_GameHeader.body_length = length;
  g_GameHeader.format_version = v;
  // Bytes 20 to 39, all within the 72 already checked.
  std::memcpy(g_GameHeader.game_id_block, image.base + body + 20, 20);
  g_GameHeader.last_instance_id = h.I32(12);
  g_GameHeader.last_tile_id = h.I32(16);
  if (v > 7) {
    g_GameHeader.window_width = h.I32(60);
    g_GameHeader.window_height = h.I32(64);
    g_GameHeader.flag_word = KeptFlagWord(h.U32(68));
    g_GameHeaderFlags.flag_word = g_GameHeader.flag_word;
  }
  if (!Room_LoadOrder(image, body, length)) return false;
  if (v >= 14 && g_GameHeaderFlags.newer_runtime) {
    // 40 unused bytes lie between the room indices and the frame rate.
    const uint64_t at = GameHeader_RoomOrderOffset(v) + 4 +
                        4 * uint64_t(g_GameHeader.room_order_count) + 40;
    if (!h.Fits(at, 4)) return DataFile_Reject(kTag, "frame rate outside the header");
    uint32_t bits = h.U32(at);
    float rate;
    // The stored bits are reinterpreted as a float, not converted.
    std::memcpy(&rate, &bits, 4);
    // The rate paces the frames (1,000,000 / rate microseconds each) and is
    // the physics worlds' whole-number update speed: 0 leaves the frames
    // unpaced; anything else must be a rate both can take.
    if (rate != 0.0f && !(rate >= kMinFrameRate && rate <= kMaxFrameRate)) {
      return DataFile_Reject(kTag, "frame rate %g is neither 0 nor from %g to %g", double(rate),
                             double(kMinFrameRate), double(kMaxFrameRate));
    }
    g_GameHeader.frames_per_second = rate;
    FrameTimer_SetFPS(&g_FrameTimer, g_GameHeader.frames_per_second);
  }
  return true;
}

bool Room_LoadOrder(const DataImage& image, uint64_t body, uint64_t length) {
  // Checked again here since this function can be called on its own.
  if (length < 2 || !DataImage_Contains(image, body, length)) {
    return DataFile_Reject(kTag, "room order outside the header");
  }
  HeaderBody h{image, body, length};
  const uint64_t at = GameHeader_RoomOrderOffset(h.U8(1));
  if (!h.Fits(at, 4)) return DataFile_Reject(kTag, "room order outside the header");
  const uint32_t count = h.U32(at);
  // Example: a 140-byte body with the count at 128 has room for (140 - 132) / 4 = 2 rooms.
  if (count > (length - at - 4) / 4) {
    return DataFile_Reject(kTag, "room order of %u rooms runs past the header", count);
  }
  // The old order is freed only after the new one is validated, so a rejection keeps it.
  MM_Free(g_GameHeader.room_order);
  g_GameHeader.room_order = nullptr;
  g_GameHeader.room_order_count = int32_t(count);
  // Zero rooms leaves a null array with a count of 0.
  if (count == 0) return true;
  g_GameHeader.room_order = static_cast<int32_t*>(MM_Alloc(uint64_t(count) * sizeof(int32_t)));
  for (uint32_t i = 0; i < count; ++i) g_GameHeader.room_order[i] = h.I32(at + 4 + 4 * uint64_t(i));
  return true;
}
