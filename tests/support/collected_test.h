// The fixture base of tests whose objects a full collection frees at their
// end, and helpers over the collector's state.
#pragma once

#include <gtest/gtest.h>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace test_support {

// A full collection, then the pools give back their blocks.
inline void FreeUnreachable() {
  GC_CollectCore(4, 0, true);
  KKObjectBase_FreePools();
}

inline void ClearRememberedSets() {
  for (GCGeneration& g : g_GCGenerations) g.remembered.Init(16);
}

// Compares addresses only: the object may be gone.
inline bool Listed(const void* object) {
  for (int32_t i = 0; i < g_GCObjectList.capacity; ++i) {
    if (g_GCObjectList.objects[i] == object) return true;
  }
  return false;
}

// A store of `to` into member `id` of `from` as compiled code makes it,
// with the write barrier.
inline void Link(KKObjectBase* from, int32_t id, KKObjectBase* to) {
  RValue value = ObjectValue(to);
  GCOwner_Push(from);
  RValue_Copy(from->GetMemberSlotForWrite(id), &value);
  GCOwner_Pop(1);
}

// Frees on the calling thread. Everything a test made is unreachable once
// the test ends and the runtime is reset: a full collection frees it.
class CollectedTest : public ::testing::Test {
 protected:
  void SetUp() override { GC_SetThreadedFreeing(false); }
  void TearDown() override {
    Runtime_ResetForTests();
    FreeUnreachable();
  }
};

// Member names are read back from the name list of current data files: the
// bytecode format is 17 for the test and put back afterwards.
template <typename Base>
class CurrentFormatTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    saved_format_ = g_GameHeaderFlags.bytecode_format;
    g_GameHeaderFlags.bytecode_format = 17;
  }
  void TearDown() override {
    g_GameHeaderFlags.bytecode_format = saved_format_;
    Base::TearDown();
  }

 private:
  int32_t saved_format_ = 0;
};

}  // namespace test_support
