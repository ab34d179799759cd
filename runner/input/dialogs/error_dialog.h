// The error dialog: the full text of a runtime error, which the player may
// copy or clear, closed only by Abort or (when the error allows going on)
// Ignore.
#pragma once

#include <cstdint>

struct ErrorDialogRequest {
  const char* text;  // the caller's; Clear sets it to null
  bool show_ignore;
};

// The program's one request, made by the start-up and filled before each
// showing. Nothing else is prepared here: the dialog is built each time.
void ErrorForm_Create(ErrorDialogRequest* request);

// How the dialog is put on the screen: the button pressed (the
// WINDOW_ERROR_* values) or -1 when it cannot be shown. The window layer's
// box by default; tests script it.
extern int32_t (*g_ErrorDialogBox)(const char* text, bool show_ignore);

// The end code while the dialog stays open.
constexpr int32_t ERROR_DIALOG_OPEN = -2;

// 1 Abort, 0 Ignore, -1 when the dialog cannot be shown. Copy and Clear
// act and show the dialog again.
int32_t ErrorDialog_Show(ErrorDialogRequest* request);
// One button of the dialog: Abort ends it with 1, Ignore (where shown)
// with 0; Copy puts the text on the clipboard, Clear drops it, and they,
// like anything else, keep it open.
int32_t ErrorDialog_Proc(ErrorDialogRequest* request, int32_t button);
// The error service: true for Abort. When no dialog can be shown the text
// goes to the output console, and an error without Ignore answers Abort.
bool ErrorDialog_Answer(const char* text, bool can_continue);

void ErrorDialog_Reset();
