// Message and question boxes over SDL2's message boxes. SDL's boxes are
// modal: a box opens in Poll and Poll returns once it is answered.
#pragma once

#include <map>

#include "platform/dialog/dialog.h"

class SdlDialogs : public PlatDialogBackend {
 public:
  const char* Name() const override { return "sdl"; }
  // Messages and questions only; -1 for the other kinds.
  int32_t Open(const PlatDialogContent& content) override;
  bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) override;

 private:
  std::map<int32_t, PlatDialogContent> open_;
  int32_t next_ = 0;
};
