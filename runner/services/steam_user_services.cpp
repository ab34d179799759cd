/*
 * Exposes Steam cloud files, persona names, the overlay, screenshots and user and app queries to
 * scripts as builtins that write their answer into an RValue. Each builtin first checks that the
 * interface it needs is reachable through the Get helpers, which give null until Steam is
 * initialised; if it is not, the builtin answers a fixed not-initialised value such as -1, 0 or an
 * empty string. The Init functions create the callback holders that record overlay and
 * screenshot-request state, and the matching Shutdown functions free them. File shares and
 * persona-name lookups finish later, through a self-deleting result handler or a posted async
 * event map.
 */
#include "runner/services/steam_user_services.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/load_save.h"
#include "runner/io/request_context.h"
#include "runner/services/steam.h"
#include "runner/services/steam_callbacks.h"

namespace {

// Event type passed to Async_CreateEventWithMap for the persona-name map.
constexpr int32_t kSteamEvent = 69;
// Bitmask for SetSyncPlatforms; -1 has every bit set, so a written file is marked for all
// platforms.
constexpr int32_t kAllPlatforms = -1;
// Size of every resolved local path buffer; the LoadSave map calls are given this as their limit.
constexpr int32_t kPathSize = 1024;
// Indexed by Steam_ActivateOverlay's 0 to 5 argument, so index 3 opens "Settings"; the bound check
// there must follow this table's length.
constexpr const char* kOverlayDialogNames[] = {"Friends",  "Community",         "Players",
                                               "Settings", "OfficialGameGroup", "Achievements"};

// Gives null before Steam is initialised or while the interface table is absent, so one null test
// covers both; the slot itself may also be null.
template <class Interface>
Interface* Get(SteamInterfaceField field) {
  if (!g_bSteamInitialised || SteamInterfaces == nullptr) return nullptr;
  return static_cast<Interface*>(SteamInterfaces->fields[field]);
}
// One getter per interface slot, each going through Get so all of them share the initialised
// check.
ISteamRemoteStorage* Storage() { return Get<ISteamRemoteStorage>(STEAM_REMOTE_STORAGE); }
ISteamFriends* Friends() { return Get<ISteamFriends>(STEAM_FRIENDS); }
ISteamUser* User() { return Get<ISteamUser>(STEAM_USER); }
ISteamUtils* Utils() { return Get<ISteamUtils>(STEAM_UTILS); }
ISteamScreenshots* Screenshots() { return Get<ISteamScreenshots>(STEAM_SCREENSHOTS); }
ISteamApps* Apps() { return Get<ISteamApps>(STEAM_APPS); }

// Created by Steam_RemoteStorage_Init only when remote storage exists, and freed at shutdown.
class RemoteStorageCallbacks {
 public:
  CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> published;
};

// Registers for overlay activation as it is built, so overlay_active follows Steam from
// Steam_Friends_Init until Steam_Friends_Shutdown; F_SteamIsOverlayActivated reads the flag.
class CSteamFriendsCallbacks {
 public:
  CSteamFriendsCallbacks() : activated_(this, &CSteamFriendsCallbacks::OnOverlayActivated) {}
  bool overlay_active = false;

 private:
  // Any nonzero active value counts as the overlay being shown.
  void OnOverlayActivated(GameOverlayActivated_t* activated) {
    overlay_active = activated->active != 0;
    DebugOutputConsole->Output(overlay_active ? "Steam overlay now active\n"
                                              : "Steam overlay now inactive\n");
  }
  CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> activated_;
};

// Holds a latched flag that Steam sets; Steam_IsScreenshotRequested reads and clears it, so each
// request is reported once.
class ScreenshotCallbacks {
 public:
  ScreenshotCallbacks() : requested_(this, &ScreenshotCallbacks::OnScreenshotRequested) {}
  bool screenshot_requested = false;

 private:
  void OnScreenshotRequested(ScreenshotRequested_t*) { screenshot_requested = true; }
  CCallback<ScreenshotCallbacks, ScreenshotRequested_t> requested_;
};

// Freed after its result, and at shutdown while still awaited.
class CFileShareResultHandler;
// Every live share handler, kept so Steam_RemoteStorage_Shutdown can free those whose result never
// arrived.
std::vector<CFileShareResultHandler*> g_shares;

class CFileShareResultHandler {
 public:
  // Registers in g_shares before arming the call result, so the handler is on the list from the
  // moment Steam can answer.
  explicit CFileShareResultHandler(SteamAPICall_t call) {
    g_shares.push_back(this);
    result_.Set(call, this, &CFileShareResultHandler::OnFileShared);
  }
  // Both ways a handler dies, its own callback or shutdown, pass through here, which keeps
  // g_shares exact and lets the shutdown loop end.
  ~CFileShareResultHandler() { std::erase(g_shares, this); }
  CFileShareResultHandler(const CFileShareResultHandler&) = delete;
  CFileShareResultHandler& operator=(const CFileShareResultHandler&) = delete;

 private:
  // Logs the outcome and then frees itself, so handlers must be heap-allocated and nothing may
  // touch one after its result.
  void OnFileShared(RemoteStorageFileShareResult_t* shared, bool io_failure) {
    if (io_failure) {
      DebugOutputConsole->Output("File share failed : IO Failure\n");
    } else if (shared->result == kSteamResultOK) {
      DebugOutputConsole->Output("File share success\n");
    } else {
      DebugOutputConsole->Output("File share failed with error: %d\n", shared->result);
    }
    delete this;
  }
  CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> result_;
};

// Each holder is null until its Init creates it and null again after its Shutdown; readers test
// for null before use.
RemoteStorageCallbacks* g_remote_storage = nullptr;
CSteamFriendsCallbacks* g_friends = nullptr;
ScreenshotCallbacks* g_screenshots = nullptr;

// The save area first, then the program's own files; false when neither
// has the name.
bool ResolveLocal(const char* name, char (&path)[kPathSize]) {
  // Starts empty so that a map call which writes nothing makes the check at the end return false.
  path[0] = '\0';
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path, kPathSize, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path, kPathSize, name);
  } else {
    return false;
  }
  // True only when mapping produced a non-empty path.
  return path[0] != '\0';
}

// A null text becomes the empty string, so the result is always a string.
void SetText(RValue& result, const char* text) { RValue_SetString(&result, text != nullptr ? text : ""); }

}  // namespace

// Reads the slot directly, so SteamInterfaces must be set before this is called; a missing remote
// storage leaves g_remote_storage null.
void Steam_RemoteStorage_Init() {
  if (SteamInterfaces->fields[STEAM_REMOTE_STORAGE] == nullptr) return;
  g_remote_storage = new RemoteStorageCallbacks();
}

// Deleting the last handler erases it from g_shares in its destructor, so the loop shrinks the
// vector until it is empty.
void Steam_RemoteStorage_Shutdown() {
  delete g_remote_storage;
  g_remote_storage = nullptr;
  while (!g_shares.empty()) delete g_shares.back();
}

void Steam_Screenshots_Init() {
  // HookScreenshots(true) makes Steam report screenshot requests through ScreenshotRequested
  // callbacks instead of capturing them itself; the flag holder is built first so no request is
  // missed.
  auto* screenshots = static_cast<ISteamScreenshots*>(SteamInterfaces->fields[STEAM_SCREENSHOTS]);
  if (screenshots == nullptr) return;
  g_screenshots = new ScreenshotCallbacks();
  screenshots->HookScreenshots(true);
}

// After this Steam_IsScreenshotRequested answers 0 because the holder is null.
void Steam_Screenshots_Shutdown() {
  delete g_screenshots;
  g_screenshots = nullptr;
}

// A missing friends interface leaves g_friends null, and overlay activation then reads as 0.
void Steam_Friends_Init() {
  if (SteamInterfaces->fields[STEAM_FRIENDS] == nullptr) return;
  g_friends = new CSteamFriendsCallbacks();
}

void Steam_Friends_Shutdown() {
  delete g_friends;
  g_friends = nullptr;
}

// Forgets the old cloud copy, writes, and only after a successful write marks the file to sync
// everywhere; returns 1 on success and 0 on a failed write. Callers must have checked Storage()
// first.
int32_t Steam_FileWrite(const char* name, const char* data, int32_t size) {
  ISteamRemoteStorage* storage = Storage();
  storage->FileForget(name);
  if (!storage->FileWrite(name, data, size)) return 0;
  storage->SetSyncPlatforms(name, kAllPlatforms);
  return 1;
}

// Finds the local file through ResolveLocal, reads it whole and writes it to the cloud under
// cloud_name; any failure along the way logs and returns 0.
int32_t Steam_FileWriteFile(const char* cloud_name, const char* local_name) {
  char path[kPathSize];
  if (!ResolveLocal(local_name, path)) {
    DebugOutputConsole->Output("Failed to find local file %s\n", local_name);
    return 0;
  }
  FILE* file = LoadSave_fopenUTF8(path, "rb");
  if (file == nullptr) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return 0;
  }
  // The length comes from seeking to the end and reading the position back, then the file is
  // rewound for the read.
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // Rejects a failed ftell (-1) and any length that would not fit an int32 once the extra
  // terminator byte is added.
  if (length < 0 || length > INT32_MAX - 1) {
    std::fclose(file);
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return 0;
  }
  // One extra zeroed byte follows the data; only the bytes actually read are written, so a short
  // read writes fewer.
  std::vector<char> block(size_t(length) + 1, '\0');
  const size_t read = std::fread(block.data(), 1, size_t(length), file);
  std::fclose(file);
  return Steam_FileWrite(cloud_name, block.data(), int32_t(read));
}

// Returns the cloud file's text up to its first zero byte, since the string is built from a C
// string; for a five-byte file "ab", zero, "cd" the answer is "ab". The extra zeroed byte
// guarantees termination.
std::string Steam_FileRead(const char* name) {
  ISteamRemoteStorage* storage = Storage();
  if (!storage->FileExists(name)) {
    DebugOutputConsole->Output("File read failed: file does not exist\n");
    return {};
  }
  const int32_t size = storage->GetFileSize(name);
  // A zero or negative size gives the empty string.
  if (size <= 0) return {};
  std::vector<char> block(size_t(size) + 1, '\0');
  // A short read gives the empty string rather than partial text.
  if (storage->FileRead(name, block.data(), size) < size) return {};
  return std::string(block.data());
}

// Needs a logged-on user and an existing cloud file; returns 1 once the share call is issued, not
// when it succeeds. The handler frees itself on its result, or at Steam_RemoteStorage_Shutdown.
int32_t Steam_FileShare(const char* name) {
  if (!User()->BLoggedOn()) {
    DebugOutputConsole->Output("File share failed: must be logged on\n");
    return 0;
  }
  if (!Storage()->FileExists(name)) {
    DebugOutputConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
    return 0;
  }
  DebugOutputConsole->Output("Uploading %s to cloud...\n", name);
  new CFileShareResultHandler(Storage()->FileShare(name));
  return 1;
}

// When RequestUserInformation returns true Steam still has to fetch the name, so only a fresh id
// is returned and no event is posted here. Otherwise the known name goes out at once in a map
// tagged "user_persona_name" with that id.
int32_t Steam_GetUserPersonaName(uint64_t user) {
  ISteamFriends* friends = Friends();
  if (friends->RequestUserInformation(user, true)) return HttpRequests_TakeId();
  const char* name = friends->GetFriendPersonaName(user);
  // An id of its own: the next request must not be given the same one.
  const int32_t id = HttpRequests_TakeId();
  const int32_t map = DsMap_CreateWithPairs(3, "id", double(id), nullptr, "event_type", 0.0,
                                            "user_persona_name", "persona_name", 0.0,
                                            name != nullptr ? name : "");
  // The Steam id is added as an int64 so all 64 bits survive; a double holds only 53 bits exactly.
  DsMap_AddInt64(map, "steamid", int64_t(user));
  Async_CreateEventWithMap(map, kSteamEvent);
  return id;
}

// Returns 1 when a dialog was opened and 0 when friends is missing or the index is outside 0 to 5.
int32_t Steam_ActivateOverlay(int32_t index) {
  ISteamFriends* friends = Friends();
  if (friends == nullptr || index < 0 || index > 5) return 0;
  friends->ActivateGameOverlay(kOverlayDialogNames[index]);
  return 1;
}

// Answers 1 once per request and clears the flag, so the next call answers 0 until Steam asks
// again.
int32_t Steam_IsScreenshotRequested() {
  if (g_screenshots == nullptr || !g_screenshots->screenshot_requested) return 0;
  g_screenshots->screenshot_requested = false;
  return 1;
}

// The screenshot file is found like a local upload, the save area first; -1 when it is missing,
// otherwise Steam's handle for the new library entry.
double Steam_SendScreenshot(const char* name, int32_t width, int32_t height) {
  char path[kPathSize];
  if (!ResolveLocal(name, path)) {
    DebugOutputConsole->Output("steam_send_screenshot: failed to find file %s\n", name);
    return -1;
  }
  return double(Screenshots()->AddScreenshotToLibrary(path, nullptr, width, height));
}

// With Steam off, or the interface a row needs missing, the row answers
// its not-initialised value.
#define STEAM_NEEDS(interface, not_initialised) \
  if ((interface) == nullptr) return not_initialised

// The byte count is clamped to between 0 and the text's length, so for text "hello" a size of 99
// writes 5 bytes and -3 writes none; strlen is capped first so it fits an int32.
void F_SteamFileWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  const char* text = Arg_GetString(args, 1);
  // Never past the text, whatever size is asked for.
  const int32_t length = int32_t(std::min<size_t>(std::strlen(text), INT32_MAX));
  const int32_t size = std::clamp(Arg_GetInt32(args, 2), 0, length);
  RValue_SetReal(&result, Steam_FileWrite(Arg_GetString(args, 0), text, size));
}

// -1 when storage is missing; otherwise 1 or 0 from Steam_FileWriteFile.
void F_SteamFileWriteFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Steam_FileWriteFile(Arg_GetString(args, 0), Arg_GetString(args, 1)));
}

// A missing or unreadable file gives the same empty string as Steam being off.
void F_SteamFileRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), SetText(result, ""));
  SetText(result, Steam_FileRead(Arg_GetString(args, 0)).c_str());
}

// The file builtins answer 1 or 0 for Steam's answer, and -1 when remote storage is missing.
void F_SteamFileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Storage()->FileDelete(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_SteamFileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Storage()->FileExists(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_SteamFilePersisted(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Storage()->FilePersisted(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_SteamFileSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  // Steam's size goes back unchanged.
  RValue_SetReal(&result, Storage()->GetFileSize(Arg_GetString(args, 0)));
}

// User is checked too because Steam_FileShare asks whether the user is logged on.
void F_SteamFileShare(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  STEAM_NEEDS(User(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Steam_FileShare(Arg_GetString(args, 0)));
}

// A quota Steam cannot tell is reported as 0 bytes.
void F_SteamGetQuotaTotal(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // A failed GetQuota reports 0 even if Steam wrote a value before failing.
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  uint64_t total = 0;
  uint64_t available = 0;
  if (!Storage()->GetQuota(&total, &available)) total = 0;
  RValue_SetReal(&result, double(total));
}

// Same rule as the total: a failed query reports 0 free bytes.
void F_SteamGetQuotaFree(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  uint64_t total = 0;
  uint64_t available = 0;
  if (!Storage()->GetQuota(&total, &available)) available = 0;
  RValue_SetReal(&result, double(available));
}

void F_SteamIsCloudEnabledForAccount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Storage()->IsCloudEnabledForAccount() ? 1 : 0);
}

void F_SteamIsCloudEnabledForApp(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Storage(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Storage()->IsCloudEnabledForApp() ? 1 : 0);
}

// Three answers: the empty string with Steam off, "Unknown" without the friends interface, else
// the user's persona name.
void F_SteamGetPersonaName(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!g_bSteamInitialised) return SetText(result, "");
  SetText(result, Friends() != nullptr ? Friends()->GetPersonaName() : "Unknown");
}

// The int64 argument is reinterpreted as unsigned, so a full Steam id passes through bit for bit.
void F_SteamGetUserPersonaName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Friends(), RValue_SetReal(&result, 0));
  RValue_SetReal(&result, Steam_GetUserPersonaName(uint64_t(Arg_GetInt64(args, 0))));
}

void F_SteamActivateOverlay(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // -1 only with Steam off; a missing friends interface or a bad index gives 0 from
  // Steam_ActivateOverlay.
  if (!g_bSteamInitialised) return RValue_SetReal(&result, -1);
  RValue_SetReal(&result, Steam_ActivateOverlay(Arg_GetInt32(args, 0)));
}

void F_SteamActivateOverlayBrowser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Friends(), RValue_SetReal(&result, 0));
  Friends()->ActivateGameOverlayToWebPage(Arg_GetString(args, 0));
  RValue_SetReal(&result, 1);
}

void F_SteamActivateOverlayStore(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Friends(), RValue_SetReal(&result, 0));
  // The argument is the app id whose store page opens.
  Friends()->ActivateGameOverlayToStore(uint32_t(Arg_GetInt32(args, 0)), 0);
  RValue_SetReal(&result, 1);
}

void F_SteamActivateOverlayUser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Friends(), RValue_SetReal(&result, 0));
  // The first argument names the dialog and the second is the target user's Steam id.
  Friends()->ActivateGameOverlayToUser(Arg_GetString(args, 0), uint64_t(Arg_GetInt64(args, 1)));
  RValue_SetReal(&result, 1);
}

// -1 only with Steam off; a missing utils interface answers 0.
void F_SteamIsOverlayEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!g_bSteamInitialised) return RValue_SetReal(&result, -1);
  RValue_SetReal(&result, Utils() != nullptr && Utils()->IsOverlayEnabled() ? 1 : 0);
}

// Reads the flag kept by the overlay callback; 0 when the callback holder was never created.
void F_SteamIsOverlayActivated(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!g_bSteamInitialised) return RValue_SetReal(&result, -1);
  RValue_SetReal(&result, g_friends != nullptr && g_friends->overlay_active ? 1 : 0);
}

// Clears the request as it reports it, through Steam_IsScreenshotRequested.
void F_SteamIsScreenshotRequested(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!g_bSteamInitialised) return RValue_SetReal(&result, -1);
  RValue_SetReal(&result, Steam_IsScreenshotRequested());
}

// -1 both for a missing interface and for a file that cannot be found.
void F_SteamSendScreenshot(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  STEAM_NEEDS(Screenshots(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, Steam_SendScreenshot(Arg_GetString(args, 0), Arg_GetInt32(args, 1),
                                               Arg_GetInt32(args, 2)));
}

// 1 or 0 for the user's logon state, -1 when the user interface is missing.
void F_SteamIsUserLoggedOn(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(User(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, User()->BLoggedOn() ? 1 : 0);
}

// Set as an int64 so the 64-bit id keeps every bit.
void F_SteamGetUserSteamId(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(User(), RValue_SetInt64(&result, -1));
  RValue_SetInt64(&result, int64_t(User()->GetSteamID()));
}

void F_SteamGetUserAccountId(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(User(), RValue_SetReal(&result, -1));
  // The cast keeps the low 32 bits of the 64-bit Steam id.
  RValue_SetReal(&result, double(uint32_t(User()->GetSteamID())));
}

// The app id reported by the running Steam client.
void F_SteamGetAppId(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Utils(), RValue_SetReal(&result, -1));
  RValue_SetReal(&result, double(Utils()->GetAppID()));
}

void F_SteamCurrentGameLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Apps(), SetText(result, ""));
  // A null answer from Steam becomes the empty string through SetText.
  SetText(result, Apps()->GetCurrentGameLanguage());
}

void F_SteamAvailableLanguages(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  STEAM_NEEDS(Apps(), SetText(result, ""));
  // A null answer from Steam becomes the empty string.
  SetText(result, Apps()->GetAvailableGameLanguages());
}
