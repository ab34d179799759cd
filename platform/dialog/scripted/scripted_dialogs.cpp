/*
 * Open records the content and returns its index as the handle, and Poll answers from the
 * first-in, first-out queue that Answer fills.
 */
#include "platform/dialog/scripted/scripted_dialogs.h"

int32_t ScriptedDialogs::Open(const PlatDialogContent& content) {
  if (refuse) return -1;
  opened.push_back(content);
  return int32_t(opened.size() - 1);
}

bool ScriptedDialogs::Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) {
  *answer = PlatDialogAnswer{};
  if (answers_.empty()) {
    // An empty queue ends the dialog only when the caller waits, and then the reset answer stands
    // as a cancel.
    if (!wait) return false;
  } else {
    *answer = answers_.front();
    answers_.pop_front();
  }
  answered.push_back(handle);
  return true;
}

void ScriptedDialogs::Answer(bool accepted, const std::string& text, const std::string& password) {
  PlatDialogAnswer answer;
  answer.accepted = accepted;
  answer.text = text;
  answer.password = password;
  answers_.push_back(answer);
}
