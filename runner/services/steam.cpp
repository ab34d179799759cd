// The Steam wrapper's lifecycle over the Steam back end.
#include "runner/services/steam.h"

#include <cstdio>
#include <string>

#include "platform/os/executable_path.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/base/timing.h"
#include "runner/data/game_header.h"
#include "runner/io/load_save.h"
#include "runner/services/steam_ugc.h"
#include "runner/services/steam_user_services.h"
#include "runner/services/steam_userstats.h"

// Set only by a _steamInit that completes, and cleared by shutdown and reset. Steam_Process,
// Steam_Shutdown and Steam_IsInitialised all read it.
bool g_bSteamInitialised = false;
// Stays set after one failed start, so every later Steam_Init returns at once until Steam_Reset
// clears it.
bool SteamInitFailed = false;
// Raised once the game header names a nonzero app id, whether or not the library then starts.
bool SteamEnabled = false;
// Static text naming the last step that failed, or null; Steam_Init prints it when start-up fails.
const char* SteamErrorText = nullptr;
// Raised by any export not found and lowered only by Steam_Reset, never by a later successful
// search.
bool SteamExportMissing = false;
SteamInterfaceRecord* SteamInterfaces = nullptr;

namespace {

// True between a successful Load and Free, so Steam_FreeLib unloads at most once per load.
bool g_module_loaded = false;

// Resolved in this order; SteamAPI_Init is looked up but never called.
constexpr const char* kExports[] = {
    "SteamAPI_Init",          "SteamAPI_InitSafe",           "SteamClient",
    "SteamAPI_RunCallbacks",  "SteamAPI_Shutdown",           "SteamAPI_GetHSteamUser",
    "SteamAPI_GetHSteamPipe", "SteamAPI_RegisterCallback",   "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult", "SteamAPI_UnregisterCallResult",
};

// Pairs a record field with the version text that the client's getter is asked for.
struct InterfaceVersion {
  SteamInterfaceField field;
  const char* version;
};

// The order of fetching, which is not the record's.
constexpr InterfaceVersion kFetchOrder[] = {
    {STEAM_USER, "SteamUser018"},
    {STEAM_FRIENDS, "SteamFriends015"},
    {STEAM_UTILS, "SteamUtils007"},
    {STEAM_MATCHMAKING, "SteamMatchMaking009"},
    {STEAM_MATCHMAKING_SERVERS, "SteamMatchMakingServers002"},
    {STEAM_USER_STATS, "STEAMUSERSTATS_INTERFACE_VERSION011"},
    {STEAM_APPS, "STEAMAPPS_INTERFACE_VERSION007"},
    {STEAM_NETWORKING, "SteamNetworking005"},
    {STEAM_REMOTE_STORAGE, "STEAMREMOTESTORAGE_INTERFACE_VERSION013"},
    {STEAM_SCREENSHOTS, "STEAMSCREENSHOTS_INTERFACE_VERSION002"},
    {STEAM_HTTP, "STEAMHTTP_INTERFACE_VERSION002"},
    {STEAM_UNIFIED_MESSAGES, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001"},
    {STEAM_CONTROLLER, "SteamController003"},
    {STEAM_UGC, "STEAMUGC_INTERFACE_VERSION007"},
    {STEAM_APP_LIST, "STEAMAPPLIST_INTERFACE_VERSION001"},
    {STEAM_MUSIC, "STEAMMUSIC_INTERFACE_VERSION001"},
    {STEAM_MUSIC_REMOTE, "STEAMMUSICREMOTE_INTERFACE_VERSION001"},
    {STEAM_HTML_SURFACE, "STEAMHTMLSURFACE_INTERFACE_VERSION_003"},
    {STEAM_INVENTORY, "STEAMINVENTORY_INTERFACE_V001"},
    {STEAM_VIDEO, "STEAMVIDEO_INTERFACE_V001"},
};

// One second, slept at the very end of Steam_Shutdown.
constexpr int64_t kShutdownWaitMicros = 1000000;

// "steam_appid.txt" beside the program, however long its folder's path.
std::string AppIdFilePath() {
  // The directory text comes from the memory manager, so it is copied into the std::string before
  // being freed.
  char* directory = Path_GetDirectory(GetExecutablePath(), false);
  std::string path = std::string(directory) + "/steam_appid.txt";
  MM_Free(directory);
  return path;
}

// A failed open is only logged; start-up goes on without the file.
void WriteAppIdFile(const std::string& path, int32_t app_id) {
  FILE* file = LoadSave_fopenUTF8(path.c_str(), "wb");
  if (file == nullptr) {
    DebugOutputConsole->Output("Failed to open %s\n", path.c_str());
    return;
  }
  std::fprintf(file, "%d", app_id);
  std::fclose(file);
}

}  // namespace

// Attempts start-up at most once: after either a success or a failure, each later call only logs
// and returns.
void Steam_Init() {
  if (g_bSteamInitialised || SteamInitFailed) {
    DebugOutputConsole->Output("Steam already initialised\n");
    return;
  }
  const int32_t app_id = g_GameHeader.steam_app_id;
  // An id of 0 means no Steam: nothing is loaded, no file is written and SteamEnabled stays false.
  if (app_id == 0) return;
  const std::string path = AppIdFilePath();
  DebugOutputConsole->Output("steamfile:%s\n", path.c_str());
  SteamEnabled = true;
  // A negative id writes no app id file and only logs the magnitude; for example, -5 logs appId 5.
  if (app_id < 0) {
    // Widened first: the smallest id has no 32-bit magnitude.
    DebugOutputConsole->Output("Steam being initialised with appId %lld\n",
                               static_cast<long long>(-int64_t(app_id)));
  } else {
    // A positive id is written as decimal text before the library loads; for example, 1234 becomes
    // the four characters 1234.
    WriteAppIdFile(path, app_id);
  }
  DebugOutputConsole->Output("Steam_Init\n");
  // Loading and export resolution come first, and either failure skips _steamInit entirely.
  if (!LoadSteamLib()) {
    DebugOutputConsole->Output("Failed LoadSteamLib() call: %s\n",
                               SteamErrorText != nullptr ? SteamErrorText : "");
  } else {
    const bool started = _steamInit();
    DebugOutputConsole->Output("Steam_Init\n");
    if (started) {
      DebugOutputConsole->Output("LoadSteamLib and _steamInit both ok\n");
      return;
    }
  }
  // Every failing path ends here: the failure becomes permanent for the process and the library is
  // unloaded again.
  SteamInitFailed = true;
  if (SteamErrorText != nullptr) {
    DebugOutputConsole->Output("SteamInit failed: %s\n", SteamErrorText);
  } else {
    DebugOutputConsole->Output("SteamInit failed with no msg\n");
  }
  Steam_FreeLib();
}

// The module flag is raised before exports are resolved, so a failed resolve still lets
// Steam_FreeLib unload the library.
bool LoadSteamLib() {
  int32_t error = 0;
  if (!Steam_Backend()->Load(&error)) {
    DebugOutputConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", error);
    SteamErrorText = "Error loading steam_api.dll";
    return false;
  }
  g_module_loaded = true;
  const bool resolved = Steam_ResolveExports();
  if (!resolved) SteamErrorText = "Failed to find steam api functions";
  return resolved;
}

// Tries every name in kExports and logs each missing one, rather than stopping at the first miss.
bool Steam_ResolveExports() {
  for (const char* name : kExports) {
    int32_t error = 0;
    if (Steam_Backend()->FindExport(name, &error)) continue;
    DebugOutputConsole->Output("ERROR: Failed to find function %s error %d\n", name, error);
    SteamExportMissing = true;
  }
  // Because the flag is never lowered here, any earlier miss makes this return false even if every
  // name is now found.
  return !SteamExportMissing;
}

// Does nothing without a successful load, so both the failure path and shutdown can call it; a
// second call is a no-op.
void Steam_FreeLib() {
  if (!g_module_loaded) return;
  Steam_Backend()->Free();
  g_module_loaded = false;
}

// Starts the API, fills the interface record, sets the warning hook and starts each sub-wrapper.
// Only a failed InitSafe makes it return false.
bool _steamInit() {
  SteamBackend* steam = Steam_Backend();
  if (!steam->InitSafe()) {
    SteamErrorText = "SteamAPI_InitSafe() failed";
    return false;
  }
  // Value-initialised, so every field starts null; later starts reuse the same record.
  if (SteamInterfaces == nullptr) SteamInterfaces = new SteamInterfaceRecord{};
  // A missing interface leaves it and the later ones null; start-up goes on.
  Steam_FetchInterfaces(SteamInterfaces);
  // The hook is set only when a client exists; Steam_DebugPrint passes Steam's text through
  // without formatting it.
  if (steam->HasClient()) steam->SetWarningMessageHook(Steam_DebugPrint);
  // The sub-wrappers read SteamInterfaces, so they can start only after the fetch.
  Steam_UserStats_Init();
  Steam_RemoteStorage_Init();
  Steam_Screenshots_Init();
  Steam_Friends_Init();
  Steam_UGC_Init();
  // Raised last, so Steam_IsInitialised is still false while the sub-wrappers start;
  // Steam_UGC_Init therefore reads the record directly.
  g_bSteamInitialised = true;
  return true;
}

// Fetches in kFetchOrder and stores each answer before testing it. The first missing interface is
// recorded as null, and fetching stops there. For example, a null matchmaking-servers interface
// leaves user stats unfetched, even though user stats has the earlier record slot.
bool Steam_FetchInterfaces(SteamInterfaceRecord* record) {
  SteamBackend* steam = Steam_Backend();
  if (!steam->HasClient()) return false;
  const int32_t user = steam->GetHSteamUser();
  const int32_t pipe = steam->GetHSteamPipe();
  for (const InterfaceVersion& entry : kFetchOrder) {
    void* found = steam->GetInterface(entry.field, user, pipe, entry.version);
    record->fields[entry.field] = found;
    if (found == nullptr) return false;
  }
  return true;
}

void Steam_DebugPrint(int32_t /*severity*/, const char* text) {
  DebugOutputConsole->Output("%s", text);
}

bool Steam_IsInitialised() { return g_bSteamInitialised; }

// The Steam frame stage's pump: nothing happens before a successful start; after that, Steam's
// callbacks run and then any pending stats store.
void Steam_Process() {
  if (!g_bSteamInitialised) return;
  Steam_Backend()->RunCallbacks();
  Steam_StoreStatsIfPending();
}

// The sub-wrappers shut down while the API is still up, because destroying their callback objects
// unregisters them through the back end. The API then shuts down before the library is freed.
void Steam_Shutdown() {
  if (!g_bSteamInitialised) {
    OutputConsole->Output("Not shutting down steam as it is not initialised\n");
    return;
  }
  // The numbered lines mark the stages of the shutdown order.
  OutputConsole->Output("Steam_Shutdown1\n");
  Steam_UserStats_Shutdown();
  OutputConsole->Output("Steam_Shutdown2\n");
  Steam_RemoteStorage_Shutdown();
  OutputConsole->Output("Steam_Shutdown3\n");
  Steam_Screenshots_Shutdown();
  OutputConsole->Output("Steam_Shutdown4\n");
  Steam_Friends_Shutdown();
  OutputConsole->Output("Steam_Shutdown5\n");
  Steam_UGC_Shutdown();
  OutputConsole->Output("Steam_Shutdown6\n");
  Steam_Backend()->ShutdownApi();
  OutputConsole->Output("Steam_Shutdown7\n");
  // From here on, Steam_Process and any further Steam_Shutdown do nothing.
  g_bSteamInitialised = false;
  OutputConsole->Output("Steam_Shutdown8\n");
  Steam_FreeLib();
  OutputConsole->Output("Steam_Shutdown9\n");
  Timing_SleepPrecise(kShutdownWaitMicros);
}

// Returns the wrapper to its starting state without calling the API's shutdown or freeing the
// library; the module flag is simply cleared.
void Steam_Reset() {
  Steam_UserStats_Shutdown();
  Steam_RemoteStorage_Shutdown();
  Steam_Screenshots_Shutdown();
  Steam_Friends_Shutdown();
  Steam_UGC_Shutdown();
  LeaderboardPostId = 1;
  g_bSteamInitialised = false;
  SteamInitFailed = false;
  SteamEnabled = false;
  SteamErrorText = nullptr;
  SteamExportMissing = false;
  g_module_loaded = false;
  // The record is deleted too, so the next start allocates a fresh one with every field null.
  delete SteamInterfaces;
  SteamInterfaces = nullptr;
}
