/*
 * Exposes Steam Workshop to scripts. Each F_SteamUGC row first checks that Steam is up and the
 * Workshop interface exists, then either answers at once or starts an asynchronous Steam call. An
 * asynchronous row creates a request object with a fresh id, returns that id, and hands Steam's
 * call handle to the object; when the result arrives, the object turns it into a map, posts it as
 * an event and deletes itself. Three standing callbacks post subscription and install events for
 * this app's items. Installed items' folders are added to the read-allowed paths at start-up, on
 * each install event and whenever install info is read.
 */
#include "runner/services/steam_ugc.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/async_event.h"
#include "runner/io/load_save.h"
#include "runner/io/request_context.h"
#include "runner/services/steam.h"
#include "runner/services/steam_callbacks.h"

namespace {

// The event kind that every Workshop map is posted with.
constexpr int32_t kSteamEvent = 69;
// Bits of GetItemState's answer, each tested on its own.
constexpr uint32_t kLegacyItem = 2;
constexpr uint32_t kInstalled = 4;
constexpr uint32_t kNeedsUpdate = 8;
constexpr uint32_t kDownloading = 16;
constexpr uint32_t kDownloadPending = 32;
// Size of the path and folder buffers; stored download names are cut to one byte less.
constexpr int32_t kPathSize = 1024;
// Steam's count of subscribed items is taken as far as this many ids.
constexpr uint32_t kMostSubscribedItems = 1u << 20;
// Indexed by the status from GetItemUpdateProgress, 0 to 5; any other value is reported as
// unknown.
constexpr const char* kUpdateStatusNames[] = {"Invalid",          "PreparingConfig",
                                              "PreparingContent", "UploadingContent",
                                              "UploadingPreviewFile", "CommittingChanges"};

// The interfaces while the record exists: start-up runs before Steam counts
// as initialised.
template <class Interface>
Interface* Field(SteamInterfaceField field) {
  // Null when there is no record, and also for any field Steam never supplied.
  if (SteamInterfaces == nullptr) return nullptr;
  return static_cast<Interface*>(SteamInterfaces->fields[field]);
}
ISteamUGC* Ugc() { return Field<ISteamUGC>(STEAM_UGC); }
ISteamUtils* Utils() { return Field<ISteamUtils>(STEAM_UTILS); }
ISteamUser* User() { return Field<ISteamUser>(STEAM_USER); }
ISteamRemoteStorage* Storage() { return Field<ISteamRemoteStorage>(STEAM_REMOTE_STORAGE); }

// 0 when the utils interface is missing.
uint32_t OwnAppId() { return Utils() != nullptr ? Utils()->GetAppID() : 0; }
// Without utils nothing counts as another app, so item events then pass for every app.
bool OtherApp(uint32_t app_id) { return Utils() != nullptr && app_id != Utils()->GetAppID(); }

// Steam's fixed text fields need not end in a terminator.
template <size_t N>
std::string Text(const char (&field)[N]) {
  // Stops at the first terminator or the array's end; for example, a 129-byte title filled
  // completely gives all 129 characters.
  return std::string(field, strnlen(field, N));
}

// Queues the map as an asynchronous event.
void Post(int32_t map) { Async_CreateEventWithMap(map, kSteamEvent); }

bool IsFolder(const char* path) {
  std::error_code error;
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  // An empty path is refused before the filesystem is asked.
  return path[0] != '\0' && std::filesystem::is_directory(std::filesystem::path(path), error);
}

// A legacy item's folder text names its file: the folder is the file's.
void AllowItemFolder(const char* folder, uint32_t state) {
  std::string path = folder;
  if ((state & kLegacyItem) != 0) {
    char* directory = Path_GetDirectory(folder, false);
    path = directory != nullptr ? directory : "";
    MM_Free(directory);
  }
  // An empty folder would name no place; it is never let through.
  if (path.empty() || LoadSave_IsInAllowedDirectory(g_ReadAllowedPaths, path.c_str())) return;
  DebugOutputConsole->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
  LoadSave_AddAllowedPath(&g_ReadAllowedPaths, path.c_str(), true);
}

// Request objects still awaited; freed at shutdown.
class UGCRequest;
// Each request adds itself on construction and removes itself on destruction, so this lists
// exactly the requests still waiting.
std::vector<UGCRequest*> g_requests;

class UGCRequest {
 public:
  explicit UGCRequest(int32_t id) : id(id) { g_requests.push_back(this); }
  // Erases by address; by the time it runs, the derived part, including its CCallResult, is
  // already gone.
  virtual ~UGCRequest() { std::erase(g_requests, this); }
  UGCRequest(const UGCRequest&) = delete;
  UGCRequest& operator=(const UGCRequest&) = delete;
  // The script-visible id, taken from the shared request counter.
  const int32_t id;
};

// One asynchronous call: its result becomes the event, then the object goes.
template <class Parameters>
class ResultHandler final : public UGCRequest {
 public:
  using Report = void (*)(const ResultHandler&, const Parameters&, bool io_failure);
  ResultHandler(int32_t id, Report report) : UGCRequest(id), report_(report) {}
  // A zero handle registers nothing, and the object then stays in g_requests until shutdown frees
  // it.
  void Await(SteamAPICall_t call) { result_.Set(call, this, &ResultHandler::OnResult); }

  std::string destination;  // downloads: the name the script gave
  uint64_t query = 0;       // queries: the handle to release

 private:
  // The report runs while the object's destination and query are still valid. The delete then
  // unregisters nothing, because CCallResult cleared its handle before calling here.
  void OnResult(Parameters* parameters, bool io_failure) {
    report_(*this, *parameters, io_failure);
    delete this;
  }
  Report report_;
  // Destroyed before the UGCRequest base, so an unfinished call is unregistered before the object
  // leaves g_requests.
  CCallResult<ResultHandler, Parameters> result_;
};

using CCreateItemResultHandler = ResultHandler<CreateItemResult_t>;
using CSubmitItemUpdateResultHandler = ResultHandler<SubmitItemUpdateResult_t>;
using CQueryUGCResultHandler = ResultHandler<SteamUGCQueryCompleted_t>;
using CRequestUGCDetailsResultHandler = ResultHandler<SteamUGCRequestUGCDetailsResult_t>;
using CSubscribeItemResultHandler = ResultHandler<RemoteStorageSubscribePublishedFileResult_t>;
using CUnsubscribeItemResultHandler = ResultHandler<RemoteStorageUnsubscribePublishedFileResult_t>;
using CUGCDownloadResultHandler = ResultHandler<RemoteStorageDownloadUGCResult_t>;

// A transport failure reports result 0; for example, Steam's 1 with io_failure set becomes 0, and
// otherwise the result passes through.
int32_t ResultCode(int32_t result, bool io_failure) { return io_failure ? 0 : result; }

void OnItemCreated(const CCreateItemResultHandler& request, const CreateItemResult_t& r, bool io) {
  // The first argument counts the keys given in the list: id, event_type, result and
  // legal_agreement_required here.
  const int32_t map = DsMap_CreateWithPairs(
      4, "id", double(request.id), nullptr, "event_type", 0.0, "ugc_create_item", "result",
      double(ResultCode(r.result, io)), nullptr, "legal_agreement_required",
      r.legal_agreement_required ? 1.0 : 0.0, nullptr);
  // Added on its own as a 64-bit integer, since a double cannot hold every 64-bit id exactly above
  // 2^53.
  DsMap_AddInt64(map, "published_file_id", int64_t(r.published_file_id));
  Post(map);
}

void OnItemUpdated(const CSubmitItemUpdateResultHandler& request, const SubmitItemUpdateResult_t& r,
                   bool io) {
  Post(DsMap_CreateWithPairs(4, "id", double(request.id), nullptr, "event_type", 0.0,
                             "ugc_update_item", "result", double(ResultCode(r.result, io)), nullptr,
                             "legal_agreement_required", r.legal_agreement_required ? 1.0 : 0.0,
                             nullptr));
}

// Shared body for subscribe and unsubscribe results, which differ only in event_type.
template <class Parameters>
void OnSubscription(const ResultHandler<Parameters>& request, const Parameters& r, bool io,
                    const char* event_type) {
  const int32_t map =
      DsMap_CreateWithPairs(3, "id", double(request.id), nullptr, "event_type", 0.0, event_type,
                            "result", double(ResultCode(r.result, io)), nullptr);
  DsMap_AddInt64(map, "published_file_id", int64_t(r.published_file_id));
  Post(map);
}

void OnSubscribed(const CSubscribeItemResultHandler& request,
                  const RemoteStorageSubscribePublishedFileResult_t& r, bool io) {
  OnSubscription(request, r, io, "ugc_subscribe_item");
}

void OnUnsubscribed(const CUnsubscribeItemResultHandler& request,
                    const RemoteStorageUnsubscribePublishedFileResult_t& r, bool io) {
  OnSubscription(request, r, io, "ugc_unsubscribe_item");
}

void OnDownloaded(const CUGCDownloadResultHandler& request, const RemoteStorageDownloadUGCResult_t& r,
                  bool io) {
  // Copied through Text because the fixed name field need not be terminated.
  const std::string original = Text(r.file_name);
  const int32_t map = DsMap_CreateWithPairs(
      5, "id", double(request.id), nullptr, "event_type", 0.0, "ugc_download", "result",
      double(ResultCode(r.result, io)), nullptr, "original_filename", 0.0, original.c_str(),
      "dest_filename", 0.0, request.destination.c_str());
  DsMap_AddInt64(map, "ugc_handle", int64_t(r.file));
  Post(map);
}

void OnDetails(const CRequestUGCDetailsResultHandler& request,
               const SteamUGCRequestUGCDetailsResult_t& r, bool io) {
  const int32_t result = ResultCode(r.details.result, io);
  const int32_t map = DsMap_CreateWithPairs(
      4, "id", double(request.id), nullptr, "event_type", 0.0, "ugc_item_details", "result",
      double(result), nullptr, "cached_data", r.cached_data ? 1.0 : 0.0, nullptr);
  // Detail fields are added only on success; otherwise the map holds just its four base keys.
  if (result == kSteamResultOK) Steam_UGCDetailsToMap(map, r.details);
  Post(map);
}

// Results Steam cannot give are left out of the list; the query is
// released whatever came back.
void OnQueried(const CQueryUGCResultHandler& request, const SteamUGCQueryCompleted_t& r, bool io) {
  const int32_t result = ResultCode(r.result, io);
  const int32_t map = DsMap_CreateWithPairs(
      5, "id", double(request.id), nullptr, "event_type", 0.0, "ugc_query", "result",
      double(result), nullptr, "num_results", double(r.num_results_returned), nullptr,
      "total_matching", double(r.total_matching_results), nullptr);
  // The handle saved at send time, which the release below also uses.
  DsMap_AddInt64(map, "ugc_query_handle", int64_t(request.query));
  DsMap_AddInt(map, "cached_data", r.cached_data ? 1 : 0);
  ISteamUGC* ugc = Ugc();
  // The list exists only for a successful query with results. For example, 3 results with one
  // unreadable give a list of 2 maps, while num_results still says 3.
  if (ugc != nullptr && result == kSteamResultOK && r.num_results_returned > 0) {
    const int32_t list = DsList_Create();
    DsMap_AddList(map, "results_list", list);
    // One static buffer, zeroed before each fetch so no earlier item's text carries over.
    static SteamUGCDetails_t details;
    for (uint32_t i = 0; i < r.num_results_returned; ++i) {
      details = {};
      if (!ugc->GetQueryUGCResult(request.query, i, &details)) continue;
      const int32_t item = DsMap_Create();
      Steam_UGCDetailsToMap(item, details);
      DsList_AddMap(list, item);
    }
  }
  // Released whatever the outcome, so a script must not use the query handle after its event.
  if (ugc != nullptr) ugc->ReleaseQueryUGCRequest(request.query);
  Post(map);
}

// Holds the three standing callbacks: constructing it registers all of them, and deleting it
// unregisters them.
class CUGCCallbacks {
 public:
  CUGCCallbacks()
      : subscribed_(this, &CUGCCallbacks::OnSubscribed),
        unsubscribed_(this, &CUGCCallbacks::OnUnsubscribed),
        installed_(this, &CUGCCallbacks::OnInstalled) {}

 private:
  // Builds a one-key map, then adds the item id as a 64-bit integer.
  static void PostItem(const char* event_type, uint64_t id) {
    const int32_t map = DsMap_CreateWithPairs(1, "event_type", 0.0, event_type);
    DsMap_AddInt64(map, "published_file_id", int64_t(id));
    Post(map);
  }
  void OnSubscribed(RemoteStoragePublishedFileSubscribed_t* p) {
    // Items of another app are dropped without logging.
    if (OtherApp(p->app_id)) return;
    DebugOutputConsole->Output("Steam UGC - an item was subscribed (%lld)\n",
                               static_cast<long long>(p->published_file_id));
    PostItem("ugc_item_subscribed", p->published_file_id);
  }
  void OnUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* p) {
    if (OtherApp(p->app_id)) return;
    DebugOutputConsole->Output("Steam UGC - an item was unsubscribed (%lld)\n",
                               static_cast<long long>(p->published_file_id));
    PostItem("ugc_item_unsubscribed", p->published_file_id);
  }
  // The folder is let through before the event reaches scripts.
  void OnInstalled(ItemInstalled_t* p) {
    if (OtherApp(p->app_id)) return;
    // Logs only the low 32 bits of the id, in hexadecimal.
    DebugOutputConsole->Output("SteamUGC - an item was installed (%x)\n",
                               unsigned(p->published_file_id & 0xFFFFFFFFu));
    Steam_WhitelistWorkshopItem(p->published_file_id);
    PostItem("ugc_item_installed", p->published_file_id);
  }

  // Destroyed in reverse: installed, unsubscribed, subscribed.
  CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> subscribed_;
  CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> unsubscribed_;
  CCallback<CUGCCallbacks, ItemInstalled_t> installed_;
};

// Created by Steam_UGC_Init and deleted by Steam_UGC_Shutdown.
CUGCCallbacks* g_ugc_callbacks = nullptr;

// The request object with the next request id; the caller makes the call
// and hands its handle to the object.
template <class Parameters>
ResultHandler<Parameters>* NewRequest(typename ResultHandler<Parameters>::Report report) {
  // The object exists before the Steam call is made, so its id can be returned to the script
  // first.
  return new ResultHandler<Parameters>(HttpRequests_TakeId(), report);
}

// A destination stays inside the save area: absolute names and ".." are
// refused.
bool SafeDestination(const char* name) {
  // Empty names and names starting with a slash or backslash are refused, and a drive prefix such
  // as C:x fails the next test.
  if (name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
  if (name[1] == ':') return false;
  const char* part = name;
  // Walks the parts between separators: saves/../x is refused at the .. part; a/b and a/ pass, and
  // ... passes as three characters.
  while (true) {
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (part[length] == '\0') return true;
    part += length + 1;
  }
}

// With Steam off, or without the Workshop interface, a row answers its
// not-initialised value.
bool UgcReady() { return Steam_IsInitialised() && Ugc() != nullptr; }
// Returns the given expression, which in these void rows is a call such as RValue_SetReal(&result,
// -1); a void return allows that.
#define UGC_NEEDS(not_initialised) \
  if (!UgcReady()) return not_initialised

// Stores 1 or 0 as a real.
void SetFlag(RValue& result, bool ok) { RValue_SetReal(&result, ok ? 1 : 0); }

}  // namespace

// Runs from _steamInit before Steam counts as initialised, so it reaches the interfaces directly
// rather than through UgcReady.
void Steam_UGC_Init() {
  // The callbacks are registered even when the Workshop interface turns out to be missing.
  g_ugc_callbacks = new CUGCCallbacks();
  if (User() != nullptr && User()->BLoggedOn()) {
    DebugOutputConsole->Output("Logged in steam user id %lld\n",
                               static_cast<long long>(User()->GetSteamID()));
  }
  ISteamUGC* ugc = Ugc();
  if (ugc == nullptr) {
    DebugOutputConsole->Output("SteamUGC is NULL, stopping init\n");
    return;
  }
  const uint32_t count = ugc->GetNumSubscribedItems();
  DebugOutputConsole->Output("Found %d subscribed items\n", int32_t(count));
  if (count == 0) return;
  // At most kMostSubscribedItems (1048576) slots; for example, 3 subscriptions give a 3-slot
  // buffer.
  std::vector<uint64_t> ids(std::min(count, kMostSubscribedItems));
  const uint32_t fetched = ugc->GetSubscribedItems(ids.data(), uint32_t(ids.size()));
  // Clamped to the buffer in case Steam reports more ids than it had room for.
  for (uint32_t i = 0; i < std::min<size_t>(fetched, ids.size()); ++i) {
    Steam_WhitelistWorkshopItem(ids[i]);
  }
}

void Steam_UGC_Shutdown() {
  // Deleting the callbacks object unregisters all three callbacks.
  delete g_ugc_callbacks;
  g_ugc_callbacks = nullptr;
  while (!g_requests.empty()) delete g_requests.back();
}

// Asks Steam for the item's install folder and allows it for reading; an item without install info
// is skipped.
void Steam_WhitelistWorkshopItem(uint64_t published_file_id) {
  ISteamUGC* ugc = Ugc();
  if (ugc == nullptr) return;
  const uint32_t state = ugc->GetItemState(published_file_id);
  uint64_t size = 0;
  uint32_t stamp = 0;
  char folder[kPathSize] = {};
  if (!ugc->GetItemInstallInfo(published_file_id, &size, folder, sizeof folder, &stamp)) return;
  // Forces a terminator into the last byte, whatever Steam wrote.
  folder[sizeof folder - 1] = '\0';
  AllowItemFolder(folder, state);
}

// Writes each detail field under a fixed key, passing char arrays through Text so unterminated
// fields stay bounded.
void Steam_UGCDetailsToMap(int32_t map, const SteamUGCDetails_t& d) {
  DsMap_AddInt64(map, "published_file_id", int64_t(d.published_file_id));
  DsMap_AddInt(map, "result", d.result);
  DsMap_AddInt(map, "file_type", d.file_type);
  DsMap_AddReal(map, "creator_app_id", double(d.creator_app_id));
  DsMap_AddReal(map, "consumer_app_id", double(d.consumer_app_id));
  DsMap_AddString(map, "title", Text(d.title).c_str());
  DsMap_AddString(map, "description", Text(d.description).c_str());
  DsMap_AddInt64(map, "steam_id_owner", int64_t(d.steam_id_owner));
  DsMap_AddReal(map, "time_created", double(d.time_created));
  DsMap_AddReal(map, "time_updated", double(d.time_updated));
  DsMap_AddReal(map, "time_added_to_user_list", double(d.time_added_to_user_list));
  DsMap_AddInt(map, "visibility", d.visibility);
  DsMap_AddInt(map, "banned", d.banned ? 1 : 0);
  DsMap_AddInt(map, "accepted_for_use", d.accepted_for_use ? 1 : 0);
  DsMap_AddInt(map, "tags_truncated", d.tags_truncated ? 1 : 0);
  DsMap_AddString(map, "tags", Text(d.tags).c_str());
  DsMap_AddInt64(map, "handle_file", int64_t(d.file));
  DsMap_AddInt64(map, "handle_preview_file", int64_t(d.preview_file));
  DsMap_AddString(map, "filename", Text(d.file_name).c_str());
  DsMap_AddInt(map, "file_size", d.file_size);
  DsMap_AddInt(map, "preview_file_size", d.preview_file_size);
  DsMap_AddString(map, "url", Text(d.url).c_str());
  DsMap_AddReal(map, "votes_up", double(d.votes_up));
  DsMap_AddReal(map, "votes_down", double(d.votes_down));
  DsMap_AddReal(map, "score", double(d.score));
  DsMap_AddReal(map, "num_children", double(d.num_children));
  // The low 32 bits of the owner id, read as signed; for example, a low half of 0xFFFFFFFF gives
  // -1.
  DsMap_AddInt(map, "account_id_owner", int32_t(uint32_t(d.steam_id_owner)));
}

// Returns the request id at once; the new item's id arrives later in the ugc_create_item event.
void F_SteamUGCCreateItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto app = uint32_t(Arg_GetInt32(args, 0));
  const int32_t type = Arg_GetInt32(args, 1);
  CCreateItemResultHandler* request = NewRequest<CreateItemResult_t>(OnItemCreated);
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->CreateItem(app, type));
}

void F_SteamUGCStartItemUpdate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Without Steam the result is left untouched rather than set to -1.
  if (!UgcReady()) return;
  RValue_SetInt64(&result, int64_t(Ugc()->StartItemUpdate(uint32_t(Arg_GetInt32(args, 0)),
                                                          uint64_t(Arg_GetInt64(args, 1)))));
}

// Like the setters below, answers Steam's 1 or 0, or -1 when the Workshop is unavailable.
void F_SteamUGCSetItemTitle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetItemTitle(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCSetItemDescription(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result,
          Ugc()->SetItemDescription(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCSetItemVisibility(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result,
          Ugc()->SetItemVisibility(uint64_t(Arg_GetInt64(args, 0)), Arg_GetInt32(args, 1)));
}

// Strings in array order, other kinds skipped; anything but an array, or
// an array without strings, sends nothing.
void F_SteamUGCSetItemTags(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t update = uint64_t(Arg_GetInt64(args, 0));
  std::vector<const char*> texts;
  // Only a non-null array is read.
  if (RValue_Kind(&args[1]) == KIND_ARRAY && args[1].arr != nullptr) {
    const RefDynamicArrayOfRValue* array = args[1].arr;
    for (int32_t i = 0; i < array->GetLength(); ++i) {
      const RValue& item = array->items[i];
      if (RValue_Kind(&item) != KIND_STRING) continue;
      texts.push_back(item.str != nullptr ? item.str->text : nullptr);
    }
  }
  // With no tags there is no Steam call, and the result is 0.
  if (texts.empty()) return RValue_SetReal(&result, 0);
  // The pointers borrow the array's strings, which stay alive through SetItemTags.
  const SteamParamStringArray_t tags{texts.data(), int32_t(texts.size())};
  SetFlag(result, Ugc()->SetItemTags(update, &tags));
}

void F_SteamUGCSetItemContent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t update = uint64_t(Arg_GetInt64(args, 0));
  const char* name = Arg_GetString(args, 1);
  char path[kPathSize] = {};
  // The save area is tried before the bundle, and the buffer is cleared in between so nothing from
  // the first mapping remains.
  LoadSave_MapToSavePath(path, kPathSize, name);
  if (!IsFolder(path)) {
    path[0] = '\0';
    LoadSave_MapToBundlePath(path, kPathSize, name);
    if (!IsFolder(path)) {
      DebugOutputConsole->Output("ERROR:failed to find content directory %s\n", name);
      return RValue_SetReal(&result, 0);
    }
  }
  DebugOutputConsole->Output("Found content directory: %s\n", path);
  const bool ok = Ugc()->SetItemContent(update, path);
  DebugOutputConsole->Output("SetItemContent result=%d\n", ok ? 1 : 0);
  SetFlag(result, ok);
}

void F_SteamUGCSetItemPreview(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t update = uint64_t(Arg_GetInt64(args, 0));
  const char* name = Arg_GetString(args, 1);
  char path[kPathSize] = {};
  // Unlike content, the preview is picked by whether the file exists: save area first, then
  // bundle.
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path, kPathSize, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path, kPathSize, name);
  } else {
    DebugOutputConsole->Output("ERROR:failed to find preview file %s\n", name);
    return RValue_SetReal(&result, 0);
  }
  DebugOutputConsole->Output("found preview file: %s\n", path);
  const bool ok = Ugc()->SetItemPreview(update, path);
  DebugOutputConsole->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
  SetFlag(result, ok);
}

void F_SteamUGCSubmitItemUpdate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto update = uint64_t(Arg_GetInt64(args, 0));
  const char* note = Arg_GetString(args, 1);
  CSubmitItemUpdateResultHandler* request = NewRequest<SubmitItemUpdateResult_t>(OnItemUpdated);
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->SubmitItemUpdate(update, note));
}

void F_SteamUGCGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int32_t,
                                     RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t update = uint64_t(Arg_GetInt64(args, 0));
  const int32_t map = Arg_GetInt32(args, 1);
  uint64_t processed = 0;
  uint64_t total = 0;
  const int32_t status = Ugc()->GetItemUpdateProgress(update, &processed, &total);
  // 1 whenever the Workshop is available, whatever status Steam gives.
  RValue_SetReal(&result, 1);
  // A negative map id skips filling; otherwise the map is cleared and refilled.
  if (map < 0) return;
  DsMap_Clear(map);
  DsMap_AddInt(map, "status_code", status);
  // For example, status 3 gives UploadingContent and status 7 gives unknown.
  DsMap_AddString(map, "status_string",
                  status >= 0 && status <= 5 ? kUpdateStatusNames[status] : "unknown");
  DsMap_AddReal(map, "bytes_processed", double(processed));
  DsMap_AddReal(map, "bytes_total", double(total));
}

void F_SteamUGCSubscribeItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto file = uint64_t(Arg_GetInt64(args, 0));
  CSubscribeItemResultHandler* request =
      NewRequest<RemoteStorageSubscribePublishedFileResult_t>(OnSubscribed);
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->SubscribeItem(file));
}

void F_SteamUGCUnsubscribeItem(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto file = uint64_t(Arg_GetInt64(args, 0));
  CUnsubscribeItemResultHandler* request =
      NewRequest<RemoteStorageUnsubscribePublishedFileResult_t>(OnUnsubscribed);
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->UnsubscribeItem(file));
}

void F_SteamUGCNumSubscribedItems(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  RValue_SetReal(&result, double(Ugc()->GetNumSubscribedItems()));
}

void F_SteamUGCGetSubscribedItems(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const int32_t list = Arg_GetInt32(args, 0);
  const uint32_t count = Ugc()->GetNumSubscribedItems();
  // Starts at 0, so a negative list id or no subscriptions returns 0.
  RValue_SetReal(&result, 0);
  if (list < 0) return;
  DsList_Clear(list);
  if (count == 0) return;
  std::vector<uint64_t> ids(std::min(count, kMostSubscribedItems));
  const size_t fetched =
      std::min<size_t>(Ugc()->GetSubscribedItems(ids.data(), uint32_t(ids.size())), ids.size());
  for (size_t i = 0; i < fetched; ++i) DsList_AddInt64(list, int64_t(ids[i]));
  // The number actually listed, after clamping.
  RValue_SetReal(&result, double(fetched));
}

void F_SteamUGCGetItemInstallInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t file = uint64_t(Arg_GetInt64(args, 0));
  const int32_t map = Arg_GetInt32(args, 1);
  const uint32_t state = Ugc()->GetItemState(file);
  uint64_t size = 0;
  uint32_t stamp = 0;
  char folder[512] = {};
  const bool ok = Ugc()->GetItemInstallInfo(file, &size, folder, sizeof folder, &stamp);
  folder[sizeof folder - 1] = '\0';
  RValue_SetReal(&result, ok ? 1 : 0);
  if (map >= 0) {
    DsMap_Clear(map);
    // The map is cleared even when install info fails, and it is then left empty.
    if (!ok) return;
    DsMap_AddReal(map, "size_on_disk", double(size));
    DsMap_AddInt(map, "legacy_item", (state & kLegacyItem) != 0 ? 1 : 0);
    DsMap_AddString(map, "folder", folder);
  }
  // Reading install info also allows the folder, even when no map was given.
  if (ok) AllowItemFolder(folder, state);
}

void F_SteamUGCGetItemUpdateInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t file = uint64_t(Arg_GetInt64(args, 0));
  const int32_t map = Arg_GetInt32(args, 1);
  uint64_t downloaded = 0;
  uint64_t total = 0;
  // Both answers are read before the map is touched, but the state bits go in only when the
  // download info succeeded.
  const bool ok = Ugc()->GetItemDownloadInfo(file, &downloaded, &total);
  const uint32_t state = Ugc()->GetItemState(file);
  RValue_SetReal(&result, ok ? 1 : 0);
  if (map < 0) return;
  DsMap_Clear(map);
  if (!ok) return;
  // Each flag is 1 when its bit is set in the item state.
  auto bit = [state](uint32_t b) { return (state & b) != 0 ? 1 : 0; };
  DsMap_AddInt(map, "needs_update", bit(kNeedsUpdate));
  DsMap_AddInt(map, "is_downloading", bit(kDownloading));
  DsMap_AddReal(map, "bytes_downloaded", double(downloaded));
  DsMap_AddReal(map, "bytes_total", double(total));
  DsMap_AddInt(map, "is_legacy", bit(kLegacyItem));
  DsMap_AddInt(map, "is_download_pending", bit(kDownloadPending));
  DsMap_AddInt(map, "is_installed", bit(kInstalled));
}

void F_SteamUGCRequestItemDetails(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto file = uint64_t(Arg_GetInt64(args, 0));
  const auto age = uint32_t(Arg_GetInt32(args, 1));
  CRequestUGCDetailsResultHandler* request =
      NewRequest<SteamUGCRequestUGCDetailsResult_t>(OnDetails);
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->RequestUGCDetails(file, age));
}

void F_SteamUGCCreateQueryUser(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetInt64(&result, -1));
  // The account is the low 32 bits of the user's Steam id, or 0 without the user interface.
  // Creator app is 0, and consumer app is this app's id.
  const uint32_t account = User() != nullptr ? uint32_t(User()->GetSteamID()) : 0;
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryUserUGCRequest(
                               account, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                               Arg_GetInt32(args, 2), 0, OwnAppId(),
                               uint32_t(Arg_GetInt32(args, 3)))));
}

void F_SteamUGCCreateQueryUserEx(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetInt64(&result, -1));
  // Script arguments 4, 5 and 6 give the account, creator app and consumer app; the page stays
  // argument 3.
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryUserUGCRequest(
                               uint32_t(Arg_GetInt32(args, 4)), Arg_GetInt32(args, 0),
                               Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                               uint32_t(Arg_GetInt32(args, 5)), uint32_t(Arg_GetInt32(args, 6)),
                               uint32_t(Arg_GetInt32(args, 3)))));
}

void F_SteamUGCCreateQueryAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetInt64(&result, -1));
  // Script arguments are the query type, matching type and page; creator app is 0 and consumer app
  // is this app's id.
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(
                               Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), 0, OwnAppId(),
                               uint32_t(Arg_GetInt32(args, 2)))));
}

void F_SteamUGCCreateQueryAllEx(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetInt64(&result, -1));
  // The page is argument 2; the creator and consumer apps are arguments 3 and 4.
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(
                               Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                               uint32_t(Arg_GetInt32(args, 3)), uint32_t(Arg_GetInt32(args, 4)),
                               uint32_t(Arg_GetInt32(args, 2)))));
}

void F_SteamUGCQueryAddRequiredTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->AddRequiredTag(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCQueryAddExcludedTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->AddExcludedTag(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCQuerySetReturnLongDescription(RValue& result, CInstance*, CInstance*, int32_t,
                                             RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetReturnLongDescription(uint64_t(Arg_GetInt64(args, 0)),
                                                  Arg_GetInt32(args, 1) != 0));
}

void F_SteamUGCQuerySetReturnTotalOnly(RValue& result, CInstance*, CInstance*, int32_t,
                                       RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetReturnTotalOnly(uint64_t(Arg_GetInt64(args, 0)),
                                            Arg_GetInt32(args, 1) != 0));
}

void F_SteamUGCQuerySetAllowCachedResponse(RValue& result, CInstance*, CInstance*, int32_t,
                                           RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetAllowCachedResponse(uint64_t(Arg_GetInt64(args, 0)),
                                                uint32_t(Arg_GetInt32(args, 1))));
}

void F_SteamUGCQuerySetCloudFilenameFilter(RValue& result, CInstance*, CInstance*, int32_t,
                                           RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result,
          Ugc()->SetCloudFileNameFilter(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCQuerySetMatchAnyTag(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result,
          Ugc()->SetMatchAnyTag(uint64_t(Arg_GetInt64(args, 0)), Arg_GetInt32(args, 1) != 0));
}

void F_SteamUGCQuerySetSearchText(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetSearchText(uint64_t(Arg_GetInt64(args, 0)), Arg_GetString(args, 1)));
}

void F_SteamUGCQuerySetRankedByTrendDays(RValue& result, CInstance*, CInstance*, int32_t,
                                         RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  SetFlag(result, Ugc()->SetRankedByTrendDays(uint64_t(Arg_GetInt64(args, 0)),
                                              uint32_t(Arg_GetInt32(args, 1))));
}

void F_SteamUGCSendQuery(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const auto query = uint64_t(Arg_GetInt64(args, 0));
  CQueryUGCResultHandler* request = NewRequest<SteamUGCQueryCompleted_t>(OnQueried);
  // Saved so OnQueried can read the results and release the handle.
  request->query = query;
  RValue_SetReal(&result, request->id);
  request->Await(Ugc()->SendQueryUGCRequest(query));
}

// The destination goes through the save-area rules; a name reaching out of
// the save area is refused without a request.
void F_SteamUGCDownload(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  UGC_NEEDS(RValue_SetReal(&result, -1));
  const uint64_t content = uint64_t(Arg_GetInt64(args, 0));
  const char* name = Arg_GetString(args, 1);
  char path[2048] = {};
  // Refused without remote storage, for a name SafeDestination rejects, or when the save path
  // fails or comes out empty. Each case returns -1 and creates no request.
  if (Storage() == nullptr || !SafeDestination(name) ||
      LoadSave_MapToSavePath(path, int32_t(sizeof path), name) < 0 || path[0] == '\0') {
    DebugOutputConsole->Output("ERROR:refused download destination %s\n", name);
    return RValue_SetReal(&result, -1);
  }
  CUGCDownloadResultHandler* request = NewRequest<RemoteStorageDownloadUGCResult_t>(OnDownloaded);
  // Kept for the event, cut to at most 1023 characters.
  request->destination.assign(name, strnlen(name, kPathSize - 1));
  RValue_SetReal(&result, request->id);
  // Steam receives the mapped save path, not the script's name.
  request->Await(Storage()->UGCDownloadToLocation(content, path, 0));
}
