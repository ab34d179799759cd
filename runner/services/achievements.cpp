// The achievement request queue, its cache file in the save area, the
// per-frame processing (idle here: never signed in) and cloud completions.
#include "runner/services/achievements.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/base/platform_services.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/load_save.h"
#include "runner/io/request_context.h"

namespace {

// The cache file name is this prefix joined straight to "achievementcache.dat" with no separator,
// so the name is "playerachievementcache.dat".
constexpr const char* kDefaultUserName = "player";
// Number of Achievement_ProcessQueue calls spent in kWaiting before the head is taken again. Each
// call counts g_wait down by one, so the wait is 600 frames.
constexpr int32_t kRetryFrames = 600;
// The event number CloudFuncAsync returns along with the map it builds.
constexpr int32_t kCloudEvent = 67;

// States of g_state, stepped once per frame by Achievement_ProcessQueue. kIdle submits the head;
// kSucceeded removes g_current; kFailed moves it to the tail; kWaiting counts g_wait down to zero
// and then returns to kIdle.
enum ProcessState : int32_t { kIdle, kSubmitted, kSucceeded, kFailed, kWaiting };

// Doubly linked queue, oldest first. g_count must match the number of linked requests. Each change
// to the links sets g_dirty, and only AchievementCache_Save and Achievement_Reset clear it.
AchievementRequest* g_head = nullptr;
AchievementRequest* g_tail = nullptr;
int32_t g_count = 0;
bool g_dirty = false;
bool g_signed_in = false;
int32_t g_state = kIdle;
// The request submitted from kIdle. It stays linked until the kSucceeded or kFailed step handles
// it.
AchievementRequest* g_current = nullptr;
int32_t g_wait = 0;
// Made by Achievement_CreateMutex. Achievement_ProcessQueue does nothing while it is null.
Mutex* g_mutex = nullptr;
// While the cache is read, each queued record does not write the file.
bool g_loading = false;

// Detaches a request from the head, the tail or the middle by patching its neighbours and the
// ends; it neither frees nor saves. It must only be given a linked request, or g_count goes wrong.
// Unlinking the only request leaves both g_head and g_tail null.
void Unlink(AchievementRequest* r) {
  if (r->previous != nullptr) r->previous->next = r->next;
  if (r->next != nullptr) r->next->previous = r->previous;
  if (g_head == r) g_head = r->next;
  if (g_tail == r) g_tail = r->previous;
  r->next = r->previous = nullptr;
  --g_count;
  g_dirty = true;
}

// The platform's submissions: no service here, nothing is submitted.
bool SubmitAchievement(const AchievementRequest*) { return false; }
bool SubmitScore(const AchievementRequest*) { return false; }

// Little-endian: the bytes 01 00 00 00 read as 1.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes the lowest byte first, the inverse of ReadU32. A value of -1 is written as four FF bytes,
// and the int32_t cast on reading turns it back into -1.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// One static buffer is reused, so every caller gets the same pointer and each call rewrites it.
const char* AchievementCache_FileName() {
  static char name[256];
  std::snprintf(name, sizeof name, "%s%s", kDefaultUserName, "achievementcache.dat");
  return name;
}

void Achievement_QueueRequest(int32_t kind, const char* text, int32_t value) {
  // Returns once g_count exceeds 2048, so the queue holds at most 2049 requests.
  if (g_count > ACHIEVEMENT_QUEUE_LIMIT - 1) return;
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  // The struct and its text share one block, with the text copied right after the struct. A single
  // MM_Free releases both, and a null text is stored as an empty one.
  auto* r = static_cast<AchievementRequest*>(MM_Alloc(sizeof(AchievementRequest) + length + 1));
  r->next = nullptr;
  r->previous = nullptr;
  r->kind = kind;
  r->text = reinterpret_cast<char*>(r + 1);
  std::memcpy(r->text, text, length + 1);
  r->value = value;
  Achievement_AppendRequest(r);
  // Inside AchievementCache_Load the per-record save is skipped; Load saves once at the end
  // instead.
  if (!g_loading) AchievementCache_Save();
}

// Frees the block, so the pointer must not be used afterwards. The cache is then rewritten without
// the request.
void Achievement_RemoveRequest(AchievementRequest* request) {
  Unlink(request);
  MM_Free(request);
  AchievementCache_Save();
}

// Keeps the block alive so the caller can append it again, as the kFailed step does.
void Achievement_UnlinkRequest(AchievementRequest* request) { Unlink(request); }

// Overwrites the request's old links, so a request still linked must be unlinked first.
void Achievement_AppendRequest(AchievementRequest* request) {
  request->next = nullptr;
  request->previous = g_tail;
  if (g_tail != nullptr) g_tail->next = request;
  g_tail = request;
  if (g_head == nullptr) g_head = request;
  ++g_count;
  g_dirty = true;
}

const AchievementRequest* Achievement_QueueHead() { return g_head; }
int32_t Achievement_QueueCount() { return g_count; }

void AchievementCache_Save() {
  size_t total = 0;
  for (const AchievementRequest* r = g_head; r != nullptr; r = r->next) {
    // Each record is 4 bytes of kind, the text and its zero, and 4 bytes of value, which is strlen
    // + 9. Kind 1, text "ab", value 5 takes 11 bytes: kind at 0..3, "ab" and its zero at 4..6,
    // value at 7..10.
    total += std::strlen(r->text) + 9;
  }
  // An empty queue gives a total of 0, so nothing is written. g_dirty is still cleared below.
  if (total > 0 && total <= size_t(INT32_MAX)) {
    auto* block = static_cast<uint8_t*>(MM_Alloc(total));
    uint8_t* p = block;
    for (const AchievementRequest* r = g_head; r != nullptr; r = r->next) {
      const size_t n = std::strlen(r->text);
      PutU32(p, uint32_t(r->kind));
      std::memcpy(p + 4, r->text, n + 1);
      PutU32(p + 5 + n, uint32_t(r->value));
      p += n + 9;
    }
    LoadSave_WriteSaveFile(AchievementCache_FileName(), block, int32_t(total));
    MM_Free(block);
  }
  g_dirty = false;
}

void AchievementCache_Load() {
  // Loads only into an empty queue; loading into a filled one would queue the file's records a
  // second time.
  if (g_head != nullptr) return;
  int32_t size = 0;
  uint8_t* file = LoadSave_ReadSaveFile(AchievementCache_FileName(), &size);
  if (file == nullptr) return;
  g_loading = true;
  int64_t at = 0;
  // A record needs at least its kind and one text byte. The zero search is bounded by the rest of
  // the file, and a record whose value would run past the end stops the loop. With the 11-byte
  // record above: at=0, n=2, 0+2+9=11 is not more than 11, so it is queued and at becomes 11,
  // which ends the loop.
  while (at + 4 < size) {
    const auto* text = reinterpret_cast<const char*>(file + at + 4);
    const void* end = std::memchr(text, 0, size_t(size - at - 4));
    if (end == nullptr) break;
    const int64_t n = static_cast<const char*>(end) - text;
    if (at + n + 9 > size) break;
    // Goes through Achievement_QueueRequest, so the 2049 limit also applies to the file's records.
    Achievement_QueueRequest(int32_t(ReadU32(file + at)), text, int32_t(ReadU32(file + at + 5 + n)));
    at += n + 9;
  }
  g_loading = false;
  MM_Free(file);
  // Any record queued set g_dirty, so the file is written once, holding the records as queued.
  if (g_dirty) AchievementCache_Save();
}

// The platform's achievements shut down right after the cache is saved.
void AchievementCache_Flush() {
  AchievementCache_Save();
  Platform_ShutdownAchievements();
}

void Achievement_CreateMutex() {
  // Later calls keep the existing lock.
  if (g_mutex == nullptr) g_mutex = Mutex_CreateNamed("comsachievementcache");
}

bool Achievement_SignedIn() { return g_signed_in; }

void Achievement_InitPlatform() { Platform_InitAchievements(&g_signed_in); }

void Achievement_ProcessQueue() {
  // Returns before taking the lock when not signed in, when the queue is empty or when there is no
  // lock.
  if (!g_signed_in || g_head == nullptr || g_mutex == nullptr) return;
  MutexGuard lock(g_mutex);
  switch (g_state) {
    case kIdle:
      g_current = g_head;
      g_state = kSubmitted;
      // Kind 1 goes to the achievement submission and kinds 2 and 3 to the score submission. Any
      // other kind is removed at once and is followed by a 600-frame wait.
      if (g_current->kind == 1) {
        SubmitAchievement(g_current);
      } else if (g_current->kind == 2 || g_current->kind == 3) {
        SubmitScore(g_current);
      } else {
        Achievement_RemoveRequest(g_current);
        g_current = nullptr;
        g_wait = kRetryFrames;
        g_state = kWaiting;
      }
      break;
    case kSucceeded:
      Achievement_RemoveRequest(g_current);
      g_current = nullptr;
      g_state = kIdle;
      break;
    case kFailed:
      // Rotates the failed request to the tail, so the next one is tried first, and saves that
      // order.
      Achievement_UnlinkRequest(g_current);
      Achievement_AppendRequest(g_current);
      AchievementCache_Save();
      g_wait = kRetryFrames;
      g_current = nullptr;
      g_state = kWaiting;
      break;
    case kWaiting:
      // g_wait never goes below zero. A count that reaches 0 returns to kIdle on the same call.
      if (g_wait > 0) --g_wait;
      if (g_wait == 0) g_state = kIdle;
      break;
    default:
      break;
  }
}

int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* context, void* /*user_data*/, int32_t* map) {
  // received is clamped into 0..size. For example, capacity 10 and received 4 give a 4-byte
  // description and a 6-byte rest.
  const int32_t size = context->data != nullptr ? context->capacity : 0;
  int32_t offset = context->received;
  if (offset < 0) offset = 0;
  if (offset > size) offset = size;
  const auto* bytes = reinterpret_cast<const char*>(context->data);
  // The buffer has no terminator of its own: printed by its length.
  OutputConsole->Output(
      "CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %.*s.\n", size,
      offset, size, bytes != nullptr ? bytes : "");
  const std::string description(bytes != nullptr ? bytes : "", size_t(offset));
  const bool has_rest = size > offset;
  const std::string rest = has_rest ? std::string(bytes + offset, size_t(size - offset)) : "";
  const int32_t status = context->http_status;
  // A negative status makes the rest the error text and drops the description. Status 0 makes the
  // rest the result text. Any positive status keeps only the description.
  const char* error = status < 0 && has_rest ? rest.c_str() : nullptr;
  const char* result = status == 0 && has_rest ? rest.c_str() : nullptr;
  const char* kept_description = status < 0 ? nullptr : description.c_str();
  *map = DsMap_CreateWithPairs(5, "id", double(context->id), nullptr, "errorString", 0.0, error,
                               "resultString", 0.0, result, "status", double(status), nullptr,
                               "description", 0.0, kept_description);
  return kCloudEvent;
}

void Achievement_Reset() {
  // Frees every request; Unlink brings g_count back to 0.
  while (g_head != nullptr) {
    AchievementRequest* r = g_head;
    Unlink(r);
    MM_Free(r);
  }
  g_dirty = false;
  g_signed_in = false;
  g_state = kIdle;
  g_current = nullptr;
  g_wait = 0;
  if (g_mutex != nullptr) {
    // The lock is destroyed and then deleted, so a later Achievement_CreateMutex makes a fresh
    // one.
    Mutex_Destroy(g_mutex);
    delete g_mutex;
  }
  g_mutex = nullptr;
}
