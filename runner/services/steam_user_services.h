// The smaller Steam services scripts call directly: files in the user's
// Steam cloud, persona names and the overlay, screenshots taken through
// Steam, and queries of the user, the app id and the game languages.
#pragma once

#include <cstdint>
#include <string>

// Forward declarations are enough because the builtins take these only by reference or pointer.
struct RValue;
class CInstance;

// Each Init pairs with the Shutdown after it; every Init reads SteamInterfaces directly, so it
// must be set first, and every Shutdown frees what its Init created.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();

// 1 when the cloud write succeeds, 0 otherwise; size counts bytes of data.
int32_t Steam_FileWrite(const char* name, const char* data, int32_t size);
// Reads the local file from the save area, or else the program's files, and stores it in the cloud
// as cloud_name.
int32_t Steam_FileWriteFile(const char* cloud_name, const char* local_name);
// Empty when the file cannot be read.
std::string Steam_FileRead(const char* name);
// 1 means the share call was issued; its result reaches only the debug console.
int32_t Steam_FileShare(const char* name);
// Returns the id placed in any map posted for this lookup.
int32_t Steam_GetUserPersonaName(uint64_t user);
// Index 0 to 5 picks a dialog; any other index gives 0.
int32_t Steam_ActivateOverlay(int32_t index);
// 1 once for each screenshot request, then 0 until the next.
int32_t Steam_IsScreenshotRequested();
// -1 when the local file cannot be found, otherwise Steam's screenshot handle.
double Steam_SendScreenshot(const char* name, int32_t width, int32_t height);

// Script builtins: each reads its arguments from args by position and writes its answer into
// result; the two instance pointers and the count are not read.
void F_SteamFileWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileWriteFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFilePersisted(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamFileShare(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamGetQuotaTotal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamGetQuotaFree(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamIsCloudEnabledForAccount(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamIsCloudEnabledForApp(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamGetPersonaName(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamGetUserPersonaName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamActivateOverlay(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamActivateOverlayBrowser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamActivateOverlayStore(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamActivateOverlayUser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamIsOverlayEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamIsOverlayActivated(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamIsScreenshotRequested(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamSendScreenshot(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamIsUserLoggedOn(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamGetUserSteamId(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamGetUserAccountId(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamGetAppId(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamCurrentGameLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
void F_SteamAvailableLanguages(RValue& result, CInstance*, CInstance*, int32_t, RValue*);
