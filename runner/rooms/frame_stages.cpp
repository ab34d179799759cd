// The frame step's stages before their subsystems install them.
#include "runner/rooms/frame_stages.h"

namespace {

// The default for stages that take nothing and return nothing; it is used until a subsystem
// installs its own entry.
void Nothing() {}
void NothingFor(int32_t) {}
void NothingInRoom(CRoom*) {}
void NothingDrawn(const CRoom*) {}
void NothingOn(CInstance*) {}
// This reports the window as active, so a frame that runs before the real check is installed sees
// an active window.
bool Active() { return true; }
// This reports that the path did not end, for any instance.
bool NoPathEnds(CInstance*) { return false; }

// Every member gets an entry, so the frame step can call any stage without a null check. A member
// left out of a designated initializer would be value-initialized to null.
constexpr FrameStages kWithoutSubsystems = {
    .apply_render_state = Nothing,
    .run_queued_load = Nothing,
    .input_start_step = Nothing,
    .platform_tick = Nothing,
    .window_is_active = Active,
    .update_layers = NothingInRoom,
    .sequence_step_event = NothingFor,
    .step_event = NothingFor,
    .network_poll = Nothing,
    .steam_process = Nothing,
    .timelines = Nothing,
    .alarm_events = Nothing,
    .keyboard_events = Nothing,
    .joystick_events = Nothing,
    .mouse_events = Nothing,
    .sequence_update = Nothing,
    .sequence_broadcasts = Nothing,
    .apply_friction_gravity = NothingOn,
    .follow_path = NoPathEnds,
    .other_events = Nothing,
    .async_requests = Nothing,
    .collision_events = Nothing,
    .particles_update = Nothing,
    .draw_frame = NothingDrawn,
};

}  // namespace

// This starts as a copy of the defaults, and subsystems overwrite single entries in it at
// start-up.
FrameStages g_FrameStages = kWithoutSubsystems;

// The whole struct is copied back, so every entry installed since start-up is dropped at once.
void FrameStages_Reset() { g_FrameStages = kWithoutSubsystems; }
