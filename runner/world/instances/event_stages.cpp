// The alarm, step, timeline and asynchronous-event stages.
#include "runner/world/instances/event_stages.h"

#include "runner/base/profiler.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_list_walk.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/timeline_table.h"

namespace {

constexpr int32_t kFirstAsync = 60;
constexpr int32_t kLastAsync = 75;
constexpr int32_t kNotAsync = 65;

void CountDownAlarm(CInstance* instance, void* data) {
  const int32_t alarm = *static_cast<const int32_t*>(data);
  const int32_t left = instance->GetAlarm(alarm);
  if (left < 0) return;
  instance->SetAlarm(alarm, left - 1);
  if (left - 1 == 0) Event_Perform(instance, instance, EVENT_ALARM, alarm);
}

void PerformStep(CInstance* instance, void* data) {
  Event_Perform(instance, instance, EVENT_STEP, *static_cast<const int32_t*>(data));
}

void PerformAsync(CInstance* instance, void* data) {
  PerformEvent(instance, instance, instance->object_index, EVENT_OTHER,
               *static_cast<const int32_t*>(data));
}

// Runs the moments the step from p by v passed over: [q, p) while the
// timeline stands, [p, p + v) forwards, (p + v, p] backwards, latest first.
void RunMoments(CInstance* instance, int32_t index, const CTimeLine& line, float p, float v,
                float q) {
  const double next = double(p + v);
  if (v == 0.0f) {
    const int32_t end = line.FindMomentAtOrAfter(p);
    for (int32_t k = line.FindMomentAtOrAfter(q); k < end; ++k) {
      Event_PerformTimeLineMoment(instance, instance, index, k);
    }
  } else if (v > 0.0f) {
    const int32_t end = line.FindMomentAtOrAfter(next);
    for (int32_t k = line.FindMomentAtOrAfter(p); k < end; ++k) {
      Event_PerformTimeLineMoment(instance, instance, index, k);
    }
  } else {
    const int32_t end = line.FindMomentAtOrBefore(next);
    for (int32_t k = line.FindMomentAtOrBefore(p); k > end; --k) {
      Event_PerformTimeLineMoment(instance, instance, index, k);
    }
  }
}

void StepTimeLine(CInstance* instance) {
  const PathTimelineState* state = instance->path_timeline;
  if (state == nullptr || state->timeline_index < 0) return;
  const int32_t index = state->timeline_index;
  const CTimeLine* line = TimeLine_Get(index);
  if (line == nullptr || line->GetMomentCount() == 0) return;
  const float p = state->timeline_position;
  const float v = state->timeline_speed;
  const float q = state->timeline_position_previous;
  const float last = float(line->GetMomentTime(line->GetMomentCount() - 1));
  // The moments may change the timeline; what follows reads the instance.
  RunMoments(instance, index, *line, p, v, q);
  // A moment that moved the position keeps it.
  if (state->timeline_position == p) instance->SetTimelinePosition(p + v);
  instance->SetTimelinePreviousPosition(p);
  if ((instance->instance_flags & INSTANCE_FLAG_TIMELINE_LOOP) == 0) return;
  if (v >= 0.0f && state->timeline_position > last) {
    instance->SetTimelinePosition(0.0f);
  } else if (v < 0.0f && state->timeline_position < 0.0f) {
    instance->SetTimelinePosition(last);
  }
}

}  // namespace

// One stamp for all twelve alarms: an instance made by an alarm handler
// counts down from the next stage on.
void Run_AlarmEvents() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_ALARM);
  const int64_t stamp = CreationStamp_Take();
  for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
    EventList_Walk(EVENT_ALARM, alarm, stamp, true, CountDownAlarm, &alarm);
  }
}

void Run_StepEvent(int32_t number) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_STEP);
  EventList_Walk(EVENT_STEP, number, CreationStamp_Take(), false, PerformStep, &number);
}

void Run_TimeLines() {
  const int64_t stamp = CreationStamp_Take();
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return;
  for (CInstance *i = room->active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (!i->IsActive() || i->stage_stamp > stamp ||
        (i->instance_flags & INSTANCE_FLAG_TIMELINE_RUNNING) == 0) {
      continue;
    }
    StepTimeLine(i);
  }
}

// A pending room change does not withhold asynchronous results.
void Run_AsyncEvents(int32_t number) {
  if (number < kFirstAsync || number > kLastAsync || number == kNotAsync) return;
  EventList_Walk(EVENT_OTHER, number, CreationStamp_Take(), true, PerformAsync, &number);
}
