// Event and key names. Names longer than their buffer are cut to it.
#include "runner/input/devices/event_names.h"

#include <cstdio>

#include "runner/world/instances/object_table.h"

namespace {

// Separate buffers let Join3 format into g_event_name while reading a key, mouse, other or async
// name from its own buffer, so source and target never overlap.
char g_event_name[512];
char g_key_name[64];
char g_mouse_name[64];
char g_other_name[64];
char g_async_name[64];

// Named codes are checked first by Event_GetKeyName; null means fall through to its range checks.
const char* NamedKey(int32_t key) {
  switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: return nullptr;
  }
}

// Indexed directly by the mouse event number 0..11.
const char* const kMouseNames[] = {
    "Left Button",   "Right Button",   "Middle Button",  "No Button",     "Left Pressed",
    "Right Pressed", "Middle Pressed", "Left Released",  "Right Released", "Middle Released",
    "Mouse Enter",   "Mouse Leave",
};
// Indexed by number - 50, covering 50..58.
const char* const kGlobalMouseNames[] = {
    "Glob Left Button",    "Glob Right Button",   "Glob Middle Button",
    "Glob Left Pressed",   "Glob Right Pressed",  "Glob Middle Pressed",
    "Glob Left Released",  "Glob Right Released", "Glob Middle Released",
};
const char* const kDirections[] = {"Left", "Right", "Up", "Down"};

const char* const kOtherNames[] = {
    "Outside Room", "Intersect Boundary", "Game Start",    "Game End",     "Room Start",
    "Room End",     "No More Lives",      "Animation End", "End Of Path",  "No More Health",
};

// Indexed by number - 60 for 60..75; the null slots, 64 and 65, answer "<unknown>".
const char* const kAsyncNames[] = {
    "Image Loaded", "Sound Loaded", "HTTP",      "Dialog",          nullptr,
    nullptr,        "IAP",          "Cloud",     "Networking",      "Steam",
    "Social",       "Push",         "Save-Load", "Audio Recording", "Audio Playback",
    "System Event",
};

// Joystick j's events start at 16 + 15 (j - 1): four directions, a gap,
// then eight buttons.
bool JoystickName(int32_t number) {
  // Two joysticks: the first spans 16..28 and the second 31..43.
  for (int32_t j = 1; j <= 2; ++j) {
    const int32_t base = 16 + 15 * (j - 1);
    if (number >= base && number < base + 4) {
      std::snprintf(g_mouse_name, sizeof g_mouse_name, "Joystick %d %s", int(j),
                    kDirections[number - base]);
      return true;
    }
    // base + 4 is a gap with no name; buttons count from 1, so 36 (base 31 + 5) names "Joystick 2
    // Button 1".
    if (number >= base + 5 && number < base + 13) {
      std::snprintf(g_mouse_name, sizeof g_mouse_name, "Joystick %d Button %d", int(j),
                    int(number - base - 4));
      return true;
    }
  }
  return false;
}

void Join3(const char* a, const char* b, const char* c) {
  std::snprintf(g_event_name, sizeof g_event_name, "%s%s%s", a, b, c);
}

}  // namespace

const char* Event_GetKeyName(int32_t key) {
  if (const char* named = NamedKey(key)) {
    std::snprintf(g_key_name, sizeof g_key_name, "%s", named);
  } else if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
    std::snprintf(g_key_name, sizeof g_key_name, "%c-key", char(key));
  } else if (key >= 96 && key <= 105) {
    // 96..105 become keypad digits 0..9, so 100 gives "Keypad-4".
    std::snprintf(g_key_name, sizeof g_key_name, "Keypad-%d", int(key - 96));
  } else if (key >= 112 && key <= 123) {
    // 112..123 become F1 through F12.
    std::snprintf(g_key_name, sizeof g_key_name, "F%d", int(key - 111));
  } else {
    std::snprintf(g_key_name, sizeof g_key_name, "%s", "<unknown>");
  }
  return g_key_name;
}

const char* Event_GetMouseName(int32_t number) {
  const char* name = "<unknown>";
  if (number >= 0 && number <= 11) {
    name = kMouseNames[number];
  } else if (number >= 50 && number <= 58) {
    name = kGlobalMouseNames[number - 50];
  } else if (number == 60) {
    name = "Mouse Wheel Up";
  } else if (number == 61) {
    name = "Mouse Wheel Down";
  } else if (JoystickName(number)) {
    return g_mouse_name;
  }
  std::snprintf(g_mouse_name, sizeof g_mouse_name, "%s", name);
  return g_mouse_name;
}

const char* Event_GetOtherName(int32_t number) {
  if (number >= 0 && number <= 9) {
    std::snprintf(g_other_name, sizeof g_other_name, "%s", kOtherNames[number]);
  } else if (number >= 10 && number <= 25) {
    // User events 10..25 count from 0, so 12 gives "User Defined 2"; the view events likewise
    // count from 40 and from 50.
    std::snprintf(g_other_name, sizeof g_other_name, "User Defined %d", int(number - 10));
  } else if (number == 30) {
    std::snprintf(g_other_name, sizeof g_other_name, "%s", "Close Button");
  } else if (number >= 40 && number <= 47) {
    std::snprintf(g_other_name, sizeof g_other_name, "Outside View %d", int(number - 40));
  } else if (number >= 50 && number <= 57) {
    std::snprintf(g_other_name, sizeof g_other_name, "Boundary View %d", int(number - 50));
  } else if (number == 58) {
    std::snprintf(g_other_name, sizeof g_other_name, "%s", "Animation Update");
  } else {
    std::snprintf(g_other_name, sizeof g_other_name, "%s", "<unknown>");
  }
  return g_other_name;
}

const char* Event_GetAsyncName(int32_t number) {
  const char* name = nullptr;
  if (number >= 60 && number <= 75) name = kAsyncNames[number - 60];
  std::snprintf(g_async_name, sizeof g_async_name, "%s", name != nullptr ? name : "<unknown>");
  return g_async_name;
}

const char* Event_GetName(int32_t type, int32_t number) {
  char* out = g_event_name;
  const size_t size = sizeof g_event_name;
  switch (type) {
    case 0: std::snprintf(out, size, "%s", "Create Event"); break;
    case 1: std::snprintf(out, size, "%s", "Destroy Event"); break;
    case 2: std::snprintf(out, size, "Alarm Event for alarm %d", int(number)); break;
    case 3: std::snprintf(out, size, " Step Event%d", int(number)); break;
    case 4: {
      // Type 4 treats the number as an object index and prints "<undefined>" when Object_GetName
      // answers null.
      const char* name = Object_GetName(number);
      std::snprintf(out, size, " Step Event%s", name != nullptr ? name : "<undefined>");
      break;
    }
    case 5: Join3("Keyboard Event for ", Event_GetKeyName(number), " Key"); break;
    case 6: Join3("Mouse Event for ", Event_GetMouseName(number), ""); break;
    case 7:
      // Other-event numbers from 60 up go to the async names, so 62 reads "Async Event: HTTP"
      // while 30 reads "Other Event: Close Button".
      if (number >= 60) {
        std::snprintf(out, size, "Async Event: %s", Event_GetAsyncName(number));
      } else {
        Join3("Other Event: ", Event_GetOtherName(number), "");
      }
      break;
    case 8: std::snprintf(out, size, "%s", "Draw Event"); break;
    case 9: Join3("Key Press Event for ", Event_GetKeyName(number), " Key"); break;
    case 10: Join3("Key Release Event for ", Event_GetKeyName(number), " Key"); break;
    case 14: std::snprintf(out, size, "%s", "PreCreate Event"); break;
    // Types 11 to 13 and every unlisted value land here.
    default: std::snprintf(out, size, "%s", "<Unknown Event>"); break;
  }
  return out;
}
