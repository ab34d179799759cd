// JSON text: the bounded parse of untrusted text through json-c's tokener,
// and the writer of the runtime's layout.
#include <json-c/json_object.h>
#include <json-c/linkhash.h>
#include <json-c/json_tokener.h>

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

// What "%.32g" writes for a multiple of 2^-10 below 2^53 in size, without
// printf's long arithmetic: such a number has at most 26 significant
// digits, all exact, and lies in the fixed-point range of that format, so
// its text is its integer part and the fraction's digits without trailing
// zeros. False for any other number.
bool WriteBinaryFraction(double number, std::string* out) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  const double magnitude = std::fabs(number);
  if (!(magnitude < kLimit)) return false;
  const double scaled = magnitude * 1024.0;  // a power of two: exact
  if (scaled != std::floor(scaled)) return false;
  const auto units = uint64_t(scaled);
  char text[48];
  char* end = text;
  if (std::signbit(number)) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, units >> 10).ptr;
  if (const uint64_t fraction = units & 1023; fraction != 0) {
    // fraction / 2^10 = fraction * 5^10 / 10^10: ten digits.
    uint64_t digits = fraction * 9765625;
    char tail[10];
    for (int i = 9; i >= 0; --i, digits /= 10) tail[i] = char('0' + digits % 10);
    int used = 10;
    while (tail[used - 1] == '0') --used;
    *end++ = '.';
    std::memcpy(end, tail, size_t(used));
    end += used;
  }
  out->append(text, size_t(end - text));
  return true;
}

}  // namespace

void JSON_WriteString(const char* text, size_t length, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '/': out->append("\\/"); break;
      case 8: out->append("\\b"); break;
      case 9: out->append("\\t"); break;
      case 10: out->append("\\n"); break;
      case 13: out->append("\\r"); break;
      default:
        if (c < 32) {
          out->append("\\u00");
          out->push_back(kHex[c >> 4]);
          out->push_back(kHex[c & 15]);
        } else {
          out->push_back(char(c));
        }
        break;
    }
  }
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
  if (WriteBinaryFraction(number, out)) {
    if (std::floor(number) == number) out->append(".0");
    return;
  }
  char text[64];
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
