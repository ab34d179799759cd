// The HTTP request contexts, their workers and the worker table, the
// reaper, and the completions that make the events' maps.
#include "runner/io/http_client.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/http/http_transfer.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/buffer.h"
#include "runner/io/load_save.h"

bool g_HttpUsed = false;

namespace {

constexpr size_t kErrorTextSize = 512;

struct HttpThreadSlot {
  HTTP_REQ_CONTEXT_WIN32* request = nullptr;
};

// Rows 0 to count - 1 are in use; main thread only.
HttpThreadSlot g_threads[HTTP_WORKER_COUNT];
int32_t g_thread_count = 0;

// The threads that run the workers: made as running requests need them
// and kept until shutdown, so a request costs no thread of its own. A
// request is finished (its context's flag) only once its thread is done
// with it.
struct WorkerPool {
  struct Job {
    HTTP_REQ_CONTEXT_WIN32* request;
    HttpWorker worker;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::thread threads[HTTP_WORKER_COUNT];
  int32_t thread_count = 0;
  Job queue[HTTP_WORKER_COUNT];  // a ring of `queued` jobs from `first`
  int32_t first = 0;
  int32_t queued = 0;
  int32_t running = 0;  // queued or in a thread's hands
  bool stopping = false;
};

// Never destroyed: idle threads may still wait on it when the process ends.
WorkerPool& Pool() {
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

// Queued jobs are run before a stop lets the thread end.
void Pool_Run(WorkerPool* pool) {
  std::unique_lock<std::mutex> lock(pool->mutex);
  while (true) {
    pool->wake.wait(lock, [pool] { return pool->queued > 0 || pool->stopping; });
    if (pool->queued == 0) return;
    const WorkerPool::Job job = pool->queue[pool->first];
    pool->first = (pool->first + 1) % HTTP_WORKER_COUNT;
    --pool->queued;
    lock.unlock();
    job.worker(job.request);
    lock.lock();
    --pool->running;
    job.request->finished.store(true, std::memory_order_release);
  }
}

// Throws std::system_error when a thread it needs cannot be made; the job
// is then not queued.
void Pool_Submit(HTTP_REQ_CONTEXT_WIN32* request, HttpWorker worker) {
  WorkerPool& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.running == pool.thread_count) {
    pool.threads[pool.thread_count] = std::thread(Pool_Run, &pool);
    ++pool.thread_count;
  }
  pool.queue[(pool.first + pool.queued) % HTTP_WORKER_COUNT] = {request, worker};
  ++pool.queued;
  ++pool.running;
  pool.wake.notify_one();
}

// Every queued and running job to its end, and the threads with them.
void Pool_Stop() {
  WorkerPool& pool = Pool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.stopping = true;
  }
  pool.wake.notify_all();
  for (int32_t i = 0; i < pool.thread_count; ++i) pool.threads[i].join();
  std::lock_guard<std::mutex> lock(pool.mutex);
  pool.thread_count = 0;
  pool.stopping = false;
}

// The library is readied once, at the first request.
enum class Root { kUnopened, kOpen, kFailed };
Root g_root = Root::kUnopened;
char g_root_error[256];

bool OpenRoot() {
  if (g_root == Root::kUnopened) {
    g_root = HttpTransfer_Open(g_root_error, sizeof g_root_error) ? Root::kOpen : Root::kFailed;
    if (g_root == Root::kFailed) Http_LogError(g_root_error, "InternetOpen");
  }
  return g_root == Root::kOpen;
}

// A request that cannot run still completes: its event says it failed.
void Fail(HTTP_REQ_CONTEXT_WIN32* request, const char* message, const char* operation) {
  Http_SetRequestError(message, operation, request);
  Request_Store(request->state, REQUEST_FINISHED);
}

void Start(HTTP_REQ_CONTEXT_WIN32* request, HttpWorker worker, int32_t waiting_state) {
  if (!OpenRoot()) {
    Fail(request, g_root_error, "InternetOpen");
    return;
  }
  if (!LoadSave_StartHttpThread(request, worker)) request->state = waiting_state;
}

// The block to capacity bytes, the received ones kept. The rest is left
// as it comes: bytes are only ever read below the received count, and
// clearing a block that the body is about to fill would write it twice.
void GrowBlock(HTTP_REQ_CONTEXT* request, int64_t capacity) {
  auto* grown = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(capacity)));
  if (request->received > 0) std::memcpy(grown, request->data, size_t(request->received));
  MM_Free(request->data);
  request->data = grown;
  request->capacity = int32_t(capacity);
}

// A body over the limit fails its request with nothing received.
bool RefuseBody(HTTP_REQ_CONTEXT_WIN32* request) {
  Request_Store(request->received, 0);
  Http_SetRequestError("the response body is larger than 256 MiB", "InternetReadFile", request);
  return false;
}

// A body announced over the limit is refused here, unread, as it would be
// once that many bytes had come.
bool OnResponse(void* user, int32_t status, const char* headers, size_t length,
                int64_t content_length) {
  auto* request = static_cast<HTTP_REQ_CONTEXT_WIN32*>(user);
  request->http_status = status;
  request->SetResponseHeaders(headers, length);
  Request_Store(request->state, REQUEST_RECEIVING);
  // The block takes the announced body and its terminator at once, but a
  // length a server announces commits no more than HTTP_PRESIZE_LIMIT
  // before the bytes arrive; past that it grows as they do.
  if (content_length >= request->capacity && content_length < HTTP_PRESIZE_LIMIT) {
    GrowBlock(request, content_length + 1);
  }
  Request_Store(request->content_length, int32_t(std::min<int64_t>(content_length, INT32_MAX)));
  return content_length <= HTTP_BODY_LIMIT || RefuseBody(request);
}

// The block grows by half as bytes arrive.
bool OnBody(void* user, const uint8_t* bytes, size_t count) {
  auto* request = static_cast<HTTP_REQ_CONTEXT_WIN32*>(user);
  const int32_t received = request->received;
  if (count > size_t(HTTP_BODY_LIMIT - received)) return RefuseBody(request);
  const auto n = int32_t(count);
  if (request->capacity - received < n) {
    int64_t grown = int64_t(request->capacity) * 3 / 2;
    if (grown < HTTP_DATA_CAPACITY) grown = HTTP_DATA_CAPACITY;
    if (grown < int64_t(received) + n) grown = int64_t(received) + n;
    if (grown > HTTP_BODY_LIMIT) grown = HTTP_BODY_LIMIT;
    GrowBlock(request, grown);
  }
  std::memcpy(request->data + received, bytes, count);
  if (request->first_zero < 0) {
    if (const void* zero = std::memchr(bytes, 0, count)) {
      request->first_zero = received + int32_t(static_cast<const uint8_t*>(zero) - bytes);
    }
  }
  Request_Store(request->received, received + n);
  return true;
}

// The transfer to its end; operation names say where a failure stopped.
void Transfer(HTTP_REQ_CONTEXT_WIN32* request, const char* method, const char* header_text,
              bool accept_any) {
  HttpTransfer transfer;
  transfer.url = request->url;
  transfer.method = method;
  transfer.header_text = header_text;
  transfer.body = request->body;
  transfer.body_length = request->body_length;
  transfer.accept_any = accept_any;
  transfer.user = request;
  transfer.on_response = OnResponse;
  transfer.on_body = OnBody;
  char message[256];
  const HttpTransferStage stage = HttpTransfer_Perform(transfer, message, sizeof message);
  static constexpr const char* kOperation[] = {"", "InternetConnect", "HttpOpenRequest",
                                               "HttpSendRequest", "InternetReadFile"};
  // A body over the limit has said so already.
  if (stage != HTTP_TRANSFER_DONE && request->error_text == nullptr) {
    Http_SetRequestError(message, kOperation[stage], request);
  }
}

// The received bytes up to the first zero byte as a string. The worker has
// ended: a block mostly filled by the text becomes the string's own, with
// its terminator put in place; a little text in a big block is copied.
RefCountedString* TakeText(HTTP_REQ_CONTEXT_WIN32* request) {
  const int32_t received = request->received;
  const int32_t length =
      request->first_zero >= 0 && request->first_zero < received ? request->first_zero : received;
  if (length < request->capacity && int64_t(length + 1) * 2 >= request->capacity) {
    request->data[length] = 0;
    RefCountedString* record =
        RefCountedString_Adopt(reinterpret_cast<char*>(request->data), length);
    request->data = nullptr;
    request->capacity = 0;
    return record;
  }
  RefCountedString* record = RefCountedString_Alloc(length);
  if (length > 0) std::memcpy(record->text, request->data, size_t(length));
  record->text[length] = 0;
  return record;
}

IBuffer* TargetBuffer(const HttpBufferTarget* target) {
  IBuffer* buffer = Buffer_Get(target->index);
  if (buffer == nullptr || Buffer_Serial(target->index) != target->serial) return nullptr;
  return buffer;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* request_url, const uint8_t* upload,
                                               int32_t upload_length, HttpCompletion on_completion,
                                               HttpCallback on_cleanup, void* user)
    : HTTP_REQ_CONTEXT(request_url, 0, on_completion, on_cleanup, user, false) {
  if (upload != nullptr && upload_length > 0) {
    body = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(upload_length)));
    std::memcpy(body, upload, size_t(upload_length));
    body_length = upload_length;
  }
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
  MM_Free(body);
  delete[] error_text;
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* request_url, const char* request_method,
                                             const char* headers, const uint8_t* upload,
                                             int32_t upload_length, HttpCompletion on_completion,
                                             HttpCallback on_cleanup, void* user)
    : HTTP_REQ_CONTEXT_WIN32(request_url, upload, upload_length, on_completion, on_cleanup, user),
      method(String_Duplicate(request_method)),
      header_text(String_Duplicate(headers != nullptr ? headers : "")) {}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
  MM_Free(method);
  MM_Free(header_text);
}

void LoadSave_HttpGet(const char* url, HttpCompletion completion, HttpCallback cleanup,
                      void* user_data) {
  auto* request = new HTTP_REQ_CONTEXT_WIN32(url, nullptr, 0, completion, cleanup, user_data);
  Start(request, Http_GetWorker, REQUEST_WAITING_GET);
}

void LoadSave_HttpPost(const char* url, const char* body, HttpCompletion completion,
                       HttpCallback cleanup, void* user_data) {
  auto* request = new HTTP_REQ_CONTEXT_WIN32(url, reinterpret_cast<const uint8_t*>(body),
                                             int32_t(std::strlen(body)), completion, cleanup,
                                             user_data);
  Start(request, Http_PostWorker, REQUEST_WAITING_POST);
}

bool LoadSave_HttpRequest(const char* url, const char* method, const char* header_text,
                          const uint8_t* body, HttpCompletion completion, HttpCallback cleanup,
                          void* user_data, int32_t body_length) {
  if (body != nullptr && body_length < 0) {
    body_length = int32_t(std::strlen(reinterpret_cast<const char*>(body)));
  }
  auto* request = new HTTP_REQ_CONTEXT_FULL(url, method, header_text, body, body_length,
                                            completion, cleanup, user_data);
  Start(request, Http_RequestWorker, REQUEST_WAITING_REQUEST);
  return Request_Load(request->state) != REQUEST_WAITING_REQUEST;
}

bool LoadSave_StartHttpThread(HTTP_REQ_CONTEXT_WIN32* request, HttpWorker worker) {
  if (g_thread_count >= HTTP_WORKER_COUNT) return false;
  HttpThreadSlot& slot = g_threads[g_thread_count];
  try {
    Pool_Submit(request, worker);
  } catch (const std::system_error& error) {
    Http_LogError(error.what(), "Create Http Thread");
    Fail(request, error.what(), "Create Http Thread");
    return true;
  }
  slot.request = request;
  ++g_thread_count;
  return true;
}

void LoadSave_StartWaitingHttpRequest() {
  // Requests are linked at the head: the last waiting one waited longest.
  HTTP_REQ_CONTEXT_WIN32* oldest = nullptr;
  for (HTTP_REQ_CONTEXT* context = g_HttpRequests; context != nullptr; context = context->next) {
    const int32_t state = Request_Load(context->state);
    if (context->active && (state == REQUEST_WAITING_POST || state == REQUEST_WAITING_GET ||
                            state == REQUEST_WAITING_REQUEST)) {
      oldest = static_cast<HTTP_REQ_CONTEXT_WIN32*>(context);
    }
  }
  if (oldest == nullptr) return;
  const int32_t waited = oldest->state;
  oldest->state = REQUEST_STARTING;
  HttpWorker worker = Http_GetWorker;
  if (waited == REQUEST_WAITING_POST) worker = Http_PostWorker;
  if (waited == REQUEST_WAITING_REQUEST) worker = Http_RequestWorker;
  LoadSave_StartHttpThread(oldest, worker);
}

void LoadSave_ReapHttpThreads() {
  for (int32_t row = 0; row < g_thread_count; ++row) {
    HttpThreadSlot& slot = g_threads[row];
    if (!slot.request->finished.load(std::memory_order_acquire)) continue;
    HTTP_REQ_CONTEXT_WIN32* request = slot.request;
    if (request->error_text != nullptr && g_HttpUsed) {
      DebugOutputConsole->Output("HttpError:%s\n", request->error_text);
    }
    request->state = REQUEST_FINISHED;
    --g_thread_count;
    // The last row moves here and is looked at in the next frame.
    slot = g_threads[g_thread_count];
    g_threads[g_thread_count].request = nullptr;
    if (g_thread_count == HTTP_WORKER_COUNT - 1) LoadSave_StartWaitingHttpRequest();
  }
}

void Http_StopWorkers() {
  HttpTransfer_SetAborting(true);
  Pool_Stop();
  for (int32_t row = 0; row < g_thread_count; ++row) {
    HttpThreadSlot& slot = g_threads[row];
    slot.request->state = REQUEST_FINISHED;
    slot.request = nullptr;
  }
  g_thread_count = 0;
  HttpTransfer_SetAborting(false);
}

void Http_GetWorker(HTTP_REQ_CONTEXT_WIN32* request) {
  Request_Store(request->state, REQUEST_SENT);
  Transfer(request, "GET", nullptr, false);
}

void Http_PostWorker(HTTP_REQ_CONTEXT_WIN32* request) {
  Request_Store(request->state, REQUEST_SENT);
  Transfer(request, "POST", "Content-Type: application/x-www-form-urlencoded\r\n", true);
}

void Http_RequestWorker(HTTP_REQ_CONTEXT_WIN32* request) {
  auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(request);
  const bool get = std::strcmp(full->method, "GET") == 0;
  if (get) Request_Store(request->state, REQUEST_SENT);
  if (std::strcmp(full->method, "POST") == 0) Request_Store(request->state, REQUEST_SENT_POST);
  Transfer(request, full->method, full->header_text, !get);
}

void Http_SetRequestError(const char* message, const char* operation,
                          HTTP_REQ_CONTEXT_WIN32* request) {
  if (request->error_text == nullptr) request->error_text = new char[kErrorTextSize];
  std::snprintf(request->error_text, kErrorTextSize, "%s: %s\n", operation, message);
}

void Http_LogError(const char* message, const char* operation) {
  DebugOutputConsole->Output("%s: %s\n", operation, message);
}

int32_t Http_OnTextResult(HTTP_REQ_CONTEXT* context, void* /*user_data*/, int32_t* map) {
  *map = DsMap_CreateWithPairs(2, "id", double(context->id), nullptr, "url", 0.0, context->url);
  ValueGuard result;
  result.value.str = TakeText(static_cast<HTTP_REQ_CONTEXT_WIN32*>(context));
  result.value.kind = KIND_STRING;
  DsMap_AddValue(*map, "result", &result.value);
  DsMap_AddReal(*map, "http_status", double(context->http_status));
  DsMap_AddReal(*map, "response_headers", double(context->map_id));
  DsMap_AddReal(*map, "status", context->received > 0 ? 0.0 : -1.0);
  return HTTP_EVENT;
}

int32_t Http_OnFileResult(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map) {
  const char* path = static_cast<const char*>(user_data);
  // A transfer that failed keeps the file that is there.
  const bool failed = static_cast<HTTP_REQ_CONTEXT_WIN32*>(context)->error_text != nullptr;
  const bool written =
      !failed && LoadSave_WriteSaveFile(path, context->data, context->received);
  *map = DsMap_CreateWithPairs(6, "id", double(context->id), nullptr, "url", 0.0, context->url,
                               "result", 0.0, path, "http_status", double(context->http_status),
                               nullptr, "response_headers", double(context->map_id), nullptr,
                               "status", written ? 0.0 : -1.0, nullptr);
  return HTTP_EVENT;
}

int32_t Http_OnBufferResult(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map) {
  IBuffer* buffer = TargetBuffer(static_cast<const HttpBufferTarget*>(user_data));
  double position = -1;
  if (buffer != nullptr) {
    // The request's own hold would refuse the growth.
    buffer->Release();
    const int32_t end = IBuffer::CopyFromMemory(buffer, context->data, context->received, 0,
                                                context->received, buffer->position, true, false,
                                                false);
    buffer->Seek(0, end < 0 ? 0 : end);
    position = buffer->position;
  }
  *map = DsMap_CreateWithPairs(8, "id", double(context->id), nullptr, "url", 0.0, context->url,
                               "result", position, nullptr, "http_status",
                               double(context->http_status), nullptr, "response_headers",
                               double(context->map_id), nullptr, "contentLength",
                               double(context->received), nullptr, "sizeDownloaded",
                               double(context->received), nullptr, "status",
                               context->received > 0 ? 0.0 : -1.0, nullptr);
  return HTTP_EVENT;
}

void Http_FreeUserData(HTTP_REQ_CONTEXT* context) {
  MM_Free(context->user_data);
  context->user_data = nullptr;
}

void Http_FreeBufferTarget(HTTP_REQ_CONTEXT* context) {
  delete static_cast<HttpBufferTarget*>(context->user_data);
  context->user_data = nullptr;
}
