// The key table. Keys are taken by the character they make in the current
// layout, as virtual keys are.
#include "platform/window/window_keys.h"

#include <SDL2/SDL.h>

namespace {

// One row maps an SDL key to a virtual key. Several SDL keys can share one: both Enter keys give
// 0x0D, and both Shift keys give 0x10.
struct KeyRow {
  SDL_Keycode sdl;
  int32_t key;
};

// Rows are searched in order and the first match wins.
constexpr KeyRow kKeys[] = {
    {SDLK_BACKSPACE, 0x08},  {SDLK_TAB, 0x09},       {SDLK_CLEAR, 0x0C},
    {SDLK_RETURN, 0x0D},     {SDLK_KP_ENTER, 0x0D},  {SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, 0x10},     {SDLK_LCTRL, 0x11},     {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},       {SDLK_RALT, 0x12},      {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},   {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},     {SDLK_PAGEDOWN, 0x22},  {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},       {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},      {SDLK_DOWN, 0x28},      {SDLK_SELECT, 0x29},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},   {SDLK_DELETE, 0x2E},
    {SDLK_HELP, 0x2F},       {SDLK_LGUI, 0x5B},      {SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, 0x5D}, {SDLK_SLEEP, 0x5F},    {SDLK_KP_0, 0x60},
    {SDLK_KP_1, 0x61},       {SDLK_KP_2, 0x62},      {SDLK_KP_3, 0x63},
    {SDLK_KP_4, 0x64},       {SDLK_KP_5, 0x65},      {SDLK_KP_6, 0x66},
    {SDLK_KP_7, 0x67},       {SDLK_KP_8, 0x68},      {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},  {SDLK_KP_COMMA, 0x6C},
    {SDLK_KP_MINUS, 0x6D},   {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91}, {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},     {SDLK_COMMA, 0xBC},     {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},     {SDLK_SLASH, 0xBF},     {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

}  // namespace

int32_t WindowKeys_VirtualKey(int32_t sdl_keycode) {
  // SDLK_a..SDLK_z are contiguous lower-case codes, so the offset picks the upper-case letter; for
  // example, SDLK_c gives 'A' + 2 = 'C'. Digits work the same way.
  if (sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z) return 'A' + (sdl_keycode - SDLK_a);
  if (sdl_keycode >= SDLK_0 && sdl_keycode <= SDLK_9) return '0' + (sdl_keycode - SDLK_0);
  // F1..F12 become 0x70..0x7B, and F13..F24 continue from 0x7C; for example, F24 is 0x7C + 11 =
  // 0x87.
  if (sdl_keycode >= SDLK_F1 && sdl_keycode <= SDLK_F12) return 0x70 + (sdl_keycode - SDLK_F1);
  if (sdl_keycode >= SDLK_F13 && sdl_keycode <= SDLK_F24) return 0x7C + (sdl_keycode - SDLK_F13);
  // Keys outside the ranges are looked up in the table; any key the table lacks gives 0.
  for (const KeyRow& row : kKeys) {
    if (row.sdl == sdl_keycode) return row.key;
  }
  return 0;
}
