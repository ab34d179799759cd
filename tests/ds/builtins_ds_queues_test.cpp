/*
 * Runs the stack, queue and priority builtins by name through step lists. These check the order of
 * retrieval, results on empty structures and dead handles, copies and clears. Each kind is then
 * written, and its text is read back with the legacy flag on and off. Step lists carry expected
 * results and any error text, while the last test reads console output through CallStep.
 */
#include <gtest/gtest.h>

#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_builtin_steps.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsQueuesBuiltinsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
};

constexpr const char* kMissing = "Data structure with index does not exist.";

TEST_F(DsQueuesBuiltinsTest, StacksGiveBackLastInFirst) {
  std::vector<Step> steps;
  steps.push_back({"ds_stack_create", {}, Real(0)});
  // Pushing 1, 2, 3 puts 3 on top; pops give 3, 2, 1 and then undefined, as does top on the
  // emptied stack.
  steps.push_back({"ds_stack_push", {Real(0), Real(1), Real(2), Real(3)}, Undefined()});
  // With only the handle, push reports the missing-structure error.
  steps.push_back({"ds_stack_push", {Real(0)}, Undefined(), kMissing});
  steps.push_back({"ds_stack_top", {Real(0)}, Real(3)});
  steps.push_back({"ds_stack_size", {Real(0)}, Real(3)});
  steps.push_back({"ds_stack_pop", {Real(0)}, Real(3)});
  steps.push_back({"ds_stack_pop", {Real(0)}, Real(2)});
  steps.push_back({"ds_stack_pop", {Real(0)}, Real(1)});
  steps.push_back({"ds_stack_pop", {Real(0)}, Undefined()});
  steps.push_back({"ds_stack_top", {Real(0)}, Undefined()});
  steps.push_back({"ds_stack_empty", {Real(0)}, Real(1)});
  steps.push_back({"ds_stack_create", {}, Real(1)});
  steps.push_back({"ds_stack_push", {Real(1), String("a")}, Undefined()});
  // Copying stack 1 into stack 0 gives stack 0 the top "a".
  steps.push_back({"ds_stack_copy", {Real(0), Real(1)}, Undefined()});
  steps.push_back({"ds_stack_top", {Real(0)}, String("a")});
  steps.push_back({"ds_stack_copy", {Real(0), Real(5)}, Undefined(), kMissing});
  steps.push_back({"ds_stack_clear", {Real(0)}, Undefined()});
  steps.push_back({"ds_stack_size", {Real(0)}, Real(0)});
  // Destroying the freed stack again reports the error, as does popping it. The next create reuses
  // slot 0.
  steps.push_back({"ds_stack_destroy", {Real(0)}, Undefined()});
  steps.push_back({"ds_stack_destroy", {Real(0)}, Undefined(), kMissing});
  steps.push_back({"ds_stack_pop", {Real(0)}, Undefined(), kMissing});
  steps.push_back({"ds_stack_create", {}, Real(0)});
  RunSteps(steps);
}

TEST_F(DsQueuesBuiltinsTest, QueuesGiveBackFirstInFirst) {
  std::vector<Step> steps;
  steps.push_back({"ds_queue_create", {}, Real(0)});
  steps.push_back({"ds_queue_enqueue", {Real(0), Real(1), Real(2), Real(3)}, Undefined()});
  // Unlike push on a stack, enqueue with the handle alone gives no error.
  steps.push_back({"ds_queue_enqueue", {Real(0)}, Undefined()});  // silent
  // Head is the first value enqueued (1) and tail the last (3); one dequeue leaves 2 and 3.
  steps.push_back({"ds_queue_head", {Real(0)}, Real(1)});
  steps.push_back({"ds_queue_tail", {Real(0)}, Real(3)});
  steps.push_back({"ds_queue_dequeue", {Real(0)}, Real(1)});
  steps.push_back({"ds_queue_size", {Real(0)}, Real(2)});
  steps.push_back({"ds_queue_empty", {Real(0)}, Real(0)});
  steps.push_back({"ds_queue_create", {}, Real(1)});
  // The copy holds 2 then 3, dequeued in that order until undefined. Head and tail of the emptied
  // queue are undefined.
  steps.push_back({"ds_queue_copy", {Real(1), Real(0)}, Undefined()});
  steps.push_back({"ds_queue_dequeue", {Real(1)}, Real(2)});
  steps.push_back({"ds_queue_dequeue", {Real(1)}, Real(3)});
  steps.push_back({"ds_queue_dequeue", {Real(1)}, Undefined()});
  steps.push_back({"ds_queue_head", {Real(1)}, Undefined()});
  steps.push_back({"ds_queue_tail", {Real(1)}, Undefined()});
  steps.push_back({"ds_queue_clear", {Real(0)}, Undefined()});
  steps.push_back({"ds_queue_size", {Real(0)}, Real(0)});
  // Handle -1 names no queue, so enqueue reports the error.
  steps.push_back({"ds_queue_enqueue", {Real(-1), Real(1)}, Undefined(), kMissing});
  steps.push_back({"ds_queue_destroy", {Real(1)}, Undefined()});
  steps.push_back({"ds_queue_destroy", {Real(1)}, Undefined(), kMissing});
  RunSteps(steps);
}

TEST_F(DsQueuesBuiltinsTest, PrioritiesOrderTheirValues) {
  std::vector<Step> steps;
  steps.push_back({"ds_priority_create", {}, Real(0)});
  // On an empty priority queue the delete forms give 0, while find_min gives undefined.
  steps.push_back({"ds_priority_delete_min", {Real(0)}, Real(0)});
  steps.push_back({"ds_priority_delete_max", {Real(0)}, Real(0)});
  steps.push_back({"ds_priority_find_min", {Real(0)}, Undefined()});
  // With priorities a 5, b 1 and c 9, the min is b and the max is c.
  steps.push_back({"ds_priority_add", {Real(0), String("a"), Real(5)}, Undefined()});
  steps.push_back({"ds_priority_add", {Real(0), String("b"), Real(1)}, Undefined()});
  steps.push_back({"ds_priority_add", {Real(0), String("c"), Real(9)}, Undefined()});
  steps.push_back({"ds_priority_find_min", {Real(0)}, String("b")});
  steps.push_back({"ds_priority_find_max", {Real(0)}, String("c")});
  steps.push_back({"ds_priority_find_priority", {Real(0), String("a")}, Real(5)});
  // A value that is not queued has no priority, so the result is undefined.
  steps.push_back({"ds_priority_find_priority", {Real(0), String("z")}, Undefined()});
  // Dropping a to priority 0 makes it the new min. After c is deleted, only b is left.
  steps.push_back({"ds_priority_change_priority", {Real(0), String("a"), Real(0)}, Undefined()});
  steps.push_back({"ds_priority_delete_min", {Real(0)}, String("a")});
  steps.push_back({"ds_priority_delete_value", {Real(0), String("c")}, Undefined()});
  steps.push_back({"ds_priority_size", {Real(0)}, Real(1)});
  steps.push_back({"ds_priority_create", {}, Real(1)});
  // The copy holds only b, so delete_max gives b and empties it.
  steps.push_back({"ds_priority_copy", {Real(1), Real(0)}, Undefined()});
  steps.push_back({"ds_priority_delete_max", {Real(1)}, String("b")});
  steps.push_back({"ds_priority_empty", {Real(1)}, Real(1)});
  steps.push_back({"ds_priority_clear", {Real(0)}, Undefined()});
  steps.push_back({"ds_priority_size", {Real(0)}, Real(0)});
  steps.push_back({"ds_priority_add", {Real(4), String("a"), Real(5)}, Undefined(), kMissing});
  steps.push_back({"ds_priority_destroy", {Real(1)}, Undefined()});
  steps.push_back({"ds_priority_destroy", {Real(1)}, Undefined(), kMissing});
  RunSteps(steps);
}

// The written texts read back; the third argument of the read rows is the
// legacy flag, a bool for priority queues (0.7 is on) and an integer for
// the others (0.7 is off). A legacy read of a current text is refused,
// which is how the flag shows.
TEST_F(DsQueuesBuiltinsTest, WriteAndReadWithTheLegacyFlag) {
  // Each case pairs a kind with its fill row, and the other row names are built from the kind.
  struct Case {
    const char* kind;
    const char* fill;
  };
  for (const Case& c : {Case{"stack", "ds_stack_push"}, Case{"queue", "ds_queue_enqueue"}}) {
    const std::string create = std::string("ds_") + c.kind + "_create";
    const std::string write = std::string("ds_") + c.kind + "_write";
    const std::string read = std::string("ds_") + c.kind + "_read";
    const std::string size = std::string("ds_") + c.kind + "_size";
    const double handle = CallReal(create.c_str());
    // Each structure gets 1 and "two", so a successful read leaves size 2.
    RValue none = CallRow(c.fill, {Real(handle), Real(1), String("two")});
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
    RValue text = CallRow(write.c_str(), {Real(handle)});
    ASSERT_EQ(RValue_Kind(&text), KIND_STRING) << c.kind;
    for (double third : {0.7, 1.0}) {
      RValue copy;
      RValue_CopyConstruct(&copy, &text);
      std::vector<RValue> args{Real(handle), copy, Real(third)};
      Outcome outcome = CallStep(read.c_str(), args);
      RValue_Free(&args[1]);
      EXPECT_EQ(outcome.console.empty(), third < 1.0) << c.kind << " " << outcome.console;
      // The size check after each pass shows that a refused read leaves the 2 items in place.
      EXPECT_EQ(CallReal(size.c_str(), {Real(handle)}), 2.0) << c.kind;
    }
    RValue_Free(&text);
  }
  const double handle = CallReal("ds_priority_create");
  RValue none = CallRow("ds_priority_add", {Real(handle), String("v"), Real(3)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  RValue text = CallRow("ds_priority_write", {Real(handle)});
  for (double third : {0.0, 0.7}) {
    RValue copy;
    RValue_CopyConstruct(&copy, &text);
    std::vector<RValue> args{Real(handle), copy, Real(third)};
    Outcome outcome = CallStep("ds_priority_read", args);
    RValue_Free(&args[1]);
    EXPECT_EQ(outcome.console.empty(), third == 0.0) << outcome.console;
    // After both reads, including the refused one, the single entry remains.
    EXPECT_EQ(CallReal("ds_priority_size", {Real(handle)}), 1.0);
  }
  RValue_Free(&text);
}

}  // namespace
