// Clearing the frame to the window and room colours.
#include "runner/rooms/room_clear.h"

#include <cstdint>

#include "runner/data/options.h"
#include "runner/render/draw_states.h"
#include "runner/rooms/room.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

void Room_ClearFrame(const CRoom* room) {
  uint32_t colour = uint32_t(g_GameOptions.window_colour) & 0xFFFFFFu;
  // The room colour wins only when the room shows it. For example, 0x12345678 is masked to
  // 0x345678 and sent as 0xFF345678.
  if (room != nullptr && room->show_background_colour) colour = room->background_colour & 0xFFFFFFu;
  // The depth clears to 1 and the stencil to 0.
  GR_D3D_Clear(kOpaque | colour, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH_STENCIL);
}
