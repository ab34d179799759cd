// The pending-dialog queue, the openers, completion and the result maps.
#include "runner/input/dialogs/async_dialogs.h"

#include <cstring>
#include <string>

#include "platform/dialog/dialog.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/ds/ds_entry.h"
#include "runner/input/dialogs/input_query.h"

namespace {

// Newest first: the last element is the oldest, whose dialog is open.
DIALOG_REQ_CONTEXT* g_pending = nullptr;

// Duplicates the text into a memory-manager block, since the destructor releases these copies with
// MM_Free; a null text stays null.
char* Copy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(MM_Alloc(n + 1));
  std::memcpy(copy, text, n + 1);
  return copy;
}

// The writes go through a volatile pointer so the compiler cannot drop them as dead stores just
// before the block is freed.
void Wipe(void* bytes, size_t count) {
  volatile auto* p = static_cast<volatile unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) p[i] = 0;
}

// Callers hold the request mutex. A null result means the request has already left the list, so a
// late answer has nothing to complete.
HTTP_REQ_CONTEXT* FindListed(int32_t id) {
  for (HTTP_REQ_CONTEXT* c = g_HttpRequests; c != nullptr; c = c->next) {
    if (c->id == id) return c;
  }
  return nullptr;
}

// The open dialog's answer, once the back end has one, goes through the
// dialog's handler, which completes the request.
void PollOpenDialog(HTTP_REQ_CONTEXT* context) {
  auto* request = static_cast<DIALOG_REQ_CONTEXT*>(context);
  // A negative handle means no dialog is open for this request, or its answer was already taken; a
  // finished request is never delivered twice.
  if (request->handle < 0 || request->state == REQUEST_FINISHED) return;
  PlatDialogAnswer answer;
  // With no answer yet this returns, and the request is polled again next frame.
  if (!PlatDialog_Backend()->Poll(request->handle, false, &answer)) return;
  // The handle is cleared before the handler runs, so the early return above stops any further
  // polling of the closed dialog.
  request->handle = -1;
  const int32_t id = request->id;
  switch (request->kind) {
    case DIALOG_INPUT:
      InputQuery_InputDialogProc(id, answer.accepted ? INPUTQUERY_OK : INPUTQUERY_CANCEL,
                                 answer.text.c_str());
      break;
    case DIALOG_QUESTION:
      InputQuery_QuestionDialogProc(id, answer.accepted ? INPUTQUERY_YES : INPUTQUERY_NO);
      break;
    case DIALOG_MESSAGE:
      InputQuery_MessageDialogProc(id, answer.accepted ? INPUTQUERY_OK : INPUTQUERY_CANCEL);
      break;
    case DIALOG_LOGIN:
      InputQuery_LoginDialogProc(id, answer.accepted ? INPUTQUERY_OK : INPUTQUERY_CANCEL,
                                 answer.text.c_str(), answer.password.c_str());
      break;
  }
}

// Shows the state's dialog modeless for the request; one that cannot be
// shown is answered at once as cancelled.
void Open(DialogKind kind, int32_t id) {
  // The dialog being shown belongs to the oldest pending request. The handle is stored only when
  // that request has this id, so it cannot land on the wrong request.
  DIALOG_REQ_CONTEXT* request = InputQuery_OpenRequest();
  PlatDialogBackend* backend = PlatDialog_Backend();
  // The content is built from g_InputQueryState, so the openers must fill it before calling here.
  const int32_t handle = backend->Open(InputQuery_Content(kind, false));
  if (request != nullptr && request->id == id) request->handle = handle;
  // A failed open is answered at once as a cancel. The request then still finishes, instead of
  // waiting forever for a dialog that never appeared.
  if (handle >= 0) return;
  InputQuery_LogNotShown(backend->Name());
  switch (kind) {
    case DIALOG_INPUT:
      InputQuery_InputDialogProc(id, INPUTQUERY_CANCEL, "");
      break;
    case DIALOG_QUESTION:
      InputQuery_QuestionDialogProc(id, INPUTQUERY_NO);
      break;
    case DIALOG_MESSAGE:
      InputQuery_MessageDialogProc(id, INPUTQUERY_CANCEL);
      break;
    case DIALOG_LOGIN:
      InputQuery_LoginDialogProc(id, INPUTQUERY_CANCEL, "", "");
      break;
  }
}

// The caller's strings are copied, so they may go as soon as this returns. The request is pushed
// at the head, and its dialog opens here only when the queue was empty. For example, queueing A
// and then B gives B→A: A opens now, and B opens from Finish once A's result is posted.
int32_t Queue(DialogKind kind, HttpCompletion completion, const char* first, const char* second,
              const char* third) {
  auto* request = new DIALOG_REQ_CONTEXT(completion, kind);
  request->first_text = Copy(first);
  request->second_text = Copy(second);
  request->third_text = Copy(third);
  request->next_pending = g_pending;
  g_pending = request;
  const int32_t id = request->id;
  if (request->next_pending == nullptr) InputQuery_OpenNextDialog();
  return id;
}

void RemovePending(DIALOG_REQ_CONTEXT* request) {
  // A pointer-to-link walk handles the head and the middle of the list alike. A request that is
  // not listed changes nothing, so the destructor may run after Finish.
  for (DIALOG_REQ_CONTEXT** link = &g_pending; *link != nullptr; link = &(*link)->next_pending) {
    if (*link == request) {
      *link = request->next_pending;
      return;
    }
  }
}

// The answer text: the first data-length bytes.
std::string AnswerText(const HTTP_REQ_CONTEXT* request) {
  // strnlen keeps the read within the received count. For a login, received is the user name's
  // length, so only the name comes back. For other dialogs, received includes the terminator.
  if (request->data == nullptr || request->received <= 0) return {};
  const auto* data = reinterpret_cast<const char*>(request->data);
  return std::string(data, strnlen(data, size_t(request->received)));
}

// The request leaves the queue before the next dialog opens, so the next oldest request is the one
// shown. The map id goes back through out.
int32_t Finish(HTTP_REQ_CONTEXT* request, int32_t map, int32_t* out) {
  RemovePending(static_cast<DIALOG_REQ_CONTEXT*>(request));
  InputQuery_OpenNextDialog();
  *out = map;
  return DIALOG_ASYNC_EVENT;
}

int32_t PostAnswer(HTTP_REQ_CONTEXT* request, int32_t* out) {
  const std::string answer = AnswerText(request);
  // Besides id and status, the map holds the answer text under "result", and under "value" the
  // number InputQuery_LeadingNumber reads from the start of that text.
  const int32_t map = DsMap_CreateWithPairs(
      4, "id", double(request->id), nullptr, "result", 0.0, answer.c_str(), "value",
      InputQuery_LeadingNumber(answer.c_str()), nullptr, "status", double(request->http_status),
      nullptr);
  return Finish(request, map, out);
}

// Turns null into an empty string, so strlen and std::string never receive a null pointer.
const char* Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(HttpCompletion on_complete, DialogKind dialog_kind)
    : HTTP_REQ_CONTEXT(nullptr, 0, on_complete, nullptr, nullptr, false), kind(dialog_kind) {
  // Setting per_frame is what makes the frame's request pump poll this request's dialog.
  per_frame = PollOpenDialog;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  // A request deleted while still queued is unlinked here, so g_pending never points at freed
  // memory.
  RemovePending(this);
  if (kind == DIALOG_LOGIN) {
    // The password and the answer holding it are wiped before they go.
    if (second_text != nullptr) Wipe(second_text, std::strlen(second_text));
    // For a login, the data holds "user" and the password, so its whole capacity is cleared.
    if (data != nullptr) Wipe(data, size_t(capacity));
  }
  MM_Free(first_text);
  MM_Free(second_text);
  MM_Free(third_text);
}

int32_t InputQuery_QueueInput(const char* caption, const char* prompt, const char* default_text) {
  return Queue(DIALOG_INPUT, InputQuery_PostInputResult, caption, prompt, default_text);
}

int32_t InputQuery_QueueQuestion(const char* caption, const char* text) {
  return Queue(DIALOG_QUESTION, InputQuery_PostQuestionResult, caption, text, nullptr);
}

int32_t InputQuery_QueueMessage(const char* caption, const char* text) {
  return Queue(DIALOG_MESSAGE, InputQuery_PostMessageResult, caption, text, nullptr);
}

int32_t InputQuery_QueueLogin(const char* user_name, const char* password) {
  return Queue(DIALOG_LOGIN, InputQuery_PostLoginResult, user_name, password, nullptr);
}

// The Async entry points are the same as the Queue functions: each returns the new request's id.
int32_t InputQuery_GetStringAsync(const char* caption, const char* prompt,
                                  const char* default_text) {
  return InputQuery_QueueInput(caption, prompt, default_text);
}

int32_t InputQuery_GetLoginAsync(const char* user_name, const char* password) {
  return InputQuery_QueueLogin(user_name, password);
}

int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* text) {
  return InputQuery_QueueQuestion(caption, text);
}

int32_t InputQuery_ShowMessageAsync(const char* caption, const char* text) {
  return InputQuery_QueueMessage(caption, text);
}

// The oldest request is the tail of the newest-first list, so this walks the whole queue.
DIALOG_REQ_CONTEXT* InputQuery_OpenRequest() {
  DIALOG_REQ_CONTEXT* oldest = g_pending;
  while (oldest != nullptr && oldest->next_pending != nullptr) oldest = oldest->next_pending;
  return oldest;
}

// Both shared strings are wiped rather than just dropped, because they may hold a login's user
// name and password.
void InputQuery_Reset() {
  g_pending = nullptr;
  InputQueryState& s = g_InputQueryState;
  PlatDialog_Wipe(&s.answer);
  PlatDialog_Wipe(&s.second);
  s.caption = s.text = nullptr;
}

void InputQuery_OpenNextDialog() {
  DIALOG_REQ_CONTEXT* request = InputQuery_OpenRequest();
  // An oldest request that already has a handle is left alone. Calling this after every queue or
  // finish therefore never opens a second dialog for the same request.
  if (request == nullptr || request->handle >= 0) return;
  switch (request->kind) {
    case DIALOG_INPUT:
      InputQuery_OpenInputAsync(request->first_text, request->second_text, request->third_text,
                                request->id);
      break;
    case DIALOG_QUESTION:
      InputQuery_OpenQuestionAsync(request->first_text, request->second_text, request->id);
      break;
    case DIALOG_MESSAGE:
      InputQuery_OpenMessageAsync(request->first_text, request->second_text, request->id);
      break;
    case DIALOG_LOGIN:
      InputQuery_OpenLoginAsync(request->first_text, request->second_text, request->id);
      break;
  }
}

void InputQuery_OpenInputAsync(const char* caption, const char* prompt, const char* default_text,
                               int32_t id) {
  // The state points at the request's own copies, which live until the request is deleted.
  InputQueryState& s = g_InputQueryState;
  s.caption = caption;
  s.text = prompt;
  s.answer = InputQuery_CutDefault(default_text);
  Open(DIALOG_INPUT, id);
}

namespace {

// A question or a message: a caption and a text, no answer yet.
void OpenWithText(DialogKind kind, const char* caption, const char* text, int32_t id) {
  InputQueryState& s = g_InputQueryState;
  s.caption = caption;
  s.text = text;
  s.answer.clear();
  Open(kind, id);
}

}  // namespace

void InputQuery_OpenQuestionAsync(const char* caption, const char* text, int32_t id) {
  OpenWithText(DIALOG_QUESTION, caption, text, id);
}

void InputQuery_OpenMessageAsync(const char* caption, const char* text, int32_t id) {
  OpenWithText(DIALOG_MESSAGE, caption, text, id);
}

void InputQuery_OpenLoginAsync(const char* user_name, const char* password, int32_t id) {
  InputQueryState& s = g_InputQueryState;
  // The login dialog uses a fixed caption and no text; the default user name and password travel
  // in answer and second.
  s.caption = "Login";
  s.text = nullptr;
  s.answer = InputQuery_CutDefault(user_name);
  s.second = InputQuery_CutDefault(password);
  Open(DIALOG_LOGIN, id);
  // The default password stays in the shared state only while Open builds the content.
  PlatDialog_Wipe(&s.second);
}

int32_t InputQuery_MessageDialogProc(int32_t request_id, int32_t command) {
  InputQueryState& s = g_InputQueryState;
  const bool ok = command == INPUTQUERY_OK;
  // The message result is "OK" with status 1, or "" with status 0. Its post handler reports only
  // id and status.
  s.answer = ok ? "OK" : "";
  InputQuery_CompleteRequest(request_id, ok ? 1 : 0, Copy(s.answer.c_str()));
  return ok ? 1 : 0;
}

int32_t InputQuery_LoginDialogProc(int32_t request_id, int32_t command, const char* user_name,
                                   const char* password) {
  InputQueryState& s = g_InputQueryState;
  // The shared strings are wiped first, so no login text remains in the shared state after an
  // answer.
  PlatDialog_Wipe(&s.answer);
  PlatDialog_Wipe(&s.second);
  if (command != INPUTQUERY_OK) {
    // A cancel completes with n 0 and an empty text, giving status 0 and an empty user name and
    // password.
    InputQuery_CompleteLoginRequest(request_id, 0, Copy(""));
    return 0;
  }
  const std::string user = Text(user_name);
  const size_t n = user.size();
  const size_t password_length = std::strlen(Text(password));
  // The layout is the user name, '#', the password and a terminator. For example, "bob" and "pw"
  // give n 3, a 7-byte block, and "bob#pw".
  auto* combined = static_cast<char*>(MM_Alloc(n + 1 + password_length + 1));
  std::memcpy(combined, user.c_str(), n);
  combined[n] = '#';
  std::memcpy(combined + n + 1, Text(password), password_length + 1);
  InputQuery_CompleteLoginRequest(request_id, int32_t(n), combined);
  return 1;
}

void InputQuery_CompleteRequest(int32_t id, int32_t status, char* text) {
  // The request list is shared with the frame's request pump, so the lookup and the update happen
  // under its mutex.
  MutexGuard lock(HttpMutex_Get());
  HTTP_REQ_CONTEXT* request = FindListed(id);
  if (request == nullptr) {
    MM_Free(text);
    return;
  }
  // The size counts the terminator, and received takes the same value, so AnswerText stops at the
  // terminator.
  const int32_t size = int32_t(std::strlen(text) + 1);
  MM_Free(request->data);
  request->data = reinterpret_cast<uint8_t*>(text);
  request->capacity = size;
  request->received = size;
  request->http_status = status;
  // Once finished, PollOpenDialog skips the request and the pump can run its completion.
  Request_Store(request->state, REQUEST_FINISHED);
}

void InputQuery_CompleteLoginRequest(int32_t id, int32_t n, char* text) {
  MutexGuard lock(HttpMutex_Get());
  HTTP_REQ_CONTEXT* request = FindListed(id);
  // The length is measured before the lookup, so an unlisted request's text is still wiped in
  // full.
  const size_t length = std::strlen(text);
  if (request == nullptr) {
    Wipe(text, length);
    MM_Free(text);
    return;
  }
  MM_Free(request->data);
  request->data = reinterpret_cast<uint8_t*>(text);
  // Capacity spans the whole text, so the destructor's wipe covers the password as well. Received
  // is only the user name's length.
  request->capacity = int32_t(length + 1);
  request->received = n;
  request->http_status = n;
  // With n nonzero, the '#' becomes a terminator and the status is n+1. For example, "bob#pw"
  // becomes "bob\0pw" with received 3 and status 4. An accepted login with an empty user name also
  // has n 0, so its status is 0 like a cancel.
  if (n != 0) {
    text[n] = '\0';
    request->http_status = n + 1;
  }
  Request_Store(request->state, REQUEST_FINISHED);
}

int32_t InputQuery_PostInputResult(HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
  return PostAnswer(request, map);
}

int32_t InputQuery_PostQuestionResult(HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
  return PostAnswer(request, map);
}

int32_t InputQuery_PostMessageResult(HTTP_REQ_CONTEXT* request, void*, int32_t* out) {
  const int32_t map = DsMap_CreateWithPairs(2, "id", double(request->id), nullptr, "status",
                                            double(request->http_status), nullptr);
  return Finish(request, map, out);
}

int32_t InputQuery_PostLoginResult(HTTP_REQ_CONTEXT* request, void*, int32_t* out) {
  const auto* data = reinterpret_cast<const char*>(request->data);
  // For "bob\0pw", capacity is 7 and n is 3, and 7 > 4 so the password is "pw". For a cancelled
  // "", capacity is 1 and n is 0, so the password is empty.
  const size_t size = data != nullptr ? size_t(request->capacity) : 0;
  const size_t n = size_t(request->received);
  std::string user = AnswerText(request);
  // The password follows the user name's terminator (or its "#").
  std::string password = size > n + 1 ? std::string(data + n + 1) : std::string();
  const int32_t map = DsMap_CreateWithPairs(
      4, "id", double(request->id), nullptr, "username", 0.0, user.c_str(), "password", 0.0,
      password.c_str(), "status", double(request->http_status), nullptr);
  // The local copies of the user name and password are wiped once the map has been built from
  // them.
  PlatDialog_Wipe(&password);
  PlatDialog_Wipe(&user);
  return Finish(request, map, out);
}
