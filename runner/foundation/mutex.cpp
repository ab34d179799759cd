// Critical sections over the standard recursive mutex.
#include "runner/foundation/mutex.h"

#include <cstdlib>
#include <mutex>
#include <new>

static std::recursive_mutex* Lock_Of(Mutex* mutex) {
  return static_cast<std::recursive_mutex*>(mutex->cs);
}

bool Mutex_Create(Mutex* mutex, const char* /*name*/) {
  void* block = std::malloc(sizeof(std::recursive_mutex));
  if (block == nullptr) return false;
  // The mutex is built in place in malloc memory, so Mutex_Destroy must run its destructor before
  // freeing it.
  mutex->cs = new (block) std::recursive_mutex();
  return true;
}

Mutex* Mutex_CreateNamed(const char* name) {
  Mutex* mutex = new Mutex();
  Mutex_Create(mutex, name);
  return mutex;
}

bool Mutex_Lock(Mutex* mutex) {
  // The mutex is recursive: its owner may lock again and needs one unlock per lock.
  Lock_Of(mutex)->lock();
  return true;
}

void Mutex_Unlock(Mutex* mutex) { Lock_Of(mutex)->unlock(); }

void Mutex_Destroy(Mutex* mutex) {
  // With a null cs, a repeated Destroy does nothing.
  if (mutex->cs == nullptr) return;
  Lock_Of(mutex)->~recursive_mutex();
  std::free(mutex->cs);
  mutex->cs = nullptr;
}
