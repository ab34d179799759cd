// The game-data reply: what the debugger names code by and places
// breakpoints with (every code object's bytecode address), in tagged
// sections.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/data/debug_file.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/timeline.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace {

// The reply's third word, after the kind word and the size.
constexpr int32_t kGameData = 2;
constexpr uint32_t kVersion = 13;
constexpr uint32_t kPlatform = 0;
// Sent in place of a code index when there is no code object.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Each object carries one count-prefixed event list per type, 0 to 14.
constexpr int32_t kEventTypes = 15;
// Instance variables are named to the debugger past the builtin ids.
constexpr int32_t kInstanceNameBase = 100000;

// Each section is preceded by one of these tags, written as one raw 32-bit word.
enum Tag : uint32_t {
  kTagVersion = 0x5645525F,  // VER_
  kTagCode = 0x434F4445,     // CODE
  kTagObjects = 0x4F424A5F,  // OBJ_
  kTagScripts = 0x53435254,  // SCRT
  kTagFunctions = 0x46554E43,  // FUNC
  kTagRoomCode = 0x43434F44,   // CCOD
  kTagTimelines = 0x544D4C4E,  // TMLN
};

// Writes the value's bytes as they lie in memory, with no conversion.
template <typename T>
void Raw(IBuffer* reply, T value) {
  reply->WriteBytes(BUFFER_U8, &value, sizeof value);
}
void U32(IBuffer* reply, uint32_t value) { Raw<uint32_t>(reply, value); }

// Reserves a zero count and returns its offset, so a list can be written before its length is
// known and PatchCount fills it in afterwards.
int32_t CountPlace(IBuffer* reply) {
  const int32_t at = reply->position;
  U32(reply, 0);
  return at;
}
// Overwrites four bytes in place and leaves the position at the end of what was written.
void PatchCount(IBuffer* reply, int32_t at, uint32_t count) {
  std::memcpy(reply->data + at, &count, 4);
}

// The bytecode's address as a 64-bit number, the value breakpoints are placed by; 0 for missing
// code or bytecode.
uint64_t BytecodeAddress(const CCode* code) {
  if (code == nullptr || code->bytecode == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(code->bytecode->code);
}

void WriteCodeList(IBuffer* reply) {
  U32(reply, kTagCode);
  const int32_t at = CountPlace(reply);
  int32_t written = 0;
  // A list longer than its count would be a broken chain: it is cut there.
  for (CCode* code = g_CodeList; code != nullptr && written < g_CodeListCount; code = code->next) {
    U32(reply, uint32_t(code->index));
    Debug_WriteString(reply, code->name);
    ++written;
  }
  // The count is what was written, which is less than g_CodeListCount when the chain ends early;
  // the console line shows both.
  PatchCount(reply, at, uint32_t(written));
  DebugOutputConsole->Output("%d code buffers added (%d)\n", written, g_CodeListCount);
}

void WriteObject(IBuffer* reply, const CObjectClass* object) {
  U32(reply, uint32_t(object->index));
  // Only three class flags are sent, repacked into bits 0 to 2; a visible persistent object sends
  // 2 | 4 = 6.
  const uint32_t flags = ((object->flags & OBJECT_CLASS_SOLID) != 0 ? 1u : 0u) |
                         ((object->flags & OBJECT_CLASS_VISIBLE) != 0 ? 2u : 0u) |
                         ((object->flags & OBJECT_CLASS_PERSISTENT) != 0 ? 4u : 0u);
  U32(reply, flags);
  U32(reply, uint32_t(object->sprite_index));
  U32(reply, uint32_t(object->mask_index));
  U32(reply, uint32_t(object->depth));
  U32(reply, uint32_t(object->parent_index));
  Debug_WriteString(reply, object->name);
  // Every type gets a count even when it has no events, so fifteen counts follow each object's
  // name.
  for (int32_t type = 0; type < kEventTypes; ++type) {
    const int32_t at = CountPlace(reply);
    uint32_t count = 0;
    const EventMap& events = object->events;
    // Walks every slot of the map; slots with hash 0 or no handler are skipped.
    for (int32_t i = 0; i < events.Capacity(); ++i) {
      const EventMap::Entry& entry = events.At(i);
      if (entry.hash == 0 || entry.handler == nullptr) continue;
      // A handler whose owner is another object's index is left out, so an event is listed only
      // under the object that owns it.
      if (EventMap_KeyType(entry.key) != type || entry.handler->owner != object->index) continue;
      const CCode* code = entry.handler->code;
      U32(reply, uint32_t(EventMap_KeyNumber(entry.key)));
      // An event without code still sends its number, then kNone, address 0 and a null name.
      U32(reply, code != nullptr ? uint32_t(code->index) : kNone);
      Raw<uint64_t>(reply, BytecodeAddress(code));
      Debug_WriteString(reply, code != nullptr ? code->name : nullptr);
      ++count;
    }
    PatchCount(reply, at, count);
  }
}

void WriteObjectList(IBuffer* reply) {
  U32(reply, kTagObjects);
  // The callback receives only a void pointer, so the buffer and running count travel in this
  // struct; the lambda captures nothing, which lets it pass as a plain function pointer.
  struct Walk {
    IBuffer* reply;
    uint32_t count;
  } walk{reply, 0};
  const int32_t at = CountPlace(reply);
  Object_ForEach(
      [](CObjectClass* object, void* context) {
        auto* w = static_cast<Walk*>(context);
        WriteObject(w->reply, object);
        ++w->count;
      },
      &walk);
  PatchCount(reply, at, walk.count);
}

void WriteScriptList(IBuffer* reply) {
  U32(reply, kTagScripts);
  const int32_t at = CountPlace(reply);
  uint32_t count = 0;
  // Every script slot is written, so entry i stands for script i; a slot without code sends kNone
  // and no addresses, then its name.
  for (int32_t i = 0; i < Script_Count(); ++i) {
    const CScript* script = Script_Get(i);
    const CCode* code = script != nullptr ? script->code : nullptr;
    if (code == nullptr) {
      U32(reply, kNone);
    } else {
      // The index's top bit is cleared: 0x80000005 is sent as 5.
      U32(reply, uint32_t(code->index) & 0x7FFFFFFFu);
      Raw<uint64_t>(reply, BytecodeAddress(code));
      // The second address is the first offset by the code's start_offset.
      Raw<uint64_t>(reply, BytecodeAddress(code) + uint64_t(code->start_offset));
    }
    Debug_WriteString(reply, Script_GetName(i));
    ++count;
  }
  PatchCount(reply, at, count);
}

void WriteFunctionNames(IBuffer* reply) {
  U32(reply, kTagFunctions);
  // The builtin count is known up front; the instance names below are filtered, so their count is
  // patched afterwards.
  U32(reply, uint32_t(g_BuiltinFunctionCount));
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    Debug_WriteString(reply, g_BuiltinFunctions[i].name);
  }
  const int32_t at = CountPlace(reply);
  int32_t names = 0;
  const int32_t total = Code_Variable_InstanceNameCount();
  for (int32_t i = 0; i < total; ++i) {
    // Instance name i is looked up and sent under id 100000 + i.
    const int32_t id = kInstanceNameBase + i;
    const char* name = Code_Variable_GetInstanceName(id);
    // Missing names and the placeholder text are skipped.
    if (name == nullptr || std::strcmp(name, "<unknown variable>") == 0) continue;
    Raw<int32_t>(reply, id);
    Debug_WriteString(reply, name);
    ++names;
  }
  PatchCount(reply, at, uint32_t(names));
  // A string table without texts is sent as empty, whatever its count says.
  const int32_t strings = g_StringTable.texts != nullptr ? g_StringTable.count : 0;
  U32(reply, uint32_t(strings));
  for (int32_t i = 0; i < strings; ++i) Debug_WriteShortString(reply, g_StringTable.texts[i]);
}

void WriteRoomCodes(IBuffer* reply) {
  U32(reply, kTagRoomCode);
  // The debug file names the room instances in the order they are written.
  int32_t named = 0;
  // Each room slot writes a name, code fields and an instance list; a missing room passes a null
  // name, kNone and a zero count.
  for (int32_t index = 0; index < Room_Count(); ++index) {
    const CRoom* room = Room_Get(index);
    Debug_WriteString(reply, room != nullptr ? room->name : nullptr);
    const CCode* creation = room != nullptr ? room->creation_code : nullptr;
    if (creation != nullptr) {
      U32(reply, uint32_t(creation->index));
      Raw<uint64_t>(reply, BytecodeAddress(creation));
    } else {
      U32(reply, kNone);
    }
    const int32_t at = CountPlace(reply);
    uint32_t count = 0;
    for (int32_t i = 0; room != nullptr && i < room->instance_record_count; ++i) {
      const RoomInstanceRecord& record = room->instance_records[i];
      const CCode* code = record.creation_code >= 0 ? Code_GetByIndex(record.creation_code) : nullptr;
      // Only records with a non-negative id and resolvable creation code are sent, and named
      // advances only for those, counting across all rooms rather than per room.
      if (record.id < 0 || code == nullptr) continue;
      U32(reply, uint32_t(code->index));
      Raw<uint64_t>(reply, BytecodeAddress(code));
      Debug_WriteString(reply, DebugFile_InstanceName(named++));
      U32(reply, uint32_t(record.id));
      ++count;
    }
    PatchCount(reply, at, count);
  }
}

void WriteTimelines(IBuffer* reply) {
  U32(reply, kTagTimelines);
  const int32_t slots = TimeLine_Count();
  // Every slot is listed; a missing timeline sends its name and zero moments.
  U32(reply, uint32_t(slots));
  for (int32_t index = 0; index < slots; ++index) {
    const CTimeLine* timeline = TimeLine_Get(index);
    Debug_WriteString(reply, TimeLine_GetName(index));
    const int32_t moments = timeline != nullptr ? timeline->GetMomentCount() : 0;
    U32(reply, uint32_t(moments));
    for (int32_t m = 0; m < moments; ++m) {
      const TimeLineMoment entry = timeline->GetMomentEvent(m);
      // A moment that calls a function has no code object of its own.
      const CCode* code = entry != 0 && !TimeLineMoment_IsFunction(entry)
                              ? TimeLineMoment_Event(entry)->code
                              : nullptr;
      U32(reply, uint32_t(timeline->GetMomentTime(m)));
      U32(reply, code != nullptr ? uint32_t(code->index) : kNone);
      Raw<uint64_t>(reply, BytecodeAddress(code));
    }
  }
}

}  // namespace

void Debug_SendGameData(DebugSocket* socket, IBuffer* reply) {
  // Header first: kind, size placeholder, reply kind, then the version tag, version and platform,
  // then the sections in fixed order.
  reply->Seek(BUFFER_SEEK_START, 0);
  U32(reply, DEBUG_PACKET_KIND);
  U32(reply, 0);  // the size, patched when complete
  U32(reply, uint32_t(kGameData));
  U32(reply, kTagVersion);
  U32(reply, kVersion);
  U32(reply, kPlatform);
  WriteCodeList(reply);
  WriteObjectList(reply);
  WriteScriptList(reply);
  WriteFunctionNames(reply);
  WriteRoomCodes(reply);
  WriteTimelines(reply);
  // The total length, header included, patched into the second word at offset 4.
  const int32_t size = reply->position;
  PatchCount(reply, 4, uint32_t(size));
  Debug_SendReply(socket, reply->data, size);
}
