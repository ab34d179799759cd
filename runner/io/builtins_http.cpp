// The HTTP builtins: each starts a request and returns its id at once; the
// answer comes as an asynchronous event of a later frame. Cross-origin
// settings mean nothing to a native runner: the setting reads as the empty
// text and setting it does nothing.
#include <cctype>
#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/http_client.h"
#include "runner/io/http_headers.h"
#include "runner/io/load_save.h"

namespace {

// Exact bytes: "HTTP://" and other schemes are refused.
bool IsHttpUrl(const char* url) {
  return url != nullptr &&
         (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// A method is one token: anything else could add lines to the request.
bool IsMethod(const char* method) {
  if (*method == '\0') return false;
  for (const char* c = method; *c != '\0'; ++c) {
    if (std::strchr("!#$%&'*+-.^_`|~", *c) == nullptr && !std::isalnum(static_cast<unsigned char>(*c))) {
      return false;
    }
  }
  return true;
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_HttpUsed = true;
  FileBuiltins_SetNumber(result, -1);
  const char* url = Arg_GetString(args, 0);
  if (!IsHttpUrl(url)) return;
  FileBuiltins_SetNumber(result, HttpRequests_NextId());
  LoadSave_HttpGet(url, Http_OnTextResult, nullptr, nullptr);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_HttpUsed = true;
  FileBuiltins_SetNumber(result, -1);
  const char* url = Arg_GetString(args, 0);
  if (!IsHttpUrl(url)) return;
  // A name the save area refuses is refused here, before any transfer.
  const std::string path = File_MapSave(Arg_GetString(args, 1));
  if (path.empty()) return;
  LoadSave_CreateFileDirectories(path.c_str());
  FileBuiltins_SetNumber(result, HttpRequests_NextId());
  LoadSave_HttpGet(url, Http_OnFileResult, Http_FreeUserData, String_Duplicate(path.c_str()));
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_HttpUsed = true;
  FileBuiltins_SetNumber(result, -1);
  const char* url = Arg_GetString(args, 0);
  if (!IsHttpUrl(url)) return;
  const std::string body = Arg_GetString(args, 1);
  FileBuiltins_SetNumber(result, HttpRequests_NextId());
  LoadSave_HttpPost(url, body.c_str(), Http_OnTextResult, nullptr, nullptr);
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_HttpUsed = true;
  FileBuiltins_SetNumber(result, -1);
  const std::string url = Arg_GetString(args, 0);
  const std::string method = Arg_GetString(args, 1);
  const int32_t map_id = Arg_GetInt32(args, 2);
  // The body: a text, the used bytes of a buffer, or none; a buffer with
  // nothing used receives the response instead.
  std::string text;
  IBuffer* buffer = nullptr;
  int32_t buffer_index = -1;
  const uint8_t* body = nullptr;
  int32_t body_length = 0;
  if (RValue_Kind(&args[3]) == KIND_STRING && Arg_GetString(args, 3)[0] != '\0') {
    text = Arg_GetString(args, 3);
    body = reinterpret_cast<const uint8_t*>(text.data());
    body_length = int32_t(text.size());
  } else {
    buffer_index = Arg_GetInt32(args, 3);
    buffer = Buffer_Get(buffer_index);
    if (buffer != nullptr && buffer->used_size != 0) {
      body = buffer->data;
      body_length = buffer->used_size;
    }
  }
  char* headers = Http_BuildHeaderText(map_id, &body_length);
  if (headers == nullptr || !IsHttpUrl(url.c_str()) || !IsMethod(method.c_str())) {
    MM_Free(headers);
    return;
  }
  FileBuiltins_SetNumber(result, HttpRequests_NextId());
  if (buffer != nullptr && body == nullptr) {
    buffer->AddRef();
    auto* target = new HttpBufferTarget{buffer_index, Buffer_Serial(buffer_index)};
    LoadSave_HttpRequest(url.c_str(), method.c_str(), headers, nullptr, Http_OnBufferResult,
                         Http_FreeBufferTarget, target, 0);
  } else {
    LoadSave_HttpRequest(url.c_str(), method.c_str(), headers, body, Http_OnTextResult, nullptr,
                         nullptr, body_length);
  }
  MM_Free(headers);
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(&result);
  RValue_InitString(&result, "");
}

void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

}  // namespace

void Http_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"http_get", F_HttpGet, 1},
      {"http_get_file", F_HttpGetFile, 2},
      {"http_post_string", F_HttpPostString, 2},
      {"http_request", F_HttpRequest, 4},
      {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0},
      {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1},
  };
  BuiltinRows_Register(kRows);
}
