// Fuzz target of the texts dialogs bring in from outside: the input split
// at its first zero byte into a user name and a password, and whole as an
// answer, a filter and a URL. The answer's leading number is finite; the
// login's map gives both texts back whole (a "#" in either included); the
// filter list and its default extension hold no separator; collapsed URLs
// keep a doubled slash only after a colon.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "platform/dialog/scripted/scripted_dialogs.h"
#include "platform/dialog/zenity/zenity_dialogs.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/dialogs/async_dialogs.h"
#include "runner/input/dialogs/file_dialogs.h"
#include "runner/input/dialogs/input_query.h"
#include "runner/io/request_pump.h"
#include "runner/services/url_open.h"

namespace {

ScriptedDialogs* g_dialogs = nullptr;
std::string g_user, g_password;
bool g_delivered = false;

std::string Text(const CDS_Map* map, const char* name) {
  RValue key;
  RValue_InitString(&key, name);
  const CDS_MapPair* pair = map->Find(&key);
  RValue_Free(&key);
  if (pair == nullptr || RValue_Kind(&pair->value) != KIND_STRING) std::abort();
  return pair->value.str != nullptr && pair->value.str->text != nullptr ? pair->value.str->text : "";
}

void CheckLogin(int32_t) {
  const CDS_Map* map = DsMap_Get(g_AsyncLoad);
  if (map == nullptr) std::abort();
  if (Text(map, "username") != g_user || Text(map, "password") != g_password) std::abort();
  g_delivered = true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  g_dialogs = new ScriptedDialogs();
  PlatDialog_SetBackend(g_dialogs);
  g_AsyncEventServices.perform_event = CheckLogin;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = bytes.c_str();

  if (!std::isfinite(InputQuery_LeadingNumber(text.c_str()))) std::abort();

  const size_t zero = bytes.find('\0');
  g_user = bytes.substr(0, zero);
  g_password = zero == std::string::npos ? std::string() : bytes.substr(zero + 1).c_str();
  g_delivered = false;
  InputQuery_QueueLogin("", "");
  g_dialogs->Answer(true, g_user, g_password);
  HttpRequests_Process();
  if (!g_delivered) std::abort();
  g_dialogs->opened.clear();
  g_dialogs->answered.clear();

  PlatDialogContent content;
  content.kind = PLAT_DIALOG_SAVE_FILE;
  content.filters = PlatDialog_ParseFilter(text.c_str());
  for (const PlatFileFilter& filter : content.filters) {
    if (filter.description.find('|') != std::string::npos) std::abort();
    for (const std::string& pattern : filter.patterns) {
      if (pattern.empty() || pattern.find_first_of("|;") != std::string::npos) std::abort();
    }
  }
  if (Zenity_Arguments(content).size() < 3 + content.filters.size()) std::abort();
  const std::string extension = Dialog_DefaultExtension(text.c_str());
  if (extension.find_first_of("|;*?") != std::string::npos) std::abort();

  const std::string url = OpenURL_CollapseSlashes(text.c_str());
  if (url.size() > text.size()) std::abort();
  for (size_t at = url.find("//"); at != std::string::npos; at = url.find("//", at + 1)) {
    if (at == 0 || url[at - 1] != ':') std::abort();
  }
  return 0;
}
