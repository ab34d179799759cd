// What is done with a posed skeleton's parts: bone data and state through
// maps, slot attachments (also region attachments made from sprites),
// slot colours and the slot list.
#include <cmath>

#include "runner/base/console.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/texture_table.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/sequences/skeletons/skeleton_support.h"

namespace {

// True when the handle names a live map; every map-based call checks this first, so a stale handle
// makes the call return false before anything is cleared or written.
bool MapExists(int32_t map) { return DsMap_Get(map) != nullptr; }

// Scales a 0..1 channel to a byte by truncation, not rounding: 0.5 gives 127 and 1.0 gives 255.
// Callers clamp first, so the result stays within 0..255.
uint8_t Channel(float unit) { return uint8_t(int32_t(unit * 255.0f)); }

}  // namespace

// Copies the values held in the bone's BoneData record, not its posed fields, into the map, and
// returns false when either the bone or the map is missing.
bool CSkeletonInstance::GetBoneData(const char* name, int32_t map) const {
  const sk::Bone* bone = sk::FindBone(skeleton, name);
  if (bone == nullptr || !MapExists(map)) return false;
  // Cleared first so that keys from an earlier use of the same map never linger beside the new
  // ones.
  DsMap_Clear(map);
  const sk::BoneData* data = bone->data;
  SkeletonDs_MapSetReal(map, "length", data->length);
  SkeletonDs_MapSetReal(map, "x", data->x);
  SkeletonDs_MapSetReal(map, "y", data->y);
  SkeletonDs_MapSetReal(map, "angle", data->rotation);
  SkeletonDs_MapSetReal(map, "xscale", data->scale_x);
  SkeletonDs_MapSetReal(map, "yscale", data->scale_y);
  // The root bone has no parent and gets an empty string here, so the key is always present.
  SkeletonDs_MapSetString(map, "parent", data->parent != nullptr ? data->parent->name.c_str() : "");
  return true;
}

// Reports the current pose. The local transform and world position come straight from the bone;
// world rotation and scale are asked of the runtime.
bool CSkeletonInstance::GetBoneState(const char* name, int32_t map) const {
  const sk::Bone* bone = sk::FindBone(skeleton, name);
  if (bone == nullptr || !MapExists(map)) return false;
  sk::Runtime* runtime = Skeleton_Runtime();
  DsMap_Clear(map);
  SkeletonDs_MapSetReal(map, "x", bone->x);
  SkeletonDs_MapSetReal(map, "y", bone->y);
  SkeletonDs_MapSetReal(map, "angle", bone->rotation);
  SkeletonDs_MapSetReal(map, "xscale", bone->scale_x);
  SkeletonDs_MapSetReal(map, "yscale", bone->scale_y);
  SkeletonDs_MapSetReal(map, "worldX", bone->world_x);
  SkeletonDs_MapSetReal(map, "worldY", bone->world_y);
  SkeletonDs_MapSetReal(map, "worldAngleX", runtime->BoneWorldRotationX(bone));
  SkeletonDs_MapSetReal(map, "worldAngleY", runtime->BoneWorldRotationY(bone));
  SkeletonDs_MapSetReal(map, "worldScaleX", runtime->BoneWorldScaleX(bone));
  SkeletonDs_MapSetReal(map, "worldScaleY", runtime->BoneWorldScaleY(bone));
  SkeletonDs_MapSetReal(map, "appliedAngle", bone->applied_rotation);
  // Unlike GetBoneData, a bone without a parent leaves the "parent" key out entirely, since the
  // map was just cleared.
  if (bone->parent != nullptr) {
    SkeletonDs_MapSetString(map, "parent", bone->parent->data->name.c_str());
  }
  return true;
}

bool CSkeletonInstance::SetBoneData(const char* name, int32_t map) {
  sk::Bone* bone = sk::FindBone(skeleton, name);
  if (bone == nullptr || !MapExists(map)) return false;
  // The runtime's records are shared by every skeleton of the data.
  auto* data = const_cast<sk::BoneData*>(bone->data);
  // Only the six transform fields are read back; the bone's name and parent are not changed here.
  SkeletonDs_MapReadReal(map, "length", &data->length);
  SkeletonDs_MapReadReal(map, "x", &data->x);
  SkeletonDs_MapReadReal(map, "y", &data->y);
  SkeletonDs_MapReadReal(map, "angle", &data->rotation);
  SkeletonDs_MapReadReal(map, "xscale", &data->scale_x);
  SkeletonDs_MapReadReal(map, "yscale", &data->scale_y);
  return true;
}

// Writes only the local pose fields; world_x, world_y and the world matrix are not recomputed
// here.
bool CSkeletonInstance::SetBoneState(const char* name, int32_t map) {
  sk::Bone* bone = sk::FindBone(skeleton, name);
  if (bone == nullptr || !MapExists(map)) return false;
  SkeletonDs_MapReadReal(map, "x", &bone->x);
  SkeletonDs_MapReadReal(map, "y", &bone->y);
  SkeletonDs_MapReadReal(map, "angle", &bone->rotation);
  SkeletonDs_MapReadReal(map, "xscale", &bone->scale_x);
  SkeletonDs_MapReadReal(map, "yscale", &bone->scale_y);
  return true;
}

// Returns an empty string both for an unknown slot and for a slot with nothing attached, so
// callers cannot tell the two apart.
const char* CSkeletonInstance::GetSlotAttachment(const char* name) const {
  const sk::Slot* slot = sk::FindSlot(skeleton, name);
  return slot != nullptr && slot->attachment != nullptr ? slot->attachment->name.c_str() : "";
}

// Search order is the active skin, then every other skin in data order, then the instance's custom
// attachments, and the first hit wins; custom_only skips the skins. An unknown slot is ignored, a
// null name clears the slot, and a name found nowhere leaves the current attachment in place.
void CSkeletonInstance::SetAttachment(const char* slot_name, const char* name, bool custom_only) {
  const int32_t index = sk::FindSlotIndex(skeleton, slot_name);
  if (index < 0) return;
  sk::Slot* slot = skeleton->slots[size_t(index)].get();
  if (name == nullptr) {
    slot->attachment = nullptr;
    return;
  }
  sk::Runtime* runtime = Skeleton_Runtime();
  if (!custom_only) {
    sk::Attachment* found = nullptr;
    if (skeleton->skin != nullptr) found = runtime->SkinGetAttachment(skeleton->skin, index, name);
    for (size_t s = 0; found == nullptr && s < skeleton_data->skins.size(); ++s) {
      const sk::Skin* skin = skeleton_data->skins[s].get();
      // The active skin was already searched above, so it is skipped here.
      if (skin != skeleton->skin) found = runtime->SkinGetAttachment(skin, index, name);
    }
    if (found != nullptr) {
      slot->attachment = found;
      return;
    }
  }
  for (const CustomAttachment& custom : custom_attachments) {
    if (custom.attachment->name == name) {
      slot->attachment = custom.attachment;
      return;
    }
  }
}

// Looks through every skin regardless of which one is active, then the custom attachments. On a
// hit it hands back the caller's own name pointer, not a stored string, so the result lives only
// as long as the caller's string.
const char* CSkeletonInstance::FindAttachment(const char* slot_name, const char* name) const {
  const int32_t index = sk::FindSlotIndex(skeleton, slot_name);
  if (index < 0 || name == nullptr) return nullptr;
  for (const auto& skin : skeleton_data->skins) {
    if (Skeleton_Runtime()->SkinGetAttachment(skin.get(), index, name) != nullptr) return name;
  }
  for (const CustomAttachment& custom : custom_attachments) {
    if (custom.attachment->name == name) return name;
  }
  return nullptr;
}

// Builds a private atlas with one page and one region around an existing engine texture and asks
// the runtime for a region attachment over it, placed in the first skin, hence the check for at
// least one skin. On success the attachment and its atlas are recorded together in
// custom_attachments; on any failure the atlas is disposed and null returned.
sk::RegionAttachment* CSkeletonInstance::CreateRegionAttachment(
    const char* name, const char* page_name, int32_t texture, int32_t texture_width,
    int32_t texture_height, int32_t width, int32_t height, const float uv[4]) {
  if (skeleton_data == nullptr || skeleton_data->skins.empty()) return nullptr;
  sk::Runtime* runtime = Skeleton_Runtime();
  sk::Atlas* atlas = runtime->AtlasCreateEmpty();
  if (atlas == nullptr) return nullptr;
  sk::AtlasPage* page = runtime->AtlasPageCreate(atlas, page_name);
  sk::AtlasRegion* region = page != nullptr ? runtime->AtlasRegionCreate(atlas, page) : nullptr;
  if (region == nullptr) {
    runtime->AtlasDispose(atlas);
    return nullptr;
  }
  page->texture = texture;
  page->width = texture_width;
  page->height = texture_height;
  region->name = name;
  // The original size equals the region size, so the region is treated as uncropped.
  region->width = region->original_width = width;
  region->height = region->original_height = height;
  // uv holds u, v, u2, v2 in that order, already normalised to the page size.
  region->u = uv[0];
  region->v = uv[1];
  region->u2 = uv[2];
  region->v2 = uv[3];
  sk::RegionAttachment* attachment =
      runtime->CreateRegionAttachment(atlas, skeleton_data->skins.front().get(), name, name);
  if (attachment == nullptr) {
    runtime->AtlasDispose(atlas);
    return nullptr;
  }
  attachment->width = float(width);
  attachment->height = float(height);
  custom_attachments.push_back({attachment, atlas});
  return attachment;
}

// Rebuilds a region attachment on the same page texture and UVs as source, then copies its
// transform, size and colour. A source without a region or page is ignored, and a failed create
// adds nothing.
void CSkeletonInstance::CopyCustomAttachment(const sk::RegionAttachment* source) {
  const sk::AtlasRegion* region = source->region;
  if (region == nullptr || region->page == nullptr) return;
  const float uv[4] = {region->u, region->v, region->u2, region->v2};
  sk::RegionAttachment* copy = CreateRegionAttachment(
      source->name.c_str(), region->page->name.c_str(), region->page->texture,
      region->page->width, region->page->height, region->width, region->height, uv);
  if (copy == nullptr) return;
  copy->x = source->x;
  copy->y = source->y;
  copy->scale_x = source->scale_x;
  copy->scale_y = source->scale_y;
  copy->rotation = source->rotation;
  // Replaces the size CreateRegionAttachment took from the region's integer width and height with
  // the source's own float size.
  copy->width = source->width;
  copy->height = source->height;
  copy->color = source->color;
  // Called only after every field copied above is in place.
  Skeleton_Runtime()->RegionUpdateOffset(copy);
}

// Turns one frame of a sprite into a custom region attachment on the instance. The frame, texture
// UVs and page size come from the sprite's texture-page entry; offset, scale, rotation and colour
// come from the arguments.
bool Skeleton_CreateAttachmentFromSprite(CSkeletonInstance* instance, const char* name,
                                         CSprite* sprite, int32_t image, float xo, float yo,
                                         float xscale, float yscale, float rotation,
                                         uint32_t colour, float alpha) {
  if (instance == nullptr || sprite == nullptr) return false;
  if (sprite->entries == nullptr || sprite->frame_count < 1) {
    DebugOutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                               sprite->name != nullptr ? sprite->name : "");
    return false;
  }
  // Wraps any frame number into range, negatives included: image -1 with 4 frames gives -1 % 4 =
  // -1, then 3.
  int32_t index = image % sprite->frame_count;
  if (index < 0) index += sprite->frame_count;
  const TexturePageEntry* entry = sprite->entries[index];
  if (entry == nullptr) {
    DebugOutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                               sprite->name != nullptr ? sprite->name : "");
    return false;
  }
  // Entry: source x, y, width, height on the page; target offsets; the
  // uncropped frame size.
  const int32_t width = entry->source_width;
  const int32_t height = entry->source_height;
  // A cropped frame is still used, with its source size, after the warning.
  if (width != entry->frame_width || height != entry->frame_height) {
    DebugOutputConsole->Output(
        "WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
        sprite->name != nullptr ? sprite->name : "");
  }
  const int32_t texture = entry->texture_id;
  const TextureEntry* page = GR_Texture_GetEntry(texture);
  const float texel_w = page != nullptr ? page->texel_width : 0.0f;
  const float texel_h = page != nullptr ? page->texel_height : 0.0f;
  // The page size is recovered from the texel size: a texel width of 1/512 rounds back to 512. A
  // missing texture entry leaves both the texel sizes and the page sizes at zero.
  const int32_t texture_w = texel_w > 0.0f ? int32_t(std::lround(1.0f / texel_w)) : 0;
  const int32_t texture_h = texel_h > 0.0f ? int32_t(std::lround(1.0f / texel_h)) : 0;
  // The pixel rectangle is scaled by texel size: source_x 64 and width 32 on a 512-wide page give
  // u 0.125 and u2 0.1875.
  const float uv[4] = {entry->source_x * texel_w, entry->source_y * texel_h,
                       (entry->source_x + width) * texel_w, (entry->source_y + height) * texel_h};
  sk::RegionAttachment* attachment = instance->CreateRegionAttachment(
      name, sprite->name != nullptr ? sprite->name : "", texture, texture_w, texture_h, width,
      height, uv);
  if (attachment == nullptr) return false;
  // The given offsets are taken relative to the entry's target offset.
  attachment->x = xo - entry->target_x;
  attachment->y = yo - entry->target_y;
  attachment->scale_x = xscale;
  attachment->scale_y = yscale;
  attachment->rotation = rotation;
  // colour is packed with red in the low byte: 0x0000FF gives red 1, green 0, blue 0. Alpha comes
  // in separately and is clamped along with the channels.
  attachment->color = sk::Clamped({float(colour & 0xFF) / 255.0f,
                                   float((colour >> 8) & 0xFF) / 255.0f,
                                   float((colour >> 16) & 0xFF) / 255.0f, alpha});
  Skeleton_Runtime()->RegionUpdateOffset(attachment);
  return true;
}

// Packs the clamped slot colour with red in the low byte and alpha forced to 0xFF, so (0.5, 0.25,
// 1.0) gives 0xFFFF3F7F. A missing slot reads as opaque white.
uint32_t CSkeletonInstance::GetSlotColour(const char* name) const {
  const sk::Slot* slot = sk::FindSlot(skeleton, name);
  if (slot == nullptr) return 0xFFFFFFFFu;
  const sk::Color c = sk::Clamped(slot->color);
  return 0xFF000000u | uint32_t(Channel(c.b)) << 16 | uint32_t(Channel(c.g)) << 8 |
         uint32_t(Channel(c.r));
}

float CSkeletonInstance::GetSlotAlpha(const char* name) const {
  const sk::Slot* slot = sk::FindSlot(skeleton, name);
  // Returns the stored alpha unclamped; a missing slot reads as 1.
  return slot == nullptr ? 1.0f : slot->color.a;
}

void CSkeletonInstance::SetSlotColour(const char* name, uint32_t colour) {
  sk::Slot* slot = sk::FindSlot(skeleton, name);
  if (slot == nullptr) return;
  // Uses the same byte order as GetSlotColour, and the slot's existing alpha is kept.
  slot->color = sk::Clamped({float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                             float((colour >> 16) & 0xFF) / 255.0f, slot->color.a});
}

void CSkeletonInstance::SetSlotAlpha(const char* name, float alpha) {
  sk::Slot* slot = sk::FindSlot(skeleton, name);
  if (slot == nullptr) return;
  sk::Color c = slot->color;
  c.a = alpha;
  // Clamping keeps alpha within 0..1, so 1.5 is stored as 1.
  slot->color = sk::Clamped(c);
}

// Appends one new map per slot, in slot order, holding the slot's name, its bone's name and its
// attachment's name. "(none)" marks an empty slot and an empty string marks a slot without a bone.
// Nothing happens without a skeleton or a live list.
void CSkeletonInstance::ListSlots(int32_t list) const {
  if (skeleton == nullptr || DsList_Get(list) == nullptr) return;
  for (const auto& slot : skeleton->slots) {
    const char* attachment =
        slot->attachment != nullptr ? slot->attachment->name.c_str() : "(none)";
    const char* bone = slot->bone != nullptr ? slot->bone->data->name.c_str() : "";
    const int32_t map = DsMap_CreateWithPairs(3, "name", 0.0, slot->data->name.c_str(), "bone",
                                              0.0, bone, "attachment", 0.0, attachment);
    DsList_AddMap(list, map);
  }
}
