// The base of native objects that a script value of kind ptr owns (flag
// bit 3): releasing the value deletes the object.
#pragma once

class COwnedObject {
 public:
  virtual ~COwnedObject() = default;
};
