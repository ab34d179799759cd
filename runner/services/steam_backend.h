// What the Steam wrapper asks of the Steam client library: loading it and
// its exports, starting the API, the interfaces by version, the warning
// hook, the per-frame callbacks and the API's shutdown. The runner never
// loads the library itself: its back end answers that the library is
// absent. Tests put a fake in its place.
#pragma once

#include <cstdint>

// The interface fields of the wrapper's record, in record order.
enum SteamInterfaceField : int32_t {
  STEAM_USER,
  STEAM_FRIENDS,
  STEAM_UTILS,
  STEAM_MATCHMAKING,
  STEAM_USER_STATS,
  STEAM_APPS,
  STEAM_MATCHMAKING_SERVERS,
  STEAM_NETWORKING,
  STEAM_REMOTE_STORAGE,
  STEAM_SCREENSHOTS,
  STEAM_HTTP,
  STEAM_UNIFIED_MESSAGES,
  STEAM_CONTROLLER,
  STEAM_UGC,
  STEAM_APP_LIST,
  STEAM_MUSIC,
  STEAM_MUSIC_REMOTE,
  STEAM_HTML_SURFACE,
  STEAM_INVENTORY,
  STEAM_VIDEO,
  STEAM_INTERFACE_COUNT,
};

class SteamBackend {
 public:
  virtual ~SteamBackend();
  // The library beside the program; false with the system's error code.
  virtual bool Load(int32_t* error) = 0;
  // One export by its exact name; false with the system's error code.
  virtual bool FindExport(const char* name, int32_t* error) = 0;
  virtual void Free() = 0;
  // SteamAPI_InitSafe.
  virtual bool InitSafe() = 0;
  // SteamClient() gave a client.
  virtual bool HasClient() = 0;
  virtual int32_t GetHSteamUser() = 0;
  virtual int32_t GetHSteamPipe() = 0;
  // The client's getter of that field with the version text (the utils
  // getter takes no user); null when the client lacks that version.
  virtual void* GetInterface(SteamInterfaceField field, int32_t user, int32_t pipe,
                             const char* version) = 0;
  virtual void SetWarningMessageHook(void (*hook)(int32_t severity, const char* text)) = 0;
  virtual void RunCallbacks() = 0;
  virtual void ShutdownApi() = 0;
};

// The back end in use; the runner's own answers "absent".
SteamBackend* Steam_Backend();
// Null goes back to the runner's own. The caller keeps ownership.
void Steam_SetBackend(SteamBackend* backend);
