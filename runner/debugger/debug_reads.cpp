// The read sub-commands: each reads its arguments from the request and
// writes its body into the reply. Arguments are read only as far as the
// request holds them, and a count is cut to the entries its bytes can hold.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/debugger/profiler_dump.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"
#include "runner/io/buffer.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"

namespace {

// The sub-command numbers the read requests carry; Debug_ReadCommand dispatches on them.
enum ReadCommand : int32_t {
  kStatus = 1,
  kInstances = 7,
  kObjects = 8,
  kState = 11,
  kWatches = 10,
  kArrays = 12,
  kDataStructures = 13,
  kPickedInstance = 15,
  kBuffers = 16,
  kEditDataStructure = 17,
  kImages = 18,
};

// The structure kinds as the requests number them; WriteDataStructure and Edit map each to the
// runner's DS_KIND_ table.
enum DebugDsKind : uint32_t { kList = 0, kMap = 1, kStack = 2, kQueue = 3, kPriority = 4, kGrid = 5 };

// Written in place of a body when the structure or buffer named does not exist.
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
constexpr int32_t kBufferPage = 1024;
// A grid sent whole when asked from start -1: at most this many cells.
constexpr int64_t kWholeGridCells = 400;

// Fewer than four bytes left returns false without moving; most callers ignore that, so a short
// request reads as their zero defaults.
bool ReadWord(IBuffer* request, uint32_t* out) {
  if (request->size - request->position < 4) return false;
  std::memcpy(out, request->data + request->position, 4);
  request->position += 4;
  return true;
}

// The entries of `bytes` each that the rest of the request can hold.
uint32_t Fitting(IBuffer* request, uint32_t count, int32_t bytes) {
  // For example, 100 bytes left and 12-byte entries allow 8, whatever larger count the request
  // gives.
  return std::min<uint32_t>(count, uint32_t((request->size - request->position) / bytes));
}

// Four raw bytes in host order, written as bytes rather than through WriteNumber.
void U32(IBuffer* reply, uint32_t value) { reply->WriteBytes(BUFFER_U8, &value, 4); }

// u32 the heap bytes in use (the link's own blocks and the pooled bytes
// aside), u64 the pooled bytes.
void WriteMemory(IBuffer* reply) {
  // For example, 10,000,000 tracked bytes, a 65,536-byte reply, 4,096 of output capacity and
  // 500,000 pooled give 9,430,368; a negative result is sent as 0.
  const int64_t pooled = SlotPool_FreeBytes() + int64_t(MemoryManager::BucketBytes());
  const int64_t in_use =
      MemoryManager::TrackedBytes() - reply->size - int64_t(g_DebugLink.outputCapacity) - pooled;
  U32(reply, uint32_t(std::max<int64_t>(in_use, 0)));
  reply->WriteNumber(BUFFER_U64, double(pooled));
}

// The echo word comes back unchanged after the hold flag; the fps samples are cleared by every
// status read.
void ReadStatus(IBuffer* request, IBuffer* reply) {
  DebugLinkState& link = g_DebugLink;
  uint32_t echo = 0;
  uint32_t flags = 0;
  ReadWord(request, &echo);
  ReadWord(request, &flags);
  U32(reply, g_DebuggerHold ? 1 : 0);
  U32(reply, echo);
  // Newer runtimes get every sample and the target rate; older ones get one truncated average, and
  // the running sum is cleared.
  if (g_GameHeaderFlags.newer_runtime) {
    U32(reply, uint32_t(link.fpsSampleCount));
    for (int32_t i = 0; i < link.fpsSampleCount; ++i) reply->WriteNumber(BUFFER_F32, link.fpsSamples[i]);
    reply->WriteNumber(BUFFER_S32, g_FramesPerSecond);
  } else {
    // No sample since the last read: an average of nothing is sent as 0.
    const float average = link.fpsSampleCount > 0 ? link.fpsSum / float(link.fpsSampleCount) : 0.0f;
    reply->WriteNumber(BUFFER_S32, int32_t(average));
    link.fpsSum = 0.0f;
  }
  link.fpsSampleCount = 0;
  WriteMemory(reply);
  if (g_GameHeaderFlags.newer_runtime) {
    const int32_t count = Debug_MessageCount();
    reply->WriteNumber(BUFFER_U16, count);
    for (int32_t i = 0; i < count; ++i) {
      const DebugMessage* message = Debug_GetMessage(i);
      reply->WriteNumber(BUFFER_U16, message->type);
      Debug_WriteString(reply, message->text);
    }
    Debug_ClearMessages();
  }
  Debug_WriteOutput(reply);
  // Bit 0 of the request's flags turns the profiler on, bit 1 turns the main loop's wait off.
  Profiler_SetEnabled((flags & 1u) != 0);
  g_MainLoopWaitEnabled = (flags & 2u) == 0;
  Profiler_SendToDebugger(reply);
}

template <typename Structure>
Structure* Lookup(int32_t kind, uint32_t handle) {
  DsTable* table = DsTable_Of(kind);
  // A handle above INT32_MAX is refused before the cast, where it would turn negative, and
  // validity is checked before slots is indexed.
  if (table == nullptr || handle > uint32_t(INT32_MAX) || !DsTable_IsValid(table, int32_t(handle))) {
    return nullptr;
  }
  return static_cast<Structure*>(table->slots[handle]);
}

// Values from `start` on, `count` of them, each from `at`.
template <typename At>
void WritePage(IBuffer* reply, int32_t total, int32_t start, At at) {
  // Debug_WritePageCount writes the count and may move start; the loop also stops at total.
  const int32_t count = Debug_WritePageCount(reply, total, &start);
  for (int32_t i = 0; i < count && start + i < total; ++i) Debug_WriteValue(reply, at(start + i));
}

void WriteMap(IBuffer* reply, uint32_t handle, int32_t start) {
  // The lock is held for the whole walk; a map has no index, so reaching start takes start calls
  // to FindNext, and keys running out are only logged.
  DsLock lock;
  CDS_Map* map = Lookup<CDS_Map>(DS_KIND_MAP, handle);
  if (map == nullptr) {
    U32(reply, kAbsent);
    return;
  }
  const int32_t total = map->Size();
  const int32_t count = Debug_WritePageCount(reply, total, &start);
  const RValue* key = map->FindFirst();
  for (int32_t i = 0; i < start && key != nullptr; ++i) key = map->FindNext(key);
  for (int32_t i = 0; i < count; ++i) {
    if (key == nullptr) {
      DebugOutputConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", total,
                                 start, count);
      continue;
    }
    const CDS_MapPair* pair = map->Find(key);
    Debug_WriteValue(reply, &pair->key);
    Debug_WriteValue(reply, &pair->value);
    key = map->FindNext(key);
  }
}

void WriteGrid(IBuffer* reply, CDS_Grid* grid, int32_t start) {
  U32(reply, uint32_t(grid->width));
  U32(reply, uint32_t(grid->height));
  int32_t columns = 1;
  // A negative start asks for the whole grid: 20 x 20 = 400 cells sends all 20 columns, 21 x 20 =
  // 420 sends 0 columns, only the size; otherwise one column from start goes out.
  if (start < 0) {
    columns = int64_t(grid->width) * grid->height <= kWholeGridCells ? grid->width : 0;
    start = 0;
  }
  U32(reply, uint32_t(columns));
  for (int32_t x = start; x < grid->width && x - start < columns; ++x) {
    for (int32_t y = 0; y < grid->height; ++y) Debug_WriteValue(reply, grid->CellAt(x, y));
  }
}

void WriteDataStructure(IBuffer* reply, uint32_t kind, uint32_t handle, int32_t start) {
  switch (kind) {
    case kList: {
      CDS_List* list = Lookup<CDS_List>(DS_KIND_LIST, handle);
      if (list == nullptr) break;
      WritePage(reply, list->Size(), start, [list](int32_t i) { return list->At(i); });
      return;
    }
    case kMap: WriteMap(reply, handle, start); return;
    case kStack: {
      CDS_Stack* stack = Lookup<CDS_Stack>(DS_KIND_STACK, handle);
      if (stack == nullptr) break;
      // Stack entries are sent from the top, so index 0 is the last value pushed; a queue's count
      // from its head.
      const int32_t top = stack->count - 1;
      WritePage(reply, stack->count, start, [stack, top](int32_t i) { return &stack->items[top - i]; });
      return;
    }
    case kQueue: {
      CDS_Queue* queue = Lookup<CDS_Queue>(DS_KIND_QUEUE, handle);
      if (queue == nullptr) break;
      WritePage(reply, queue->Size(), start,
                [queue](int32_t i) { return &queue->items[queue->head + i]; });
      return;
    }
    case kPriority: {
      CDS_Priority* priority = Lookup<CDS_Priority>(DS_KIND_PRIORITY, handle);
      if (priority == nullptr) break;
      const int32_t count = Debug_WritePageCount(reply, priority->count, &start);
      for (int32_t i = start; i < start + count && i < priority->count; ++i) {
        Debug_WriteValue(reply, &priority->values[i]);
        // Each priority entry is its value followed by the raw eight bytes of its priority's real.
        reply->WriteBytes(BUFFER_U8, &priority->priorities[i].real, 8);
      }
      return;
    }
    case kGrid: {
      CDS_Grid* grid = Lookup<CDS_Grid>(DS_KIND_GRID, handle);
      if (grid == nullptr) break;
      WriteGrid(reply, grid, start);
      return;
    }
    default: return;  // other kinds add nothing
  }
  // A missing structure of a known kind is answered with kAbsent.
  U32(reply, kAbsent);
}

void ReadDataStructures(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 12);
  U32(reply, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t kind = 0;
    uint32_t handle = 0;
    uint32_t start = 0;
    ReadWord(request, &kind);
    ReadWord(request, &handle);
    ReadWord(request, &start);
    U32(reply, kind);
    U32(reply, handle);
    // A negative start is echoed as 0 but passed on as negative, which makes a grid send whole.
    U32(reply, int32_t(start) < 0 ? 0 : start);
    WriteDataStructure(reply, kind, handle, int32_t(start));
  }
}

void ReadBuffers(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 8);
  U32(reply, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t index = 0;
    uint32_t page = 0;
    ReadWord(request, &index);
    ReadWord(request, &page);
    U32(reply, index);
    IBuffer* buffer = Buffer_Get(int32_t(index));
    // The request and reply buffers themselves are refused, so the buffer being written is never
    // read.
    if (buffer == nullptr || buffer == request || buffer == reply) {
      U32(reply, kAbsent);
      continue;
    }
    const int32_t size = buffer->size;
    int64_t start = int64_t(page) * kBufferPage;
    // A page past the end falls back to the last page: size 2500, page 7 gives start 2048 and
    // length 452; size 0 gives start 0 and no bytes.
    if (start >= size) start = int64_t((size - 1) / kBufferPage) * kBufferPage;
    const int32_t length = int32_t(std::clamp<int64_t>(size - start, 0, kBufferPage));
    U32(reply, uint32_t(size));
    U32(reply, uint32_t(buffer->type));
    U32(reply, uint32_t(buffer->alignment));
    U32(reply, uint32_t(buffer->position));
    U32(reply, uint32_t(start));
    U32(reply, uint32_t(length));
    if (length > 0) reply->WriteBytes(BUFFER_U8, buffer->data + start, length);
  }
}

// One reply carries at most this many image bytes; a request past it is
// answered as absent, so a batch naming one large texture many times
// cannot grow the reply without bound.
constexpr int64_t kImageBytesPerReply = int64_t(256) << 20;

// Per request (id, is-texture): a texture id, or a surface id that gives
// its texture; the image record, or s32 -1.
void Debug_ReadImageData(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 8);
  U32(reply, n);
  // One budget for the whole request is handed to each Debug_WriteImage call.
  int64_t budget = kImageBytesPerReply;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    uint32_t is_texture = 0;
    ReadWord(request, &id);
    ReadWord(request, &is_texture);
    int32_t texture_id = int32_t(id);
    int32_t surface_id = -1;
    // is_texture 0 names a surface, turned into its texture through the drawing services; without
    // that service the texture id is -1.
    if (is_texture == 0) {
      surface_id = int32_t(id);
      const auto surface_texture = g_DebugDrawServices.surface_texture;
      texture_id = surface_texture != nullptr ? surface_texture(surface_id) : -1;
    }
    if (!Debug_WriteImage(reply, texture_id, surface_id, &budget)) U32(reply, uint32_t(-1));
  }
}

// The stored value replaced as the structure stores values.
template <typename Structure>
bool StoreAt(Structure* structure, RValue* slot, const RValue* value) {
  // The store happens inside the structure's proxy owner scope; the result is always true.
  DS_ProxyOwnerScope owner(structure->proxy);
  DsValue_Store(slot, value);
  return true;
}

bool Edit(uint32_t kind, uint32_t handle, uint32_t index, uint32_t row, const RValue* value) {
  // Indices count as the reads send them: a stack from its top, a queue from its head, a map in
  // FindFirst/FindNext order, a grid by column and row.
  if (index > uint32_t(INT32_MAX)) return false;
  const int32_t i = int32_t(index);
  switch (kind) {
    case kList: {
      CDS_List* list = Lookup<CDS_List>(DS_KIND_LIST, handle);
      if (list == nullptr || i >= list->Size()) return false;
      list->Replace(i, value);
      return true;
    }
    case kMap: {
      DsLock lock;
      CDS_Map* map = Lookup<CDS_Map>(DS_KIND_MAP, handle);
      if (map == nullptr || i >= map->Size()) return false;
      const RValue* key = map->FindFirst();
      for (int32_t k = 0; k < i && key != nullptr; ++k) key = map->FindNext(key);
      if (key == nullptr) return false;
      CDS_MapPair* pair = map->Find(key);
      if (pair == nullptr) return false;
      DsValue_Store(&pair->value, value);
      return true;
    }
    case kStack: {
      CDS_Stack* stack = Lookup<CDS_Stack>(DS_KIND_STACK, handle);
      if (stack == nullptr || i >= stack->count) return false;
      return StoreAt(stack, &stack->items[stack->count - 1 - i], value);
    }
    case kQueue: {
      CDS_Queue* queue = Lookup<CDS_Queue>(DS_KIND_QUEUE, handle);
      if (queue == nullptr || i >= queue->Size()) return false;
      return StoreAt(queue, &queue->items[queue->head + i], value);
    }
    case kPriority: {
      CDS_Priority* priority = Lookup<CDS_Priority>(DS_KIND_PRIORITY, handle);
      if (priority == nullptr || i >= priority->count) return false;
      return StoreAt(priority, &priority->values[i], value);
    }
    case kGrid: {
      CDS_Grid* grid = Lookup<CDS_Grid>(DS_KIND_GRID, handle);
      if (grid == nullptr || i >= grid->width || row >= uint32_t(grid->height)) return false;
      grid->SetChecked(int32_t(handle), DS_GRID_SET, i, int32_t(row), value);
      return true;
    }
    default: return false;
  }
}

void EditDataStructure(IBuffer* request, IBuffer* reply) {
  // Kind, handle, index, row and value type; any word missing answers 0.
  uint32_t words[5] = {};
  for (uint32_t& word : words) {
    if (!ReadWord(request, &word)) {
      U32(reply, 0);
      return;
    }
  }
  RValue value;
  RValue_SetUndefined(&value);
  // Type 1 is a text value, anything else an eight-byte real; too few bytes for it answers 0.
  if (words[4] == 1) {
    char* text = Debug_ReadText(request);
    if (text == nullptr) {
      U32(reply, 0);
      return;
    }
    RValue_SetString(&value, text);
    MM_Free(text);
  } else {
    double number = 0;
    if (request->size - request->position < 8) {
      U32(reply, 0);
      return;
    }
    std::memcpy(&number, request->data + request->position, 8);
    request->position += 8;
    RValue_SetReal(&value, number);
  }
  const bool replaced = Edit(words[0], words[1], words[2], words[3], &value);
  // The value replaced may have held the last reference to an array.
  if (replaced) Debug_ForgetHandedOut();
  U32(reply, replaced ? 1 : 0);
  RValue_Free(&value);
}

// Only arrays this link handed out in its replies are read: any other
// address is answered as an array without items.
void ReadArrays(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 12);
  U32(reply, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t address = 0;
    uint32_t ignored = 0;
    if (request->size - request->position >= 8) {
      std::memcpy(&address, request->data + request->position, 8);
      request->position += 8;
    }
    ReadWord(request, &ignored);
    reply->WriteBytes(BUFFER_U8, &address, 8);
    auto* array = static_cast<RefDynamicArrayOfRValue*>(Debug_HandedOutArray(address));
    const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
    U32(reply, uint32_t(length));
    U32(reply, 0);
    U32(reply, uint32_t(length));
    for (int32_t k = 0; k < length; ++k) Debug_WriteValue(reply, &array->items[k]);
  }
}
// Per id: the id, then 1 and the instance record, or 0 for none.
void ReadInstances(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 4);
  U32(reply, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    ReadWord(request, &id);
    U32(reply, id);
    CInstance* instance = Instance_FindByID(int32_t(id));
    if (instance == nullptr) {
      U32(reply, 0);
      continue;
    }
    U32(reply, 1);
    Debug_WriteInstance(reply, instance);
  }
}

// Only objects this link handed out in its replies are read: any other
// address is answered as none.
void ReadObjects(IBuffer* request, IBuffer* reply) {
  // Fitting keeps the unchecked eight-byte reads inside the request.
  uint32_t n = 0;
  ReadWord(request, &n);
  n = Fitting(request, n, 8);
  U32(reply, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t address = 0;
    std::memcpy(&address, request->data + request->position, 8);
    request->position += 8;
    reply->WriteBytes(BUFFER_U8, &address, 8);
    KKObjectBase* object = Debug_HandedOutObject(address);
    if (object == nullptr) {
      U32(reply, 0);
      continue;
    }
    U32(reply, 1);
    Debug_WriteObjectMembers(reply, object, true);
  }
}

void ReadState(IBuffer* request, IBuffer* reply) {
  uint32_t flags = 0;
  ReadWord(request, &flags);
  U32(reply, g_DebuggerHold ? 1 : 0);
  // While running, only the running state is written; the memory figures and paused state go out
  // only while the debugger holds the game.
  if (!g_DebuggerHold) {
    Debug_WriteRunningState(reply, flags);
    return;
  }
  WriteMemory(reply);
  Debug_WritePausedState(reply, flags);
}
}  // namespace

void Debug_ReadCommand(int32_t command, IBuffer* request, IBuffer* reply) {
  switch (command) {
    case kStatus: ReadStatus(request, reply); return;
    case kInstances: ReadInstances(request, reply); return;
    case kObjects: ReadObjects(request, reply); return;
    case kWatches: Debug_ReadWatches(request, reply); return;
    case kState: ReadState(request, reply); return;
    case kDataStructures: ReadDataStructures(request, reply); return;
    case kPickedInstance: U32(reply, uint32_t(g_DebugLink.pickedInstance)); return;
    case kBuffers: ReadBuffers(request, reply); return;
    case kArrays: ReadArrays(request, reply); return;
    case kEditDataStructure: EditDataStructure(request, reply); return;
    case kImages: Debug_ReadImageData(request, reply); return;
    // An unknown sub-command is logged and writes nothing, so in a batch its echoed word has no
    // body after it.
    default: DebugOutputConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
  }
}
