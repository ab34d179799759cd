// The virtual-button table, its options-file section, the per-step touch
// test and the saved-game block.
#include "runner/input/devices/virtual_buttons.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/base/platform_services.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_constant.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/window_convert.h"
#include "runner/io/ini_file.h"

IO_VirtualButton g_IOVirtualButtons[IO_VIRTUAL_BUTTON_COUNT];
// Starts at the full table; only IO_ReadVirtualButtons lowers it.
int32_t g_IOVirtualButtonCount = IO_VIRTUAL_BUTTON_COUNT;

namespace {

constexpr const char* kSection = "IO_VIRTUAL_BUTTONS";
// Records that take part in the touch test: the mask's bits.
constexpr int32_t kMaskBits = 32;

// The touch mask of the previous test. It is XORed with the new mask to find the buttons that
// flipped.
uint32_t g_previous_mask = 0;
// An owned copy allocated with MM_Alloc. It is freed on each reload and on reset.
char* g_texture = nullptr;

// The low 8 bits of a number cut toward zero; NaN and values past the
// 64-bit range give 0.
int32_t Low8Bits(double value) {
  // The bound keeps the int64 conversion defined, and NaN fails the comparison. For example, 300.7
  // gives 300 & 0xFF = 44, and -1 gives all ones & 0xFF = 255.
  if (!(std::fabs(value) < 9.2e18)) return 0;
  return int32_t(uint64_t(int64_t(value)) & 0xFF);
}

int32_t ConstantLow8Bits(const char* name) {
  const RValue* value = Code_Constant_FindNoCase(name);
  return value != nullptr ? Low8Bits(RValue_ToReal(value)) : 0;
}

// "VK_" names resolve as constants. "MB_" names are mouse buttons, so the key is 0. A leading
// whitespace character also gives 0. Otherwise the first byte is the key: "A" gives 65.
int32_t KeyOf(const char* text) {
  if (std::strncmp(text, "VK_", 3) == 0) return ConstantLow8Bits(text);
  if (std::strncmp(text, "MB_", 3) == 0) return 0;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first == ' ' || (first >= '\t' && first <= '\r')) return 0;
  return first;
}

int32_t ButtonOf(const char* text) {
  return std::strncmp(text, "MB_", 3) == 0 ? ConstantLow8Bits(text) : 0;
}

bool ReadInt(IBuffer* stream, int32_t type, int32_t* out) {
  RValue value;
  RValue_SetUndefined(&value);
  // A nonzero result is a failed read. The value is freed on both paths.
  if (stream->Read(type, &value) != 0) {
    RValue_Free(&value);
    return false;
  }
  const double real = RValue_ToReal(&value);
  RValue_Free(&value);
  // The inverted test rejects NaN as well as values out of range, before the cast.
  if (!(real >= -2147483648.0 && real <= 2147483647.0)) return false;
  *out = int32_t(real);
  return true;
}

void WriteInt(IBuffer* stream, int32_t type, int32_t number) {
  RValue value;
  RValue_SetUndefined(&value);
  RValue_SetReal(&value, number);
  stream->Write(type, &value);
}

// The buttons the frame copy's touching pointers are over; each touching
// record goes back to 0.
uint32_t TakeTouches() {
  // Most steps no pointer touches: the states ORed together, eight at a
  // time, show that without a branch per record.
  static_assert(IO_POINTER_RECORDS % 8 == 0);
  // The OR has its sign bit set exactly when some state is negative, which means touching.
  int32_t states = 0;
  for (int32_t i = 0; i < IO_POINTER_RECORDS; i += 8) {
    const IO_PointerRecord* p = g_IOPointersFrame + i;
    states |= p[0].state | p[1].state | p[2].state | p[3].state | p[4].state | p[5].state |
              p[6].state | p[7].state;
  }
  if (states >= 0) return 0;
  uint32_t mask = 0;
  for (IO_PointerRecord& pointer : g_IOPointersFrame) {
    if (pointer.state >= 0) continue;
    float fx = 0;
    float fy = 0;
    GUI_TransformPoint(float(pointer.x), float(pointer.y), &fx, &fy);
    // Off-range GUI positions touch nothing.
    if (!(std::fabs(fx) < 2.0e9f && std::fabs(fy) < 2.0e9f)) {
      // Resetting the state consumes the touch, so the record reacts again only when the frame
      // copy is refilled.
      pointer.state = 0;
      continue;
    }
    const int32_t gx = int32_t(fx);
    const int32_t gy = int32_t(fy);
    // Only the first 32 records fit in the mask.
    for (int32_t i = 0; i < kMaskBits; ++i) {
      const IO_VirtualButton& b = g_IOVirtualButtons[i];
      if ((b.flags & IO_VIRTUAL_BUTTON_IN_USE) == 0) continue;
      // Half-open rectangle: with x 10 and width 20, right is 30, and gx from 10 to 29 hits.
      if (b.x <= gx && gx < b.right && b.y <= gy && gy < b.bottom) mask |= 1u << i;
    }
    pointer.state = 0;
  }
  return mask;
}

}  // namespace

IO_VirtualButton* IO_AllocVirtualButton() {
  // Scans all 128 records whatever g_IOVirtualButtonCount says.
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) {
    IO_VirtualButton& button = g_IOVirtualButtons[i];
    // Any nonzero flags, IN_USE or VISIBLE, keeps the record taken.
    if (button.flags != 0) continue;
    button.index = int16_t(i);
    return &button;
  }
  return nullptr;
}

void IO_DeleteVirtualButton(int32_t index) {
  // Indices at or past the count are ignored.
  if (index >= 0 && index < g_IOVirtualButtonCount) g_IOVirtualButtons[index].flags = 0;
}

void IO_ClearVirtualButtons() {
  for (IO_VirtualButton& button : g_IOVirtualButtons) button.flags = 0;
}

void IO_LoadVirtualButtons(IniFile* document) {
  if (document == nullptr) return;
  // A missing key gives 0 buttons. The texture is still re-read and the platform hook still runs.
  const int32_t count = document->ReadInt(kSection, "NUM_BUTTONS", 0);
  const char* texture = document->ReadString(kSection, "TEXTURE", nullptr);
  // The old copy goes first, so repeated loads keep no stale texture.
  MM_Free(g_texture);
  g_texture = nullptr;
  if (texture != nullptr) {
    g_texture = static_cast<char*>(MM_Alloc(std::strlen(texture) + 1));
    std::strcpy(g_texture, texture);
  }
  for (int32_t i = 0; i < count; ++i) {
    IO_VirtualButton* button = IO_AllocVirtualButton();
    // The table is full: the remaining entries are skipped.
    if (button == nullptr) break;
    char section[32];
    // Sections are numbered from 0: IO_BUTTON_0, IO_BUTTON_1, and so on.
    std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
    button->x = document->ReadInt(section, "X", 0);
    button->y = document->ReadInt(section, "Y", 0);
    button->width = document->ReadInt(section, "W", 0);
    button->height = document->ReadInt(section, "H", 0);
    button->u = document->ReadInt(section, "U", 0);
    button->v = document->ReadInt(section, "V", 0);
    // Wrapping sums, as 32-bit registers give them, never undefined.
    button->right = int32_t(uint32_t(button->x) + uint32_t(button->width));
    button->bottom = int32_t(uint32_t(button->y) + uint32_t(button->height));
    const char* key = document->ReadString(section, "KEY", nullptr);
    button->key = key != nullptr ? KeyOf(key) : 0;
    const char* mouse = document->ReadString(section, "BUTTON", nullptr);
    button->button = mouse != nullptr ? ButtonOf(mouse) : 0;
    // Loaded buttons get IN_USE only, not VISIBLE.
    button->flags = IO_VIRTUAL_BUTTON_IN_USE;
  }
  Platform_VirtualButtonsHook();
}

void IO_TestVirtualButtons() {
  const uint32_t mask = TakeTouches();
  // For example, previous 0b01 and now 0b10 give changed 0b11. Button 0 is then flipped without
  // being touched (released), and button 1 is touched and flipped (pressed).
  const uint32_t changed = mask ^ g_previous_mask;
  // A button neither touched nor flipped marks nothing.
  for (uint32_t marks = mask | changed; marks != 0; marks &= marks - 1) {
    const int32_t i = std::countr_zero(marks);
    const IO_VirtualButton& b = g_IOVirtualButtons[i];
    if ((b.flags & IO_VIRTUAL_BUTTON_IN_USE) == 0) continue;
    const bool touched = (mask >> i & 1) != 0;
    const bool flipped = (changed >> i & 1) != 0;
    // A nonzero key wins; the mouse button is used only for key 0.
    if (b.key != 0) {
      IO_MarkVirtualKey(b.key, touched, flipped);
    } else {
      IO_MarkVirtualMouseButton(b.button, touched, flipped);
    }
  }
  g_previous_mask = mask;
}

void IO_WriteVirtualButtons(IBuffer* stream) {
  WriteInt(stream, BUFFER_S32, IO_VIRTUAL_BUTTONS_TAG);
  WriteInt(stream, BUFFER_S32, g_IOVirtualButtonCount);
  // All count records are written, free ones included, so the reader gets the same number back.
  for (int32_t i = 0; i < g_IOVirtualButtonCount; ++i) {
    const IO_VirtualButton& b = g_IOVirtualButtons[i];
    WriteInt(stream, BUFFER_S16, b.flags);
    WriteInt(stream, BUFFER_S16, b.index);
    for (int32_t v : {b.x, b.y, b.right, b.bottom, b.width, b.height, b.u, b.v, b.key, b.button}) {
      WriteInt(stream, BUFFER_S32, v);
    }
  }
}

bool IO_ReadVirtualButtons(IBuffer* stream) {
  int32_t tag = 0;
  int32_t count = 0;
  if (!ReadInt(stream, BUFFER_S32, &tag) || tag != IO_VIRTUAL_BUTTONS_TAG) return false;
  if (!ReadInt(stream, BUFFER_S32, &count) || count < 0 || count > IO_VIRTUAL_BUTTON_COUNT) {
    return false;
  }
  // Reading into a local leaves the live table unchanged on every early return.
  IO_VirtualButton loaded[IO_VIRTUAL_BUTTON_COUNT] = {};
  for (int32_t i = 0; i < count; ++i) {
    IO_VirtualButton& b = loaded[i];
    int32_t flags = 0;
    int32_t index = 0;
    if (!ReadInt(stream, BUFFER_S16, &flags) || !ReadInt(stream, BUFFER_S16, &index)) {
      return false;
    }
    // Flags are truncated to 16 bits. The index read is discarded and rebuilt below.
    b.flags = int16_t(flags);
    for (int32_t* field :
         {&b.x, &b.y, &b.right, &b.bottom, &b.width, &b.height, &b.u, &b.v, &b.key, &b.button}) {
      if (!ReadInt(stream, BUFFER_S32, field)) return false;
    }
  }
  // A record's index is its place: handles are made from it.
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) loaded[i].index = int16_t(i);
  // The live table is replaced only after every read has succeeded. Records past count stay
  // zeroed, which makes them free.
  std::memcpy(g_IOVirtualButtons, loaded, sizeof loaded);
  g_IOVirtualButtonCount = count;
  return true;
}

const char* IO_VirtualButtonTexture() { return g_texture; }

void IO_ResetVirtualButtons() {
  std::memset(g_IOVirtualButtons, 0, sizeof g_IOVirtualButtons);
  // The memset zeroed the indices as well, so each is restored to its place.
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) g_IOVirtualButtons[i].index = int16_t(i);
  g_IOVirtualButtonCount = IO_VIRTUAL_BUTTON_COUNT;
  g_previous_mask = 0;
  MM_Free(g_texture);
  g_texture = nullptr;
}
