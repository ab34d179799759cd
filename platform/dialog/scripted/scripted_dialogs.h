// The back end tests drive: every dialog opened is recorded, and answers
// come from a queue, oldest first. A dialog waited for with nothing queued
// counts as cancelled, so a test never blocks; a polled one stays open
// until an answer is queued.
#pragma once

#include <deque>
#include <vector>

#include "platform/dialog/dialog.h"

class ScriptedDialogs : public PlatDialogBackend {
 public:
  const char* Name() const override { return "scripted"; }
  int32_t Open(const PlatDialogContent& content) override;
  bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) override;

  void Answer(bool accepted, const std::string& text = "", const std::string& password = "");

  // Every dialog opened, in order.
  std::vector<PlatDialogContent> opened;
  // Handles polled to their answer, in order.
  std::vector<int32_t> answered;
  // While set, Open refuses as a machine without dialogs would.
  bool refuse = false;

 private:
  std::deque<PlatDialogAnswer> answers_;
};
