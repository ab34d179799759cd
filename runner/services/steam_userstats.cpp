/*
 * Connects scripts to Steam stats, achievements and leaderboards. Init creates the callbacks and
 * the board table and asks for the current stats; StatsReady is set when they arrive, stat
 * builtins answer 0 until then, and each change sets StatsDirty for Steam_StoreStatsIfPending to
 * push. A board is known by a record; its first use starts a find, and uploads or downloads for a
 * board not yet found wait in g_requests until the find result sends or drops them. Downloads fill
 * a block in an HTTP request context that Steam_LeaderboardScoresToJSON turns into an async event,
 * and every handler still awaiting a result is freed at shutdown.
 */
#include "runner/services/steam_userstats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/base/base64.h"
#include "runner/base/console.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/buffer.h"
#include "runner/io/request_context.h"
#include "runner/services/steam.h"
#include "runner/services/steam_callbacks.h"

// Set only by a successful stats receipt and cleared at Init; stat builtins answer 0 while it is
// false.
bool StatsReady = false;
// Set by any stat or achievement change and cleared once Steam accepts a StoreStats call.
bool StatsDirty = false;
// Blocks another StoreStats until OnStatsStored reports the last one, whatever its result.
bool StatsStoreInFlight = false;
// Next upload id, starting at 1; Steam_UploadScore hands it out and then increments it.
int32_t LeaderboardPostId = 1;

namespace {

// Event type for the upload and download maps, also returned by Steam_LeaderboardScoresToJSON.
constexpr int32_t kSteamEvent = 69;
// Upload methods passed to UploadLeaderboardScore: keep the better score, or always replace it.
constexpr int32_t kUploadKeepBest = 1;
constexpr int32_t kUploadForceUpdate = 2;
// Detail data is cut to 256 bytes, which is 64 int32 words.
constexpr int32_t kMaxUploadBytes = 256;
// The board table starts at this many records and grows by the same step.
constexpr int32_t kTableStep = 64;
// Result code that OnStatsStored logs as a validation failure.
constexpr int32_t kResultInvalidParam = 8;

// These getters read the slots without checking that Steam is initialised, so callers depend on
// Init's checks and on Steam_UserStatsOn.
ISteamUserStats* UserStats() {
  return static_cast<ISteamUserStats*>(SteamInterfaces->fields[STEAM_USER_STATS]);
}
ISteamUser* User() { return static_cast<ISteamUser*>(SteamInterfaces->fields[STEAM_USER]); }
ISteamUtils* Utils() { return static_cast<ISteamUtils*>(SteamInterfaces->fields[STEAM_UTILS]); }
ISteamFriends* Friends() {
  return static_cast<ISteamFriends*>(SteamInterfaces->fields[STEAM_FRIENDS]);
}

// Board names are cut to the record's size and always terminated.
void CopyName(char (&destination)[kLeaderboardNameSize], const char* name) {
  // A name longer than the record keeps its first kLeaderboardNameSize - 1 characters.
  std::snprintf(destination, sizeof destination, "%s", name != nullptr ? name : "");
}

// Compared as far as a kept name reaches, so a longer name still finds
// the record its cut copy went into.
bool SameName(const char* a, const char* b) {
  // Two names sharing that many leading characters match the same record and the same queued
  // requests.
  return std::strncmp(a, b, kLeaderboardNameSize - 1) == 0;
}

// Registers its three callbacks as it is built and lives from Init to Shutdown; a non-null
// g_callbacks is half of Steam_UserStatsOn.
class UserStatCallbacks {
 public:
  UserStatCallbacks()
      : stored_(this, &UserStatCallbacks::OnStatsStored),
        achievement_(this, &UserStatCallbacks::OnAchievementStored),
        received_(this, &UserStatCallbacks::OnStatsReceived) {}

 private:
  // Results for any other app id are ignored.
  static bool OurGame(uint64_t game_id) { return game_id == Utils()->GetAppID(); }

  // Clears the in-flight flag whatever the result, so Steam_StoreStatsIfPending can send again the
  // next time StatsDirty is set.
  void OnStatsStored(UserStatsStored_t* stored) {
    if (!OurGame(stored->game_id)) return;
    if (stored->result == kSteamResultOK) {
      DebugOutputConsole->Output("StoreStats - success\n");
    } else if (stored->result == kResultInvalidParam) {
      DebugOutputConsole->Output("StoreStats - some failed to validate\n");
    } else {
      DebugOutputConsole->Output("Error storing stats\n");
    }
    StatsStoreInFlight = false;
  }
  void OnAchievementStored(UserAchievementStored_t* stored) {
    if (!OurGame(stored->game_id)) return;
    DebugOutputConsole->Output("achievement store SUCCESS\n");
  }
  // Only success sets StatsReady; after a failure the stat builtins keep answering 0.
  void OnStatsReceived(UserStatsReceived_t* received) {
    if (!OurGame(received->game_id)) return;
    if (received->result == kSteamResultOK) {
      DebugOutputConsole->Output("Received stats and achievements from Steam\n");
      StatsReady = true;
    } else {
      DebugOutputConsole->Output("RequestStats - failed: %d\n", received->result);
    }
  }

  // Constructed in this order, destroyed in the reverse.
  CCallback<UserStatCallbacks, UserStatsStored_t> stored_;
  CCallback<UserStatCallbacks, UserAchievementStored_t> achievement_;
  CCallback<UserStatCallbacks, UserStatsReceived_t> received_;
};

// A queued upload or download waiting for its board's handle. is_post picks the fields used: posts
// use score, post_id and details, downloads use data_request, the range and context.
struct LeaderboardRequest {
  char name[kLeaderboardNameSize];
  bool is_post;
  int32_t data_request;
  int32_t score;
  int32_t range_start;
  int32_t range_end;
  HTTP_REQ_CONTEXT* context;
  LeaderboardRequest* next;
  int32_t post_id;
  // Owned array of detail words freed by FreeRequest; null and a count of 0 when there is no data.
  int32_t* details;
  int32_t details_count;
};

// Null whenever the sub-module is off.
UserStatCallbacks* g_callbacks = nullptr;
// Records in use occupy the first g_table_count slots; AppendRecord grows the array whenever it
// fills, so a free slot always remains.
LeaderboardRecord* g_table = nullptr;
int32_t g_table_count = 0;
int32_t g_table_capacity = 0;
// Head of the queue; PushRequest adds at the front, so the newest request comes first.
LeaderboardRequest* g_requests = nullptr;

// Request objects whose results are awaited, freed at shutdown so that no
// result reaches them afterwards.
class PendingCall;
std::vector<PendingCall*> g_pending;

// Base of every awaiting handler: it registers in g_pending when built and leaves it when
// destroyed. The virtual destructor lets shutdown delete through a PendingCall pointer and still
// run the derived destructor that unregisters the call result.
class PendingCall {
 public:
  PendingCall() { g_pending.push_back(this); }
  virtual ~PendingCall() { std::erase(g_pending, this); }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
};

// The request context is not freed here; a download's context stays on the HTTP request list.
void FreeRequest(LeaderboardRequest* request) {
  delete[] request->details;
  delete request;
}

// Linear search by SameName; the pointer stays valid only until AppendRecord grows the table or
// RemoveRecord moves records.
LeaderboardRecord* FindRecord(const char* name) {
  for (int32_t i = 0; i < g_table_count; ++i) {
    if (SameName(g_table[i].name, name)) return &g_table[i];
  }
  return nullptr;
}

// Fills the slot at the current count, then grows once the count reaches capacity. With capacity
// 64, the 64th append fills index 63, the count becomes 64, and the table grows to 128; any
// earlier record pointers then point at freed memory.
LeaderboardRecord* AppendRecord(const char* name, bool create_requested) {
  LeaderboardRecord* record = &g_table[g_table_count++];
  *record = LeaderboardRecord{};
  CopyName(record->name, name);
  record->create_requested = create_requested;
  if (g_table_count == g_table_capacity) {
    const int32_t capacity = g_table_capacity + kTableStep;
    auto* grown = new LeaderboardRecord[size_t(capacity)];
    std::copy(g_table, g_table + g_table_count, grown);
    delete[] g_table;
    g_table = grown;
    g_table_capacity = capacity;
    // Re-points at the copy because the old array was just freed.
    record = &g_table[g_table_count - 1];
  }
  return record;
}

// The last record moves into the removed slot, so order is not kept and the passed pointer now
// refers to the moved record.
void RemoveRecord(LeaderboardRecord* record) {
  *record = g_table[g_table_count - 1];
  --g_table_count;
}

// Declared early because the find handler calls both before their definitions.
void Steam_FlushLeaderboardQueues();
void Steam_DropLeaderboardRequests(const char* name);

// Issues a plain find or a find-or-create and waits for the result. Success stores the handle,
// marks the record found and sends queued requests; not found drops the queued requests and
// removes the record so the next use starts a new find; an IO failure resends.
class CLeaderboardFindHandler final : public PendingCall {
 public:
  CLeaderboardFindHandler(const char* name, bool create, int32_t sort, int32_t display)
      : create_(create), sort_(sort), display_(display) {
    CopyName(name_, name);
  }
  void Send() {
    const SteamAPICall_t call = create_
                                    ? UserStats()->FindOrCreateLeaderboard(name_, sort_, display_)
                                    : UserStats()->FindLeaderboard(name_);
    result_.Set(call, this, &CLeaderboardFindHandler::OnLeaderboardFound);
  }

 private:
  void OnLeaderboardFound(LeaderboardFindResult_t* result, bool io_failure) {
    // The record is looked up again by name because the table may have grown since the call was
    // sent.
    LeaderboardRecord* record = FindRecord(name_);
    if (record == nullptr) {
      DebugOutputConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name_);
    } else if (io_failure) {
      DebugOutputConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name_);
      // The same handler resends and stays alive, so it must return before the delete below.
      Send();
      return;
    } else if (result->found != 0) {
      DebugOutputConsole->Output("found leaderboard: %s\n", name_);
      record->handle = result->board;
      record->found = true;
      Steam_FlushLeaderboardQueues();
    } else {
      DebugOutputConsole->Output("Failed to find leaderboard \"%s\"\n", name_);
      Steam_DropLeaderboardRequests(name_);
      // Dropping comes first because the queue is matched by name, not by record.
      RemoveRecord(record);
    }
    delete this;
  }

  char name_[kLeaderboardNameSize];
  CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> result_;
  bool create_;
  int32_t sort_;
  int32_t display_;
};

// Posts a "leaderboard_upload" map with the board name, success, updated, post_id and score, then
// frees itself.
class CLeaderboardUploadHandler final : public PendingCall {
 public:
  CLeaderboardUploadHandler(int32_t post_id, SteamAPICall_t call) : post_id_(post_id) {
    result_.Set(call, this, &CLeaderboardUploadHandler::OnScoreUploaded);
  }

 private:
  void OnScoreUploaded(LeaderboardScoreUploaded_t* result, bool io_failure) {
    // Steam may give no name for the board; the empty string is used then.
    const char* name = UserStats()->GetLeaderboardName(result->board);
    if (name == nullptr) name = "";
    // updated can be 1 only when the upload succeeded.
    const bool success = !io_failure && result->success != 0;
    if (io_failure) {
      DebugOutputConsole->Output("IO Error uploading score %d to \"%s\"\n", result->score, name);
    } else if (result->success == 0) {
      DebugOutputConsole->Output("Failed to upload score %d to \"%s\"\n", result->score, name);
    } else if (result->score_changed != 0) {
      DebugOutputConsole->Output("uploaded score %d to lb %s - score was updated\n",
                                 result->score, name);
    } else {
      DebugOutputConsole->Output("uploaded score %d to lb %s - score was not updated\n",
                                 result->score, name);
    }
    const int32_t map = DsMap_CreateWithPairs(
        6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name, "success",
        success ? 1.0 : 0.0, nullptr, "updated",
        success && result->score_changed != 0 ? 1.0 : 0.0, nullptr, "post_id", double(post_id_),
        nullptr, "score", double(result->score), nullptr);
    Async_CreateEventWithMap(map, kSteamEvent);
    delete this;
  }

  int32_t post_id_;
  CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> result_;
};

// Fills the request context named by request_id with the downloaded entries, then frees itself.
class CLeaderboardDownloadHandler final : public PendingCall {
 public:
  CLeaderboardDownloadHandler(int32_t request_id, SteamAPICall_t call) : request_id_(request_id) {
    result_.Set(call, this, &CLeaderboardDownloadHandler::OnScoresDownloaded);
  }

 private:
  void OnScoresDownloaded(LeaderboardScoresDownloaded_t* result, bool io_failure);

  int32_t request_id_;
  CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> result_;
};

void CLeaderboardDownloadHandler::OnScoresDownloaded(LeaderboardScoresDownloaded_t* result,
                                                     bool io_failure) {
  // The list is linked by HTTP workers and extension callbacks too.
  MutexGuard http(HttpMutex_Get());
  HTTP_REQ_CONTEXT* context = g_HttpRequests;
  while (context != nullptr && context->id != request_id_) context = context->next;
  // With no context for the id there is nowhere to put the entries.
  if (context == nullptr) {
    DebugOutputConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
    delete this;
    return;
  }
  // 1 marks success and -1 an IO failure; Steam_LeaderboardScoresToJSON treats any negative status
  // as failure.
  context->http_status = 1;
  if (io_failure) {
    context->http_status = -1;
    DebugOutputConsole->Output("Download leaderboard scores: IO Failure\n");
  } else {
    // context->data was sized for one LeaderboardDownloadBlock by DownloadEntries.
    auto* block = reinterpret_cast<LeaderboardDownloadBlock*>(context->data);
    // Entries beyond kLeaderboardMaxEntries are not copied.
    const int32_t count = std::clamp(result->entry_count, 0, kLeaderboardMaxEntries);
    block->entry_count = count;
    block->board = result->board;
    CopyName(block->name, UserStats()->GetLeaderboardName(result->board));
    DebugOutputConsole->Output("got scores for lb:%s %d entries\n", block->name, count);
    for (int32_t i = 0; i < count; ++i) {
      LeaderboardEntry_t* entry = &block->entries[i];
      // Copies at most kLeaderboardMaxDetails detail words into each entry's slot.
      UserStats()->GetDownloadedLeaderboardEntry(result->entries, i, entry,
                                                 block->details[i].words, kLeaderboardMaxDetails);
      // The stored count is clamped to the words the slot can hold.
      block->details[i].count = std::clamp(entry->detail_count, 0, kLeaderboardMaxDetails);
    }
  }
  // Marked finished only after the block is complete, so the reader sees a filled block.
  Request_Store(context->state, REQUEST_FINISHED);
  delete this;
}

// With no words a null detail pointer is passed.
void SendUpload(SteamLeaderboard_t board, int32_t method, int32_t score, const int32_t* details,
                int32_t count, int32_t post_id) {
  const SteamAPICall_t call =
      UserStats()->UploadLeaderboardScore(board, method, score, count > 0 ? details : nullptr, count);
  // The handler frees itself when the result arrives, or at shutdown.
  new CLeaderboardUploadHandler(post_id, call);
}

void SendDownload(SteamLeaderboard_t board, int32_t data_request, int32_t start, int32_t end,
                  int32_t request_id) {
  const SteamAPICall_t call = UserStats()->DownloadLeaderboardEntries(board, data_request, start, end);
  new CLeaderboardDownloadHandler(request_id, call);
}

// Sends one queued request now that its board handle is known; queued posts go with
// kUploadKeepBest.
void Steam_SendQueuedLeaderboardRequests(LeaderboardRequest* request, SteamLeaderboard_t board) {
  const char* name = UserStats()->GetLeaderboardName(board);
  if (name == nullptr) name = "";
  if (request->is_post) {
    DebugOutputConsole->Output("Sending queued LB post: %s, %d \n", name, request->score);
    SendUpload(board, kUploadKeepBest, request->score, request->details, request->details_count,
               request->post_id);
  } else {
    DebugOutputConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name,
                               request->context->id, request->data_request, request->range_start,
                               request->range_end);
    SendDownload(board, request->data_request, request->range_start, request->range_end,
                 request->context->id);
  }
}

// Walks by pointer to link, so a sent request is unlinked in place; requests whose board is not
// yet found stay queued.
void Steam_FlushLeaderboardQueues() {
  LeaderboardRequest** link = &g_requests;
  while (*link != nullptr) {
    LeaderboardRequest* request = *link;
    const LeaderboardRecord* record = FindRecord(request->name);
    if (record == nullptr || !record->found) {
      link = &request->next;
      continue;
    }
    Steam_SendQueuedLeaderboardRequests(request, record->handle);
    *link = request->next;
    FreeRequest(request);
  }
}

// Queued downloads finish with status -1 so the script gets a failure event; queued posts are
// discarded with no event.
void Steam_DropLeaderboardRequests(const char* name) {
  LeaderboardRequest** link = &g_requests;
  while (*link != nullptr) {
    LeaderboardRequest* request = *link;
    if (!SameName(request->name, name)) {
      link = &request->next;
      continue;
    }
    if (!request->is_post) {
      request->context->http_status = -1;
      Request_Store(request->context->state, REQUEST_FINISHED);
    }
    *link = request->next;
    FreeRequest(request);
  }
}

// The request starts zeroed and is linked at the front of the queue.
LeaderboardRequest* PushRequest(const char* name, bool is_post) {
  auto* request = new LeaderboardRequest{};
  CopyName(request->name, name);
  request->is_post = is_post;
  request->next = g_requests;
  g_requests = request;
  return request;
}

// An existing record gives its handle, 0 until found, and whether it is found. A new name gets a
// record and a plain find, and the answer is false until the result arrives.
bool Steam_FindLeaderboardHandle(const char* name, SteamLeaderboard_t* handle) {
  if (const LeaderboardRecord* record = FindRecord(name)) {
    *handle = record->handle;
    return record->found;
  }
  AppendRecord(name, false);
  (new CLeaderboardFindHandler(name, false, 0, 0))->Send();
  return false;
}

// A find-or-create goes out at most once per record; a plain find already in flight does not stop
// it, so a board first seen by a download can still be created here.
bool Steam_FindOrCreateLeaderboardHandle(const char* name, int32_t sort, int32_t display,
                                         SteamLeaderboard_t* handle) {
  LeaderboardRecord* record = FindRecord(name);
  if (record != nullptr) {
    *handle = record->handle;
    if (record->found || record->create_requested) return record->found;
    record->create_requested = true;
  } else {
    AppendRecord(name, true);
  }
  (new CLeaderboardFindHandler(name, true, sort, display))->Send();
  return false;
}

// Makes a context whose data holds a LeaderboardDownloadBlock and whose converter is
// Steam_LeaderboardScoresToJSON, and returns its id whether the download is sent now or queued; -1
// when the user is logged off.
int32_t DownloadEntries(const char* name, int32_t data_request, int32_t start, int32_t end) {
  if (!User()->BLoggedOn()) {
    DebugOutputConsole->Output("Download scores failed: must be logged on\n");
    return -1;
  }
  auto* context = new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(LeaderboardDownloadBlock)),
                                       Steam_LeaderboardScoresToJSON, nullptr, nullptr, false);
  const int32_t id = context->id;
  SteamLeaderboard_t board = 0;
  if (Steam_FindLeaderboardHandle(name, &board)) {
    SendDownload(board, data_request, start, end, id);
  } else {
    LeaderboardRequest* request = PushRequest(name, false);
    request->data_request = data_request;
    request->range_start = start;
    request->range_end = end;
    request->context = context;
  }
  return id;
}

// Control characters of a name go as \u00XX, so the entries text stays JSON.
void AppendEscaped(std::string* text, const char* name) {
  for (const char* c = name; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      text->push_back('\\');
      text->push_back(char(byte));
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      text->append(escaped);
    } else {
      text->push_back(char(byte));
    }
  }
}

// Builtin glue: with the sub-module off the row answers -1.
bool Off(RValue& result) {
  // -1 is set only when the sub-module is off; the caller then returns.
  if (Steam_UserStatsOn()) return false;
  RValue_SetReal(&result, -1);
  return true;
}

// -1 with the sub-module off, 0 while stats have not arrived, true in both cases so the builtin
// returns.
bool StatsOff(RValue& result) {
  if (Off(result)) return true;
  if (StatsReady) return false;
  RValue_SetReal(&result, 0);
  return true;
}

// Only a true answer marks the stats dirty; the script gets 1 or 0.
void SetChanged(RValue& result, bool changed) {
  if (changed) StatsDirty = true;
  RValue_SetReal(&result, changed ? 1 : 0);
}

}  // namespace

// On only while Steam is initialised and Init has created the callbacks.
bool Steam_UserStatsOn() { return g_bSteamInitialised && g_callbacks != nullptr; }

// Resets the table and the stat flags so a second Init starts clean.
void Steam_UserStats_Init() {
  // A client that lacks one of these interfaces leaves the sub-module off.
  if (UserStats() == nullptr || User() == nullptr || Utils() == nullptr || Friends() == nullptr) {
    return;
  }
  g_callbacks = new UserStatCallbacks();
  g_table = new LeaderboardRecord[kTableStep];
  g_table_count = 0;
  g_table_capacity = kTableStep;
  StatsReady = false;
  StatsDirty = false;
  StatsStoreInFlight = false;
  // StatsReady stays false until OnStatsReceived reports success.
  UserStats()->RequestCurrentStats();
}

// Callbacks go first so no stats result arrives mid-teardown; queued requests are freed without
// finishing their contexts.
void Steam_UserStats_Shutdown() {
  delete g_callbacks;
  g_callbacks = nullptr;
  delete[] g_table;
  g_table = nullptr;
  g_table_count = 0;
  g_table_capacity = 0;
  while (g_requests != nullptr) {
    LeaderboardRequest* next = g_requests->next;
    FreeRequest(g_requests);
    g_requests = next;
  }
  // Each unregisters its call: no result reaches it after this.
  while (!g_pending.empty()) delete g_pending.back();
}

// Sends only when stats are ready, changed and no store is in flight; the flags change only when
// Steam accepts the call, so a refused call is tried again next time.
void Steam_StoreStatsIfPending() {
  if (g_callbacks == nullptr || !StatsReady || !StatsDirty || StatsStoreInFlight) return;
  DebugOutputConsole->Output("StoreStats called\n");
  if (UserStats()->StoreStats()) {
    StatsDirty = false;
    StatsStoreInFlight = true;
  }
}

// Null before Init and after Shutdown, when there is no table.
const LeaderboardRecord* Steam_FindLeaderboardRecord(const char* name) {
  return g_table != nullptr ? FindRecord(name) : nullptr;
}

// Returns 1 once the board is known or a find-or-create is under way; whether the board exists
// comes later.
int32_t Steam_CreateLeaderboard(const char* name, int32_t sort_method, int32_t display_type) {
  if (!User()->BLoggedOn()) {
    DebugOutputConsole->Output("Create leaderboard failed: must be logged on\n");
    return 0;
  }
  SteamLeaderboard_t board = 0;
  Steam_FindOrCreateLeaderboardHandle(name, sort_method, display_type, &board);
  return 1;
}

// Returns the post id of this upload, whether it is sent now or queued; -1 when the user is logged
// off. A negative buffer_index means no detail data.
int32_t Steam_UploadScore(const char* name, int32_t score, int32_t buffer_index,
                          bool force_update) {
  if (!User()->BLoggedOn()) {
    DebugOutputConsole->Output("Upload score failed: must be logged on\n");
    return -1;
  }
  int32_t words[kMaxUploadBytes / 4] = {};
  int32_t word_count = 0;
  if (buffer_index >= 0) {
    IBuffer* buffer = Buffer_Get(buffer_index);
    if (buffer == nullptr) {
      DebugOutputConsole->Output("buffer index %d does not exist - no data will be uploaded\n",
                                 buffer_index);
    } else {
      // Bytes up to the buffer's position are taken, clamped between 0 and its size.
      int32_t count = std::clamp(buffer->position, 0, buffer->size);
      if (count > kMaxUploadBytes) {
        DebugOutputConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 "
            "bytes\n",
            count);
        count = kMaxUploadBytes;
      }
      // Little-endian words, the last one padded with zero bytes.
      uint8_t bytes[kMaxUploadBytes] = {};
      if (count > 0) std::memcpy(bytes, buffer->data, size_t(count));
      // Rounds up to whole words: 5 bytes make 2 words, the second holding the fifth byte and
      // three zero bytes.
      word_count = (count + 3) / 4;
      for (int32_t i = 0; i < word_count; ++i) {
        words[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                           uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
      }
    }
  }
  // Captured before the increment at the end, so the returned id equals the one sent or queued.
  const int32_t post_id = LeaderboardPostId;
  SteamLeaderboard_t board = 0;
  if (Steam_FindLeaderboardHandle(name, &board)) {
    SendUpload(board, force_update ? kUploadForceUpdate : kUploadKeepBest, score, words,
               word_count, post_id);
  } else {
    LeaderboardRequest* request = PushRequest(name, true);
    request->score = score;
    request->post_id = post_id;
    // The words are copied because the local array ends with this call.
    if (word_count > 0) {
      request->details = new int32_t[size_t(word_count)];
      std::copy(words, words + word_count, request->details);
      request->details_count = word_count;
    }
  }
  return LeaderboardPostId++;
}

int32_t Steam_DownloadScores(const char* name, int32_t start, int32_t end) {
  return DownloadEntries(name, 0, start, end);
}

int32_t Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end) {
  return DownloadEntries(name, 1, start, end);
}

int32_t Steam_DownloadFriendsScores(const char* name) { return DownloadEntries(name, 2, 0, 0); }

// Builds the JSON text of the entries: each entry's persona name, score and rank, plus its detail
// words in base64 when it has any.
std::string Steam_LeaderboardEntriesText(const LeaderboardDownloadBlock& block) {
  std::string text = "{\n\"entries\": [\n";
  const int32_t count = std::clamp(block.entry_count, 0, kLeaderboardMaxEntries);
  for (int32_t i = 0; i < count; ++i) {
    const LeaderboardEntry_t& entry = block.entries[i];
    const char* persona = Friends()->GetFriendPersonaName(entry.user);
    text += "{ \"name\":\"";
    AppendEscaped(&text, persona != nullptr ? persona : "");
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\" , \"score\":%d , \"rank\":%d", entry.score,
                  entry.global_rank);
    text += numbers;
    const int32_t details = std::clamp(block.details[i].count, 0, kLeaderboardMaxDetails);
    if (details > 0) {
      // Room for the base64 of the largest detail block: 4 characters per 3 bytes, rounded up,
      // plus the terminator.
      char data[4 * ((4 * kLeaderboardMaxDetails + 2) / 3) + 1];
      Base64_Encode(block.details[i].words, 4 * details, data);
      text += ", \"data\":\"";
      text += data;
      text += "\"";
    }
    // A comma separates entries; the last one has none.
    text += i + 1 < count ? " },\n" : " }\n";
  }
  text += "]}";
  return text;
}

// Fills map and returns the event type; a negative status gives status -1 with empty name, count
// and entries.
int32_t Steam_LeaderboardScoresToJSON(HTTP_REQ_CONTEXT* context, void*, int32_t* map) {
  if (context->http_status < 0) {
    *map = DsMap_CreateWithPairs(6, "event_type", 0.0, "leaderboard_download", "id",
                                 double(context->id), nullptr, "status", -1.0, nullptr, "lb_name",
                                 0.0, nullptr, "num_entries", 0.0, nullptr, "entries", 0.0,
                                 nullptr);
    return kSteamEvent;
  }
  const auto* block = reinterpret_cast<const LeaderboardDownloadBlock*>(context->data);
  const std::string entries = Steam_LeaderboardEntriesText(*block);
  char name[kLeaderboardNameSize];
  // Copied and terminated so a full-length name in the block still ends inside the buffer.
  std::memcpy(name, block->name, sizeof name);
  name[kLeaderboardNameSize - 1] = '\0';
  *map = DsMap_CreateWithPairs(
      6, "event_type", 0.0, "leaderboard_download", "id", double(context->id), nullptr, "status",
      0.0, nullptr, "lb_name", 0.0, name, "num_entries",
      double(std::clamp(block->entry_count, 0, kLeaderboardMaxEntries)), nullptr, "entries", 0.0,
      entries.c_str());
  return kSteamEvent;
}

// Steam's answer becomes the result, and a true answer marks the stats for storing.
void F_SteamSetAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  SetChanged(result, UserStats()->SetAchievement(Arg_GetString(args, 0)));
}

void F_SteamGetAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  bool achieved = false;
  const bool known = UserStats()->GetAchievement(Arg_GetString(args, 0), &achieved);
  // An unknown achievement reads as 0, the same as one not yet earned.
  RValue_SetReal(&result, known && achieved ? 1 : 0);
}

void F_SteamClearAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  SetChanged(result, UserStats()->ClearAchievement(Arg_GetString(args, 0)));
}

void F_SteamSetStatInt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  SetChanged(result, UserStats()->SetStat(Arg_GetString(args, 0), Arg_GetInt32(args, 1)));
}

void F_SteamSetStatFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  SetChanged(result, UserStats()->SetStat(Arg_GetString(args, 0), float(Arg_GetReal(args, 1))));
}

void F_SteamSetStatAvgRate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  SetChanged(result, UserStats()->UpdateAvgRateStat(Arg_GetString(args, 0),
                                                    float(Arg_GetReal(args, 1)),
                                                    Arg_GetReal(args, 2)));
}

void F_SteamGetStatInt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  int32_t value = 0;
  const bool known = UserStats()->GetStat(Arg_GetString(args, 0), &value);
  // An unknown stat reads as 0.
  RValue_SetReal(&result, known ? value : 0);
}

// Also the row of average rates, which Steam reads as floats.
void F_SteamGetStatFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (StatsOff(result)) return;
  float value = 0;
  const bool known = UserStats()->GetStat(Arg_GetString(args, 0), &value);
  RValue_SetReal(&result, known ? double(value) : 0);
}

// With Steam off the resets set no result.
void F_SteamResetAllStats(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!Steam_UserStatsOn()) return;
  // Before stats arrive a reset answers 0 and is not sent.
  if (!StatsReady) return RValue_SetReal(&result, 0);
  UserStats()->ResetAllStats(false);
  // A reset always counts as a change, so the next store pushes it.
  SetChanged(result, true);
}

void F_SteamResetAllStatsAchievements(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (!Steam_UserStatsOn()) return;
  if (!StatsReady) return RValue_SetReal(&result, 0);
  UserStats()->ResetAllStats(true);
  SetChanged(result, true);
}

// -1 with the sub-module off, otherwise 1 or 0 for StatsReady.
void F_SteamStatsReady(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  if (Off(result)) return;
  RValue_SetReal(&result, StatsReady ? 1 : 0);
}

void F_SteamCreateLeaderboard(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  // The two integers are the sort method and display type passed to the find-or-create.
  RValue_SetReal(&result, Steam_CreateLeaderboard(Arg_GetString(args, 0), Arg_GetInt32(args, 1),
                                                  Arg_GetInt32(args, 2)));
}

// -1 as the buffer index uploads the score with no detail data.
void F_SteamUploadScore(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  RValue_SetReal(&result,
                 Steam_UploadScore(Arg_GetString(args, 0), Arg_GetInt32(args, 1), -1, false));
}

// The third argument forces the new score over a better one.
void F_SteamUploadScoreExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  RValue_SetReal(&result, Steam_UploadScore(Arg_GetString(args, 0), Arg_GetInt32(args, 1), -1,
                                            Arg_GetBool(args, 2)));
}

void F_SteamUploadScoreBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  // The third argument is the index of the buffer whose bytes go up as detail data.
  RValue_SetReal(&result, Steam_UploadScore(Arg_GetString(args, 0), Arg_GetInt32(args, 1),
                                            Arg_GetInt32(args, 2), false));
}

void F_SteamUploadScoreBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  RValue_SetReal(&result, Steam_UploadScore(Arg_GetString(args, 0), Arg_GetInt32(args, 1),
                                            Arg_GetInt32(args, 2), Arg_GetBool(args, 3)));
}

void F_SteamDownloadScores(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  // Global entries from start to end; returns the request id the download event carries.
  RValue_SetReal(&result, Steam_DownloadScores(Arg_GetString(args, 0), Arg_GetInt32(args, 1),
                                               Arg_GetInt32(args, 2)));
}

void F_SteamDownloadScoresAroundUser(RValue& result, CInstance*, CInstance*, int32_t,
                                     RValue* args) {
  if (Off(result)) return;
  // Entries from start to end relative to the user's own rank.
  RValue_SetReal(&result, Steam_DownloadScoresAroundUser(
                              Arg_GetString(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_SteamDownloadFriendsScores(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (Off(result)) return;
  // Friends' entries; no range is used.
  RValue_SetReal(&result, Steam_DownloadFriendsScores(Arg_GetString(args, 0)));
}
