// What the Steam wrapper asks of the Steam client library: loading it and
// its exports, starting the API, the interfaces by version, the warning
// hook, the per-frame callbacks and the API's shutdown. The runner never
// loads the library itself: its back end answers that the library is
// absent. Tests put a fake in its place.
#pragma once

#include <cstdint>

using SteamAPICall_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;

// What Steam calls when a callback or the result of an asynchronous call
// arrives; the templates in steam_callbacks.h derive from it.
class CCallbackBase {
 public:
  // The id is fixed at construction; both templates pass their structure's k_iCallback.
  explicit CCallbackBase(int32_t callback_id) : m_iCallback(callback_id) {}
  // Copies are refused: the back end is handed this object's address, and a copy would carry the
  // registered flag without being registered itself.
  CCallbackBase(const CCallbackBase&) = delete;
  CCallbackBase& operator=(const CCallbackBase&) = delete;
  // Called with a call result: the parameters, whether the call failed in transport, and the
  // handle of the call it answers.
  virtual void Run(void* parameters, bool io_failure, SteamAPICall_t call) = 0;
  // Called for a plain callback, with only the parameters.
  virtual void Run(void* parameters) = 0;
  // Both templates answer sizeof of their parameter structure.
  virtual int32_t GetCallbackSizeBytes() = 0;

  // Set by CCallback when it registers, and tested by CCallbackImpl's destructor to decide whether
  // to unregister.
  static constexpr uint8_t kRegistered = 1;
  static constexpr uint8_t kGameServer = 2;
  // A bit set of the flags above; it is zero until registration.
  uint8_t m_nCallbackFlags = 0;
  int32_t m_iCallback;

 protected:
  // Protected, so code outside the hierarchy cannot delete through a CCallbackBase pointer.
  virtual ~CCallbackBase() = default;
};

// The Steam structures the wrapper receives, with their callback ids.
struct UserStatsReceived_t {
  // Each k_iCallback is the id the templates register or wait with. The raw pointer Steam passes
  // is cast straight to the structure, so field order and types must match what arrives.
  static constexpr int32_t k_iCallback = 1101;
  uint64_t game_id;
  // Steam's result code, where kSteamResultOK (1) means success.
  int32_t result;
  uint64_t user;
};
struct UserStatsStored_t {
  static constexpr int32_t k_iCallback = 1102;
  uint64_t game_id;
  int32_t result;
};
struct UserAchievementStored_t {
  static constexpr int32_t k_iCallback = 1103;
  uint64_t game_id;
  bool group_achievement;
  // A fixed array that need not end in a terminator, so it must be read with a length bound.
  char achievement_name[128];
  uint32_t current_progress;
  uint32_t max_progress;
};
struct LeaderboardFindResult_t {
  static constexpr int32_t k_iCallback = 1104;
  // The board handle that the leaderboard download and upload calls take.
  SteamLeaderboard_t board;
  uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
  static constexpr int32_t k_iCallback = 1105;
  SteamLeaderboard_t board;
  // Handle read back through GetDownloadedLeaderboardEntry, with an index below entry_count.
  SteamLeaderboardEntries_t entries;
  int32_t entry_count;
};
struct LeaderboardScoreUploaded_t {
  static constexpr int32_t k_iCallback = 1106;
  uint8_t success;
  SteamLeaderboard_t board;
  int32_t score;
  uint8_t score_changed;
  int32_t global_rank_new;
  int32_t global_rank_previous;
};
// One row filled in by GetDownloadedLeaderboardEntry.
struct LeaderboardEntry_t {
  uint64_t user;
  int32_t global_rank;
  int32_t score;
  int32_t detail_count;
  uint64_t content;
};

struct RemoteStorageFileShareResult_t {
  static constexpr int32_t k_iCallback = 1307;
  int32_t result;
  uint64_t file;
  // 260 bytes, the same size as the other file-name fields here.
  char file_name[260];
};
struct RemoteStoragePublishFileResult_t {
  static constexpr int32_t k_iCallback = 1309;
  int32_t result;
  uint64_t published_file;
  bool legal_agreement_required;
};
struct GameOverlayActivated_t {
  static constexpr int32_t k_iCallback = 331;
  uint8_t active;
};
struct ScreenshotRequested_t {
  // Carries no fields; only its callback id matters.
  static constexpr int32_t k_iCallback = 2302;
};

// Workshop items, their results and callbacks. Ids, query, update and
// content handles are 64-bit.
struct SteamUGCDetails_t {
  // Unsigned 64-bit here, but the maps store it as signed 64-bit, so values above 2^63-1 come back
  // negative.
  uint64_t published_file_id;
  // The per-item result: OnDetails adds the detail fields to its map only when this equals
  // kSteamResultOK.
  int32_t result;
  int32_t file_type;
  uint32_t creator_app_id;
  uint32_t consumer_app_id;
  // Like every char array in this structure, it may fill all its bytes without a terminator; Text
  // bounds each read by the array size.
  char title[129];
  char description[8000];
  // Its low 32 bits also become account_id_owner in the details map.
  uint64_t steam_id_owner;
  uint32_t time_created;
  uint32_t time_updated;
  uint32_t time_added_to_user_list;
  int32_t visibility;
  bool banned;
  bool accepted_for_use;
  bool tags_truncated;
  // All tags as one text field of up to 1025 bytes.
  char tags[1025];
  uint64_t file;
  uint64_t preview_file;
  char file_name[260];
  int32_t file_size;
  int32_t preview_file_size;
  char url[256];
  uint32_t votes_up;
  uint32_t votes_down;
  // Stored in the map as a real.
  float score;
  uint32_t num_children;
};
struct SteamParamStringArray_t {
  // Borrowed pointers: SetItemTags fills them from script strings that need only live for the
  // call.
  const char** strings;
  int32_t count;
};
struct RemoteStorageSubscribePublishedFileResult_t {
  static constexpr int32_t k_iCallback = 1313;
  int32_t result;
  uint64_t published_file_id;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
  static constexpr int32_t k_iCallback = 1315;
  int32_t result;
  uint64_t published_file_id;
};
struct RemoteStorageDownloadUGCResult_t {
  static constexpr int32_t k_iCallback = 1317;
  int32_t result;
  uint64_t file;
  uint32_t app_id;
  int32_t size;
  char file_name[260];
  uint64_t owner;
};
struct RemoteStoragePublishedFileSubscribed_t {
  static constexpr int32_t k_iCallback = 1321;
  uint64_t published_file_id;
  // Compared with this app's id, and events for any other app are dropped.
  uint32_t app_id;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
  static constexpr int32_t k_iCallback = 1322;
  uint64_t published_file_id;
  uint32_t app_id;
};
struct SteamUGCQueryCompleted_t {
  static constexpr int32_t k_iCallback = 3401;
  // The Workshop rows ignore this handle and use the one saved on the request at send time.
  uint64_t handle;
  int32_t result;
  // How many results can be fetched, at indices 0 up to this count minus one.
  uint32_t num_results_returned;
  uint32_t total_matching_results;
  bool cached_data;
};
struct SteamUGCRequestUGCDetailsResult_t {
  static constexpr int32_t k_iCallback = 3402;
  // The whole details structure is embedded, not pointed to.
  SteamUGCDetails_t details;
  bool cached_data;
};
struct CreateItemResult_t {
  static constexpr int32_t k_iCallback = 3403;
  int32_t result;
  uint64_t published_file_id;
  bool legal_agreement_required;
};
struct SubmitItemUpdateResult_t {
  static constexpr int32_t k_iCallback = 3404;
  int32_t result;
  bool legal_agreement_required;
};
struct ItemInstalled_t {
  static constexpr int32_t k_iCallback = 3405;
  uint32_t app_id;
  uint64_t published_file_id;
};

// Steam's result code for success.
constexpr int32_t kSteamResultOK = 1;

// The interfaces the wrapper calls, reached through the fields of its
// interface record.
class ISteamUser {
 public:
  // Checked before the user's Steam id is logged at Workshop start-up.
  virtual bool BLoggedOn() = 0;
  // The query rows use only the low 32 bits of this id, as the account.
  virtual uint64_t GetSteamID() = 0;

 protected:
  // Protected and non-virtual, like each interface's destructor here, so code holding these
  // pointers cannot delete them.
  ~ISteamUser() = default;
};

class ISteamUtils {
 public:
  // Callers use 0 in its place when the utils interface is absent.
  virtual uint32_t GetAppID() = 0;
  virtual bool IsOverlayEnabled() = 0;

 protected:
  ~ISteamUtils() = default;
};

class ISteamFriends {
 public:
  virtual const char* GetFriendPersonaName(uint64_t user) = 0;
  virtual const char* GetPersonaName() = 0;
  // True when Steam has to fetch the user's data first.
  virtual bool RequestUserInformation(uint64_t user, bool name_only) = 0;
  virtual void ActivateGameOverlay(const char* dialog) = 0;
  virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
  virtual void ActivateGameOverlayToStore(uint32_t app_id, int32_t flag) = 0;
  virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t user) = 0;

 protected:
  ~ISteamFriends() = default;
};

class ISteamRemoteStorage {
 public:
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
  virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
  virtual bool FileForget(const char* name) = 0;
  virtual bool FileDelete(const char* name) = 0;
  virtual SteamAPICall_t FileShare(const char* name) = 0;
  virtual bool SetSyncPlatforms(const char* name, int32_t platforms) = 0;
  virtual bool FileExists(const char* name) = 0;
  virtual bool FilePersisted(const char* name) = 0;
  virtual int32_t GetFileSize(const char* name) = 0;
  virtual bool GetQuota(uint64_t* total, uint64_t* available) = 0;
  virtual bool IsCloudEnabledForAccount() = 0;
  virtual bool IsCloudEnabledForApp() = 0;
  // The download row calls this with priority 0 and awaits a RemoteStorageDownloadUGCResult_t.
  virtual SteamAPICall_t UGCDownloadToLocation(uint64_t content, const char* location,
                                               uint32_t priority) = 0;

 protected:
  ~ISteamRemoteStorage() = default;
};

class ISteamUGC {
 public:
  // Each SteamAPICall_t returned by this interface is handed to a request object, and a zero
  // handle registers nothing.
  virtual SteamAPICall_t CreateItem(uint32_t app, int32_t file_type) = 0;
  // The update handle that the SetItem calls, SubmitItemUpdate and GetItemUpdateProgress take.
  virtual uint64_t StartItemUpdate(uint32_t app, uint64_t file) = 0;
  virtual bool SetItemTitle(uint64_t update, const char* title) = 0;
  virtual bool SetItemDescription(uint64_t update, const char* description) = 0;
  virtual bool SetItemVisibility(uint64_t update, int32_t visibility) = 0;
  virtual bool SetItemTags(uint64_t update, const SteamParamStringArray_t* tags) = 0;
  virtual bool SetItemContent(uint64_t update, const char* folder) = 0;
  virtual bool SetItemPreview(uint64_t update, const char* file) = 0;
  virtual SteamAPICall_t SubmitItemUpdate(uint64_t update, const char* note) = 0;
  // The returned status indexes the six progress names; the two out-parameters receive byte
  // counts.
  virtual int32_t GetItemUpdateProgress(uint64_t update, uint64_t* processed,
                                        uint64_t* total) = 0;
  virtual SteamAPICall_t SubscribeItem(uint64_t file) = 0;
  virtual SteamAPICall_t UnsubscribeItem(uint64_t file) = 0;
  virtual uint32_t GetNumSubscribedItems() = 0;
  // Writes at most max ids; callers still clamp the returned count to their buffer.
  virtual uint32_t GetSubscribedItems(uint64_t* files, uint32_t max) = 0;
  // A bit set, tested against kLegacyItem, kInstalled, kNeedsUpdate, kDownloading and
  // kDownloadPending.
  virtual uint32_t GetItemState(uint64_t file) = 0;
  // folder_size bounds what is written, but callers still force a terminator into the last byte.
  virtual bool GetItemInstallInfo(uint64_t file, uint64_t* size_on_disk, char* folder,
                                  uint32_t folder_size, uint32_t* time_stamp) = 0;
  virtual bool GetItemDownloadInfo(uint64_t file, uint64_t* downloaded, uint64_t* total) = 0;
  virtual SteamAPICall_t RequestUGCDetails(uint64_t file, uint32_t max_age) = 0;
  virtual uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching,
                                             int32_t sort, uint32_t creator_app,
                                             uint32_t consumer_app, uint32_t page) = 0;
  virtual uint64_t CreateQueryAllUGCRequest(int32_t query, int32_t matching,
                                            uint32_t creator_app, uint32_t consumer_app,
                                            uint32_t page) = 0;
  // These query settings take a handle from a CreateQuery call and answer true or false, which
  // scripts see as 1 or 0.
  virtual bool AddRequiredTag(uint64_t query, const char* tag) = 0;
  virtual bool AddExcludedTag(uint64_t query, const char* tag) = 0;
  virtual bool SetReturnLongDescription(uint64_t query, bool on) = 0;
  virtual bool SetReturnTotalOnly(uint64_t query, bool on) = 0;
  virtual bool SetAllowCachedResponse(uint64_t query, uint32_t max_age) = 0;
  virtual bool SetCloudFileNameFilter(uint64_t query, const char* name) = 0;
  virtual bool SetMatchAnyTag(uint64_t query, bool on) = 0;
  virtual bool SetSearchText(uint64_t query, const char* text) = 0;
  virtual bool SetRankedByTrendDays(uint64_t query, uint32_t days) = 0;
  virtual SteamAPICall_t SendQueryUGCRequest(uint64_t query) = 0;
  // The index must be below the completed query's num_results_returned.
  virtual bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
  // Called by OnQueried once per completed query, whatever its result.
  virtual bool ReleaseQueryUGCRequest(uint64_t query) = 0;

 protected:
  ~ISteamUGC() = default;
};

class ISteamScreenshots {
 public:
  virtual uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width,
                                          int32_t height) = 0;
  virtual void HookScreenshots(bool hook) = 0;

 protected:
  ~ISteamScreenshots() = default;
};

class ISteamApps {
 public:
  virtual const char* GetCurrentGameLanguage() = 0;
  virtual const char* GetAvailableGameLanguages() = 0;

 protected:
  ~ISteamApps() = default;
};

class ISteamUserStats {
 public:
  virtual bool RequestCurrentStats() = 0;
  // The overloads differ only in the value type, chosen by the pointer passed.
  virtual bool GetStat(const char* name, int32_t* value) = 0;
  virtual bool GetStat(const char* name, float* value) = 0;
  virtual bool SetStat(const char* name, int32_t value) = 0;
  virtual bool SetStat(const char* name, float value) = 0;
  virtual bool UpdateAvgRateStat(const char* name, float count, double duration) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool ClearAchievement(const char* name) = 0;
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievements_too) = 0;
  virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort_method,
                                                 int32_t display_type) = 0;
  virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
  virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
  virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board,
                                                    int32_t data_request, int32_t start,
                                                    int32_t end) = 0;
  virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                             LeaderboardEntry_t* entry, int32_t* details,
                                             int32_t details_max) = 0;
  virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method,
                                                int32_t score, const int32_t* details,
                                                int32_t detail_count) = 0;

 protected:
  ~ISteamUserStats() = default;
};

// The interface fields of the wrapper's record, in record order.
enum SteamInterfaceField : int32_t {
  STEAM_USER,
  STEAM_FRIENDS,
  STEAM_UTILS,
  STEAM_MATCHMAKING,
  // Values index SteamInterfaceRecord::fields. Record order differs from fetch order: user stats
  // sits in slot 4 but is fetched sixth.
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
  // 20, which sizes the record's array.
  STEAM_INTERFACE_COUNT,
};

// Every call the wrapper makes into the Steam library passes through this interface, so a test
// fake can stand in for all of them.
class SteamBackend {
 public:
  // Virtual, so a back end is destroyed as its own type.
  virtual ~SteamBackend();
  // The library beside the program; false with the system's error code.
  virtual bool Load(int32_t* error) = 0;
  // One export by its exact name; false with the system's error code.
  virtual bool FindExport(const char* name, int32_t* error) = 0;
  // Unloads what Load loaded; Steam_FreeLib calls it only after a successful Load.
  virtual void Free() = 0;
  // SteamAPI_InitSafe.
  virtual bool InitSafe() = 0;
  // SteamClient() gave a client.
  virtual bool HasClient() = 0;
  // This handle and the pipe handle are passed to GetInterface for every field.
  virtual int32_t GetHSteamUser() = 0;
  virtual int32_t GetHSteamPipe() = 0;
  // The client's getter of that field with the version text (the utils
  // getter takes no user); null when the client lacks that version.
  virtual void* GetInterface(SteamInterfaceField field, int32_t user, int32_t pipe,
                             const char* version) = 0;
  virtual void SetWarningMessageHook(void (*hook)(int32_t severity, const char* text)) = 0;
  // Called once per frame by Steam_Process while Steam is initialised.
  virtual void RunCallbacks() = 0;
  // The registration calls come from the templates in steam_callbacks.h, on construction, on
  // destruction or when the awaited call changes.
  virtual void RegisterCallback(CCallbackBase* callback, int32_t callback_id) = 0;
  virtual void UnregisterCallback(CCallbackBase* callback) = 0;
  virtual void RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) = 0;
  virtual void UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) = 0;
  // Called by Steam_Shutdown after every sub-wrapper has shut down.
  virtual void ShutdownApi() = 0;
};

// The back end in use; the runner's own answers "absent".
SteamBackend* Steam_Backend();
// Null goes back to the runner's own. The caller keeps ownership.
void Steam_SetBackend(SteamBackend* backend);
