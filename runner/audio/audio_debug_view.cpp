// The source table and the sync-group view of the debug overlay.
#include "runner/audio/audio_debug_view.h"

#include <cstdarg>
#include <cstdio>

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_sync_group.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/mutex.h"
#include "runner/core/script/debugger_state.h"

namespace {

constexpr uint32_t kTitleOutline = 0x0FF00000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Arguments 6 and 7 are marked as the printf format and its values, so they are checked against
// each other; text longer than 255 characters is cut off.
__attribute__((format(printf, 6, 7))) void Print(const AudioOverlayCanvas& canvas, float x,
                                                 float y, uint32_t outline, uint32_t colour,
                                                 const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  canvas.print(x, y, outline, colour, text);
}

bool SlotInUse(int32_t source_name) {
  // Source name n is read as voice slot n - 1; a name of 0 or one past the table counts as not in
  // use.
  const int32_t slot = source_name - 1;
  if (slot < 0 || slot >= g_Audio.voices.length) return false;
  const AudioVoice* v = g_Audio.voices.items[slot];
  return v != nullptr && v->active;
}

}  // namespace

bool Audio_DebugViewsShown() {
  return (DebugOverlayFlags & (DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_AUDIO_CHANNELS)) != 0;
}

void Audio_DrawDebugViews(const AudioOverlayCanvas& canvas) {
  if ((DebugOverlayFlags & DEBUG_OVERLAY_AUDIO) != 0) Audio_DrawSourceView(canvas);
  if ((DebugOverlayFlags & DEBUG_OVERLAY_AUDIO_CHANNELS) != 0) Audio_DebugDraw(canvas);
}

void Audio_DrawSourceView(const AudioOverlayCanvas& canvas) {
  // Column widths are measured from runs of "M" in the overlay's font, so the columns follow its
  // size.
  const float w3 = float(canvas.text_width("MMM"));
  const float w5 = float(canvas.text_width("MMMMM"));
  const float w8 = float(canvas.text_width("MMMMMMMM"));
  const float h = canvas.line_height;
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  // The context's mutex is held for the whole walk, because the source list and buffer queues are
  // read directly from the records.
  MutexGuard lock(context->mutex);
  canvas.print(10, 100, kTitleOutline, kWhite, "Audio Debug!");
  canvas.print(10, 100 + h, kTitleOutline, kWhite, "Active Sources");
  float y = 100 + 2 * h;
  for (const KKOpenALSource* s = context->sources_head; s != nullptr; s = s->next) {
    uint32_t colour = 0;
    switch (s->state) {
      case AL_PLAYING: colour = 0xFFFFFFFF; break;
      case AL_PAUSED: colour = 0xFF00FFFF; break;
      case AL_STOPPED: colour = 0xFF0000FF; break;
      // Sources in any other state, such as AL_INITIAL, get no row.
      default: continue;
    }
    // The current buffer is shown only for a source whose voice slot is active; otherwise its
    // columns read -1 and "none".
    const KKOpenALBuffer* current = SlotInUse(s->name) ? s->current_buffer : nullptr;
    Print(canvas, 10, y, kTitleOutline, colour, "%d", s->name);
    Print(canvas, 10 + w3, y, kTitleOutline, colour, "%d", current != nullptr ? current->name : -1);
    Print(canvas, 10 + 2 * w3, y, kTitleOutline, colour, "%d", s->buffers_processed);
    Print(canvas, 10 + 3 * w3, y, kTitleOutline, colour, "%d", s->buffers_queued);
    // The gain is shown scaled by 65536, so 0.5 appears as 32768.
    Print(canvas, 10 + 4 * w3, y, kTitleOutline, colour, "%d", int32_t(s->applied_gain * 65536.0f));
    Print(canvas, 10 + 4 * w3 + w5, y, kTitleOutline, colour, "%-10s",
          current != nullptr && current->label != nullptr ? current->label : "none");
    Print(canvas, 10 + 4 * w3 + w5 + 2 * w8, y, kTitleOutline, colour, "%08x", s->sample_offset);
    float x = 10 + 4 * w3 + w5 + 3 * w8;
    // Each queued buffer is a 100-pixel bar with 105 pixels per step, and the row can run past the
    // right edge.
    for (const KKOpenALBuffer* b = s->queue_head; b != nullptr; b = b->queue_next) {
      canvas.fill(x, y, 100, h, colour);
      Print(canvas, x + 40, y, 0, 0xFFFF0000, "%d", b->name);
      // The marker's position is the sample offset over the buffer's frames: 2205 of 4410 frames
      // puts it 50 pixels in. The frames check keeps it from dividing by zero.
      if (b == s->current_buffer && b->frames > 0) {
        canvas.fill(x + float(s->sample_offset) * 100.0f / float(b->frames), y, 1, h, 0xFFFF0000);
      }
      x += 105;
    }
    y += h;
  }
}

void Audio_DebugDraw(const AudioOverlayCanvas& canvas) { g_OggAudio.DebugDraw(canvas); }

void COggAudio::DebugDraw(const AudioOverlayCanvas& canvas) {
  const int32_t g_id = debug_sync_group_;
  // A group id of -1 means no group was picked for debugging.
  if (g_id == -1) return;
  const float h = canvas.line_height;
  constexpr uint32_t kOutline = 0xFF000000;
  OggSyncThread* g = SyncGroup(g_id);
  if (g == nullptr) {
    // When the id names no group, only the count of groups is shown.
    Print(canvas, 10, 100, kOutline, kWhite, "Audio Sync Count %d", sync_group_count_);
    return;
  }
  Print(canvas, 10, 100, kOutline, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails",
        sync_group_count_, g_id, g->sounds_added, g->restarts);
  float y = 100 + 2 * h;
  const SoundAsset* first =
      g->base.channels != nullptr ? g->base.channels[0].current_sound : nullptr;
  // The marker's scale takes its channel count from channel 0's sound, or 1 when there is none.
  const int32_t c0 = first != nullptr ? first->channel_count : 1;
  int32_t queued = 0, offset = 0;
  alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
  for (int32_t i = 0; i < queued; ++i) {
    const float x = 10 + 105.0f * float(i);
    canvas.fill(x, y, 100, h, kWhite);
    // Only the first buffer gets the offset marker: an offset of 4096 in mono lands at 4096 * 2 *
    // 1 * 100 / 16384 = 50 pixels.
    if (i == 0) canvas.fill(x + float(offset) * 2 * float(c0) * 100 / 16384, y, 1, h, 0xFF0000FF);
  }
  Print(canvas, 10, y, kOutline, kWhite, "%d buffers queued", queued);
  y += 2 * h;
  int32_t state = 0;
  // The state is read once for the group's single source, so every channel row shares it.
  alGetSourcei(g->source, AL_SOURCE_STATE, &state);
  // Rows stop at the smaller of the sounds added and the channel count.
  for (int32_t j = 0; j < g->sounds_added && j < g->base.channel_count; ++j) {
    SOggChannel* c = &g->base.channels[j];
    SoundAsset* sound = c->current_sound;
    int32_t channels = 1, rate = 44100;
    const char* name = "NULL";
    if (sound != nullptr) {
      channels = sound->channel_count;
      // ReadInfo is asked first when the rate is still unknown, so the printed rate is filled in.
      if (sound->sample_rate < 1) ReadInfo(sound);
      rate = sound->sample_rate;
      name = sound->file_name != nullptr ? sound->file_name : "";
    }
    const uint32_t gain_colour = sound != nullptr && sound->gain > kOggSilentGain ? 0xFF00FF00
                                                                                  : 0xFF0000FF;
    // The stream's length as its open measured it: the decoder itself is
    // the group thread's.
    const int64_t stream_total = c->state != kOggIdle ? c->sync_length : 0;
    uint32_t colour = gain_colour;
    int64_t total = 0;
    // Each state except playing overrides the gain colour, and the byte total is left at 0 in
    // AL_INITIAL and in any state not listed.
    switch (state) {
      case AL_INITIAL: colour = 0xFF00FFFF; break;
      case AL_PLAYING: total = stream_total; break;
      case AL_PAUSED: colour = 0xFFFF0000, total = stream_total; break;
      case AL_STOPPED: colour = 0xFFFF00FF, total = stream_total; break;
      default: break;
    }
    // The position wraps by the stream length: 100000 frames decoded with a sync length of 44100
    // shows 11800.
    const int64_t position = c->sync_length > 0 ? g->frames_decoded % c->sync_length : 0;
    Print(canvas, 10, y, kOutline, colour,
          "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", j, name,
          static_cast<long long>(total), channels, rate, static_cast<long long>(c->sync_length),
          static_cast<long long>(position));
    y += h;
  }
}
