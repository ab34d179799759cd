// Opening a URL in the user's browser or mail program: "xdg-open" started
// directly (no shell), with the URL as its one argument.
#pragma once

#include <string>

// 0 when the opener was started; otherwise 1 with the reason in *reason.
int PlatUrl_Launch(const char* url, std::string* reason);
// Tests record what would be opened; null goes back to xdg-open.
void PlatUrl_SetLauncher(int (*launcher)(const char* url, std::string* reason));
