// A Steam client for tests: it starts, hands out the interfaces the wrapper
// calls, answers them from its tables, records what it was asked, and
// delivers the callbacks and call results a test queues at the next
// RunCallbacks, as Steam does in the frame's Steam stage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/services/steam_backend.h"

namespace test_support {

// One object plays the client and every interface. GetInterface hands out this object cast to the
// requested base, so state written through one interface is seen through all of them. The public
// fields are the tables a test fills before the wrapper calls; asked records each call that goes
// through Ask, in order.
class ScriptedSteam : public SteamBackend,
                      public ISteamUser,
                      public ISteamUtils,
                      public ISteamFriends,
                      public ISteamUserStats,
                      public ISteamRemoteStorage,
                      public ISteamScreenshots,
                      public ISteamApps,
                      public ISteamUGC {
 public:
  ~ScriptedSteam() override = default;

  // The client itself.
  bool Load(int32_t*) override { return true; }
  // Every client-level call succeeds or does nothing, so start-up through this backend cannot
  // fail.
  bool FindExport(const char*, int32_t*) override { return true; }
  void Free() override {}
  bool InitSafe() override { return true; }
  bool HasClient() override { return true; }
  int32_t GetHSteamUser() override { return 7; }
  int32_t GetHSteamPipe() override { return 9; }
  // Ignores the version arguments. ugc_present set to false makes the UGC interface come back
  // null. Any other field gets the address of its own int in others: a non-null pointer that
  // differs per field.
  void* GetInterface(SteamInterfaceField field, int32_t, int32_t, const char*) override {
    switch (field) {
      case STEAM_USER: return static_cast<ISteamUser*>(this);
      case STEAM_UTILS: return static_cast<ISteamUtils*>(this);
      case STEAM_FRIENDS: return static_cast<ISteamFriends*>(this);
      case STEAM_USER_STATS: return static_cast<ISteamUserStats*>(this);
      case STEAM_REMOTE_STORAGE: return static_cast<ISteamRemoteStorage*>(this);
      case STEAM_SCREENSHOTS: return static_cast<ISteamScreenshots*>(this);
      case STEAM_APPS: return static_cast<ISteamApps*>(this);
      case STEAM_UGC: return ugc_present ? static_cast<ISteamUGC*>(this) : nullptr;
      default: return &others[field];
    }
  }
  void SetWarningMessageHook(void (*)(int32_t, const char*)) override {}
  void ShutdownApi() override {}

  // Swaps the queue out before delivering. Anything a delivery posts or answers waits for the next
  // RunCallbacks instead of running in this pass. Deliveries run in the order they were queued.
  void RunCallbacks() override {
    std::vector<std::function<void()>> due;
    due.swap(queued_);
    for (auto& deliver : due) deliver();
  }
  // Duplicates are kept. The same object registered twice for one id receives each posted callback
  // twice.
  void RegisterCallback(CCallbackBase* callback, int32_t id) override {
    callbacks_.emplace_back(callback, id);
  }
  // Removes every entry for that object, whatever id it was registered under.
  void UnregisterCallback(CCallbackBase* callback) override {
    std::erase_if(callbacks_, [callback](const auto& entry) { return entry.first == callback; });
  }
  // A call handle has at most one waiting object; registering again for the same handle replaces
  // the earlier one.
  void RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override {
    results_[call] = callback;
  }
  // Leaves the entry alone when a different object now waits on that handle.
  void UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override {
    auto found = results_.find(call);
    if (found != results_.end() && found->second == callback) results_.erase(found);
  }

  // Queues a callback for every object registered for its id.
  template <class Parameters>
  void Post(const Parameters& parameters) {
    // Copies the parameters now, but picks the targets at delivery. An object that registers after
    // Post and before RunCallbacks still receives the callback. The targets are gathered into a
    // separate list before any Run, so a Run that unregisters does not disturb the loop.
    queued_.push_back([this, parameters = Parameters(parameters)]() mutable {
      std::vector<CCallbackBase*> targets;
      for (const auto& [callback, id] : callbacks_) {
        if (id == Parameters::k_iCallback) targets.push_back(callback);
      }
      for (CCallbackBase* callback : targets) callback->Run(&parameters);
    });
  }
  // Queues the result of an asynchronous call; nothing happens when no
  // object waits for that call any more.
  template <class Parameters>
  void Answer(SteamAPICall_t call, const Parameters& parameters, bool io_failure = false) {
    // The entry is erased before Run. A second Answer for the same handle then finds nothing, and
    // the callback may register a new result on that handle without it being dropped.
    queued_.push_back([this, call, parameters = Parameters(parameters), io_failure]() mutable {
      auto found = results_.find(call);
      if (found == results_.end()) return;
      CCallbackBase* callback = found->second;
      results_.erase(found);
      callback->Run(&parameters, io_failure, call);
    });
  }
  // The number of call handles that still have a waiting object.
  size_t AwaitedResults() const { return results_.size(); }
  // Counts entries, so an object registered twice counts twice.
  size_t RegisteredCallbacks() const { return callbacks_.size(); }
  // The handle the last asynchronous call returned.
  SteamAPICall_t LastCall() const { return next_call_ - 1; }

  // ISteamUser, ISteamUtils, ISteamFriends.
  bool BLoggedOn() override { return logged_on; }
  uint32_t GetAppID() override { return app_id; }
  // An unknown user gives an empty name rather than null.
  const char* GetFriendPersonaName(uint64_t user) override {
    auto found = personas.find(user);
    return found != personas.end() ? found->second.c_str() : "";
  }

  uint64_t GetSteamID() override { return steam_id; }
  bool IsOverlayEnabled() override { return overlay_enabled; }
  const char* GetPersonaName() override { return "Me"; }
  // Returns true only when the user is not yet in personas. A user the test has already named
  // answers false.
  bool RequestUserInformation(uint64_t user, bool) override { return !personas.contains(user); }
  // Every overlay call is only recorded in asked.
  void ActivateGameOverlay(const char* dialog) override { Ask("ActivateGameOverlay " + std::string(dialog)); }
  void ActivateGameOverlayToWebPage(const char* url) override {
    Ask("ActivateGameOverlayToWebPage " + std::string(url));
  }
  void ActivateGameOverlayToStore(uint32_t app, int32_t flag) override {
    Ask("ActivateGameOverlayToStore " + std::to_string(app) + " " + std::to_string(flag));
  }
  void ActivateGameOverlayToUser(const char* dialog, uint64_t user) override {
    Ask("ActivateGameOverlayToUser " + std::string(dialog) + " " + std::to_string(user));
  }

  // ISteamRemoteStorage: the cloud is a table of files.
  bool FileWrite(const char* name, const void* data, int32_t size) override {
    Ask("FileWrite " + std::string(name) + " " + std::to_string(size));
    // Replaces any earlier contents with exactly size bytes.
    cloud[name].assign(static_cast<const char*>(data), size_t(size));
    return true;
  }
  // Copies at most size bytes. For example, a 10-byte file read with size 4 returns 4. An unknown
  // name returns 0.
  int32_t FileRead(const char* name, void* data, int32_t size) override {
    auto found = cloud.find(name);
    if (found == cloud.end()) return 0;
    const size_t count = std::min(found->second.size(), size_t(size));
    std::memcpy(data, found->second.data(), count);
    return int32_t(count);
  }
  // Records the call but leaves the file in cloud, so FileExists stays true.
  bool FileForget(const char* name) override { return Ask("FileForget " + std::string(name)), true; }
  // Not recorded in asked. Returns false when no such file was stored.
  bool FileDelete(const char* name) override { return cloud.erase(name) > 0; }
  // Each asynchronous call takes the next handle. The first call in a test gets 100, and LastCall
  // reports it.
  SteamAPICall_t FileShare(const char* name) override {
    return Ask("FileShare " + std::string(name)), next_call_++;
  }
  bool SetSyncPlatforms(const char* name, int32_t platforms) override {
    return Ask("SetSyncPlatforms " + std::string(name) + " " + std::to_string(platforms)), true;
  }
  bool FileExists(const char* name) override { return cloud.contains(name); }
  // Answers exactly as FileExists does.
  bool FilePersisted(const char* name) override { return cloud.contains(name); }
  int32_t GetFileSize(const char* name) override {
    auto found = cloud.find(name);
    return found != cloud.end() ? int32_t(found->second.size()) : 0;
  }
  // Available counts files, not bytes: three stored files give 997. Both outputs are written even
  // when quota_answer is false.
  bool GetQuota(uint64_t* total, uint64_t* available) override {
    *total = 1000;
    *available = 1000 - cloud.size();
    return quota_answer;
  }
  bool IsCloudEnabledForAccount() override { return true; }
  // The account answers enabled while the app answers disabled, whatever the cloud table holds.
  bool IsCloudEnabledForApp() override { return false; }
  SteamAPICall_t UGCDownloadToLocation(uint64_t content, const char* location,
                                       uint32_t priority) override {
    return Ask("UGCDownloadToLocation " + std::to_string(content) + " " + location + " " +
               std::to_string(priority)),
           next_call_++;
  }

  // ISteamUGC: items by id; setters answer setter_answer.
  struct Item {
    // Returned as is by GetItemState; an unknown id gives 0.
    uint32_t state = 0;
    // Unless set, GetItemInstallInfo fails for the item even when it has a folder.
    bool installed = false;
    uint64_t size_on_disk = 0;
    std::string folder;
    // Unless set, GetItemDownloadInfo fails and the two counters are not read.
    bool downloading = false;
    uint64_t downloaded = 0, total = 0;
  };
  SteamAPICall_t CreateItem(uint32_t app, int32_t type) override {
    return Ask("CreateItem " + std::to_string(app) + " " + std::to_string(type)), next_call_++;
  }
  // The update handle is 0x100000000 plus the file id, so file 5 gives 4294967301. The handle is
  // not drawn from next_call_.
  uint64_t StartItemUpdate(uint32_t app, uint64_t file) override {
    return Ask("StartItemUpdate " + std::to_string(app) + " " + std::to_string(file)),
           0x100000000ull + file;
  }
  bool SetItemTitle(uint64_t update, const char* text) override {
    return Set("SetItemTitle", update, text);
  }
  bool SetItemDescription(uint64_t update, const char* text) override {
    return Set("SetItemDescription", update, text);
  }
  bool SetItemVisibility(uint64_t update, int32_t visibility) override {
    return Set("SetItemVisibility", update, std::to_string(visibility));
  }
  // Joins the tags with commas and writes a null entry as "(null)". For example, {"a", null}
  // records "SetItemTags <handle> a,(null)", and a count of 0 records an empty value.
  bool SetItemTags(uint64_t update, const SteamParamStringArray_t* tags) override {
    std::string line;
    for (int32_t i = 0; i < tags->count; ++i) {
      line += i > 0 ? "," : "";
      line += tags->strings[i] != nullptr ? tags->strings[i] : "(null)";
    }
    return Set("SetItemTags", update, line);
  }
  bool SetItemContent(uint64_t update, const char* folder) override {
    return Set("SetItemContent", update, folder);
  }
  bool SetItemPreview(uint64_t update, const char* file) override {
    return Set("SetItemPreview", update, file);
  }
  SteamAPICall_t SubmitItemUpdate(uint64_t update, const char* note) override {
    return Ask("SubmitItemUpdate " + std::to_string(update) + " " + note), next_call_++;
  }
  // The two counts are fixed and lie above the 32-bit range whatever the handle; only the status
  // comes from update_status.
  int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override {
    *processed = 5000000000ull;
    *total = 6000000000ull;
    return update_status;
  }
  SteamAPICall_t SubscribeItem(uint64_t file) override {
    return Ask("SubscribeItem " + std::to_string(file)), next_call_++;
  }
  SteamAPICall_t UnsubscribeItem(uint64_t file) override {
    return Ask("UnsubscribeItem " + std::to_string(file)), next_call_++;
  }
  uint32_t GetNumSubscribedItems() override { return uint32_t(subscribed.size()); }
  // Copies at most max ids, in the order subscribed holds them, and returns how many it copied.
  uint32_t GetSubscribedItems(uint64_t* files, uint32_t max) override {
    const uint32_t n = std::min<uint32_t>(max, uint32_t(subscribed.size()));
    std::copy_n(subscribed.begin(), n, files);
    return n;
  }
  uint32_t GetItemState(uint64_t file) override {
    auto found = items.find(file);
    return found != items.end() ? found->second.state : 0;
  }
  // Size, stamp and folder come from the item table. The stamp is always 77.
  bool GetItemInstallInfo(uint64_t file, uint64_t* size, char* folder, uint32_t folder_size,
                          uint32_t* stamp) override {
    auto found = items.find(file);
    if (found == items.end() || !found->second.installed) return false;
    *size = found->second.size_on_disk;
    *stamp = 77;
    // Steam fills the buffer as far as it reaches.
    const size_t n = std::min<size_t>(found->second.folder.size(), folder_size);
    std::memcpy(folder, found->second.folder.data(), n);
    // A terminator is written only when room is left. Folder "abc" into a buffer of 3 fills all
    // three bytes with no '\0'; into 8 it gives "abc\0".
    if (n < folder_size) folder[n] = '\0';
    return true;
  }
  // An unknown item, or one not marked downloading, fails and leaves both outputs untouched.
  bool GetItemDownloadInfo(uint64_t file, uint64_t* downloaded, uint64_t* total) override {
    auto found = items.find(file);
    if (found == items.end() || !found->second.downloading) return false;
    *downloaded = found->second.downloaded;
    *total = found->second.total;
    return true;
  }
  SteamAPICall_t RequestUGCDetails(uint64_t file, uint32_t age) override {
    return Ask("RequestUGCDetails " + std::to_string(file) + " " + std::to_string(age)),
           next_call_++;
  }
  // Query handles come from next_query_, a sequence separate from the call handles, so the first
  // query here is 0x500000000.
  uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching,
                                     int32_t sort, uint32_t creator, uint32_t consumer,
                                     uint32_t page) override {
    Ask("CreateQueryUserUGCRequest " + std::to_string(account) + " " + std::to_string(list) +
        " " + std::to_string(matching) + " " + std::to_string(sort) + " " +
        std::to_string(creator) + " " + std::to_string(consumer) + " " + std::to_string(page));
    return next_query_++;
  }
  uint64_t CreateQueryAllUGCRequest(int32_t query, int32_t matching, uint32_t creator,
                                    uint32_t consumer, uint32_t page) override {
    Ask("CreateQueryAllUGCRequest " + std::to_string(query) + " " + std::to_string(matching) +
        " " + std::to_string(creator) + " " + std::to_string(consumer) + " " +
        std::to_string(page));
    return next_query_++;
  }
  bool AddRequiredTag(uint64_t query, const char* tag) override {
    return Set("AddRequiredTag", query, tag);
  }
  bool AddExcludedTag(uint64_t query, const char* tag) override {
    return Set("AddExcludedTag", query, tag);
  }
  bool SetReturnLongDescription(uint64_t query, bool on) override {
    return Set("SetReturnLongDescription", query, on ? "1" : "0");
  }
  bool SetReturnTotalOnly(uint64_t query, bool on) override {
    return Set("SetReturnTotalOnly", query, on ? "1" : "0");
  }
  bool SetAllowCachedResponse(uint64_t query, uint32_t age) override {
    return Set("SetAllowCachedResponse", query, std::to_string(age));
  }
  bool SetCloudFileNameFilter(uint64_t query, const char* name) override {
    return Set("SetCloudFileNameFilter", query, name);
  }
  bool SetMatchAnyTag(uint64_t query, bool on) override {
    return Set("SetMatchAnyTag", query, on ? "1" : "0");
  }
  bool SetSearchText(uint64_t query, const char* text) override {
    return Set("SetSearchText", query, text);
  }
  bool SetRankedByTrendDays(uint64_t query, uint32_t days) override {
    return Set("SetRankedByTrendDays", query, std::to_string(days));
  }
  SteamAPICall_t SendQueryUGCRequest(uint64_t query) override {
    return Ask("SendQueryUGCRequest " + std::to_string(query)), next_call_++;
  }
  // Fails on an unknown query, an index past the end, or an empty slot. Only a filled slot is
  // copied out.
  bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUGCDetails_t* details) override {
    auto found = query_results.find(query);
    if (found == query_results.end() || index >= found->second.size() ||
        !found->second[index].has_value()) {
      return false;
    }
    *details = *found->second[index];
    return true;
  }
  // Recorded and always true; query_results keeps its rows afterwards.
  bool ReleaseQueryUGCRequest(uint64_t query) override {
    return Ask("ReleaseQueryUGCRequest " + std::to_string(query)), true;
  }

  // ISteamScreenshots, ISteamApps.
  uint32_t AddScreenshotToLibrary(const char* path, const char*, int32_t width,
                                  int32_t height) override {
    // Recorded with path and size only; the second text argument is not recorded.
    Ask("AddScreenshotToLibrary " + std::string(path) + " " + std::to_string(width) + " " +
        std::to_string(height));
    return 4000000000u;
  }
  void HookScreenshots(bool hook) override { Ask(hook ? "HookScreenshots 1" : "HookScreenshots 0"); }
  const char* GetCurrentGameLanguage() override { return "english"; }
  const char* GetAvailableGameLanguages() override { return "english,german"; }

  // ISteamUserStats.
  bool RequestCurrentStats() override { return Ask("RequestCurrentStats"), true; }
  // Integer and float stats live in separate tables, so a name known only as an int fails when
  // read as a float.
  bool GetStat(const char* name, int32_t* value) override {
    auto found = int_stats.find(name);
    if (found == int_stats.end()) return false;
    *value = found->second;
    return true;
  }
  bool GetStat(const char* name, float* value) override {
    auto found = float_stats.find(name);
    if (found == float_stats.end()) return false;
    *value = found->second;
    return true;
  }
  // Recorded even for an unknown name, which then answers false and is not added to the table.
  bool SetStat(const char* name, int32_t value) override {
    Ask("SetStat " + std::string(name) + " " + std::to_string(value));
    if (!int_stats.contains(name)) return false;
    int_stats[name] = value;
    return true;
  }
  bool SetStat(const char* name, float value) override {
    Ask("SetStat " + std::string(name) + " " + std::to_string(value));
    if (!float_stats.contains(name)) return false;
    float_stats[name] = value;
    return true;
  }
  // Recorded; leaves the stored value unchanged and answers whether the float stat exists.
  bool UpdateAvgRateStat(const char* name, float count, double duration) override {
    Ask("UpdateAvgRateStat " + std::string(name) + " " + std::to_string(count) + " " +
        std::to_string(duration));
    return float_stats.contains(name);
  }
  bool GetAchievement(const char* name, bool* achieved) override {
    auto found = achievements.find(name);
    if (found == achievements.end()) return false;
    *achieved = found->second;
    return true;
  }
  bool SetAchievement(const char* name) override { return SetAchieved(name, true); }
  bool ClearAchievement(const char* name) override { return SetAchieved(name, false); }
  // Always recorded; the answer comes from store_answer.
  bool StoreStats() override { return Ask("StoreStats"), store_answer; }
  bool ResetAllStats(bool achievements_too) override {
    return Ask(achievements_too ? "ResetAllStats 1" : "ResetAllStats 0"), true;
  }
  SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
    return Ask("FindOrCreateLeaderboard " + std::string(name) + " " + std::to_string(sort) + " " +
               std::to_string(display)),
           next_call_++;
  }
  SteamAPICall_t FindLeaderboard(const char* name) override {
    return Ask("FindLeaderboard " + std::string(name)), next_call_++;
  }
  const char* GetLeaderboardName(SteamLeaderboard_t board) override {
    auto found = board_names.find(board);
    return found != board_names.end() ? found->second.c_str() : "";
  }
  SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t data_request,
                                            int32_t start, int32_t end) override {
    return Ask("DownloadLeaderboardEntries " + std::to_string(board) + " " +
               std::to_string(data_request) + " " + std::to_string(start) + " " +
               std::to_string(end)),
           next_call_++;
  }
  // Copies at most details_max words of the row's details and answers true however many it copied.
  // For example, a row with 3 details read with a maximum of 2 copies 2.
  bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                     LeaderboardEntry_t* entry, int32_t* details,
                                     int32_t details_max) override {
    auto found = downloads.find(entries);
    if (found == downloads.end() || index < 0 || size_t(index) >= found->second.size()) return false;
    const Row& row = found->second[size_t(index)];
    *entry = row.entry;
    const size_t words = std::min(row.details.size(), size_t(details_max));
    if (words > 0) std::memcpy(details, row.details.data(), words * sizeof(int32_t));
    return true;
  }
  SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score,
                                        const int32_t* details, int32_t count) override {
    // For board 1, method 2, score 50 and details {3, 4} the line reads "UploadLeaderboardScore 1
    // 2 50 2 3 4". A null details pointer adds " null" after the count.
    std::string line = "UploadLeaderboardScore " + std::to_string(board) + " " +
                       std::to_string(method) + " " + std::to_string(score) + " " +
                       std::to_string(count);
    for (int32_t i = 0; i < count; ++i) line += " " + std::to_string(details[i]);
    if (details == nullptr) line += " null";
    return Ask(line), next_call_++;
  }

  // One downloaded leaderboard entry, with its extra words kept in order.
  struct Row {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;
  };

  bool logged_on = true;
  bool overlay_enabled = true;
  // Returned by GetQuota after both outputs are filled.
  bool quota_answer = true;
  uint64_t steam_id = 0x0110000100000007ull;
  // The cloud's files by name; read, written and deleted through the ISteamRemoteStorage methods
  // above.
  std::map<std::string, std::string> cloud;
  uint32_t app_id = 480;
  bool store_answer = true;
  std::map<uint64_t, std::string> personas;
  std::map<std::string, int32_t> int_stats;
  std::map<std::string, float> float_stats;
  std::map<std::string, bool> achievements;
  std::map<SteamLeaderboard_t, std::string> board_names;
  // Downloaded entries by entries handle; each index reads one Row.
  std::map<SteamLeaderboardEntries_t, std::vector<Row>> downloads;
  // Set to false and GetInterface returns null for the UGC interface.
  bool ugc_present = true;
  // Shared by every setter that goes through Set, both item-update setters and query setters.
  bool setter_answer = true;
  int32_t update_status = 3;
  std::vector<uint64_t> subscribed;
  // Items by file id, read by the item state, install and download methods.
  std::map<uint64_t, Item> items;
  // A query's results; an empty slot cannot be read.
  std::map<uint64_t, std::vector<std::optional<SteamUGCDetails_t>>> query_results;
  // What the wrapper asked, in order.
  std::vector<std::string> asked;
  // Zero-filled ints whose addresses stand in for the interfaces not implemented here.
  int others[STEAM_INTERFACE_COUNT] = {};

 private:
  void Ask(std::string line) { asked.push_back(std::move(line)); }
  // Records "<call> <handle> <value>", such as "SetItemTitle 4294967301 Hi". It answers
  // setter_answer without checking the handle.
  bool Set(const char* call, uint64_t handle, const std::string& value) {
    Ask(std::string(call) + " " + std::to_string(handle) + " " + value);
    return setter_answer;
  }
  // Records the call before looking the name up. An unknown name answers false and is not added.
  bool SetAchieved(const char* name, bool achieved) {
    Ask(std::string(achieved ? "SetAchievement " : "ClearAchievement ") + name);
    if (!achievements.contains(name)) return false;
    achievements[name] = achieved;
    return true;
  }

  // In registration order, with duplicates kept; Post walks it at delivery time.
  std::vector<std::pair<CCallbackBase*, int32_t>> callbacks_;
  // Keyed by call handle, with one waiting object per handle.
  std::map<SteamAPICall_t, CCallbackBase*> results_;
  // Filled by Post and Answer, emptied only by RunCallbacks.
  std::vector<std::function<void()>> queued_;
  // Incremented after each asynchronous call, so LastCall is always this value minus one.
  SteamAPICall_t next_call_ = 100;
  // Incremented per query created, never reused within one object.
  uint64_t next_query_ = 0x500000000ull;
};

}  // namespace test_support
