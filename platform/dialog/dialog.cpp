// The back end in use, the filter list and the answer's wiping.
#include "platform/dialog/dialog.h"

#include <cstdlib>
#include <cstring>

#include "platform/dialog/none/none_dialogs.h"
#include "platform/dialog/sdl/sdl_dialogs.h"
#include "platform/dialog/zenity/zenity_dialogs.h"
#include "platform/window/window_message_box.h"

namespace {

PlatDialogBackend* g_backend = nullptr;

// Modal message and question boxes from SDL when it can show one; the rest,
// and every kind when SDL cannot, from zenity when it is installed. SDL has
// no modeless box, so without zenity an asynchronous message or question
// falls back to SDL's, and the game waits while it is shown.
class DesktopDialogs : public PlatDialogBackend {
 public:
  const char* Name() const override { return "desktop"; }
  int32_t Open(const PlatDialogContent& content) override {
    const bool box = content.kind == PLAT_DIALOG_MESSAGE || content.kind == PLAT_DIALOG_QUESTION;
    if (box && Window_CanShowMessageBox() && (content.modal || !zenity_.Available())) {
      return Tag(sdl_.Open(content), kSdl);
    }
    if (zenity_.Available()) return Tag(zenity_.Open(content), kZenity);
    return -1;
  }
  bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) override {
    if (handle < 0) return true;
    if ((handle & kSdl) != 0) return sdl_.Poll(handle & ~kSdl, wait, answer);
    return zenity_.Poll(handle & ~kZenity, wait, answer);
  }

 private:
  static constexpr int32_t kSdl = 1 << 29;
  static constexpr int32_t kZenity = 1 << 28;
  static int32_t Tag(int32_t handle, int32_t tag) { return handle < 0 ? -1 : handle | tag; }

  SdlDialogs sdl_;
  ZenityDialogs zenity_;
};

std::string Trimmed(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && text[start] == ' ') ++start;
  while (end > start && text[end - 1] == ' ') --end;
  return text.substr(start, end - start);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

PlatDialogAnswer::~PlatDialogAnswer() {
  PlatDialog_Wipe(&password);
  PlatDialog_Wipe(&text);
}

void PlatDialog_Wipe(std::string* text) {
  volatile char* bytes = text->data();
  for (size_t i = 0; i < text->size(); ++i) bytes[i] = '\0';
  text->clear();
}

PlatDialogBackend* PlatDialog_None() {
  static NoneDialogs none;
  return &none;
}

PlatDialogBackend* PlatDialog_Backend() {
  if (g_backend != nullptr) return g_backend;
  static DesktopDialogs desktop;
  if (Window_CanShowMessageBox()) return &desktop;
  return PlatDialog_None();
}

void PlatDialog_SetBackend(PlatDialogBackend* backend) { g_backend = backend; }

std::vector<PlatFileFilter> PlatDialog_ParseFilter(const char* filter) {
  std::vector<PlatFileFilter> list;
  if (filter == nullptr || filter[0] == '\0') return list;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    PlatFileFilter entry;
    entry.description = Trimmed(parts[i]);
    for (const std::string& mask : Split(parts[i + 1], ';')) {
      const std::string pattern = Trimmed(mask);
      if (!pattern.empty()) entry.patterns.push_back(pattern);
    }
    if (!entry.patterns.empty()) list.push_back(entry);
  }
  return list;
}
