// Fuzz target of leaderboard download results: the input is what Steam
// returns for a download (an entry count, then per entry a player name,
// score, rank, detail count and detail words). The result fills the
// download's block and the entries text built from it must always parse
// as JSON.
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/game_header.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/request_context.h"
#include "runner/services/steam.h"
#include "runner/services/steam_userstats.h"
#include "tests/support/scripted_steam.h"

namespace {

// The scripted backend set up once by the initializer; each input rewrites its download rows and
// persona names before asking for a download.
test_support::ScriptedSteam* g_steam = nullptr;
constexpr SteamLeaderboard_t kBoard = 5;
constexpr SteamLeaderboardEntries_t kEntries = 6;

// Reads the input front to back; past its end every byte reads as zero, so a short input gives
// zeros and empty names instead of reads outside it.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Four bytes, lowest first: bytes 01 02 00 00 give 513.
  int32_t Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(Byte()) << (8 * i);
    return int32_t(value);
  }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // One length byte, then that many bytes, cut to what is left: a length of 10 with 4 bytes left
  // gives those 4 bytes, and at the end the length reads as 0 and the text is empty.
  std::string Text() {
    const size_t length = std::min<size_t>(Byte(), size_ - at_);
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

// The board is created and its find answered with kBoard, so later downloads by the name "board"
// reach that handle once Steam_Process has delivered the answer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  g_steam = new test_support::ScriptedSteam();
  g_steam->board_names[kBoard] = "board";
  Steam_SetBackend(g_steam);
  g_GameHeader.steam_app_id = -480;
  Steam_Init();
  if (!Steam_UserStatsOn()) std::abort();
  Steam_CreateLeaderboard("board", 1, 1);
  g_steam->Answer(g_steam->LastCall(), LeaderboardFindResult_t{kBoard, 1});
  Steam_Process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader input(data, size);
  // The count Steam claims for the download; it is kept apart from the rows given, so it may be
  // negative, zero or beyond them.
  const int32_t count = input.Int();
  auto& rows = g_steam->downloads[kEntries];
  rows.clear();
  g_steam->personas.clear();
  // Users are numbered from 1 and at most 200 rows are read; each row's detail count is read apart
  // from the detail words it really carries.
  for (uint64_t user = 1; !input.Done() && rows.size() < 200; ++user) {
    test_support::ScriptedSteam::Row row{};
    g_steam->personas[user] = input.Text();
    row.entry.user = user;
    row.entry.score = input.Int();
    row.entry.global_rank = input.Int();
    row.entry.detail_count = input.Int();
    const int32_t words = input.Byte() % 80;
    for (int32_t i = 0; i < words; ++i) row.details.push_back(input.Int());
    rows.push_back(row);
  }
  // The download's answer carries the entries handle and the claimed count; Steam_Process runs the
  // handler that fills the request's block.
  const int32_t id = Steam_DownloadScores("board", 0, 10);
  g_steam->Answer(g_steam->LastCall(), LeaderboardScoresDownloaded_t{kBoard, kEntries, count});
  Steam_Process();
  HTTP_REQ_CONTEXT* context = g_HttpRequests;
  while (context != nullptr && context->id != id) context = context->next;
  if (context == nullptr || context->state != REQUEST_FINISHED) std::abort();
  int32_t map = -1;
  // Writes the id of a new map whose "entries" key holds the JSON text checked below.
  Steam_LeaderboardScoresToJSON(context, nullptr, &map);
  RValue key;
  RValue_InitString(&key, "entries");
  const CDS_MapPair* pair = DsMap_Get(map)->Find(&key);
  RValue_Free(&key);
  if (pair == nullptr || RValue_Kind(&pair->value) != KIND_STRING) std::abort();
  json_object* parsed = json_tokener_parse(pair->value.str->text);
  if (parsed == nullptr) std::abort();
  json_object* entries = nullptr;
  if (!json_object_object_get_ex(parsed, "entries", &entries)) std::abort();
  // Every slot up to the count is listed, also those Steam had no row for.
  if (json_object_array_length(entries) != size_t(std::clamp(count, 0, kLeaderboardMaxEntries))) {
    std::abort();
  }
  // The parsed tree, the map and the requests are released so each input starts with none left
  // over.
  json_object_put(parsed);
  DsMap_Destroy(map);
  HttpRequests_FreeAll();
  return 0;
}
