// The fixture of the sequence tests: a root container for the tables to
// root their objects in, collections on the calling thread or through the
// collector thread's batch, and the audio calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "tests/support/collected_test.h"

namespace sequence_test {

inline std::vector<int32_t> g_stopped;
inline std::vector<int32_t> g_freed_emitters;

class SequenceTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    GC_SetNewObjectGeneration(GC_GENERATION_COUNT - 1);
    g_pObjectContainer = new GCObjectContainer();
    GC_SetNewObjectGeneration(0);
    g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_pObjectContainer);
    g_stopped.clear();
    g_freed_emitters.clear();
    g_SequenceAudio.stop_sound = [](int32_t voice) { g_stopped.push_back(voice); };
    g_SequenceAudio.free_emitter = [](int32_t emitter) { g_freed_emitters.push_back(emitter); };
  }
  void TearDown() override {
    Runtime_ResetForTests();
    g_GCGenerations[GC_GENERATION_COUNT - 1].RemoveFromSet(g_pObjectContainer);
    g_pObjectContainer = nullptr;  // the collector frees it
    CollectedTest::TearDown();
  }

  // A full collection; with threaded freeing the collector thread's batch
  // runs here, after the sweep, as the thread would run it.
  static void Collect(bool threaded) {
    GC_SetThreadedFreeing(threaded);
    GC_CollectCore(GC_GENERATION_COUNT - 1, 0, true);
    if (threaded) {
      GC_ThreadFreeBatch();
      GC_FreePending();
    }
    GC_SetThreadedFreeing(false);
  }
};

// Freeing with and without the collector thread.
class SequenceSweepTest : public SequenceTest, public ::testing::WithParamInterface<bool> {};

}  // namespace sequence_test
