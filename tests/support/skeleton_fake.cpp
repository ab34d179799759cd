// The scripted skeletal runtime of the tests.
#include "tests/support/skeleton_fake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Scripted skeletal runtime for tests. It builds atlases, skeleton data, skeletons and animation
// states from a FakeSkeletonTable instead of parsing the text it is given, and records its inputs
// (atlas_texts, json_texts, updates, applies) so tests can assert on them. Objects are linked
// through side maps: atlases_ ties each json reader to its atlas so attachments can find regions,
// skins_ holds each data's attachments keyed by skin, slot index and name, and vertices_ keeps
// local vertices for world-vertex math. live_objects rises on the creates that increment it and
// falls on the matching disposals. Geometry is translation only, with no rotation or scale.
FakeSkeletonRuntime::FakeSkeletonRuntime(FakeSkeletonTable table) : table_(std::move(table)) {}

FakeSkeletonRuntime::~FakeSkeletonRuntime() = default;

sk::Atlas* FakeSkeletonRuntime::AtlasCreate(const char* text, int32_t length,
                                            const char* directory) {
  // The text is copied using the given length rather than up to a terminator, so length must not
  // exceed the buffer.
  atlas_texts.emplace_back(text, size_t(length));
  atlas_directories.emplace_back(directory);
  auto* atlas = new sk::Atlas();
  ++live_objects;
  // Builds one page and one region per table page, with region p placed at (2p, 3p). For example,
  // pages = 2 gives page0.png with region0 at (0,0) and page1.png with region1 at (2,3).
  for (int32_t p = 0; p < table_.pages; ++p) {
    auto page = std::make_unique<sk::AtlasPage>();
    page->name = "page" + std::to_string(p) + ".png";
    // The directory is joined to the page name with no separator added, so "dir/" yields
    // "dir/page0.png".
    Skeleton_CreateAtlasPageTexture(page.get(), (std::string(directory) + page->name).c_str());
    auto region = std::make_unique<sk::AtlasRegion>();
    region->name = "region" + std::to_string(p);
    region->page = page.get();
    region->x = 2 * p;
    region->y = 3 * p;
    atlas->regions.push_back(std::move(region));
    atlas->pages.push_back(std::move(page));
  }
  return atlas;
}

sk::Atlas* FakeSkeletonRuntime::AtlasCreateEmpty() {
  ++live_objects;
  return new sk::Atlas();
}

// Pages and regions added here do not change live_objects; they are owned by the atlas and freed
// along with it.
sk::AtlasPage* FakeSkeletonRuntime::AtlasPageCreate(sk::Atlas* atlas, const char* name) {
  atlas->pages.push_back(std::make_unique<sk::AtlasPage>());
  atlas->pages.back()->name = name;
  return atlas->pages.back().get();
}

sk::AtlasRegion* FakeSkeletonRuntime::AtlasRegionCreate(sk::Atlas* atlas, sk::AtlasPage* page) {
  atlas->regions.push_back(std::make_unique<sk::AtlasRegion>());
  atlas->regions.back()->page = page;
  return atlas->regions.back().get();
}

void FakeSkeletonRuntime::AtlasDispose(sk::Atlas* atlas) {
  // A null atlas is ignored and does not change live_objects.
  if (atlas == nullptr) return;
  for (auto& page : atlas->pages) Skeleton_DisposeAtlasPageTexture(page.get());
  --live_objects;
  delete atlas;
}

sk::SkeletonJson* FakeSkeletonRuntime::JsonCreate(sk::Atlas* atlas) {
  ++live_objects;
  auto* json = new sk::SkeletonJson();
  // Remembers which atlas this reader was made with, so JsonReadSkeletonData can attach regions to
  // region and mesh attachments.
  atlases_[json] = atlas;
  return json;
}

void FakeSkeletonRuntime::JsonDispose(sk::SkeletonJson* json) {
  // Removes the atlas link before the reader is freed, so the map keeps no dangling keys.
  atlases_.erase(json);
  --live_objects;
  delete json;
}

sk::SkeletonData* FakeSkeletonRuntime::JsonReadSkeletonData(sk::SkeletonJson* json,
                                                            const char* text) {
  json_texts.emplace_back(text);
  // Only an exact text match with refused_json fails. The reason is stored both on the reader and
  // in error_, and nothing is allocated or counted.
  if (refused_json == text) {
    json->error = "fake runtime: refused skeleton";
    error_ = json->error;
    return nullptr;
  }
  auto* data = new sk::SkeletonData();
  ++live_objects;
  datas_.insert(data);
  for (const FakeBone& b : table_.bones) {
    auto bone = std::make_unique<sk::BoneData>();
    bone->name = b.name;
    // A parent index must name an earlier bone, because it indexes data->bones while that vector
    // is still being built.
    bone->parent = b.parent >= 0 ? data->bones[size_t(b.parent)].get() : nullptr;
    bone->x = b.x;
    bone->y = b.y;
    bone->rotation = b.rotation;
    bone->scale_x = b.scale_x;
    bone->scale_y = b.scale_y;
    bone->length = b.length;
    data->bones.push_back(std::move(bone));
  }
  for (const FakeSlot& s : table_.slots) {
    auto slot = std::make_unique<sk::SlotData>();
    slot->name = s.name;
    // The slot's bone index must be in range of the bones already built.
    slot->bone = data->bones[size_t(s.bone)].get();
    slot->attachment_name = s.attachment;
    slot->blend_mode = s.blend_mode;
    slot->color = s.color;
    slot->has_dark = s.has_dark;
    slot->dark = s.dark;
    data->slots.push_back(std::move(slot));
  }
  for (const std::string& name : table_.skins) {
    data->skins.push_back(std::make_unique<sk::Skin>());
    data->skins.back()->name = name;
  }
  // The first listed skin becomes the default skin. With no skins, default_skin is left unset.
  if (!data->skins.empty()) data->default_skin = data->skins.front().get();
  for (const std::string& name : table_.events) {
    data->events.push_back(std::make_unique<sk::EventData>());
    data->events.back()->name = name;
    // Event data string values follow the pattern "<name> text", e.g. "step text".
    data->events.back()->string_value = name + " text";
  }
  // Finds event data by name and returns null for a name that is not among the table's events.
  auto event_data = [&](const std::string& name) -> const sk::EventData* {
    for (const auto& e : data->events) {
      if (e->name == name) return e.get();
    }
    return nullptr;
  };
  for (const FakeAnimation& a : table_.animations) {
    auto animation = std::make_unique<sk::Animation>();
    animation->name = a.name;
    animation->duration = a.duration;
    // Each animation starts with one timeline of type 1 ahead of its event timelines. StateUpdate
    // skips any timeline whose type is not the event type.
    animation->timelines.push_back(std::make_unique<sk::Timeline>());
    animation->timelines.back()->type = 1;
    for (const auto& keys : a.event_timelines) {
      auto timeline = std::make_unique<sk::Timeline>();
      timeline->type = sk::TIMELINE_EVENT;
      for (const FakeEventKey& k : keys) {
        sk::Event event;
        event.data = event_data(k.name);
        event.time = k.time;
        event.int_value = k.int_value;
        event.float_value = k.float_value;
        event.string_value = k.string_value;
        // A key counts as carrying a string only when its string is non-empty.
        event.has_string = !k.string_value.empty();
        timeline->events.push_back(event);
      }
      animation->timelines.push_back(std::move(timeline));
    }
    data->animations.push_back(std::move(animation));
  }
  const sk::Atlas* atlas = atlases_[json];
  // Page p maps to region p. The result is null when the reader had no atlas or p is out of range,
  // so attachments without a page get no region.
  auto region_of = [&](int32_t page) -> sk::AtlasRegion* {
    if (atlas == nullptr || page < 0 || size_t(page) >= atlas->regions.size()) return nullptr;
    return atlas->regions[size_t(page)].get();
  };
  // The attachments built here are owned by this per-data map and freed in SkeletonDataDispose.
  // They are not counted in live_objects.
  auto& attachments = skins_[data];
  for (const FakeAttachment& a : table_.attachments) {
    const sk::Skin* skin = nullptr;
    // If no skin has the attachment's skin name, skin stays null and the attachment is keyed under
    // a null skin. With duplicate skin names, the last one wins.
    for (const auto& s : data->skins) {
      if (s->name == a.skin) skin = s.get();
    }
    sk::Attachment* made = nullptr;
    if (a.type == sk::ATTACHMENT_REGION) {
      auto* region = new sk::RegionAttachment();
      // Copies at most 8 floats; with fewer vertices the rest of offset is left unchanged.
      std::copy_n(a.vertices.begin(), std::min<size_t>(8, a.vertices.size()), region->offset);
      const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      std::copy_n(uvs, 8, region->uvs);
      region->color = a.color;
      region->region = region_of(a.page);
      made = region;
    } else if (a.type == sk::ATTACHMENT_MESH) {
      auto* mesh = new sk::MeshAttachment();
      mesh->world_vertices_length = int32_t(a.vertices.size());
      // The UVs are one 0.5 per vertex float, so their length equals world_vertices_length.
      mesh->uvs.assign(a.vertices.size(), 0.5f);
      mesh->triangles = a.triangles;
      mesh->color = a.color;
      mesh->region = region_of(a.page);
      made = mesh;
    } else if (a.type == sk::ATTACHMENT_BOUNDING_BOX) {
      auto* box = new sk::BoundingBoxAttachment();
      box->world_vertices_length = int32_t(a.vertices.size());
      made = box;
    } else {
      auto* clip = new sk::ClippingAttachment();
      made = clip;
    }
    made->name = a.name;
    // Local vertices are kept beside the attachment for VertexComputeWorldVertices. A later entry
    // with the same skin, slot and name replaces the map value.
    vertices_[made] = a.vertices;
    attachments[{skin, a.slot, a.name}] = made;
  }
  return data;
}

void FakeSkeletonRuntime::SkeletonDataDispose(sk::SkeletonData* data) {
  // Frees every attachment built for this data and its stored vertices before the data itself.
  for (auto& [key, attachment] : skins_[data]) {
    vertices_.erase(attachment);
    delete attachment;
  }
  skins_.erase(data);
  datas_.erase(data);
  --live_objects;
  delete data;
}

sk::Skeleton* FakeSkeletonRuntime::SkeletonCreate(const sk::SkeletonData* data) {
  auto* skeleton = new sk::Skeleton();
  ++live_objects;
  skeleton->data = data;
  for (const auto& bd : data->bones) {
    auto bone = std::make_unique<sk::Bone>();
    bone->data = bd.get();
    // The parent is found among bones already created, which works because parents precede
    // children in data->bones.
    for (const auto& earlier : skeleton->bones) {
      if (earlier->data == bd->parent) bone->parent = earlier.get();
    }
    bone->x = bd->x;
    bone->y = bd->y;
    bone->rotation = bd->rotation;
    bone->scale_x = bd->scale_x;
    bone->scale_y = bd->scale_y;
    skeleton->bones.push_back(std::move(bone));
  }
  for (const auto& sd : data->slots) {
    auto slot = std::make_unique<sk::Slot>();
    slot->data = sd.get();
    for (const auto& bone : skeleton->bones) {
      if (bone->data == sd->bone) slot->bone = bone.get();
    }
    slot->color = sd->color;
    // Draw order starts in slot order and points into the slots the skeleton owns.
    skeleton->draw_order.push_back(slot.get());
    skeleton->slots.push_back(std::move(slot));
  }
  return skeleton;
}

void FakeSkeletonRuntime::SkeletonDispose(sk::Skeleton* skeleton) {
  // Counts skeletons disposed after their data was already disposed, so tests can detect that
  // ordering.
  if (datas_.count(skeleton->data) == 0) ++skeletons_outliving_data;
  --live_objects;
  delete skeleton;
}

bool FakeSkeletonRuntime::SkeletonSetSkinByName(sk::Skeleton* skeleton, const char* name) {
  // A null name clears the skin and succeeds. An unknown name returns false and keeps the current
  // skin.
  if (name == nullptr) {
    skeleton->skin = nullptr;
    return true;
  }
  for (const auto& skin : skeleton->data->skins) {
    if (skin->name == name) {
      skeleton->skin = skin.get();
      return true;
    }
  }
  return false;
}

void FakeSkeletonRuntime::SkeletonSetSlotsToSetupPose(sk::Skeleton* skeleton) {
  for (size_t i = 0; i < skeleton->slots.size(); ++i) {
    sk::Slot* slot = skeleton->slots[i].get();
    slot->color = slot->data->color;
    slot->has_dark = slot->data->has_dark;
    slot->dark = slot->data->dark;
    // The attachment is cleared first, so slots with no setup attachment name end up with none.
    slot->attachment = nullptr;
    const std::string& name = slot->data->attachment_name;
    if (name.empty()) continue;
    // The current skin's attachment, else the default skin's.
    if (skeleton->skin != nullptr) {
      slot->attachment = SkinGetAttachment(skeleton->skin, int32_t(i), name.c_str());
    }
    if (slot->attachment == nullptr) {
      // With the standard table and skin "alt", slot 0 asks for body_quad, which alt lacks, so the
      // default skin's body_quad is used. If there is no default skin, the lookup runs with a null
      // skin and matches attachments whose skin name was unknown.
      slot->attachment = SkinGetAttachment(skeleton->data->default_skin, int32_t(i), name.c_str());
    }
  }
}

void FakeSkeletonRuntime::SkeletonUpdateWorldTransform(sk::Skeleton* skeleton) {
  // Relies on parents preceding children so that each parent's world position is already updated.
  // A root bone sits at the skeleton position and ignores its own x and y. A child adds its local
  // offset, so a parent at world (5,6) with child local (1,2) gives (6,8). Rotation is copied and
  // not applied.
  for (auto& bone : skeleton->bones) {
    const float px = bone->parent != nullptr ? bone->parent->world_x : skeleton->x;
    const float py = bone->parent != nullptr ? bone->parent->world_y : skeleton->y;
    bone->world_x = px + (bone->parent != nullptr ? bone->x : 0.0f);
    bone->world_y = py + (bone->parent != nullptr ? bone->y : 0.0f);
    bone->applied_rotation = bone->rotation;
  }
}

sk::Attachment* FakeSkeletonRuntime::SkinGetAttachment(const sk::Skin* skin, int32_t slot,
                                                       const char* name) {
  // Searches the attachments of every live skeleton data and returns the first match.
  for (auto& [data, attachments] : skins_) {
    auto it = attachments.find({skin, slot, name});
    if (it != attachments.end()) return it->second;
  }
  return nullptr;
}

sk::AnimationStateData* FakeSkeletonRuntime::StateDataCreate(const sk::SkeletonData* data) {
  auto* state_data = new sk::AnimationStateData();
  state_data->data = data;
  return state_data;
}

void FakeSkeletonRuntime::StateDataSetMix(sk::AnimationStateData* data, const char* from,
                                          const char* to, float duration) {
  const sk::Animation* a = sk::FindAnimation(data->data, from);
  const sk::Animation* b = sk::FindAnimation(data->data, to);
  // Setting the same from/to pair again overwrites its duration rather than adding a duplicate.
  for (sk::Mix& mix : data->mixes) {
    if (mix.from == a && mix.to == b) {
      mix.duration = duration;
      return;
    }
  }
  data->mixes.push_back({a, b, duration});
}

sk::AnimationState* FakeSkeletonRuntime::StateCreate(sk::AnimationStateData* data) {
  auto* state = new sk::AnimationState();
  state->data = data;
  return state;
}

void FakeSkeletonRuntime::StateDispose(sk::AnimationState* state) {
  for (sk::TrackEntry* entry : state->tracks) {
    entries_.erase(entry);
    delete entry;
  }
  delete state;
}

sk::TrackEntry* FakeSkeletonRuntime::StateSetAnimation(sk::AnimationState* state, int32_t track,
                                                       sk::Animation* animation, bool loop) {
  // Grows the track list with empty entries so any track index can be set directly.
  if (state->tracks.size() <= size_t(track)) state->tracks.resize(size_t(track) + 1, nullptr);
  sk::TrackEntry*& slot = state->tracks[size_t(track)];
  const sk::Animation* previous = slot != nullptr ? slot->animation : nullptr;
  float mix = 0.0f;
  // The mix is the configured duration from the track's previous animation to the new one, or 0
  // when no mix is configured. The last matching mix wins.
  for (const sk::Mix& m : state->data->mixes) {
    if (m.from == previous && m.to == animation) mix = m.duration;
  }
  // The previous entry is deleted, so pointers returned by earlier calls for this track become
  // invalid.
  delete slot;
  slot = new sk::TrackEntry();
  slot->animation = animation;
  slot->track_index = track;
  slot->loop = loop;
  slot->mix_duration = mix;
  return slot;
}

void FakeSkeletonRuntime::StateClearTrack(sk::AnimationState* state, int32_t track) {
  // The track index must already exist in state->tracks.
  delete state->tracks[size_t(track)];
  state->tracks[size_t(track)] = nullptr;
}

void FakeSkeletonRuntime::StateUpdate(sk::AnimationState* state, float delta) {
  updates.push_back(delta);
  for (sk::TrackEntry* entry : state->tracks) {
    if (entry == nullptr || entry->animation == nullptr) continue;
    const float duration = entry->animation->duration;
    const float from = entry->track_time;
    entry->track_time += delta;
    // Time still advances for zero or negative steps, or zero-length animations, but no events
    // fire.
    if (delta <= 0.0f || duration <= 0.0f) continue;
    // Events whose key time is crossed by (from, to], counted within loops.
    for (const auto& timeline : entry->animation->timelines) {
      if (timeline->type != sk::TIMELINE_EVENT) continue;
      for (const sk::Event& key : timeline->events) {
        // Finds the first occurrence of the key, in any loop, strictly after from. Example: with
        // duration 1.5, key 0.5, from 1.9 and to 2.1, first = floor(1.4/1.5) + 1 = 1, so at = 2.0
        // and the event fires. Each key fires at most once per update, even when the step spans
        // several loops, and the loop flag is not consulted.
        const float first = std::floor((from - key.time) / duration) + 1.0f;
        const float at = key.time + first * duration;
        if (at > from && at <= entry->track_time && state->listener != nullptr) {
          // The listener gets a copy, so changes it makes do not reach the stored key.
          sk::Event copy = key;
          state->listener(state, sk::ANIMATION_EVENT, entry, &copy);
        }
      }
    }
  }
}

// Only counts calls; the skeleton is not posed.
void FakeSkeletonRuntime::StateApply(sk::AnimationState*, sk::Skeleton*) { ++applies; }

void FakeSkeletonRuntime::BoundsUpdate(sk::SkeletonBounds* bounds, sk::Skeleton* skeleton, bool) {
  bounds->boxes.clear();
  bounds->polygons.clear();
  // The extremes start at opposite sentinels so that the first vertex sets them. If no box is
  // found they are reset to zero.
  bounds->min_x = bounds->min_y = 1e30f;
  bounds->max_x = bounds->max_y = -1e30f;
  // Polygons are collected in draw order, and that order decides which box the hit queries return
  // first.
  for (sk::Slot* slot : skeleton->draw_order) {
    if (slot->attachment == nullptr || slot->attachment->type != sk::ATTACHMENT_BOUNDING_BOX) {
      continue;
    }
    auto* box = static_cast<sk::BoundingBoxAttachment*>(slot->attachment);
    std::vector<float> polygon(size_t(box->world_vertices_length));
    VertexComputeWorldVertices(box, slot, box->world_vertices_length, polygon.data());
    for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
      bounds->min_x = std::min(bounds->min_x, polygon[i]);
      bounds->max_x = std::max(bounds->max_x, polygon[i]);
      bounds->min_y = std::min(bounds->min_y, polygon[i + 1]);
      bounds->max_y = std::max(bounds->max_y, polygon[i + 1]);
    }
    bounds->boxes.push_back(box);
    bounds->polygons.push_back(std::move(polygon));
  }
  if (bounds->polygons.empty()) bounds->min_x = bounds->min_y = bounds->max_x = bounds->max_y = 0;
}

namespace {

// Even-odd ray casting toward +x. Edges with both ends on the same side of y are skipped, which
// also avoids dividing by zero on horizontal edges. An empty polygon runs no iterations and
// reports outside.
bool PolygonContains(const std::vector<float>& p, float x, float y) {
  bool inside = false;
  const size_t n = p.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
  auto orient = [](float px, float py, float qx, float qy, float rx, float ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const float o1 = orient(ax, ay, bx, by, cx, cy);
  const float o2 = orient(ax, ay, bx, by, dx, dy);
  const float o3 = orient(cx, cy, dx, dy, ax, ay);
  const float o4 = orient(cx, cy, dx, dy, bx, by);
  // A crossing requires each segment's endpoints to lie on strictly opposite sides of the other. A
  // zero orientation counts as not positive.
  return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0));
}

}  // namespace

sk::BoundingBoxAttachment* FakeSkeletonRuntime::BoundsContainsPoint(sk::SkeletonBounds* bounds,
                                                                    float x, float y) {
  for (size_t i = 0; i < bounds->polygons.size(); ++i) {
    // Returns the first containing box in draw order, or null.
    if (PolygonContains(bounds->polygons[i], x, y)) return bounds->boxes[i];
  }
  return nullptr;
}

sk::BoundingBoxAttachment* FakeSkeletonRuntime::BoundsIntersectsSegment(
    sk::SkeletonBounds* bounds, float x1, float y1, float x2, float y2) {
  for (size_t i = 0; i < bounds->polygons.size(); ++i) {
    const std::vector<float>& p = bounds->polygons[i];
    const size_t n = p.size() / 2;
    for (size_t a = 0; a < n; ++a) {
      // The modulo closes the polygon with an edge from the last vertex back to the first. A
      // segment lying wholly inside the polygon crosses no edge and returns null.
      const size_t b = (a + 1) % n;
      if (SegmentsCross(x1, y1, x2, y2, p[2 * a], p[2 * a + 1], p[2 * b], p[2 * b + 1])) {
        return bounds->boxes[i];
      }
    }
  }
  return nullptr;
}

void FakeSkeletonRuntime::RegionComputeWorldVertices(sk::RegionAttachment* region, sk::Bone* bone,
                                                     float* out) {
  for (int32_t i = 0; i < 8; i += 2) {
    // Translates the offsets by the bone's world position only, ignoring rotation and scale.
    out[i] = region->offset[i] + bone->world_x;
    out[i + 1] = region->offset[i + 1] + bone->world_y;
  }
}

void FakeSkeletonRuntime::RegionUpdateOffset(sk::RegionAttachment* region) {
  const float w = region->width * region->scale_x;
  const float h = region->height * region->scale_y;
  // Builds an axis-aligned rectangle at (x,y) with scaled width and height, with corners listed
  // counter-clockwise from the origin.
  const float corners[8] = {0, 0, w, 0, w, h, 0, h};
  for (int32_t i = 0; i < 8; i += 2) {
    region->offset[i] = region->x + corners[i];
    region->offset[i + 1] = region->y + corners[i + 1];
  }
  // Without an atlas region, the UVs keep their previous values.
  if (region->region != nullptr) {
    const float uvs[8] = {region->region->u,  region->region->v,  region->region->u2,
                          region->region->v,  region->region->u2, region->region->v2,
                          region->region->u,  region->region->v2};
    std::copy_n(uvs, 8, region->uvs);
  }
}

void FakeSkeletonRuntime::VertexComputeWorldVertices(sk::VertexAttachment* attachment,
                                                     sk::Slot* slot, int32_t count, float* out) {
  // Even outputs use the bone's world x and odd outputs its world y. An attachment without stored
  // vertices gets an empty entry from the map lookup, and missing local values count as zero.
  const std::vector<float>& local = vertices_[attachment];
  for (int32_t i = 0; i < count; ++i) {
    const float base = (i % 2 == 0) ? slot->bone->world_x : slot->bone->world_y;
    out[i] = (size_t(i) < local.size() ? local[size_t(i)] : 0.0f) + base;
  }
}

sk::RegionAttachment* FakeSkeletonRuntime::CreateRegionAttachment(sk::Atlas* atlas, sk::Skin*,
                                                                  const char* name,
                                                                  const char* path) {
  auto* region = new sk::RegionAttachment();
  ++live_objects;
  region->name = name;
  region->path = path;
  // Uses the atlas's last region, or none if the atlas has no regions. The skin argument is
  // ignored.
  region->region = atlas->regions.empty() ? nullptr : atlas->regions.back().get();
  return region;
}

// Pairs with CreateRegionAttachment for the live_objects count.
void FakeSkeletonRuntime::AttachmentDispose(sk::Attachment* attachment) {
  --live_objects;
  delete attachment;
}

void FakeSkeletonRuntime::ClipTriangles(sk::SkeletonClipping* clipper, const float* vertices,
                                        int32_t vertex_floats, const uint16_t* triangles,
                                        int32_t triangle_count, const float* uvs) {
  // Keeps the first triangle only: enough to see the clipped geometry used.
  clipper->clipped_vertices.assign(vertices, vertices + vertex_floats);
  // The UVs are read for the same number of floats as the vertices, so uvs must hold at least
  // vertex_floats values.
  clipper->clipped_uvs.assign(uvs, uvs + vertex_floats);
  clipper->clipped_triangles.assign(triangles, triangles + std::min(triangle_count, 3));
}

FakeSkeletonTable FakeSkeleton_StandardTable() {
  FakeSkeletonTable t;
  // Each bone's parent index must refer to an earlier bone, as JsonReadSkeletonData requires.
  t.bones = {{"root", -1, 0, 0, 0, 1, 1, 0}, {"body", 0, 5, 6, 30, 1.5f, 2, 12},
             {"arm", 1, 1, 2, 0, 1, 1, 4}};
  auto slot = [](const char* name, int32_t bone, const char* attachment) {
    FakeSlot s;
    s.name = name;
    s.bone = bone;
    s.attachment = attachment;
    return s;
  };
  t.slots = {slot("body", 1, "body_quad"), slot("arm", 2, "arm_mesh"), slot("hit", 1, "hit_box")};
  // "default" is listed first, so it becomes the default skin.
  t.skins = {"default", "alt"};
  auto attachment = [](const char* skin, int32_t slot_index, const char* name,
                       sk::AttachmentType type, std::vector<float> vertices) {
    FakeAttachment a;
    a.skin = skin;
    a.slot = slot_index;
    a.name = name;
    a.type = type;
    a.vertices = std::move(vertices);
    return a;
  };
  t.attachments = {
      attachment("default", 0, "body_quad", sk::ATTACHMENT_REGION, {0, 0, 10, 0, 10, 20, 0, 20}),
      attachment("alt", 0, "body_alt", sk::ATTACHMENT_REGION, {0, 0, 4, 0, 4, 4, 0, 4}),
      attachment("default", 1, "arm_mesh", sk::ATTACHMENT_MESH, {0, 0, 8, 0, 8, 8, 0, 8}),
      attachment("default", 2, "hit_box", sk::ATTACHMENT_BOUNDING_BOX,
                 {0, 0, 0, 20, 10, 20, 10, 0}),
  };
  // Index 2 is the arm_mesh entry, so the mesh gets two triangles over its four vertices.
  t.attachments[2].triangles = {0, 1, 2, 2, 3, 0};
  t.events = {"step", "late"};
  auto key = [](const char* name, float time) {
    FakeEventKey k;
    k.name = name;
    k.time = time;
    return k;
  };
  FakeAnimation walk;
  walk.name = "walk";
  walk.duration = 1.5f;
  FakeEventKey first = key("step", 0.5f);
  first.int_value = 7;
  first.float_value = 0.25f;
  first.string_value = "left";
  // walk has two event timelines, and its first step key carries int, float and string values. run
  // has no events, which lets tests check updates that fire nothing.
  walk.event_timelines = {{first, key("step", 1.0f)}, {key("late", 0.2f)}};
  FakeAnimation run;
  run.name = "run";
  run.duration = 2.0f;
  t.animations = {walk, run};
  return t;
}
