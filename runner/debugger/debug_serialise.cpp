// Value records, texts and paging for debugger replies.
#include "runner/debugger/debug_serialise.h"

#include <cstring>
#include <unordered_set>

#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/debugger/debug_link.h"

namespace {

// The kind field's kind: bits 28 to 31 are flags; any of bits 24 to 27 set
// makes a kind no record carries a payload for.
constexpr uint32_t kKindBits = 0x0FFFFFFFu;
// Writes value records, strings, captured output and page counts into debugger replies, and
// remembers every array and object address those replies carried. Debug_HandedOutArray and
// Debug_HandedOutObject accept only those remembered addresses, and Debug_ForgetHandedOut clears
// both sets. Debug_WriteTransientValue turns recording off around a single write. Pages hold at
// most 50 entries.
constexpr int32_t kPageLimit = 50;

std::unordered_set<uint64_t> g_handedOutArrays;
std::unordered_set<uint64_t> g_handedOutObjects;
// Off while a value that is released right after is written.
bool g_recording = true;

template <typename T>
void Raw(IBuffer* reply, T value) {
  reply->WriteBytes(BUFFER_U8, &value, sizeof value);
}

}  // namespace

void Debug_WriteValue(IBuffer* reply, const RValue* value) {
  Raw<uint32_t>(reply, value->kind);
  // Flag bits 28 to 31 are masked off before choosing the payload; the kind word itself is sent
  // unmasked.
  switch (value->kind & kKindBits) {
    case KIND_NUMBER:
    case KIND_BOOL: Raw<double>(reply, value->real); return;
    case KIND_STRING:
      Debug_WriteString(reply, value->str != nullptr ? value->str->text : nullptr);
      return;
    case KIND_ARRAY:
      if (value->arr != nullptr && g_recording) g_handedOutArrays.insert(reinterpret_cast<uintptr_t>(value->arr));
      Raw<uint64_t>(reply, uint64_t(value->i64));
      return;
    case KIND_PTR:
    case KIND_INT64: Raw<uint64_t>(reply, uint64_t(value->i64)); return;
    case KIND_OBJECT:
      if (value->obj != nullptr && g_recording) g_handedOutObjects.insert(reinterpret_cast<uintptr_t>(value->obj));
      Raw<uint64_t>(reply, uint64_t(reinterpret_cast<uintptr_t>(value->obj)));
      // The object's address is followed by its object kind, or by 0 when it is null.
      Raw<int32_t>(reply, value->obj != nullptr ? value->obj->object_kind : 0);
      return;
    case KIND_INT32: Raw<int32_t>(reply, value->i32); return;
    // All other kinds send the kind word alone.
    default: return;
  }
}

void Debug_WriteTransientValue(IBuffer* reply, const RValue* value) {
  g_recording = false;
  Debug_WriteValue(reply, value);
  g_recording = true;
}

void Debug_WriteString(IBuffer* reply, const char* text) {
  if (text == nullptr) text = "<null>";
  // The length counts the terminating zero, so "abc" is sent as 4 followed by a, b, c and 0.
  const uint32_t length = uint32_t(std::strlen(text)) + 1;
  Raw<uint32_t>(reply, length);
  reply->WriteBytes(BUFFER_U8, text, int32_t(length));
}

void Debug_WriteOutput(IBuffer* reply) {
  DebugLinkState& link = g_DebugLink;
  Debug_WriteString(reply, link.output != nullptr ? link.output : "");
  // The text is emptied after writing, so the next reply carries only new output.
  if (link.output != nullptr) link.output[0] = '\0';
  link.outputLength = 0;
}

int32_t Debug_WritePageCount(IBuffer* reply, int32_t total, int32_t* start) {
  Raw<uint32_t>(reply, uint32_t(total));
  int32_t count;
  if (*start < 0) {
    *start = 0;
    // A negative start asks for the whole list. With 30 entries the count is 30; with 120 it is 0
    // and only the total goes out.
    count = total <= kPageLimit ? total : 0;
  } else {
    const int64_t rest = int64_t(total) - *start;
    // With a total of 120, a start of 100 gives 20 and a start of 40 gives 50.
    count = rest <= kPageLimit ? int32_t(rest) : kPageLimit;
  }
  Raw<uint32_t>(reply, uint32_t(count));
  return count;
}

void* Debug_HandedOutArray(uint64_t address) {
  // An address is turned back into a pointer only if a reply carried it since the sets were last
  // cleared.
  if (g_handedOutArrays.count(address) == 0) return nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

KKObjectBase* Debug_HandedOutObject(uint64_t address) {
  if (g_handedOutObjects.count(address) == 0) return nullptr;
  return reinterpret_cast<KKObjectBase*>(static_cast<uintptr_t>(address));
}

void Debug_ForgetHandedOut() {
  g_handedOutArrays.clear();
  g_handedOutObjects.clear();
}
