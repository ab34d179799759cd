// "DsMutex": the one lock of the data structures. It guards the map table
// and every map read or edit, because maps are also built on worker, audio
// and extension threads. Recursive for the thread that holds it.
#pragma once

struct Mutex;

// The lock, made on first use (safe when two threads ask at once).
Mutex* DsMutex_Get();
void DsMutex_Lock();
void DsMutex_Unlock();

// Holds the lock for a scope; a script error unwinding through it releases it.
class DsLock {
 public:
  DsLock() { DsMutex_Lock(); }
  ~DsLock() { DsMutex_Unlock(); }
  DsLock(const DsLock&) = delete;
  DsLock& operator=(const DsLock&) = delete;
};
