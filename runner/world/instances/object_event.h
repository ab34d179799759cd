// One event handler: the code an event runs and the object class that
// defines it. A class and every heir that inherits the handler share one
// record; timeline moments use the same record.
#pragma once

#include <cstdint>

struct DataImage;
class CCode;
class CInstance;

class ObjectEvent {
 public:
  ObjectEvent() = default;
  ~ObjectEvent();  // deletes the code
  ObjectEvent(const ObjectEvent&) = delete;
  ObjectEvent& operator=(const ObjectEvent&) = delete;

  // Reads the action-list record at image offset `at`: {u32 not read; u32
  // image offset of the first action}, whose i32 at +32 is the code entry.
  // The handler gets a code object for it when the game has a CODE chunk or
  // compiled code. Null, or the fault (a place outside the image, or a code
  // entry outside the code table).
  const char* LoadFromChunk(const DataImage& image, uint64_t at);
  // The handler (and every heir sharing it) runs nothing from now on; the
  // code, which may be running, moves to a handler the object table keeps
  // until it is freed.
  void Clear();
  // Runs the code with self and other; true when there was code and it ran.
  bool Execute(CInstance* self, CInstance* other);

  // Null when the game has neither a CODE chunk nor compiled code.
  CCode* code = nullptr;
  // Index of the class that defines the handler.
  int32_t owner = -1;
};
