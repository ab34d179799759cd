// The platform services the platform builtins call: the user's language
// and region, the OS version, the network state, and the services this
// platform answers with neutral values.
#pragma once

#include <cstdint>

// The language code of the user's locale through the table of primary
// language identifiers (the first row of the locale language's identifier
// wins, so Upper Sorbian gives "dsb"); "--" when none matches. Constant.
const char* Platform_GetLanguage();
// The table's code for the identifier, or "--".
const char* Platform_LanguageOf(int32_t primary_language);
// The primary language identifier of a language code, or -1.
int32_t Platform_LanguageId(const char* code);
// The locale's two-letter country code (a new text); empty without one.
char* Platform_GetRegion();
// The kernel version as major * 65536 + minor, or -1.
int32_t Platform_GetOSVersion();
bool Platform_IsNetworkConnected();
// The user-name prefix of the achievement cache's file name.
const char* Platform_GetDefaultUserName();

// Neutral answers of services this platform does not have.
int32_t Platform_GetDeviceType();  // -1
int32_t Platform_GetCPUDetails();  // 0
int32_t Platform_LeaveRating();    // 0
void Platform_SetPowerSave();
void Platform_SetOrientationLock(int32_t allow_landscape, int32_t allow_portrait, int32_t locked);
int32_t Platform_GetOrientation();  // 0
void Platform_OSConstantsHook();
void Platform_TickHook();
void Platform_VirtualButtonsHook();
void Platform_ShutdownAchievements();
