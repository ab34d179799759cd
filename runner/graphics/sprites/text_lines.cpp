// Splitting a text into lines: at CR, LF and their pairs, and when a width
// is given, at spaces (a word longer than the width stands alone).
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/text.h"
#include "runner/graphics/sprites/text_state.h"

namespace {

// A width this large stands for no wrapping. A given width equal to it also takes the break-only
// path, because the check compares against this value.
constexpr int32_t kNoWrap = 10000000;

bool IsBreak(uint32_t c) { return c == '\r' || c == '\n'; }

// The second half of a CR LF or LF CR pair.
bool Pairs(uint32_t last, uint32_t c) {
  return (last == '\n' && c == '\r') || (last == '\r' && c == '\n');
}

// Widths come from font_in_use, which the caller's PickFont sets. With no font chosen, every
// character measures 0.
int32_t CharWidth(uint32_t c) {
  CFontBL* font = g_TextState.font_in_use;
  return font != nullptr ? font->CharWidth(c) : 0;
}

}  // namespace

// Frees every node and the shared code-point buffer. Lines point into that buffer, so none stay
// valid afterwards.
void TStringList::Clear() {
  for (TStringNode* node = head; node != nullptr;) {
    TStringNode* next = node->next;
    MM_Free(node);
    node = next;
  }
  head = tail = nullptr;
  count = 0;
  MM_Free(buffer);
  buffer = nullptr;
}

// Adds at the tail in constant time. The line pointer is stored without copying.
void TStringList::Append(uint32_t* line) {
  auto* node = static_cast<TStringNode*>(MM_Alloc(sizeof(TStringNode)));
  node->line = line;
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
  ++count;
}

int32_t StrLen32(const uint32_t* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Code 0 counts as white space, so a terminator written at a line end also stops the forward word
// scan.
bool GR_Text_IsWhiteSpace(uint32_t c) {
  return c == 0 || (c >= 0x0A && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 ||
         c == 0x180E || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) ||
         c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list) {
  if (text == nullptr) return;
  list->Clear();
  const int32_t wrap = width < 0 ? kNoWrap : width;
  char* copy = String_Duplicate(text);
  // The conversion's result is used as the number of code points to decode. The buffer gets one
  // more slot than that.
  const int32_t n = Text_ConvertLegacyNewlines(copy, g_GameHeaderFlags.newer_runtime);
  uint32_t* buffer = static_cast<uint32_t*>(MM_Alloc((uint64_t(n) + 1) * sizeof(uint32_t)));
  const char* cursor = copy;
  for (int32_t i = 0; i < n; ++i) buffer[i] = UTF8_DecodeChar(&cursor);
  MM_Free(copy);
  list->buffer = buffer;
  // An empty text keeps the buffer but adds no lines, so Width and Height give 0 for it.
  if (n < 1) return;
  int32_t pos = 0;
  int32_t start = 0;
  uint32_t last = buffer[0];
  while (start < n) {
    if (wrap == kNoWrap) {
      while (pos < n && !IsBreak(buffer[pos])) last = buffer[++pos];
      // In a CR LF or LF CR pair, the second character moves both pos and start past it. A pair
      // therefore ends one line instead of adding an empty one.
      if (Pairs(last, buffer[pos])) {
        ++pos;
        ++start;
        continue;
      }
      last = buffer[pos];
      buffer[pos] = 0;
      list->Append(buffer + start);
      start = ++pos;
      continue;
    }
    while (pos < n && buffer[pos] == ' ') ++pos;
    // Leading spaces were skipped just above, so they add nothing to sum.
    int32_t sum = 0;
    // Adds character widths until sum reaches the wrap width. For example, wrap 20 with 8-pixel
    // characters stops after three, with sum 24.
    while (pos < n && sum < wrap && !IsBreak(buffer[pos])) {
      sum += CharWidth(buffer[pos]);
      last = buffer[pos + 1];
      ++pos;
    }
    if (Pairs(last, buffer[pos])) {
      ++pos;
      ++start;
      continue;
    }
    // When sum went over the width, the last character is given back; in that example two
    // characters remain.
    if (sum > wrap) --pos;
    if (IsBreak(buffer[pos])) {
      buffer[pos] = 0;
      list->Append(buffer + start);
      start = ++pos;
      continue;
    }
    // When not even one character fits, the text is reported and the rest of it gets no lines.
    if (pos == start) {
      DebugOutputConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n",
                                 text, wrap, "");
      return;
    }
    // In the middle of a word the cut moves back to the last space after start. If the word began
    // at start, the cut moves forward to the word's end instead, so a long word stands alone.
    if (pos < n && !GR_Text_IsWhiteSpace(buffer[pos])) {
      int32_t k = pos;
      while (k > start) {
        if (buffer[--k] == ' ') break;
      }
      if (k > start) {
        pos = k;
      } else {
        while (!GR_Text_IsWhiteSpace(buffer[pos])) ++pos;
      }
    }
    // end steps back over trailing white space, so the terminator cuts it off. pos is zeroed too,
    // and the next line starts just after it.
    int32_t end = pos;
    while (end > start && GR_Text_IsWhiteSpace(buffer[end - 1])) --end;
    buffer[end] = 0;
    buffer[pos] = 0;
    list->Append(buffer + start);
    start = ++pos;
  }
}
