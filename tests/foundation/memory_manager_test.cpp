/*
 * Checks that a request for zero bytes returns null, not a block.
 */
#include "runner/foundation/memory_manager.h"

#include <gtest/gtest.h>

TEST(MemoryManager, ZeroBytesGiveNull) { EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr); }
