/*
 * Installs the runner's services: the layer installers in a fixed order, then a table of resource
 * counters handed to ResourceCounts, then the debug overlay's hooks for the audio views. It ends
 * by checking through HookTables_AtDefault that no hook entry was left at its default.
 * App_CheckServices names every such entry on one stderr line. Debug builds abort there; other
 * builds go on and get false.
 */
#include "runner/app/app_install.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/app/global_objects.h"
#include "runner/app/startup.h"
#include "runner/audio/audio_debug_view.h"
#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_install.h"
#include "runner/base/hook_tables.h"
#include "runner/core/script/resource_counts.h"
#include "runner/debugger/debug_font.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/debugger/debug_overlay_draw.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/texture_group.h"
#include "runner/input/devices/input_install.h"
#include "runner/io/buffer.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"
#include "runner/physics/physics_world.h"
#include "runner/sequences/tracks/sequences_install.h"
#include "runner/services/extension.h"
#include "runner/services/services_install.h"
#include "runner/views/screen/surface.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/motion_grid.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/room_table.h"

namespace {

// Each instantiation is a separate function with no arguments, so it fits a ResourceCounter slot;
// it counts the live entries of that kind's table at the moment of the call.
template <DsKind kind>
int32_t DsCount() {
  return DsTable_LiveCount(DsTable_Of(kind));
}

// The tables debug_event("ResourceCounts") reports.
void InstallResourceCounters() {
  // A local type used only for this array, so the rows stay next to the lines they fill.
  const struct {
    ResourceCountLine line;
    ResourceCounter count;
  } rows[] = {
      {RESOURCE_DS_LISTS, DsCount<DS_KIND_LIST>},
      {RESOURCE_DS_MAPS, DsCount<DS_KIND_MAP>},
      {RESOURCE_DS_QUEUES, DsCount<DS_KIND_QUEUE>},
      {RESOURCE_DS_GRIDS, DsCount<DS_KIND_GRID>},
      {RESOURCE_DS_PRIORITY, DsCount<DS_KIND_PRIORITY>},
      {RESOURCE_DS_STACKS, DsCount<DS_KIND_STACK>},
      {RESOURCE_MP_GRIDS, MotionGrid_Count},
      {RESOURCE_SPRITES, Sprite_CountLoaded},
      {RESOURCE_SURFACES, Surface_Count},
      {RESOURCE_PATHS, Path_CountLoaded},
      {RESOURCE_BUFFERS, Buffer_CountInUse},
      {RESOURCE_FONTS, Font_CountLoaded},
      {RESOURCE_ROOMS, Room_CountUsed},
      {RESOURCE_TIMELINES, TimeLine_CountLive},
      {RESOURCE_AUDIO_EMITTERS, Audio_CountEmitters},
      {RESOURCE_PARTICLE_SYSTEMS, ParticleSystem_Count},
      {RESOURCE_PARTICLE_TYPES, ParticleType_Count},
      {RESOURCE_PARTICLE_EMITTERS, ParticleEmitter_InUseCount},
  };
  // One ResourceCounts_SetCounter call per row, in row order.
  for (const auto& row : rows) ResourceCounts_SetCounter(row.line, row.count);
}

// The audio's views drawn by the debug overlay with its font and boxes.
void DrawAudioViews() {
  // Captureless lambdas convert to plain function pointers. print passes the text through "%s", so
  // a "%" inside it is printed rather than read as a format directive.
  static constexpr AudioOverlayCanvas kCanvas = {
      .print = [](float x, float y, uint32_t outline, uint32_t colour, const char* text) {
        return DebugOverlay_PrintOutlined(x, y, outline, colour, "%s", text);
      },
      .fill = DebugOverlay_FillRect,
      .text_width = [](const char* text) { return DebugFont_TextWidth(text, int32_t(std::strlen(text))); },
      .line_height = 0.0f,
  };
  // line_height cannot be constant, so each draw fills it on a copy from the debug font's current
  // line height.
  AudioOverlayCanvas canvas = kCanvas;
  canvas.line_height = DebugFont_LineHeight();
  Audio_DrawDebugViews(canvas);
}

}  // namespace

void App_InstallServices() {
  // The core, the world, the back end (whose textures the texture groups'
  // chunk row remaps after) and the shell's own entries.
  StartUp_InstallServices();
  Extension_InstallServices();
  Audio_InstallServices();
  Sequences_InstallServices();
  Sprites_InstallServices();
  Fonts_InstallServices();
  Backgrounds_InstallServices();
  Resource_InstallServices();
  TextureGroups_InstallServices();
  Draw_InitCirclePrecision();
  Input_InstallServices();
  Particles_InstallServices();
  Physics_InstallServices();
  Views_InstallServices();
  Services_InstallServices();
  GlobalObjects_InstallServices();
  InstallResourceCounters();
  // The overlay asks Audio_DebugViewsShown whether to call DrawAudioViews.
  g_DebugOverlayViews = {Audio_DebugViewsShown, DrawAudioViews};
  // Runs after every installer, so any entry an installer failed to fill is caught here; the
  // result is not used because debug builds have already aborted on failure.
  App_CheckServices();
}

bool App_CheckServices() {
  const std::vector<std::string> left = HookTables_AtDefault();
  // Nothing left at its default: true, with no output.
  if (left.empty()) return true;
  std::string text = "start-up left these hook entries at their default:";
  // Each name gets a leading space, so two entries a and b print as "...default: a b".
  for (const std::string& entry : left) text += " " + entry;
  std::fprintf(stderr, "%s\n", text.c_str());
#ifndef NDEBUG
  // Release builds fall through and report false instead of stopping.
  std::abort();
#endif
  return false;
}
