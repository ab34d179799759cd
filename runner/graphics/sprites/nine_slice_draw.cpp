// Drawing a nine-slice frame: the shared layout, and the stretch path that
// writes its 54 vertices straight into the batch.
#include <algorithm>
#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/nine_slice_layout.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// Turns the rotation in degrees into the radians that std::cos and std::sin take.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Two facing insets are kept within the size: each at least 0 and, when
// together they pass the size, shared out in proportion.
void ClampInsets(int32_t size, int32_t* first, int32_t* second) {
  *first = std::max(*first, 0);
  *second = std::max(*second, 0);
  // The sum is taken in 64 bits so two large insets cannot overflow. Example: size 10 with insets
  // 8 and 6 gives a sum of 14, so first becomes 8 * 10 / 14 = 5 after truncation and second
  // becomes 10 - 5 = 5, and the pair adds up to exactly the size.
  const int64_t sum = int64_t(*first) + *second;
  if (sum <= size) return;
  *first = int32_t(int64_t(*first) * size / sum);
  *second = size - *first;
}

// Example: a sprite 30 wide with insets 10 and 10 has a middle of 10, so a drawn width of 50 gives
// (50 - 20) / 10 = 3. A middle of 0 gives 0.
float Factor(float drawn, float inset_sum, float middle) {
  return middle > 0.0f ? (drawn - inset_sum) / middle : 0.0f;
}

}  // namespace

bool NineSlice_Frame(const CSprite* sprite, int32_t frame, NineSliceFrame* out) {
  // Frames on texture pages carry their own crop. A sprite without entries uses the frame's whole
  // texture at the sprite's size.
  if (sprite->entries != nullptr) {
    const TexturePageEntry* entry = sprite->entries[frame];
    if (entry == nullptr) return false;
    *out = {GR_Texture_GetEntry(entry->texture_id), float(entry->source_x),
            float(entry->source_y), float(entry->target_x), float(entry->target_y),
            float(entry->target_width), float(entry->target_height)};
  } else {
    // A frame past the texture array gets id -1 instead of an index out of range.
    const int32_t id = frame < sprite->frame_texture_count ? sprite->frame_textures[frame] : -1;
    *out = {GR_Texture_GetEntry(id), 0.0f, 0.0f, 0.0f, 0.0f, float(sprite->width),
            float(sprite->height)};
  }
  return out->texture != nullptr;
}

NineSliceLayout NineSlice_Layout(const CNineSliceData* data, const CSprite* sprite, float width,
                                 float height) {
  int32_t left = data->left;
  int32_t right = data->right;
  int32_t top = data->top;
  int32_t bottom = data->bottom;
  ClampInsets(sprite->width, &left, &right);
  ClampInsets(sprite->height, &top, &bottom);
  const float w = float(sprite->width);
  const float h = float(sprite->height);
  NineSliceLayout layout;
  layout.source_x[0] = 0.0f;
  layout.source_x[1] = float(left);
  layout.source_x[2] = w - float(right);
  layout.source_x[3] = w;
  layout.source_y[0] = 0.0f;
  layout.source_y[1] = float(top);
  layout.source_y[2] = h - float(bottom);
  layout.source_y[3] = h;
  // The drawn size is never below the two insets together, so the stretch factors below never go
  // negative.
  layout.width = std::max(width, float(left + right));
  layout.height = std::max(height, float(top + bottom));
  layout.fx = Factor(layout.width, float(left + right), w - float(left + right));
  layout.fy = Factor(layout.height, float(top + bottom), h - float(top + bottom));
  // The origin moves with the stretch: x_origin 15 on a sprite 30 wide, drawn 60 wide, becomes 30.
  layout.origin_x = float(sprite->x_origin) * layout.width / w;
  layout.origin_y = float(sprite->y_origin) * layout.height / h;
  return layout;
}

void NineSlice_Destination(const float source[4], float factor, float out[4]) {
  out[0] = source[0];
  out[1] = source[1];
  out[2] = source[1] + (source[2] - source[1]) * factor;
  out[3] = out[2] + (source[3] - source[2]);
}

void NineSliceTransform::Apply(float px, float py, float* out_x, float* out_y) const {
  const float dx = px - origin_x;
  const float dy = py - origin_y;
  // Without rotation the cosine and sine go unused, so unrotated points are plain translations.
  if (!rotated) {
    *out_x = x + dx;
    *out_y = y + dy;
    return;
  }
  *out_x = x + dx * c + dy * s;
  *out_y = y - dx * s + dy * c;
}

NineSliceTransform NineSlice_Transform(float x, float y, float rotation,
                                       const NineSliceLayout& layout) {
  const float r = rotation * kDegreesToRadians;
  return {x, y, layout.origin_x, layout.origin_y, std::cos(r), std::sin(r), rotation != 0.0f};
}

void CNineSliceData::Draw(float x, float y, float width, float height, float rotation,
                          uint32_t colour, float alpha, int32_t frame, const CSprite* sprite) {
  if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP || sprite->frame_count < 1 ||
      sprite->width < 1 || sprite->height < 1) {
    return;
  }
  frame = Sprite_WrapFrame(frame, sprite->frame_count);
  // Any slice that is not stretched sends the whole frame through the cached tiled path. Only a
  // frame that stretches every slice is written here directly.
  for (int32_t mode : tile_modes) {
    if (mode != NINESLICE_STRETCH) {
      DrawTiled(x, y, width, height, rotation, colour, alpha, frame, sprite);
      return;
    }
  }
  NineSliceFrame place;
  if (!NineSlice_Frame(sprite, frame, &place)) return;
  const NineSliceLayout layout = NineSlice_Layout(this, sprite, width, height);
  // The source grid lines clamped into the stored image.
  float sx[4];
  float sy[4];
  // A page entry can cover only [cx, cx + cw) of the frame, so grid lines outside that range are
  // pulled to its edges and the texture coordinates stay on the stored image.
  for (int32_t i = 0; i < 4; ++i) {
    sx[i] = layout.source_x[i];
    sy[i] = layout.source_y[i];
    if (place.cx > 0.0f) sx[i] = std::max(sx[i], place.cx);
    if (layout.source_x[3] > place.cx + place.cw) sx[i] = std::min(sx[i], place.cx + place.cw);
    if (place.cy > 0.0f) sy[i] = std::max(sy[i], place.cy);
    if (layout.source_y[3] > place.cy + place.ch) sy[i] = std::min(sy[i], place.cy + place.ch);
  }
  float dx[4];
  float dy[4];
  NineSlice_Destination(sx, layout.fx, dx);
  NineSlice_Destination(sy, layout.fy, dy);
  const NineSliceTransform transform = NineSlice_Transform(x, y, rotation, layout);
  const TextureEntry* texture = place.texture;
  float px[4][4];
  float py[4][4];
  float u[4];
  float v[4];
  for (int32_t i = 0; i < 4; ++i) {
    // A frame position minus the crop start, plus the image's place on the page, times the texel
    // size.
    u[i] = (sx[i] - place.cx + place.sx) * texture->texel_width;
    v[i] = (sy[i] - place.cy + place.sy) * texture->texel_height;
    // px[i][j] and py[i][j] hold the placed grid point on row line i and column line j.
    for (int32_t j = 0; j < 4; ++j) transform.Apply(dx[j], dy[i], &px[i][j], &py[i][j]);
  }
  const uint32_t c = Draw_AlphaByte(alpha) << 24 | (colour & 0xFFFFFF);
  const float z = Draw_GetDepth();
  // Nine slices of two triangles each need 9 * 6 = 54 vertices of 24 bytes, reserved in one call.
  auto* out =
      static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture->texture, 24, 54));
  // Rows top first, slices left to right; each slice as (top-left,
  // top-right, bottom-left) and (bottom-left, top-right, bottom-right).
  static constexpr int32_t kCorner[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      for (const auto& corner : kCorner) {
        // Slice (row, column) spans grid lines row to row + 1 and column to column + 1, so each
        // corner offset picks one of its four points.
        const int32_t i = row + corner[0];
        const int32_t j = column + corner[1];
        *out++ = {u[j], v[i], c, px[i][j], py[i][j], z};
      }
    }
  }
}
