// The constructor protocol of the library's struct types: class name set
// once, the constructor's static struct as prototype while the body runs,
// and the static methods stored on the first construction of the run.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

struct VSLFunctionRecord;
class CInstance;
class KKObjectBase;

struct StaticMethod {
  int32_t id;
  CompiledScriptFunction function;
};

class ConstructorScope {
 public:
  ConstructorScope(CInstance* self, const VSLFunctionRecord& own_record);
  // Stores the methods in the static struct unless `installed` says the
  // first construction did; then sets it.
  void InstallOnce(bool& installed, const StaticMethod* methods, int32_t count);
  // The normal end: self's prototype back to the remembered one, or the
  // static struct when there was none.
  void Finish();

  KKObjectBase* self() const { return self_; }
  KKObjectBase* statics() const { return statics_; }

 private:
  KKObjectBase* self_;
  KKObjectBase* statics_;
  KKObjectBase* saved_;
};
