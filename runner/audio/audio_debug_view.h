// The audio's two views for the debug overlay: the table of every source
// with its queued buffers, and one sync group's source and sounds. The
// overlay lives beside the audio, not below it: it hands its drawing in.
#pragma once

#include <cstdint>

// The overlay's drawing in pixels from the top left.
struct AudioOverlayCanvas {
  // Outlined text; its width.
  int32_t (*print)(float x, float y, uint32_t outline, uint32_t colour, const char* text);
  void (*fill)(float x, float y, float width, float height, uint32_t colour);
  int32_t (*text_width)(const char* text);
  float line_height;
};

// A view is switched on: DEBUG_OVERLAY_AUDIO (the sources) or
// DEBUG_OVERLAY_AUDIO_CHANNELS (the sync group) in the overlay's flag word,
// set by audio_debug, audio_sync_group_debug, "-audiodebug" and the
// overlay's menu.
bool Audio_DebugViewsShown();
// The views the debug flags ask for: the sources first, then the group.
void Audio_DrawDebugViews(const AudioOverlayCanvas& canvas);
// The table of sources; nothing without a current context.
void Audio_DrawSourceView(const AudioOverlayCanvas& canvas);
// The sync-group view of the Ogg manager.
void Audio_DebugDraw(const AudioOverlayCanvas& canvas);
