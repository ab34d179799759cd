// Finding and reading the game data file, the two loading passes over its
// chunks, the prepare steps and the release.
#include "runner/data/data_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/process_signals.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/structs/js_globals.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/code_link.h"
#include "runner/data/debug_file.h"
#include "runner/data/game_constants.h"
#include "runner/data/game_header.h"
#include "runner/data/language.h"
#include "runner/data/link_record.h"
#include "runner/data/loader_input_services.h"
#include "runner/data/options.h"
#include "runner/data/platform_hooks.h"
#include "runner/data/tag_manager.h"
#include "runner/data/texture_chunks.h"
#include "runner/data/windows_options.h"
#include "runner/io/ini_file.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"

// Holds the image, its size, the game file name, the options file and the game-end list;
// FreeGameData frees what it owns and resets it to zeros.
LoadedGameData g_LoadedGameData = {};

bool GameData_Contains(const void* address) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(address);
  const uintptr_t image = reinterpret_cast<uintptr_t>(g_LoadedGameData.image);
  // Subtracting instead of adding image + size avoids overflow. With the image at 0x1000 and size
  // 16, 0x100F is inside and 0x1010 is not; with no image loaded, nothing is inside.
  return image != 0 && p >= image && p - image < uintptr_t(g_LoadedGameData.size);
}

namespace {

// Owned copy, or null when no path was set; RareraLoadGame then asks the picker.
char* g_game_path = nullptr;
// Used only in the message shown when no game file was found.
std::string g_default_game_path = "data.win";

// Gives 0 when the word cannot be read; callers check the chunk length themselves.
uint32_t ReadU32(const DataImage& image, uint64_t offset) {
  uint32_t v = 0;
  DataImage_ReadU32(image, offset, &v);
  return v;
}

// "BLEN": u32 count, then count code entry numbers.
bool GameEndList_Load(const DataImage& image, uint64_t body, uint64_t length) {
  const uint32_t count = ReadU32(image, body);
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("BLEN", "count larger than the chunk");
  }
  g_LoadedGameData.game_end_count = int32_t(count);
  // An image offset, not a pointer: the list is valid only while this image stays loaded.
  g_LoadedGameData.game_end_list = body + 4;
  return true;
}

bool HeaderSecondPass(const DataImage& image, uint64_t body, uint64_t length) {
  return GEN8_Load(image, body, length);
}

bool OlderHeaderSecondPass(const DataImage& image, uint64_t body, uint64_t length) {
  // Set before the shared header reader runs, so that GEN8_Load reads it for these older tags.
  g_DataFormatNumber = 700;
  return GEN8_Load(image, body, length);
}

bool TexturesChunk(const DataImage& image, uint64_t body, uint64_t length) {
  return TXTR_Load(image, body, length);
}

// A version the store does not know leaves the game without tags; only a
// chunk that does not fit the image refuses the game.
bool TagsChunk(const DataImage& image, uint64_t body, uint64_t length) {
  bool malformed = false;
  // Tags_Load failing without setting malformed still gives true.
  return Tags_Load(image, body, length, &malformed) || !malformed;
}

bool NineSlice(const DataImage&, uint64_t, uint64_t) {
  DebugOutputConsole->Output("Nine-slice resource type not handled yet\n");
  // A reader that accepts everything: the chunk never fails the load, and debug builds do not name
  // it as unread.
  return true;
}

struct ChunkEntry {
  const char* tag;
  // The loader's own steps; null where the chunk is not the loader's.
  ChunkLoader reader = nullptr;
  void (*init)() = nullptr;
  bool (*prepare)() = nullptr;
  // The prepare step's line in the trace and what a failed step shows;
  // null: no line, or a step that cannot fail.
  const char* prepare_line = nullptr;
  const char* prepare_failure = nullptr;
  // Read in the first pass.
  bool first_pass = false;
  // Read only while the options enable audio.
  bool audio_only = false;
};

// Every tag the second pass knows. The order is that of the steps: the
// tables are emptied, prepared and freed in it.
constexpr ChunkEntry kChunks[] = {
    {"GEN8", HeaderSecondPass},
    {"GEN7", OlderHeaderSecondPass},
    {"GENL", OlderHeaderSecondPass},
    {.tag = "STRG", .first_pass = true},
    {.tag = "VARI", .first_pass = true},
    {"CODE", CODE_Load},
    {"FUNC", FUNC_Load},
    {"TXTR", TexturesChunk},
    {"TPAG", TPAG_Load},
    {"OPTN", OPTN_Load},
    {"GLOB", GlobChunk_Set},
    {"BLEN", GameEndList_Load},
    {"NINE", NineSlice},
    {"LANG", Language_Load},
    {"TAGS", TagsChunk},
    {"SPRT"},
    {"FONT"},
    {"BGND"},
    {"PATH"},
    {"EXTN"},
    {"SCPT", Script_Load, Script_Init, Script_Prepare, "Script_Prepare() \n",
     "Failed to compile the scripts."},
    {.tag = "TMLN",
     .prepare_line = "TimeLine_Prepare() \n",
     .prepare_failure = "Failed to compile the actions in the time lines."},
    {.tag = "OBJT",
     .prepare_line = "Object_Prepare() \n",
     .prepare_failure = "Failed to compile the actions in the objects."},
    {.tag = "ROOM", .prepare_line = "Room_Prepare() \n"},
    {"SOND"},
    {.tag = "AGRP", .audio_only = true},
    {"AUDO"},
    {"SHDR"},
    {"TGIN"},
    {"EMBI"},
    {"ACRV"},
    {"SEQN"},
    {"DAFL"},
    {"HELP"},
    {"RASP"},
    {"PSPS"},
    {"STAT"},
};

const ChunkEntry* FindChunkEntry(const char* tag) {
  for (const ChunkEntry& entry : kChunks) {
    if (std::memcmp(entry.tag, tag, 4) == 0) return &entry;
  }
  return nullptr;
}

// The entry's reader, then every registered one; false at the first that
// refuses the chunk. A chunk no reader took is named in debug builds.
bool ReadChunk(const ChunkEntry& entry, const DataImage& data, const ChunkHeader& chunk) {
  // Starts true when the loader reads the chunk itself, in either pass; a registered row that has
  // a load step also sets it.
  [[maybe_unused]] bool read = entry.reader != nullptr || entry.first_pass;
  if (entry.reader != nullptr && !entry.reader(data, chunk.body, chunk.length)) return false;
  // The loader's reader has already run. With audio off, the registered rows are skipped and the
  // debug notice is not printed.
  if (entry.audio_only && !g_GameOptions.audio_enabled) return true;
  const ChunkHandler* rows = nullptr;
  const int32_t count = ChunkHandlers_ForTag(entry.tag, &rows);
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i].load == nullptr) continue;
    read = true;
    // The first row that refuses stops the chunk: later rows of the tag never see it.
    if (!rows[i].load(data, chunk.body, chunk.length)) return false;
  }
#ifndef NDEBUG
  if (!read) {
    DebugOutputConsole->Output("Chunk %s of %d bytes has no reader\n", entry.tag,
                               int32_t(chunk.length));
  }
#endif
  return true;
}

// Runs at the start of each second pass. For every tag, the loader's own init comes before the
// rows, in registration order.
void InitTables() {
  for (const ChunkEntry& entry : kChunks) {
    if (entry.init != nullptr) entry.init();
    const ChunkHandler* rows = nullptr;
    const int32_t count = ChunkHandlers_ForTag(entry.tag, &rows);
    for (int32_t i = 0; i < count; ++i) {
      if (rows[i].init != nullptr) rows[i].init();
    }
  }
}

// False, after the entry's failure message, when a step fails.
bool PrepareTable(const ChunkEntry& entry) {
  const ChunkHandler* rows = nullptr;
  const int32_t count = ChunkHandlers_ForTag(entry.tag, &rows);
  if (entry.prepare_line != nullptr) SilentConsole->Output("%s", entry.prepare_line);
  // The loader's step runs first. The first step giving false stops the remaining rows, and the
  // failure is shown only for entries that have failure text. ROOM has a trace line but no text,
  // so its failure is silent here.
  bool ok = entry.prepare == nullptr || entry.prepare();
  for (int32_t i = 0; ok && i < count; ++i) {
    if (rows[i].prepare != nullptr) ok = rows[i].prepare();
  }
  if (!ok && entry.prepare_failure != nullptr) {
    OutputConsole->Output("%s\n", entry.prepare_failure);
    Support_ShowMessageBox(entry.prepare_failure);
  }
  return ok;
}

// Only the registered rows' free steps run here; FreeGameData releases the loader's own tables
// itself.
void FreeTables() {
  for (const ChunkEntry& entry : kChunks) {
    const ChunkHandler* rows = nullptr;
    const int32_t count = ChunkHandlers_ForTag(entry.tag, &rows);
    for (int32_t i = 0; i < count; ++i) {
      if (rows[i].free != nullptr) rows[i].free();
    }
  }
}

void CreateGlobalObject() {
  // A second call keeps the existing object. The slot count comes from the variable counts that
  // VARI_Load sets in the first pass, so ReadGameHeader must run before the second pass.
  if (g_JSGlobalObject != nullptr) return;
  const int32_t slots = std::max(g_GlobalVariableCount, g_InstanceVariableCount);
  KKObjectBase* global = KKObjectBase_AllocPooled(slots, KIND_UNSET, OBJECT_KIND_STRUCT, true);
  g_JSGlobalObject = global;
  g_JSGlobalScope = global;
  g_pObjectContainer = new GCObjectContainer();
  global->AddObjectMember("ObjectContainer", g_pObjectContainer, 0);
  // The global object joins the last GC generation, the one new objects go to during the load.
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(global);
  if (GC_IsThreadedFreeing()) GC_StartThread();
}

// Copy of path with everything from its last separator replaced by suffix;
// null when the path has no separator.
char* ReplaceFileName(const char* path, const char* suffix) {
  const char* slash = std::strrchr(path, '/');
  // '/' wins; a backslash is looked for only when the path has no '/'.
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  if (slash == nullptr) return nullptr;
  // The separator is replaced too: "games\data.win" with "/options.ini" gives "games/options.ini".
  const size_t keep = size_t(slash - path);
  auto* out = static_cast<char*>(MM_Alloc(keep + std::strlen(suffix) + 1));
  std::memcpy(out, path, keep);
  std::strcpy(out + keep, suffix);
  return out;
}

void LoadOptionsIni(const char* path) {
  SilentConsole->Output("ZAV Game launching. Game file: %s\n", path);
  char* ini_path = ReplaceFileName(path, "/options.ini");
  // A bare file name with no folder gets no options file.
  if (ini_path == nullptr) return;
  SilentConsole->Output("Checking if INIFile exists at %s\n", ini_path);
  if (LoadSave_FileExistsUTF8(ini_path)) {
    SilentConsole->Output("INIFile %s Exists, loading....\n", ini_path);
    // Replaces an options file from an earlier load instead of leaking it.
    delete g_LoadedGameData.options_ini;
    g_LoadedGameData.options_ini = new IniFile(ini_path, true);
    // The hook sees the file before any options are applied from it.
    if (g_LoaderInputServices.ini_opened != nullptr) {
      g_LoaderInputServices.ini_opened(g_LoadedGameData.options_ini);
    }
    LoadSave_ApplyIniOptions(g_LoadedGameData.options_ini);
    Options_ReadIni(g_LoadedGameData.options_ini);
    Options_ReadWindowsSection(g_LoadedGameData.options_ini);
  }
  MM_Free(ini_path);
}

// The game file's name with ".kkdebug" in place of its extension; only a
// "." in the file name itself counts, not one in a folder name.
void LoadDebugFile(const char* path) {
  const char* dot = std::strrchr(path, '.');
  // The later separator of either kind. A dot before it belongs to a folder, so "saves.v2/data"
  // gets no debug file, while "dir/game.win" looks for "dir/game.kkdebug".
  const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
  if (dot == nullptr || (slash != nullptr && dot < slash)) return;
  const size_t keep = size_t(dot - path);
  // sizeof counts the terminator of the suffix.
  auto* debug_path = static_cast<char*>(MM_Alloc(keep + sizeof(".kkdebug")));
  std::memcpy(debug_path, path, keep);
  std::strcpy(debug_path + keep, ".kkdebug");
  if (LoadSave_BundleFileExists(debug_path)) {
    int32_t size = 0;
    if (uint8_t* image = LoadSave_ReadBundleFile(debug_path, &size)) {
      DebugFile_Scan(image, uint64_t(size));
    }
  }
  MM_Free(debug_path);
}

}  // namespace

void DataFile_SetGamePath(const char* path) {
  MM_Free(g_game_path);
  // An empty path counts as none; the copy is owned here.
  g_game_path = path != nullptr && path[0] != '\0' ? String_Duplicate(path) : nullptr;
}

void DataFile_SetDefaultGamePath(const char* path) {
  // Null or empty restores "data.win".
  g_default_game_path = path != nullptr && path[0] != '\0' ? path : "data.win";
}

bool RareraLoadGame() {
  SilentConsole->Output("RareraLoadGame: %s\n", g_game_path != nullptr ? g_game_path : "");
  LinkRecord_Load();
  // The picker is asked only when no path was set.
  if (g_game_path == nullptr && g_LoaderInputServices.pick_game_file != nullptr) {
    g_game_path = g_LoaderInputServices.pick_game_file();
  }
  if (g_game_path == nullptr) {
    // Asked to end while the chooser was open: nothing is missing.
    if (PlatSignals_TerminationRequest() != 0) return false;
    // The player learns which file was looked for, and where.
    const std::string message = "Unable to find game!!: " + g_default_game_path;
    OutputConsole->Output("%s\n", message.c_str());
    Support_ShowMessageBox(message.c_str());
    return false;
  }
  SaveArea_SetGameFile(g_game_path);
  Variable_BuiltIn_InitWorkingDirectory(g_game_path);
  const bool from_bundle = LoadSave_BundleFileExists(g_game_path);
  SilentConsole->Output("RareraLoadGame() - %s\n", g_game_path);
  MM_Free(g_LoadedGameData.game_file);
  // Replaces the name kept from an earlier load.
  g_LoadedGameData.game_file = String_Duplicate(g_game_path);

  LoadOptionsIni(g_game_path);
  LoadDebugFile(g_game_path);

  SilentConsole->Output("Reading File %s\n", g_game_path);
  MemoryManager::PushTag("WAD file");
  // The block holds a zero byte after the file: the end of every text in it,
  // also of one whose terminator linking overwrites.
  int32_t size = 0;
  // A file in the bundle is read from there; any other path is read from the save area.
  uint8_t* image = from_bundle ? LoadSave_ReadBundleFile(g_game_path, &size)
                               : LoadSave_ReadSaveFile(g_game_path, &size);
  MemoryManager::PopTag();
  if (image == nullptr) {
    OutputConsole->Output("FAILED to load File %s\n", g_game_path);
    char message[1024];
    std::snprintf(message, sizeof message, "Unable to find game!!: %s", g_game_path);
    OutputConsole->Output("%s\n", message);
    Support_ShowMessageBox(message);
    return false;
  }
  SilentConsole->Output("Loaded File %s(%d)\n", g_game_path, size);
  // Replaces an image from an earlier load.
  MM_Free(g_LoadedGameData.image);
  g_LoadedGameData.image = image;
  g_LoadedGameData.size = size;

  const DataImage data{image, uint64_t(size)};
  // The magic only gates the platform notice; the container check below checks the length fields,
  // not the magic.
  if (DataFile_HasFormMagic(data)) {
    SilentConsole->Output("IFF wad found\n");
    Platform_OnGameDataLoaded(image, size);
  }
  // A wrong length field would make both passes read nothing and the game
  // start empty: reject the file here instead.
  return DataFile_CheckContainer(data, g_game_path);
}

// First pass: of all chunks, only the string table, variables, code and header are read; empty
// chunks are skipped, and the first chunk that fails ends the pass with false.
bool ReadGameHeader(uint8_t* image, int32_t size) {
  const DataImage data{image, uint64_t(std::max(size, 0))};
  if (!DataFile_CheckContainer(data, "game data")) return false;
  ChunkWalk walk(data);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (chunk.length == 0) continue;
    bool ok = true;
    if (Chunk_Is(chunk, "STRG")) {
      SilentConsole->Output("ID_STRG\n");
      ok = STRG_Load(data, chunk.body, chunk.length);
    } else if (Chunk_Is(chunk, "VARI")) {
      SilentConsole->Output("VARI_Load()\n");
      ok = VARI_Load(data, chunk.body, chunk.length);
    } else if (Chunk_Is(chunk, "CODE")) {
      SilentConsole->Output("Code_Load()\n");
      // Set even in compiled mode, where the code chunk is noted but not kept; FreeGameData clears
      // it.
      g_GameHeaderFlags.has_code_chunk = true;
      if (!g_GameHeaderFlags.compiled_mode) ok = CodeChunk_Set(data, chunk.body, chunk.length);
    } else if (Chunk_Is(chunk, "GEN7") || Chunk_Is(chunk, "GEN8") || Chunk_Is(chunk, "GENL")) {
      SilentConsole->Output("Get Header Information\n");
      ok = GameHeader_ReadFirstPass(data, chunk.body, chunk.length);
    }
    if (!ok) return false;
  }
  return true;
}

bool LoadGameData() {
  SilentConsole->Output("LoadGameData()\n");
  return ProcessGameChunks(g_LoadedGameData.image, g_LoadedGameData.size);
}

// The order matters: the tables are emptied and the options reset before any chunk is read, and
// the global object exists before the walk. New objects go to the last GC generation until the
// walk ends, on failure too.
bool ProcessGameChunks(uint8_t* image, int32_t size) {
  SilentConsole->Output("initialise everything!\n");
  InitTables();
  Option_Reset();
  if (!LinkRecord_DefineVariables()) return false;

  for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) g_GCGenerations[i].number = i;
  GC_SetNewObjectGeneration(GC_GENERATION_COUNT - 1);
  CreateGlobalObject();

  const DataImage data{image, uint64_t(std::max(size, 0))};
  if (image == nullptr || !DataFile_CheckContainer(data, "game data")) {
    GC_SetNewObjectGeneration(0);
    return false;
  }
  bool unknown_seen = false;
  bool malformed = false;
  ChunkWalk walk(data);
  ChunkHeader chunk;
  // A malformed chunk stops the walk; an unknown tag does not.
  while (!malformed && walk.Next(&chunk)) {
    SilentConsole->Output("Process Chunk: %s   %d\n", chunk.tag, int32_t(chunk.length));
    const ChunkEntry* entry = FindChunkEntry(chunk.tag);
    if (entry == nullptr) {
      // The remaining chunks are still read; the load fails at the end.
      uint32_t tag = 0;
      std::memcpy(&tag, chunk.tag, 4);
      // The tag is also printed as its four bytes read as one integer.
      DebugOutputConsole->Output("unknown Chunk %s:%d\n", chunk.tag, int32_t(tag));
      unknown_seen = true;
      continue;
    }
    MemoryManager::PushTag(chunk.tag);
    // An empty chunk of a known tag is skipped without calling any reader.
    if (chunk.length != 0) malformed = !ReadChunk(*entry, data, chunk);
    MemoryManager::PopTag();
  }

  // Links resolve only after every chunk has been read without fault.
  if (!malformed) LinkRecord_Resolve();
  GC_SetNewObjectGeneration(0);
  // One unknown chunk among known ones: all the others are read and linked, yet the result is
  // false.
  return !malformed && !unknown_seen;
}

bool PrepareGame() {
  SilentConsole->Output("Code_Constant_Prepare() \n");
  // Constants are defined before any table is prepared; a failure stops PrepareGame before any
  // table is prepared.
  if (!Code_Constant_Prepare()) {
    OutputConsole->Output("%s\n", "Failed to define the constants.");
    Support_ShowMessageBox("Failed to define the constants.");
    return false;
  }
  for (const ChunkEntry& entry : kChunks) {
    if (!PrepareTable(entry)) return false;
  }
  SilentConsole->Output("Finished PrepareGame() \n");
  return true;
}

bool DataFile_KnowsChunk(const char* tag) { return FindChunkEntry(tag) != nullptr; }

// The registered rows' tables are freed first, then the loader's own. Everything that points into
// the image, such as the string table and language texts, is freed before the image.
void FreeGameData() {
  FreeTables();
  LinkRecord_Free();
  DebugFile_Free();
  Script_Free();
  CodeChunk_Clear();
  GlobChunk_Clear();
  STRG_Free();
  TextureChunks_Free();
  Tags_Free();
  // Its texts point into the image.
  Language_Free();
  Options_Free();
  GameHeader_Reset();
  delete g_LoadedGameData.options_ini;
  MM_Free(g_LoadedGameData.image);
  MM_Free(g_LoadedGameData.game_file);
  // Resets every field, the game-end list among them, to zero.
  g_LoadedGameData = LoadedGameData{};
  // ReadGameHeader sets this flag outside g_LoadedGameData, so it is cleared here for the next
  // load.
  g_GameHeaderFlags.has_code_chunk = false;
}
