#include "runner/services/url_open.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "platform/os/url_launch.h"
#include "runner/base/console.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/io/load_save.h"
#include "runner/services/mapped_path.h"

namespace {

bool HasScheme(const std::string& url, const char* scheme) {
  const size_t n = std::strlen(scheme);
  return url.size() > n && strncasecmp(url.c_str(), scheme, n) == 0;
}

// A file URI's path: every byte outside the unreserved set (and '/') is
// percent-encoded, so that '%', '#', '?' or spaces in a file name stay part of
// the name and the opener opens that very file.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
        c == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

}  // namespace

// In one pass: a slash after a slash stays only where the pair follows a
// colon.
std::string OpenURL_CollapseSlashes(const char* url) {
  std::string out;
  for (const char* p = url; *p != '\0'; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    const size_t n = out.size();
    if (c == '/' && n > 0 && out[n - 1] == '/' && (n < 2 || out[n - 2] != ':')) continue;
    out += c;
  }
  return out;
}

namespace {

int32_t Fail(const char* reason) {
  DebugOutputConsole->Output("OpenURL: %s\n", reason);
  DebugOutputConsole->Output("Could not launch openUrl\n");
  return 1;
}

int32_t Launch(const std::string& url) {
  std::string reason;
  if (PlatUrl_Launch(url.c_str(), &reason) == 0) return 0;
  return Fail(reason.c_str());
}

}  // namespace

int32_t OpenURL(const char* url) {
  const std::string normal = OpenURL_CollapseSlashes(url);
  if (!HasScheme(normal, "http:") && !HasScheme(normal, "https:") &&
      !HasScheme(normal, "mailto:")) {
    return Fail("only http, https and mailto addresses are opened.");
  }
  return Launch(normal);
}

int32_t Platform_UrlOpen(const char* text) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr || colon == text + 1) {
    std::string path;
    if (LoadSave_SaveFileExists(text)) {
      path = MappedPath_Save(text);
    } else if (LoadSave_BundleFileExists(text)) {
      path = MappedPath_Bundle(text);
    } else {
      VM_ReportError(
          "Protocol missing from URL. Should start with http, https, mailto etc or reference a "
          "saved or included file.");
      return 0;
    }
    // Mapped paths are absolute: "file://" and the encoded path make the URI.
    if (!path.empty()) return Launch(FileUri(OpenURL_CollapseSlashes(path.c_str())));
  }
  if (strncasecmp(text, "file:/", 6) == 0) {
    VM_ReportError("file URI protocol not support.");
    return 0;
  }
  return OpenURL(text);
}
