// The tagged stack's operations over more than one item: checks that report,
// taking an item as a value, and releasing, exposing, moving and guarding
// ranges of units.
#include "runner/core/script/vm_items.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/vm_core.h"

namespace {

// Type values up to VM_TYPE_STRING index the table directly. Any higher type reads "typed".
const char* TypeName(uint32_t type) {
  static const char* const kNames[] = {"double", "float", "int",     "int64",
                                       "bool",   "variable", "string"};
  return type <= VM_TYPE_STRING ? kNames[type] : "typed";
}

}  // namespace

// Returns false so that VMItem_Expect's || chain yields false when VM_FatalError returns under
// suppression.
bool VMItem_Mismatch(VMContext* context, const char* operation, uint32_t type) {
  VM_FatalError(context, "%s :: no %s item on the stack where the instruction takes one",
                operation, TypeName(type));
  return false;
}

// Only the first unit of a fully tagged item releases anything. Every unit visited, including a
// partly tagged one, ends plain.
void VMStack_Release(const VMContext* context, uint8_t* from, uint8_t* to) {
  for (uint8_t* at = from; at < to; at += VM_UNIT_SIZE) {
    uint8_t* tags = VMItem_Tags(context, at);
    switch (tags[0]) {
      case VM_TAG_VALUE: {
        // A run of tags that is not the full 0x10-0x13 sequence is not an owned value, so nothing
        // is freed.
        if (VMItem_Tags32(tags) != VM_VALUE_TAGS) break;
        RValue value = VMItem_TakeValue(context, at);
        RValue_Free(&value);
        std::memcpy(at, static_cast<const void*>(&value), sizeof value);  // undefined
        break;
      }
      case VM_TAG_STRING: {
        if (VMItem_Tags16(tags) != VM_STRING_TAGS) break;
        if (RefCountedString* record = VMItem_TakeString(context, at)) {
          RefCountedString_Release(record);
        }
        std::memset(at, 0, sizeof(RefCountedString*));
        break;
      }
      // A list word's two tags are cleared together once its base is freed.
      case VM_TAG_WITH + 2 * VM_WITH_LIST:
        if (VMItem_Tags16(tags) != VM_WithTags(VM_WITH_LIST)) break;
        MM_Free(VMItem_Get<void*>(at));
        VMItem_SetTags16(tags, 0);
        break;
      default: break;
    }
    tags[0] = VM_TAG_PLAIN;
  }
}

bool VMStack_HoldsWith(const VMContext* context, const uint8_t* from, const uint8_t* to) {
  for (const uint8_t* at = from; at < to; at += VM_UNIT_SIZE) {
    const uint8_t tag = *VMItem_Tags(context, at);
    // With words take tags 0x30 through 0x3F: seven roles with two units each.
    if (tag >= VM_TAG_WITH && tag < VM_TAG_WITH + 16) return true;
  }
  return false;
}
