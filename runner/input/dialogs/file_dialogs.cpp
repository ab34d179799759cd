// Open and save dialogs through the dialog back end.
#include "runner/input/dialogs/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/dialog/dialog.h"
#include "platform/os/executable_path.h"
#include "platform/window/window_display.h"
#include "runner/base/file_support.h"
#include "runner/base/memory_manager.h"
#include "runner/input/dialogs/input_query.h"

namespace {

// The shared result of both dialogs.
std::string g_name;

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The current directory is put back whatever the dialog did to it.
class KeepCurrentDirectory {
 public:
  KeepCurrentDirectory() : path_(Platform_GetCurrentDirectory()) {}
  ~KeepCurrentDirectory() {
    if (path_[0] != '\0') Platform_SetCurrentDirectory(path_);
    MM_Free(path_);
  }
  KeepCurrentDirectory(const KeepCurrentDirectory&) = delete;
  KeepCurrentDirectory& operator=(const KeepCurrentDirectory&) = delete;

 private:
  char* path_;
};

// A file dialog left to its own size can be taller than a small screen
// (without a window manager nothing moves it back), its buttons cut off: it
// asks for three quarters of the display's height, or a size that fits an
// 800 x 600 screen while the display is not known (before the window). The
// zenity of Debian 12 (3.44) keeps its file selection at the size its font
// gives, whatever it is asked.
void FitToDisplay(PlatDialogContent* content) {
  constexpr int32_t kWidth = 760, kHeight = 540;
  WindowDisplayMode desktop{};
  if (Window_GetDesktopMode(&desktop) && desktop.width > 0 && desktop.height > 0) {
    content->height = desktop.height * 3 / 4;
    content->width = std::min(desktop.width * 9 / 10, content->height * 4 / 3);
    return;
  }
  content->width = kWidth;
  content->height = kHeight;
}

const char* Run(PlatDialogKind kind, const char* filter, const char* name, const char* directory,
                const char* title) {
  KeepCurrentDirectory keep;
  PlatDialogContent content;
  content.kind = kind;
  content.modal = true;
  content.caption = title != nullptr ? title : "";
  content.default_text = name != nullptr ? name : "";
  content.directory = directory != nullptr ? directory : "";
  content.filters = PlatDialog_ParseFilter(filter);
  FitToDisplay(&content);
  PlatDialogBackend* backend = PlatDialog_Backend();
  const int32_t handle = backend->Open(content);
  if (handle < 0) {
    InputQuery_LogNotShown(backend->Name());
    return nullptr;
  }
  PlatDialogAnswer answer;
  backend->Poll(handle, true, &answer);
  if (!answer.accepted || answer.text.empty()) return nullptr;
  g_name = answer.text;
  return g_name.c_str();
}

}  // namespace

std::string Dialog_DefaultExtension(const char* filter) {
  if (filter == nullptr) return {};
  const char* bar = std::strchr(filter, '|');
  if (bar == nullptr) return {};
  const char* end = std::strchr(bar + 1, '|');
  const std::string pattern(bar + 1, end != nullptr ? size_t(end - bar - 1) : std::strlen(bar + 1));
  const size_t dot = pattern.find('.');
  if (dot == std::string::npos) return {};
  std::string extension = pattern.substr(dot + 1, pattern.find(';', dot) - dot - 1);
  while (!extension.empty() && extension.back() == ' ') extension.pop_back();
  return HasWildcard(extension) ? std::string() : extension;
}

const char* Dialog_GetOpenFileName(const char* filter, const char* name, const char* directory,
                                   const char* title) {
  return Run(PLAT_DIALOG_OPEN_FILE, filter, name, directory, title);
}

const char* Dialog_GetSaveFileName(const char* filter, const char* name, const char* directory,
                                   const char* title) {
  const char* path = Run(PLAT_DIALOG_SAVE_FILE, filter, name, directory, title);
  if (path == nullptr) return nullptr;
  const std::string extension = Dialog_DefaultExtension(filter);
  char* file_name = File_ExtractName(path);
  const bool bare = std::strchr(file_name, '.') == nullptr;
  MM_Free(file_name);
  if (bare && !extension.empty()) g_name += "." + extension;
  return g_name.c_str();
}

bool Support_ShowOpenDialog(std::string* path) {
  // It opens where the file was looked for, beside the program.
  const std::string executable = GetExecutablePath();
  const std::string folder =
      executable.empty() ? std::string() : std::filesystem::path(executable).parent_path().string();
  const char* chosen = Dialog_GetOpenFileName("All Files (*.*)|*", nullptr,
                                              folder.empty() ? nullptr : folder.c_str(),
                                              kGameFilePickerTitle);
  if (chosen == nullptr) return false;
  *path = chosen;
  return true;
}

char* Support_GetOpenFileName() {
  std::string path;
  if (!Support_ShowOpenDialog(&path)) return nullptr;
  auto* copy = static_cast<char*>(MM_Alloc(path.size() + 1));
  std::memcpy(copy, path.c_str(), path.size() + 1);
  return copy;
}
