// The current user's stats and achievements, kept in step with Steam and
// stored at most once per frame, and Steam leaderboards: boards found once
// by name, uploads and downloads held back until a board's handle is known,
// downloads delivered as a JSON text in a "leaderboard_download" event.
#pragma once

#include <cstdint>
#include <string>

#include "runner/services/steam_backend.h"

struct HTTP_REQ_CONTEXT;
struct RValue;
class CInstance;

constexpr int32_t kLeaderboardNameSize = 128;
constexpr int32_t kLeaderboardMaxEntries = 100;
constexpr int32_t kLeaderboardMaxDetails = 64;

// The data block of a download's request context, filled by the result.
struct LeaderboardDetailSlot {
  int32_t count;
  int32_t words[kLeaderboardMaxDetails];
};
struct LeaderboardDownloadBlock {
  SteamLeaderboard_t board;
  char name[kLeaderboardNameSize];
  int32_t entry_count;
  LeaderboardEntry_t entries[kLeaderboardMaxEntries];
  LeaderboardDetailSlot details[kLeaderboardMaxEntries];
};

struct LeaderboardRecord {
  SteamLeaderboard_t handle;
  char name[kLeaderboardNameSize];
  bool found;
  bool create_requested;
};

extern bool StatsReady;
extern bool StatsDirty;
extern bool StatsStoreInFlight;
extern int32_t LeaderboardPostId;

void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
void Steam_StoreStatsIfPending();
// The sub-module runs: Steam is on and its interfaces are there.
bool Steam_UserStatsOn();

// The board's record; null when there is none.
const LeaderboardRecord* Steam_FindLeaderboardRecord(const char* name);
int32_t Steam_CreateLeaderboard(const char* name, int32_t sort_method, int32_t display_type);
int32_t Steam_UploadScore(const char* name, int32_t score, int32_t buffer, bool force_update);
int32_t Steam_DownloadScores(const char* name, int32_t start, int32_t end);
int32_t Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end);
int32_t Steam_DownloadFriendsScores(const char* name);
// The completion of a download's request context: event 69 and its map.
int32_t Steam_LeaderboardScoresToJSON(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);
// The entries text of a filled block, as the event carries it.
std::string Steam_LeaderboardEntriesText(const LeaderboardDownloadBlock& block);

// The builtins of the stats and leaderboard rows.
void F_SteamSetAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamGetAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamClearAchievement(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamSetStatInt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamSetStatFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamSetStatAvgRate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamGetStatInt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamGetStatFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamResetAllStats(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamResetAllStatsAchievements(RValue& result, CInstance*, CInstance*, int32_t,
                                      RValue* args);
void F_SteamStatsReady(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamCreateLeaderboard(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUploadScore(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUploadScoreExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUploadScoreBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamUploadScoreBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamDownloadScores(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
void F_SteamDownloadScoresAroundUser(RValue& result, CInstance*, CInstance*, int32_t,
                                     RValue* args);
void F_SteamDownloadFriendsScores(RValue& result, CInstance*, CInstance*, int32_t, RValue* args);
