// Opening URLs for scripts. Only web and mail addresses and the game's own
// files are handed to the system's opener: a script's text never reaches a
// shell, and other schemes are refused.
#pragma once

#include <cstdint>
#include <string>

// 0 when the opener started; otherwise the reason and "Could not launch
// openUrl" go to the debug console and the answer is 1.
int32_t OpenURL(const char* url);
// The text OpenURL hands on: back slashes become slashes, and of each
// doubled slash the first goes, except the pair right after a colon.
std::string OpenURL_CollapseSlashes(const char* url);
// url_open on a text: a name without a scheme (or with a drive letter)
// opens the saved or included file of that name (as a file URI whose path
// is percent-encoded beyond the unreserved bytes and '/'); "file:/" texts are
// refused; anything else goes to OpenURL. Raises the runtime errors of a
// missing scheme and of a file URI.
int32_t Platform_UrlOpen(const char* text);
