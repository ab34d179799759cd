// The game-state values every start begins with: the score, lives and
// health with their captions and display switches, the current view, the
// cursor sprite, the transition kind and whether draw events run. The
// builtin variables of the same names read and write them.
#pragma once

#include <cstdint>

struct RefCountedString;

struct RunGlobals {
  RefCountedString* caption_score = nullptr;
  RefCountedString* caption_lives = nullptr;
  RefCountedString* caption_health = nullptr;
  double score = 0.0;
  bool show_score = true;
  bool show_score_assigned = false;  // any assignment of show_score, kept by saved games
  double lives = -1.0;
  bool show_lives = false;
  double health = 100.0;
  bool show_health = false;
  int32_t view_current = 0;
  int32_t cursor_sprite = -1;
  int32_t transition_kind = 0;
  bool draw_events_enabled = true;  // draw_enable_drawevent
};
extern RunGlobals g_RunGlobals;

// The start values above, the captions "Score: '", "Lives: " and
// "Health: ", the run state stopped and no quit requested.
void StartUp_InitRunGlobals();
// Releases the captions.
void RunGlobals_Free();
