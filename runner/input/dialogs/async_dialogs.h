// Asynchronous dialogs: requests in the asynchronous request list (under
// "HttpMutex", ids from its counter) whose dialogs open one at a time,
// oldest first, are polled once per frame while the game goes on, and are
// delivered by the frame's request pump as the asynchronous event (7, 63)
// with async_load holding the result map.
#pragma once

#include <cstdint>

#include "runner/io/request_context.h"

enum DialogKind : int32_t {
  DIALOG_INPUT = 0,
  DIALOG_QUESTION = 1,
  DIALOG_MESSAGE = 2,
  DIALOG_LOGIN = 3,
};

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  DIALOG_REQ_CONTEXT(HttpCompletion completion, DialogKind kind);
  // Frees the texts; the base frees the answer.
  ~DIALOG_REQ_CONTEXT() override;

  DIALOG_REQ_CONTEXT* next_pending = nullptr;  // the next older request
  char* first_text = nullptr;   // caption; login: default user name
  char* second_text = nullptr;  // prompt or message; login: default password
  char* third_text = nullptr;   // input: default text
  DialogKind kind = DIALOG_INPUT;
  // The back end's handle while its dialog is open, else -1.
  int32_t handle = -1;
};

constexpr int32_t DIALOG_ASYNC_EVENT = 63;

int32_t InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* default_text);
int32_t InputQuery_GetLoginAsync(const char* user_name, const char* password);
int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* text);
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* text);

int32_t InputQuery_QueueInput(const char* caption, const char* prompt, const char* default_text);
int32_t InputQuery_QueueQuestion(const char* caption, const char* text);
int32_t InputQuery_QueueMessage(const char* caption, const char* text);
int32_t InputQuery_QueueLogin(const char* user_name, const char* password);

// Opens the oldest pending request's dialog; nothing when none waits.
void InputQuery_OpenNextDialog();
void InputQuery_OpenInputAsync(const char* caption, const char* prompt, const char* default_text,
                               int32_t id);
void InputQuery_OpenQuestionAsync(const char* caption, const char* text, int32_t id);
void InputQuery_OpenMessageAsync(const char* caption, const char* text, int32_t id);
void InputQuery_OpenLoginAsync(const char* user_name, const char* password, int32_t id);

// The request of that id finished with the text (a memory-manager block the
// request takes over); an id no longer listed changes nothing but the text
// is freed.
void InputQuery_CompleteRequest(int32_t id, int32_t status, char* text);
// The login's "user#password" text, the user name n bytes long.
void InputQuery_CompleteLoginRequest(int32_t id, int32_t n, char* text);

int32_t InputQuery_PostInputResult(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map);
int32_t InputQuery_PostQuestionResult(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map);
int32_t InputQuery_PostMessageResult(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map);
int32_t InputQuery_PostLoginResult(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map);

// The answer handlers of the message and login dialogs.
int32_t InputQuery_MessageDialogProc(int32_t request_id, int32_t command);
int32_t InputQuery_LoginDialogProc(int32_t request_id, int32_t command, const char* user_name,
                                   const char* password);

// The oldest pending request, or null.
DIALOG_REQ_CONTEXT* InputQuery_OpenRequest();
// Forgets the queue (its requests belong to the request list) and empties
// the shared state.
void InputQuery_Reset();
