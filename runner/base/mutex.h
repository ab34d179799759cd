// Critical sections: recursive locks with create, lock, unlock and destroy.
#pragma once

// The holder of one critical section. The lock itself lives on the system
// heap (never the memory manager, which locks one of these itself).
struct Mutex {
  void* cs = nullptr;
};

bool Mutex_Create(Mutex* mutex, const char* name);
// New holder (from operator new) with its critical section made; the name is
// only for whoever reads the code: the lock does not keep it.
Mutex* Mutex_CreateNamed(const char* name);
bool Mutex_Lock(Mutex* mutex);
void Mutex_Unlock(Mutex* mutex);
// Deletes the critical section; the holder stays the owner's to free.
void Mutex_Destroy(Mutex* mutex);

// Locks for the lifetime of a scope, so every exit path unlocks.
class MutexGuard {
 public:
  explicit MutexGuard(Mutex* mutex) : mutex_(mutex) { Mutex_Lock(mutex_); }
  ~MutexGuard() { Mutex_Unlock(mutex_); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex* mutex_;
};
