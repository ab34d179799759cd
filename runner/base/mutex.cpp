// Critical sections: recursive, unfair locks built from a plain mutex and an
// owner token, which is about twice as fast to take as a recursive mutex of
// the threads library (the memory manager takes one on every allocation).
#include "runner/base/mutex.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

struct CriticalSection {
  std::mutex lock;
  // Only the owning thread ever finds its own token here, so relaxed loads
  // suffice: any other value just means "not mine".
  std::atomic<uintptr_t> owner{0};
  int recursion = 0;
};

uintptr_t ThreadToken() {
  static thread_local char token;
  return reinterpret_cast<uintptr_t>(&token);
}

CriticalSection* SectionOf(Mutex* mutex) { return static_cast<CriticalSection*>(mutex->cs); }

}  // namespace

bool Mutex_Create(Mutex* mutex, const char* /*name*/) {
  void* block = std::malloc(sizeof(CriticalSection));
  if (block == nullptr) return false;
  mutex->cs = new (block) CriticalSection();
  return true;
}

Mutex* Mutex_CreateNamed(const char* name) {
  Mutex* mutex = new Mutex();
  Mutex_Create(mutex, name);
  return mutex;
}

bool Mutex_Lock(Mutex* mutex) {
  CriticalSection* section = SectionOf(mutex);
  uintptr_t me = ThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == me) {
    ++section->recursion;
    return true;
  }
  section->lock.lock();
  section->owner.store(me, std::memory_order_relaxed);
  section->recursion = 1;
  return true;
}

void Mutex_Unlock(Mutex* mutex) {
  CriticalSection* section = SectionOf(mutex);
  if (--section->recursion > 0) return;
  section->owner.store(0, std::memory_order_relaxed);
  section->lock.unlock();
}

void Mutex_Destroy(Mutex* mutex) {
  if (mutex->cs == nullptr) return;
  SectionOf(mutex)->~CriticalSection();
  std::free(mutex->cs);
  mutex->cs = nullptr;
}
