// The achievement request queue and its cache file, and the completion of
// cloud requests. This platform never signs the achievement service in:
// requests read from the cache stay queued and are written back as they
// were, and nothing ever hands out a cloud request.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

struct AchievementRequest {
  AchievementRequest* next;
  AchievementRequest* previous;
  int32_t kind;
  char* text;  // in the request's own block, right after it
  int32_t value;
};

// Requests beyond this many are dropped.
constexpr int32_t ACHIEVEMENT_QUEUE_LIMIT = 2049;

// The save-area file of the queue: "player" "achievementcache.dat".
const char* AchievementCache_FileName();

// Appends a copy of the request and saves the cache; dropped silently when
// the queue is full.
void Achievement_QueueRequest(int32_t kind, const char* text, int32_t value);
void Achievement_RemoveRequest(AchievementRequest* request);
void Achievement_UnlinkRequest(AchievementRequest* request);
void Achievement_AppendRequest(AchievementRequest* request);
const AchievementRequest* Achievement_QueueHead();
int32_t Achievement_QueueCount();

// Writes the queue's records (kind, text and its zero, value) in one go;
// an empty queue writes nothing and leaves any file as it was.
void AchievementCache_Save();
// Once at start-up, into an empty queue: every whole record of the file;
// a short tail is ignored. The file is written back once, after all
// records are queued.
void AchievementCache_Load();
// Early in shutdown: saves the cache, then the platform's achievement
// shutdown, empty here.
void AchievementCache_Flush();

// Makes the queue's lock ("comsachievementcache").
void Achievement_CreateMutex();
// Every frame from the platform tick; works only while signed in.
void Achievement_ProcessQueue();
bool Achievement_SignedIn();
// The platform's achievement start-up, once the cache is loaded: it clears
// the signed-in flag.
void Achievement_InitPlatform();

// Completion of a cloud request: its buffer holds the description (the
// first `received` bytes) then the result or error text; the map holds
// "id", "errorString", "resultString", "status", "description". Event 67.
int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);

// Empty queue, idle, no lock.
void Achievement_Reset();
