// The boundary stage: four sub-stages, each with its own stamp, over the
// per-event lists; the view areas worked out once per stage.
#include "runner/world/rooms/boundary_events.h"

#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_list_walk.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_view_services.h"
#include "runner/world/rooms/view_area.h"

namespace {

// Event numbers within EVENT_OTHER: 0 for leaving the room and 1 for the boundary. The view events
// are 40 plus the view and 50 plus the view, for views 0 to 7; view 3 gives 43 and 53.
constexpr int32_t kOutsideRoom = 0;
constexpr int32_t kIntersectBoundary = 1;
constexpr int32_t kOutsideView = 40;
constexpr int32_t kIntersectView = 50;
constexpr int32_t kViews = 8;

// Its sprite or its mask names a sprite; other instances are tested by
// their position.
bool HasShape(const CInstance* i) {
  // An instance whose sprite or mask the services find is tested by its bounding box. Otherwise it
  // is tested as a point at x, y.
  InstanceSprite s;
  return g_InstanceSpriteServices.find(i->sprite_index, &s) ||
         g_InstanceSpriteServices.find(i->mask_index, &s);
}

InstanceBox BoxOf(CInstance* i) {
  // A dirty box is recomputed before its edges are copied.
  if ((i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
  return {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
}

struct StageState {
  const CRoom* room;
  int32_t view;
  ViewArea areas[kViews];
};

bool InsideRoom(CInstance* i, const CRoom& room) {
  if (HasShape(i)) return Room_BoxInside(BoxOf(i), room.width, room.height);
  return Room_PointInside(i->x, i->y, room.width, room.height);
}

// Fires once per exit: the flag remembers the instance was found outside.
void OutsideRoom(CInstance* i, void* data) {
  const StageState& s = *static_cast<const StageState*>(data);
  // Coming back inside clears the flag, so the next exit fires the event again.
  if (InsideRoom(i, *s.room)) {
    i->instance_flags &= ~INSTANCE_FLAG_OUTSIDE_ROOM;
    return;
  }
  if ((i->instance_flags & INSTANCE_FLAG_OUTSIDE_ROOM) == 0) {
    Event_Perform(i, i, EVENT_OTHER, kOutsideRoom);
  }
  i->instance_flags |= INSTANCE_FLAG_OUTSIDE_ROOM;
}

void IntersectBoundary(CInstance* i, void* data) {
  const CRoom& room = *static_cast<const StageState*>(data)->room;
  // This stage keeps no flag, so the event fires on every pass in which the box is not within the
  // room or the point is outside it.
  const bool within = HasShape(i) ? Room_BoxWithin(BoxOf(i), room.width, room.height)
                                  : Room_PointInside(i->x, i->y, room.width, room.height);
  if (!within) Event_Perform(i, i, EVENT_OTHER, kIntersectBoundary);
}

void OutsideView(CInstance* i, void* data) {
  const StageState& s = *static_cast<const StageState*>(data);
  const ViewArea& area = s.areas[s.view];
  const bool outside = HasShape(i) ? ViewArea_BoxOutside(area, BoxOf(i))
                                   : ViewArea_PointOutside(area, i->x, i->y);
  if (outside) Event_Perform(i, i, EVENT_OTHER, kOutsideView + s.view);
}

void IntersectView(CInstance* i, void* data) {
  const StageState& s = *static_cast<const StageState*>(data);
  // An instance with no shape never gets an intersect-view event.
  if (HasShape(i) && ViewArea_BoxCrossesEdge(s.areas[s.view], BoxOf(i))) {
    Event_Perform(i, i, EVENT_OTHER, kIntersectView + s.view);
  }
}

bool ViewShown(const CRoom& room, int32_t view) {
  return room.views_enabled && room.views[view].visible;
}

// In the newer mode a view's area is what its camera shows; a view without
// a camera covers the empty box at the origin.
ViewArea AreaOf(const RoomView& view) {
  // In the older mode, the area comes from the view's own fields.
  if (!g_GameHeaderFlags.newer_runtime) return ViewArea_FromView(view);
  float matrix[16];
  if (!g_RoomViewServices.camera_inverse_view_projection(view.camera, matrix)) return ViewArea{};
  return ViewArea_FromMatrix(matrix);
}

void ViewSubStage(StageState* s, int32_t first_event,
                  void (*visit)(CInstance* instance, void* data)) {
  // One stamp is taken for the whole sub-stage and shared by all eight view walks.
  const int64_t stamp = CreationStamp_Take();
  for (s->view = 0; s->view < kViews; ++s->view) {
    if (ViewShown(*s->room, s->view)) {
      EventList_Walk(EVENT_OTHER, first_event + s->view, stamp, true, visit, s);
    }
  }
}

}  // namespace

void Run_OtherEvents() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_OTHER);
  // Without a current room, the stage does nothing.
  if (g_CurrentRoom == nullptr) return;
  StageState s;
  s.room = g_CurrentRoom;
  s.view = 0;
  // Each room sub-stage takes its own stamp. Leaving the room is handled before the boundary
  // stage.
  EventList_Walk(EVENT_OTHER, kOutsideRoom, CreationStamp_Take(), true, OutsideRoom, &s);
  EventList_Walk(EVENT_OTHER, kIntersectBoundary, CreationStamp_Take(), true, IntersectBoundary,
                 &s);
  for (int32_t v = 0; v < kViews; ++v) {
    // The areas are worked out once, after the room sub-stages, and are shared by both view
    // sub-stages. Entries for hidden views stay unset but are never read, because ViewSubStage
    // checks ViewShown too.
    if (ViewShown(*s.room, v)) s.areas[v] = AreaOf(s.room->views[v]);
  }
  ViewSubStage(&s, kOutsideView, OutsideView);
  ViewSubStage(&s, kIntersectView, IntersectView);
}
