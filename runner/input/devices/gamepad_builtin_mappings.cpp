// The built-in mapping text: raw controllers of the product-GUID form,
// every row for the Windows platform code. Past the two reference rows
// they are the project's own; a later row of a GUID wins.
#include "runner/input/devices/gamepad_mapping.h"

// One row per line, each ended by a newline: a 32-hex-digit GUID, a display name, then
// comma-separated target:source pairs with a trailing comma, where bN is a button, aN an axis and
// h0.M hat 0 with mask M; the platform pair may sit anywhere in the row. The last two rows share
// one GUID, so under the later-row rule the second layout, with righty on a5, is the one that
// applies.
const char g_GamepadBuiltinMappings[] =
    "# Windows - DINPUT\n"
    "8f0e1200000000000000504944564944,Acme,platform:Windows,x:b2,a:b0,b:b1,y:b3,back:b8,"
    "start:b9,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,dpup:h0.1,leftshoulder:b4,lefttrigger:b5,"
    "rightshoulder:b6,righttrigger:b7,leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a3,"
    "righty:a2,\n"
    "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,y:b3,x:b0,start:b9,guide:b12,"
    "back:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,"
    "dpleft:h0.8,dpdown:h0.4,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,lefttrigger:a3,"
    "righttrigger:a4,platform:Windows,\n"
    "a1b20100000000000000504944564944,Hive Twin Pad,platform:Windows,a:b2,b:b1,x:b3,y:b0,"
    "back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,"
    "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,\n"
    "a1b20200000000000000504944564944,Hive Arcade Stick,platform:Windows,a:b0,b:b1,x:b2,y:b3,"
    "leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,leftx:a0,lefty:a1,\n"
    "c3d40100000000000000504944564944,Comb Wireless Adapter,platform:Windows,a:b0,b:b1,x:b3,"
    "y:b4,back:b10,guide:b12,start:b11,leftstick:b13,rightstick:b14,leftshoulder:b6,"
    "rightshoulder:b7,lefttrigger:a5,righttrigger:a4,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,\n"
    "c3d40200000000000000504944564944,Comb Retro Pad,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
    "back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,leftx:a0,lefty:a1,\n"
    "e5f60100000000000000504944564944,Drone Flight Pad,platform:Windows,a:b0,b:b1,x:b2,y:b3,"
    "back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,"
    "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,\n"
    "e5f60100000000000000504944564944,Drone Flight Pad II,platform:Windows,a:b1,b:b2,x:b0,"
    "y:b3,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,"
    "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,\n";

// sizeof counts the literal's terminating NUL, so subtracting 1 gives the text length; being
// computed at compile time, it follows any row added or removed.
const int32_t g_GamepadBuiltinMappingsLength = int32_t(sizeof g_GamepadBuiltinMappings - 1);
