// Secure map files and buffers: a map's JSON text in Base64 behind an
// 80-character tag of this machine. The tag only ties a file to the machine
// that wrote it; the content is encoded, not enciphered, so anyone can read
// it: nothing secret belongs in such a map.
#include "runner/io/ds_map_secure.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/system_info.h"
#include "runner/base/base64.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/sha1.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_json.h"
#include "runner/io/buffer.h"
#include "runner/io/load_save.h"
#include "runner/io/load_save_file.h"

namespace {

constexpr int32_t kTagLength = 80;
// Bytes of a file or buffer read after the tag at most: the Base64 of the
// longest JSON text the parser takes.
constexpr int64_t kBodyLimit = (int64_t(JSON_TEXT_LIMIT) + 3) / 3 * 4;

// Lower-case hexadecimal SHA-1 of the salt and the identifier.
void AppendDigest(const char* salt, const std::string& id, char* out) {
  SHA1Context context;
  SHA1_Reset(&context);
  SHA1_Input(&context, salt, uint32_t(std::strlen(salt)));
  SHA1_Input(&context, id.data(), uint32_t(id.size()));
  SHA1_Result(&context);
  for (int i = 0; i < 5; ++i) std::snprintf(out + 8 * i, 9, "%08x", context.hash[i]);
}

// The tag and the Base64 of the map's JSON text and its terminator; "{ }"
// stands for a handle that names no map.
std::string SecureBytes(int32_t map) {
  char* json = nullptr;
  JSON_MapToText(map, &json);
  const char* text = json != nullptr ? json : "{ }";
  const size_t length = std::strlen(text);
  std::string bytes;
  if (length > size_t(JSON_TEXT_LIMIT)) {
    DebugOutputConsole->Output("Secure map not saved: its text of %zu bytes is over %d bytes\n",
                               length, JSON_TEXT_LIMIT);
  } else {
    char* tag = DsMapSecure_MakeMachineTag();
    const auto count = int32_t(length + 1);
    bytes.assign(tag, kTagLength);
    bytes.resize(kTagLength + size_t(count + 2) / 3 * 4 + 1);
    Base64_Encode(text, count, bytes.data() + kTagLength);
    bytes.resize(bytes.size() - 1);
    MM_Free(tag);
  }
  MM_Free(json);
  return bytes;
}

// A new map from the Base64 body (terminated), or -1.
int32_t MapFromBody(const char* body, int64_t body_length) {
  const int64_t capacity = 3 * body_length / 4 + 4;
  std::vector<char> decoded(size_t(capacity), '\0');
  Base64_Decode(body, int32_t(capacity), decoded.data(), true);
  return JSON_TextToDsMap(decoded.data(), -1);
}

// The body's length after the tag, or -1 (logged) when it is too long.
int64_t BoundedBody(int64_t total) {
  const int64_t body = total - (kTagLength - 1);
  if (body > kBodyLimit) {
    DebugOutputConsole->Output("Secure map refused: %lld bytes are over the limit\n",
                               static_cast<long long>(total));
    return -1;
  }
  return body;
}

void F_DsMapSecureSave(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                       int32_t /*argc*/, RValue* args) {
  RValue_SetReal(&result, 0.0);
  const int32_t map = Arg_GetInt32(args, 0);
  const char* name = Arg_GetString(args, 1);
  const std::string bytes = SecureBytes(map);
  if (!bytes.empty()) LoadSave_WriteSaveFile(name, bytes.data(), int32_t(bytes.size()));
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                             int32_t /*argc*/, RValue* args) {
  RValue_SetReal(&result, 0.0);
  const int32_t map = Arg_GetInt32(args, 0);
  const int32_t buffer = Arg_GetInt32(args, 1);
  const std::string bytes = SecureBytes(map);
  if (bytes.empty()) return;
  ValueGuard text;
  RValue_InitString(&text.value, bytes.c_str());
  RValue_SetReal(&result, double(Buffer_Write(buffer, BUFFER_TEXT, &text.value)));
}

void F_DsMapSecureLoad(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                       int32_t /*argc*/, RValue* args) {
  RValue_SetReal(&result, -1.0);
  const char* name = Arg_GetString(args, 0);
  char path[1024];
  if (LoadSave_MapToSavePath(path, sizeof path, name) < 0) return;
  LoadSaveFile* file = LoadSave_fopen(path, "rb");
  if (file == nullptr) return;
  const int64_t length = LoadSave_fseek(file, 0, 2);
  LoadSave_fseek(file, 0, 0);
  char tag[kTagLength + 1] = {};
  LoadSave_fread(tag, 1, kTagLength, file);
  const int64_t body_length = BoundedBody(length);
  if (length >= kTagLength && body_length >= 0 && DsMapSecure_CheckMachineTag(tag)) {
    std::vector<char> body(size_t(body_length + 1), '\0');
    LoadSave_fread(body.data(), 1, int32_t(body_length), file);
    RValue_SetReal(&result, double(MapFromBody(body.data(), body_length)));
  }
  LoadSave_fclose(file);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                             int32_t /*argc*/, RValue* args) {
  RValue_SetReal(&result, -1.0);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) return;
  const int64_t size = buffer->size;
  char tag[kTagLength + 1] = {};
  buffer->ReadRawData(tag, 1, kTagLength);
  if (!DsMapSecure_CheckMachineTag(tag)) return;
  const int64_t body_length = BoundedBody(size);
  if (body_length < 0) return;
  std::vector<char> body(size_t(body_length + 1), '\0');
  buffer->ReadRawData(body.data(), 1, int32_t(body_length));
  RValue_SetReal(&result, double(MapFromBody(body.data(), body_length)));
}

}  // namespace

char* DsMapSecure_MakeMachineTag() {
  const std::string id = Platform_GetDeviceId();
  auto* tag = static_cast<char*>(MM_Alloc(kTagLength + 1));
  AppendDigest("secure map tag, first half:", id, tag);
  AppendDigest("secure map tag, second half:", id, tag + kTagLength / 2);
  tag[kTagLength] = '\0';
  return tag;
}

bool DsMapSecure_CheckMachineTag(const char* text) {
  char* tag = DsMapSecure_MakeMachineTag();
  bool same = true;
  for (int32_t half = 0; half < kTagLength / 8; ++half) {
    same = same && std::strncmp(text + 8 * half, tag + 8 * half, 8) == 0;
  }
  MM_Free(tag);
  return same;
}

void DsMapSecure_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"ds_map_secure_save", F_DsMapSecureSave, 2},
      {"ds_map_secure_load", F_DsMapSecureLoad, 1},
      {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
      {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
  };
  BuiltinRows_Register(kRows);
}
