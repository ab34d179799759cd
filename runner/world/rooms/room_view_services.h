// What rooms need of the cameras, which live above the world: a camera per
// view record of the layer mode's rooms (after the default camera), room
// copies of them at room start, and the cameras' part in room start and
// end. The views install these at start-up; until then no camera is made.
#pragma once

#include <cstdint>

class CRoom;
struct RoomView;

struct RoomViewServices {
  // Before the ROOM records: the cameras emptied, the default one made.
  void (*rooms_loading)();
  // The id of a new camera over a view record, -1 none.
  int32_t (*camera_from_view)(const RoomView* view);
  // After the ROOM records: later cameras look for free slots above them.
  void (*rooms_loaded)();
  // A room copy of the camera, -1 none.
  int32_t (*copy_camera)(int32_t camera);
  // The room is current with its views: the cameras' room start and the
  // render size fitted to it.
  void (*room_started)();
  // The views' cameras take the room's persistence, then the cameras'
  // room end.
  void (*room_ending)(CRoom* room);
  // The game has ended: the text and draw state back to their start.
  void (*game_ended)();
  // The camera's inverse view-projection matrix (rows of four), its
  // update run first when its view values changed; false without such a
  // camera.
  bool (*camera_inverse_view_projection)(int32_t camera, float matrix[16]);
};
extern RoomViewServices g_RoomViewServices;

void RoomViewServices_Reset();
