// The Steam wrapper's start-up, per-frame pump and shutdown. Steam is on
// only when the game data names an app id and the library starts; without
// it every steam_* builtin answers its not-initialised value and the game
// runs on.
#pragma once

#include <cstdint>

#include "runner/services/steam_backend.h"

struct SteamInterfaceRecord {
  void* fields[STEAM_INTERFACE_COUNT];  // by SteamInterfaceField
};

extern bool g_bSteamInitialised;
extern bool SteamInitFailed;
extern bool SteamEnabled;
extern const char* SteamErrorText;
extern bool SteamExportMissing;
// Allocated by the first successful start; kept across shutdowns.
extern SteamInterfaceRecord* SteamInterfaces;

// The Steam builtin group: starts Steam, then registers the 81 rows.
void InitSteamFunctions();
// One start-up attempt; a failed one is final for the process.
void Steam_Init();
bool LoadSteamLib();
bool Steam_ResolveExports();
void Steam_FreeLib();
bool _steamInit();
bool Steam_FetchInterfaces(SteamInterfaceRecord* record);
// Steam's warnings: the text as it is, never as a format.
void Steam_DebugPrint(int32_t severity, const char* text);
bool Steam_IsInitialised();
void Steam_Process();
void Steam_Shutdown();

// Off, not failed, nothing loaded, no record.
void Steam_Reset();
