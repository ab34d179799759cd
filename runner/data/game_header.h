// The general header chunk ("GEN8", older "GEN7" and "GENL"): format
// version, names, window size, the game-wide flag word, ids, the room order
// and the frame rate, read once in each loading pass.
#pragma once

#include <cstdint>

struct DataImage;

constexpr const char* GAME_HEADER_DEFAULT_DISPLAY_NAME = "Made with Brisklume: Tessor";

struct GameHeader {
  uint64_t body = 0;  // image offset of the header body
  uint64_t body_length = 0;
  int32_t format_version = 0;  // pass 2 copy of byte 1
  uint8_t debug_byte = 1;
  const char* game_name = nullptr;  // inside the image; null when none
  char* config_name = nullptr;      // own copies
  char* project_name = nullptr;
  char* display_name = nullptr;
  int32_t game_id = 0;
  uint8_t game_id_block[20] = {};  // game id, then the 16 bytes after it
  int32_t last_instance_id = 0;
  int32_t last_tile_id = 0;
  int32_t window_width = 800;
  int32_t window_height = 480;
  uint32_t flag_word = 2;
  uint64_t feature_mask = ~uint64_t(0);
  int32_t steam_app_id = 0;
  bool format15 = false;  // newer CODE, FUNC and VARI layouts
  float frames_per_second = 0.0f;
  int32_t room_order_count = 0;
  int32_t* room_order = nullptr;
};

extern GameHeader g_GameHeader;

// Flag-word bits the loader acts on.
constexpr uint32_t GAME_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t GAME_FLAG_STEAM = 0x1000;
constexpr uint32_t GAME_FLAG_ROAMING_SAVE_AREA = 0x2000;
constexpr uint32_t GAME_FLAG_OBJECT_RUNTIME = 0x8000;

// The data-format number: 800 once pass 1 has read a header, 700 when pass 2
// meets "GEN7" or "GENL".
extern int32_t g_DataFormatNumber;

// Back to the defaults: window 800 x 480, flag word 2, configuration
// "Default", the default display name, feature mask all ones, no room order.
void GameHeader_Reset();

// "-inawindow": both passes clear the full-screen bit of the kept flag word.
void GameHeader_SetWindowForced(bool forced);
// Registers every builtin group; pass 1 calls it once the header is read.
// Start-up installs it; until then pass 1 registers nothing.
extern void (*g_BuiltinRegistrar)();

// Offset of the room-order count in the header of a format version.
uint32_t GameHeader_RoomOrderOffset(int32_t format_version);

// Pass 1: names, ids, window, flags and the header flags the runtime reads.
// A header too short for what its version stores, or a name outside the
// image, is reported and rejected (false).
bool GameHeader_ReadFirstPass(const DataImage& image, uint64_t body, uint64_t length);
// Pass 2: the id block, last ids, window again, the room order and, in the
// newer-runtime mode from version 14, the frame rate.
bool GEN8_Load(const DataImage& image, uint64_t body, uint64_t length);
bool Room_LoadOrder(const DataImage& image, uint64_t body, uint64_t length);
