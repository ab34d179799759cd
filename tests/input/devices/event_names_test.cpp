// Event and key names of error reports.
#include "runner/input/devices/event_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs an event type and number with the exact text Event_GetName must return. A number
// a known type has no name for gives a marker such as "<unknown>" or "<undefined>" inside that
// type's text. Types outside the table, here -1, 12 and 15, give "<Unknown Event>".
TEST(EventNamesTest, Table) {
  const struct {
    int32_t type, number;
    const char* name;
  } rows[] = {
      {0, 0, "Create Event"},
      {1, 3, "Destroy Event"},
      {2, 3, "Alarm Event for alarm 3"},
      {3, 0, " Step Event0"},
      {4, 99, " Step Event<undefined>"},
      {5, 65, "Keyboard Event for A-key Key"},
      {5, 0, "Keyboard Event for <no key> Key"},
      {9, 97, "Key Press Event for Keypad-1 Key"},
      {10, 123, "Key Release Event for F12 Key"},
      {10, 124, "Key Release Event for <unknown> Key"},
      {10, -1, "Key Release Event for <unknown> Key"},
      {6, 56, "Mouse Event for Glob Left Released"},
      {6, 12, "Mouse Event for <unknown>"},
      {6, 16, "Mouse Event for Joystick 1 Left"},
      {6, 20, "Mouse Event for <unknown>"},
      {6, 28, "Mouse Event for Joystick 1 Button 8"},
      {6, 34, "Mouse Event for Joystick 2 Down"},
      {6, 35, "Mouse Event for <unknown>"},
      {6, 36, "Mouse Event for Joystick 2 Button 1"},
      {6, 61, "Mouse Event for Mouse Wheel Down"},
      {7, 10, "Other Event: User Defined 0"},
      {7, 30, "Other Event: Close Button"},
      {7, 57, "Other Event: Boundary View 7"},
      {7, 59, "Other Event: <unknown>"},
      {7, 63, "Async Event: Dialog"},
      {7, 64, "Async Event: <unknown>"},
      {7, 75, "Async Event: System Event"},
      {8, 77, "Draw Event"},
      {12, 0, "<Unknown Event>"},
      {14, 0, "PreCreate Event"},
      {-1, 0, "<Unknown Event>"},
      {15, 0, "<Unknown Event>"},
  };
  for (const auto& row : rows) {
    // The streamed type and number label a failing row, since the expected text alone may repeat
    // across rows.
    EXPECT_STREQ(Event_GetName(row.type, row.number), row.name) << row.type << "," << row.number;
  }
}

// Key 108 lies between the named keypad codes 97 and 111 but has no name of its own, so it reads
// "<unknown>".
TEST(EventNamesTest, KeyNames) {
  EXPECT_STREQ(Event_GetKeyName(48), "0-key");
  EXPECT_STREQ(Event_GetKeyName(111), "Keypad /");
  EXPECT_STREQ(Event_GetKeyName(108), "<unknown>");
  EXPECT_STREQ(Event_GetKeyName(27), "<Escape>");
}

}  // namespace
