// Running a draw-type event (type 8) over the room's instances in layer
// order, deepest layer first, with the layers' begin and end scripts; the
// default draw of one instance; and a layer's script.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CInstance;
class CLayer;

struct DrawRect {
  int32_t left, top, right, bottom;
};

// Draw-type event numbers.
constexpr int32_t DRAW_EVENT_DRAW = 0;
constexpr int32_t DRAW_EVENT_GUI = 64;
constexpr int32_t DRAW_EVENT_BEGIN = 72;
constexpr int32_t DRAW_EVENT_END = 73;
constexpr int32_t DRAW_EVENT_GUI_BEGIN = 74;
constexpr int32_t DRAW_EVENT_GUI_END = 75;
constexpr int32_t DRAW_EVENT_PRE = 76;
constexpr int32_t DRAW_EVENT_POST = 77;

// The visible rectangle becomes rect, then the event runs on every
// visible, live instance whose object has it.
void View_RunDrawEvent(const DrawRect& rect, int32_t type, int32_t number);
// The same without draw depths; with clear the window is cleared to its
// colour just before the first handler runs. Whether it cleared.
bool View_RunDrawEventClearing(const DrawRect& rect, int32_t type, int32_t number, bool clear);
// True when running the event now would run nothing: no handler and no
// layer script.
bool View_DrawEventRunsNothing(int32_t type, int32_t number);
// Runs a layer's begin or end script (a script index or a method) with the
// event globals naming the layer and the event.
void Layer_RunScript(int32_t layer_id, const RValue* script, int32_t type, int32_t number);
// A layer's shader (-1 none) set through the shader_set builtin and put
// back through shader_reset; nothing while no such builtin is registered.
void Layer_SetShader(int32_t shader);
void Layer_ResetShader(int32_t shader);
// The layer's depth (or the forced one) as the draw depth.
void Layer_ApplyDrawDepth(const CLayer* layer);
// The instance's Draw event, or its sprite when its object has none.
void View_DefaultDraw(CInstance* instance);
// The window colour as clears use it: opaque.
uint32_t WindowClearColour();
// Visible, not deleted, not deactivated.
bool View_InstanceDrawable(const CInstance* instance);
