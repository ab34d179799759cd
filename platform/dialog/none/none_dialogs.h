// The back end of runs without a display: no dialog opens, so each counts
// as cancelled.
#pragma once

#include "platform/dialog/dialog.h"

class NoneDialogs : public PlatDialogBackend {
 public:
  const char* Name() const override { return "none"; }
  int32_t Open(const PlatDialogContent& content) override;
  bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) override;
};
