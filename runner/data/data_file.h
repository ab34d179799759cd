// The game data file: finding and reading it whole, the first loading pass
// (header, strings, variables, code table) before the window exists, the
// second pass over every chunk after graphics start, the prepare steps, and
// the release at shutdown. The file is untrusted: a malformed container or
// chunk is reported, naming the chunk, and the pass fails; no step exits the
// process, the start-up driver ends it (non-zero) on any failure here.
#pragma once

#include <cstdint>

class IniFile;

struct LoadedGameData {
  // The whole file in its own block, followed by one zero byte. Linking
  // patches the code chunk in place; a text there whose terminator a patch
  // overwrote ends at that byte instead of running past the block.
  uint8_t* image;
  int32_t size;
  char* game_file;  // the path actually read
  // "options.ini" beside the game file, or null.
  IniFile* options_ini;
  // "BLEN": code entry numbers run at game end.
  int32_t game_end_count;
  uint64_t game_end_list;  // image offset of the first entry number
};
extern LoadedGameData g_LoadedGameData;

// Whether the address lies inside the loaded image; blocks there belong to
// the game data and are never freed by their users.
bool GameData_Contains(const void* address);

// The game file path to load (a copy; null or empty: none).
void DataFile_SetGamePath(const char* path);
// The game file looked for when none is named ("data.win" beside the
// executable), which the message names when nothing is found; null or
// empty: "data.win".
void DataFile_SetDefaultGamePath(const char* path);

// Links the compiled code, finds and reads the file, the options INI and the
// debug file. False (after a message) when no file is named or it cannot be
// read, or when its container is malformed or its length field wrong.
bool RareraLoadGame();
// Whether the second pass knows chunks of this tag.
bool DataFile_KnowsChunk(const char* tag);
// Pass 1 over an image (the loaded one or any other kept alive until
// FreeGameData). Either pass needs the loaded image's shape: image[size]
// is a zero byte that belongs to the block, not to the file.
bool ReadGameHeader(uint8_t* image, int32_t size);
// Logs "LoadGameData()" and runs pass 2 over the loaded image.
bool LoadGameData();
// Pass 2: false for a malformed image or chunk, or an unknown chunk (the
// chunks after an unknown one are still read).
bool ProcessGameChunks(uint8_t* image, int32_t size);
// The prepare steps in order; false after the failing step's message.
bool PrepareGame();
// Frees the image, the link record, the debug file and every table that
// points into the image.
void FreeGameData();
