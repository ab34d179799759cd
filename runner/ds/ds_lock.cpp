// The data-structure lock.
#include "runner/ds/ds_lock.h"

#include "runner/base/mutex.h"

Mutex* DsMutex_Get() {
  // A function-local static is made exactly once, whichever thread comes first.
  static Mutex* mutex = Mutex_CreateNamed("DsMutex");
  return mutex;
}

void DsMutex_Lock() { Mutex_Lock(DsMutex_Get()); }

void DsMutex_Unlock() { Mutex_Unlock(DsMutex_Get()); }
