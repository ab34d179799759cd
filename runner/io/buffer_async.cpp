// The request of an asynchronous buffer save or load group: its one step
// does every file, its completion releases the loaded buffers and makes the
// event's map.
#include "runner/io/buffer_async.h"

#include <utility>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/buffer.h"
#include "runner/io/load_save.h"

namespace {

// A drive letter, a colon and a separator, or a leading separator.
bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 3 && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
}

// The whole file from the save area, else from the bundle; null when
// neither gives it.
uint8_t* ReadEither(const std::string& name, int32_t* size) {
  if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
  return LoadSave_ReadBundleFile(name.c_str(), size);
}

// The buffer the entry loads into, while its slot holds the same buffer.
IBuffer* EntryBuffer(const AsyncSaveLoadEntry& entry) {
  IBuffer* buffer = Buffer_Get(entry.buffer_index);
  if (buffer == nullptr || Buffer_Serial(entry.buffer_index) != entry.buffer_serial) {
    return nullptr;
  }
  return buffer;
}

bool LoadEntry(const AsyncSaveLoadEntry& entry, const std::string& path) {
  int32_t size = 0;
  uint8_t* file = ReadEither(path, &size);
  if (file == nullptr && path != entry.file_name) file = ReadEither(entry.file_name, &size);
  if (file == nullptr) return false;
  if (IBuffer* buffer = EntryBuffer(entry)) {
    // The request's own hold would refuse the growth; the copy runs here,
    // on the main thread, so the storage may move.
    --buffer->pending_count;
    IBuffer::CopyFromMemory(buffer, file, size, 0, entry.size, entry.offset, true, false, false);
    ++buffer->pending_count;
  }
  MM_Free(file);
  return true;
}

void ReleaseLoads(const AsyncSaveLoadList& entries) {
  for (const AsyncSaveLoadEntry& entry : entries) {
    const int32_t index = entry.buffer_index;
    IBuffer* buffer = Buffer_Get(index);
    if (index < 0 || index >= Buffer_TableCapacity()) {
      DebugOutputConsole->Output(
          "Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
    } else if (buffer == nullptr || Buffer_Serial(index) != entry.buffer_serial) {
      DebugOutputConsole->Output(
          "Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
    } else {
      buffer->Release();
    }
  }
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool is_save, AsyncSaveLoadList entries,
                                                         const char* group,
                                                         HttpCompletion completion)
    : HTTP_REQ_CONTEXT(nullptr, 0, completion, nullptr, nullptr, false),
      entries(std::move(entries)),
      group(group != nullptr ? group : ""),
      is_save(is_save) {
  per_frame = AsyncSaveLoad_Step;
}

int32_t AsyncSaveLoad_Start(bool is_save, AsyncSaveLoadList entries, const char* group) {
  if (!is_save) {
    int32_t bundled = 0;
    if (entries.size() > 1) {
      for (const AsyncSaveLoadEntry& entry : entries) {
        DebugOutputConsole->Output("LOAD: checking file %s\n", entry.file_name.c_str());
        if (LoadSave_BundleFileExists(entry.file_name.c_str())) ++bundled;
      }
    }
    const auto count = int32_t(entries.size());
    DebugOutputConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, bundled);
    if (bundled != 0 && bundled != count) {
      ReleaseLoads(entries);
      VM_ReportError("Do not mix buffer loads from bundle and savedata in one group.");
      return -1;
    }
  }
  // The pump holds this lock while it walks the list.
  MutexGuard http(HttpMutex_Get());
  auto* request =
      new ASYNC_SAVE_LOAD_REQ_CONTEXT(is_save, std::move(entries), group, AsyncSaveLoad_Complete);
  return request->id;
}

void AsyncSaveLoad_Step(HTTP_REQ_CONTEXT* context) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  if (request->state == REQUEST_FINISHED) return;
  std::string directory = request->group;
  if (request->is_save) {
    char mapped[1024];
    mapped[0] = '\0';
    if (!directory.empty()) LoadSave_MapToSavePath(mapped, sizeof mapped, directory.c_str());
    directory = mapped;
  }
  for (auto entry = request->entries.rbegin(); entry != request->entries.rend(); ++entry) {
    const std::string path = IsAbsolute(entry->file_name) || directory.empty()
                                 ? entry->file_name
                                 : directory + "/" + entry->file_name;
    const bool done = request->is_save ? LoadSave_WriteSaveFile(path.c_str(), entry->data.data(),
                                                                int32_t(entry->data.size()))
                                       : LoadEntry(*entry, path);
    if (!done) request->status = 0;
  }
  request->state = REQUEST_FINISHED;
}

int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* context, void* /*user_data*/, int32_t* map) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  if (!request->is_save) ReleaseLoads(request->entries);
  *map = DsMap_CreateWithPairs(3, "id", double(request->id), nullptr, "status",
                               double(request->status), nullptr, "error", double(request->error),
                               nullptr);
  return ASYNC_SAVE_LOAD_EVENT;
}
