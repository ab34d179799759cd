// JSON text: the bounded parse of untrusted text through json-c's tokener,
// and the writer of the runtime's layout.
#include <json-c/json_object.h>
#include <json-c/linkhash.h>
#include <json-c/json_tokener.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/ds/ds_json.h"

namespace {

void WriteNode(json_object* node, std::string* out) {
  switch (json_object_get_type(node)) {
    case json_type_null:
      out->append("null");
      break;
    case json_type_boolean:
      out->append(json_object_get_boolean(node) ? "true" : "false");
      break;
    case json_type_double:
      JSON_WriteDouble(json_object_get_double(node), out);
      break;
    case json_type_int: {
      char text[32];
      std::snprintf(text, sizeof text, "%" PRId64, json_object_get_int64(node));
      out->append(text);
      break;
    }
    case json_type_string:
      JSON_WriteString(json_object_get_string(node), size_t(json_object_get_string_len(node)), out);
      break;
    case json_type_object: {
      out->push_back('{');
      bool first = true;
      json_object_object_foreach(node, name, member) {
        out->append(first ? " " : ", ");
        first = false;
        JSON_WriteString(name, std::strlen(name), out);
        out->append(": ");
        WriteNode(member, out);
      }
      out->append(" }");
      break;
    }
    case json_type_array: {
      out->push_back('[');
      const size_t count = json_object_array_length(node);
      for (size_t i = 0; i < count; ++i) {
        out->append(i == 0 ? " " : ", ");
        WriteNode(json_object_array_get_idx(node, i), out);
      }
      out->append(" ]");
      break;
    }
  }
}

// What "%.32g" writes for a multiple of 2^-10 below 2^53 in size, with
// ".0" for a whole number, without printf's long arithmetic: such a number
// has at most 26 significant digits, all exact, and lies in the fixed-point
// range of that format, so its text is its integer part and the fraction's
// digits without trailing zeros. The end of the text, or null for any other
// number.
char* WriteBinaryFraction(double number, char* text) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  const double magnitude = std::fabs(number);
  if (!(magnitude < kLimit)) return nullptr;
  const double scaled = magnitude * 1024.0;  // a power of two: exact
  if (scaled != std::floor(scaled)) return nullptr;
  const auto units = uint64_t(scaled);
  char* end = text;
  if (std::signbit(number)) *end++ = '-';
  end = std::to_chars(end, end + 20, units >> 10).ptr;
  *end++ = '.';
  const uint64_t fraction = units & 1023;
  if (fraction == 0) {
    *end++ = '0';
    return end;
  }
  // fraction / 2^10 = odd / 2^k = odd * 5^k / 10^k: exactly k digits, the
  // last one odd, so none to strip.
  const int k = 10 - std::countr_zero(fraction);
  uint64_t digits = fraction >> (10 - k);
  for (int i = 0; i < k; ++i) digits *= 5;
  for (int i = k - 1; i >= 0; --i, digits /= 10) end[i] = char('0' + digits % 10);
  return end + k;
}

}  // namespace

void JSON_WriteString(const char* text, size_t length, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  size_t plain = 0;  // start of the run not yet written
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != '"' && c != '\\' && c != '/') continue;
    out->append(text + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '/': out->append("\\/"); break;
      case 8: out->append("\\b"); break;
      case 9: out->append("\\t"); break;
      case 10: out->append("\\n"); break;
      case 13: out->append("\\r"); break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out->append(escaped, sizeof escaped);
        break;
      }
    }
  }
  out->append(text + plain, length - plain);
  out->push_back('"');
}

void JSON_WriteDouble(double number, std::string* out) {
  if (std::isnan(number)) {
    out->append("\"nan\"");
    return;
  }
  if (std::isinf(number)) {
    out->append(number < 0 ? "\"-infinity\"" : "\"infinity\"");
    return;
  }
  char text[64];
  if (const char* end = WriteBinaryFraction(number, text)) {
    out->append(text, size_t(end - text));
    return;
  }
  std::snprintf(text, sizeof text, "%.32g", number);
  out->append(text);
  if (std::strchr(text, '.') == nullptr) out->append(".0");
}

void JSON_WriteText(json_object* node, std::string* out) { WriteNode(node, out); }

json_object* JSON_Parse(const char* text) {
  const size_t length = std::strlen(text);
  if (length > size_t(JSON_TEXT_LIMIT)) {
    DebugOutputConsole->Output("JSON text of %zu bytes refused: the limit is %d bytes\n", length,
                               JSON_TEXT_LIMIT);
    return nullptr;
  }
  json_tokener* tokener = json_tokener_new_ex(JSON_MAX_DEPTH);
  if (tokener == nullptr) return nullptr;
  // The terminator is part of the input, so a number at the very end ends.
  json_object* tree = json_tokener_parse_ex(tokener, text, int(length) + 1);
  if (json_tokener_get_error(tokener) != json_tokener_success) {
    json_object_put(tree);
    tree = nullptr;
  }
  json_tokener_free(tokener);
  return tree;
}
