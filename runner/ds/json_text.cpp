// JSON text: the bounded parse of untrusted text through json-c's tokener,
// and the writer of the runtime's layout.
#include <json-c/json_object.h>
#include <json-c/linkhash.h>
#include <json-c/json_tokener.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/ds/ds_json.h"

namespace {

void WriteString(const char* text, size_t length, std::string* out) {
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
      WriteString(json_object_get_string(node), size_t(json_object_get_string_len(node)), out);
      break;
    case json_type_object: {
      out->push_back('{');
      bool first = true;
      json_object_object_foreach(node, name, member) {
        out->append(first ? " " : ", ");
        first = false;
        WriteString(name, std::strlen(name), out);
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

}  // namespace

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
