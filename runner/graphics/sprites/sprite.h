// CSprite: one sprite asset, an animated picture with an origin, a bounding
// box and frames that are texture-page entries (sprites of the data file)
// or textures made from frame bitmaps (sprites made at run time). Loading
// from SPRT records and image files, copying, the bounding box and culling
// radius, the frames' textures and entries, and the draw operations.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

class CBitmap32;
class CInstance;
class CNineSliceData;
class CSkeletonSprite;
class CSprite;
class IBitmap;
class IBitmapLoader;
struct BitmapRect;
struct MaskPlacement;
struct DataImage;
struct TexturePageEntry;
struct Matrix;
struct VectorBitmapBytes;
struct VectorData;
struct VectorDisplayObject;
struct VectorItem;
struct VectorFillStyle;

enum SpriteKind : int32_t {
  SPRITE_KIND_BITMAP = 0,
  SPRITE_KIND_VECTOR = 1,
  SPRITE_KIND_SKELETON = 2,
};

// The shapes of sprite_collision_mask.
enum MaskKind : int32_t {
  MASK_KIND_PRECISE = 0,
  MASK_KIND_RECTANGLE = 1,
  MASK_KIND_ELLIPSE = 2,
  MASK_KIND_DIAMOND = 3,
};

enum BoundingBoxMode : int32_t {
  BBOX_MODE_AUTOMATIC = 0,
  BBOX_MODE_FULL_IMAGE = 1,
  BBOX_MODE_MANUAL = 2,
};

// The frame count of skeleton sprites: their animation decides the frame.
constexpr int32_t SKELETON_FRAME_COUNT = 2147483647;

// How an image file or image bytes become frames.
struct SpriteLoadOptions {
  int32_t frame_count = 1;
  bool precise = false;
  bool remove_background = false;
  bool smooth = false;
  bool preload = false;  // carried, used by no loader
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  // The strip is converted with neither background removal nor smoothing.
  bool plain = false;
};

// One collision mask: size bytes, one per pixel in rows of the sprite's
// width, 1 solid.
struct SpriteMask {
  int32_t size;
  uint8_t* bytes;
};

// Keeps a sprite's nine-slice data reachable for the collector: a permanent
// root (kind 7) that marks the data whenever it is marked itself.
class Sprite_GCProxy : public KKObjectBase {
 public:
  explicit Sprite_GCProxy(CSprite* owner);
  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  CSprite* sprite;
};

class CSprite {
 public:
  CSprite();
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Frees everything the sprite holds and empties it; the playback speed,
  // the packed masks and the separate-masks flag stay.
  void Clear();

  // Fills the sprite from the SPRT record at `record`. Every count, offset
  // and mask size is checked against the image; false (reported, naming
  // SPRT) for a record that does not fit it.
  bool LoadFromChunk(const DataImage& image, uint64_t record);
  // An image file, read from the save area when it is there, else from the
  // game's folder; JPEG and GIF by their first bytes, anything else (and a
  // JPEG or GIF that fails) as PNG.
  bool LoadFromFile(const char* name, const SpriteLoadOptions& options);
  bool LoadFromPNG(const void* bytes, int32_t size, const SpriteLoadOptions& options);
  bool LoadFromJPEG(const void* bytes, int32_t size, const SpriteLoadOptions& options);
  bool LoadFromGIF(const void* bytes, int32_t size, const SpriteLoadOptions& options);
  // Decoded pixels (R, G, B, A bytes) to frames, textures, entries and box.
  bool LoadFromImage(const void* pixels, int32_t width, int32_t height,
                     const SpriteLoadOptions& options);
  // One image cut into frame_count frames side by side (the columns left
  // over are dropped).
  void LoadStrip(IBitmapLoader* source, bool remove_background, bool smooth,
                 int32_t frame_count, bool plain);
  // One frame per image of the source.
  void LoadFrames(IBitmapLoader* source, bool remove_background, bool smooth);

  // A copy of a bitmap sprite; other kinds are ignored.
  void CopyFrom(const CSprite* source);
  // Editing sprites made at run time: a frame from an image (32-bit rows
  // kept as they are when plain), resized to the sprite (an empty sprite
  // takes the image's size); the whole sprite made again as one frame of
  // the image, keeping its name; the source's frames appended, resized;
  // each frame's alpha from the source's frame (index modulo its count).
  // Merge and SetAlphaFromSprite raise their errors for frames that are
  // not the sprite's own.
  void AddFrameFromBitmap(IBitmap* image, bool remove_background, bool smooth_edges, bool plain);
  void CreateFromBitmap(IBitmap* image, bool precise_collision, bool remove_background,
                        bool smooth_edges, bool preload_texture, int32_t x, int32_t y,
                        bool plain);
  void Merge(const CSprite* source);
  void SetAlphaFromSprite(const CSprite* source);
  // Frames that can be edited: a bitmap for every frame, none on the data
  // file's pages (an empty sprite has them).
  bool HasOwnFrames() const {
    return !EntriesFromData() && frame_bitmap_count >= frame_count;
  }
  // Textures of the frame bitmaps (none for sprites on the data file's
  // pages), then one owned page entry per frame bitmap.
  void InitTextures();
  void InitTexturePageEntries();
  void FreeTextures();
  // The frame's page entry (as an address), else its texture id; -1 for a
  // sprite without frames, without textures or not a bitmap sprite.
  int64_t GetTexture(int32_t frame) const;
  // Frame bitmaps read back from the frames' texture pages; false when a
  // page cannot be read.
  bool GrabFramesFromTextures();
  bool MakeFrameBitmaps();
  // A new copy of the frame's bitmap, or null.
  CBitmap32* GetFrameBitmap(int32_t frame) const;
  // A new rectangle: where the frame's image lies in the frame.
  BitmapRect* GetFrameBounds(int32_t frame) const;
  void ComputeBoundingBox();
  void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetBoundingBoxMode(int32_t mode);
  // Replaces the nine-slice data (null: none).
  void SetNineSliceData(CNineSliceData* data);
  void ComputeCullingRadius();

  // The packed masks as built masks, once; a sprite whose packed masks do
  // not fit its size, or would not fit in memory, keeps none.
  void UnpackMasks();
  // One mask per frame, solid where alpha is above 0, for a precise and
  // transparent sprite made at run time (frames of its own); none else.
  void BuildPreciseMasks();
  // Masks shaped by kind over the box that the box mode gives (manual: the
  // rectangle clamped into the frame), each frame's own or, not separate,
  // each OR-ed with frame 0's; tolerance is compared with a pixel's alpha
  // in the top byte. Sprites on the data file's pages keep their packed
  // masks.
  void BuildCollisionMasks(bool separate, int32_t mode, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t mask_kind,
                           uint32_t tolerance);
  // The frame's mask from its bitmap (none: only the shape kinds and the
  // shared mask set anything), then the shared mask OR-ed in.
  void BuildFrameMask(const SpriteMask* shared, SpriteMask* mask, const CBitmap32* bitmap,
                      int32_t mask_kind, uint32_t tolerance) const;
  void FreeMasks();
  // The per-pixel tests of the frame placed by `at`, over the pixels of
  // its box (the sprite's own pixels without masks count as solid; a
  // sprite without frames meets nothing): the mask pixel at the point, any
  // solid pixel in the rectangle (inclusive bounds), in the ellipse
  // inscribed in it, on the segment (x1 <= x2).
  bool CollisionPoint(const MaskPlacement& at, int32_t px, int32_t py);
  bool CollisionRectangle(const MaskPlacement& at, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);
  bool CollisionEllipse(const MaskPlacement& at, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);
  bool CollisionLine(const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A pixel of both boxes solid in both placed frames; false when either
  // has no frames or a scale is 0.
  bool CollisionSprite(const MaskPlacement& at, CSprite* other, const MaskPlacement& other_at);

  // Drawing. Rotations in degrees; colours 0xBBGGRR; alpha 0..1.
  void Draw(int32_t frame, float x, float y);
  void DrawExt(float frame, float x, float y, float xscale, float yscale, float rotation,
               uint32_t colour, float alpha);
  void DrawInstance(const CInstance* instance);
  void DrawInstanceSimple(const CInstance* instance);
  void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour,
                     float alpha);
  void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y,
                float xscale, float yscale, uint32_t colour, float alpha);
  void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x,
                   float y, float xscale, float yscale, float rotation, uint32_t c1, uint32_t c2,
                   uint32_t c3, uint32_t c4, float alpha);
  void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
               float x4, float y4, uint32_t colour, float alpha);
  void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled,
                 bool vtiled, float left, float top, float width, float height, uint32_t colour,
                 float alpha);
  // `skeleton_find_slot`: fills the ds_list with the names of the slots of
  // the instance's posed skeleton under the point, topmost first. False
  // without an instance or list, or for a sprite that is not a skeleton.
  bool FindSkeletonSlot(CInstance* instance, float x, float y, int32_t list);

  // Vector sprites. The block is untrusted: false (with a console line) when
  // it is missing or runs past its end. Files are read from the save area,
  // else the game's folder; false when neither holds the file.
  bool LoadVectorData(const uint8_t* block, uint64_t size, int32_t xorigin, int32_t yorigin);
  bool LoadVectorFile(const char* file, int32_t xorigin, int32_t yorigin);
  void LoadVectorBitmap(const VectorBitmapBytes& bytes);
  void BuildGradientTexture(VectorFillStyle* style);
  // The run-length masks of the body, for a precise sprite.
  void LoadVectorMasks();
  void FreeVectorData();

  // A frame of the vector body (index wrapped into the frame count), its
  // clip layers counted in the stencil buffer; every state it changes is
  // as before afterwards. Draw colours are 0..255 red, green, blue, alpha.
  void DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale,
                  float yscale, float rotation, uint32_t colour, float alpha);
  void DrawVectorShape(const VectorDisplayObject& object, const Matrix& sprite_transform,
                       bool fringes, const int32_t draw[4], const int32_t fringe[4]);
  void DrawVectorSubshapes(const VectorItem& shape, const Matrix& matrix, float width,
                           bool fringes, const VectorDisplayObject& object, const int32_t draw[4],
                           const int32_t fringe[4]);
  // Copies over the region on the tiled axes; on an axis that is not tiled
  // the one copy sits at the given position.
  void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled,
                       bool vtiled, float left, float top, float width, float height,
                       uint32_t colour, float alpha);

  // The page entries point into the data file (not owned).
  bool EntriesFromData() const { return entries != nullptr && !entries_owned; }
  bool NineSliceEnabled() const;

  int32_t frame_bitmap_count = 0;
  CBitmap32** frame_bitmaps = nullptr;
  int32_t frame_texture_count = 0;
  int32_t* frame_textures = nullptr;  // -1: none
  // One per frame; the array is the sprite's, the records only when
  // entries_owned is set.
  TexturePageEntry** entries = nullptr;
  // Collision masks as the data file stores them (null when it has none):
  // packed_mask_count masks, one per frame when separate_masks is set, else
  // one for every frame; each is height rows of (width + 7) / 8 bytes, the
  // most significant bit the leftmost pixel, 1 solid. The pointer is into
  // the game data; the record's size was checked against it at load.
  const uint8_t* packed_masks = nullptr;
  // The frame size the packed masks were checked for.
  int32_t packed_mask_width = 0;
  int32_t packed_mask_height = 0;
  // Built masks (mask_count of them while masks_built is set): the packed
  // masks unpacked on the first precise test.
  int32_t mask_count = 0;
  SpriteMask* masks = nullptr;
  VectorData* vector_data = nullptr;
  // The vector body's page entries (into the data file; the array is the
  // sprite's): bitmaps and gradients of block version 8 and later.
  TexturePageEntry** vector_entries = nullptr;
  int32_t vector_entry_count = 0;
  // The vector body came from a SPRT record, not from a file.
  bool vector_from_data = false;
  const char* name = nullptr;  // the sprite table's text
  // The record's own sequence (a CSequence of the sequences above, in no
  // table): a collector root while the sprite holds it.
  KKObjectBase* sequence = nullptr;
  CSkeletonSprite* skeleton = nullptr;  // skeletal sprites whose skeleton loaded
  CNineSliceData* nine_slice = nullptr;
  Sprite_GCProxy* proxy = nullptr;
  int32_t box_mode = BBOX_MODE_AUTOMATIC;
  // The bounding box: inclusive pixel coordinates in frame space (before
  // the origin is taken off), the same for every frame; what collisions
  // test unless `precise` asks for the masks.
  int32_t bbox_left = 0;
  int32_t bbox_top = 0;
  int32_t bbox_right = 0;
  int32_t bbox_bottom = 0;
  int32_t frame_count = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  int32_t culling_radius = 0;
  int32_t owned_entry_count = 0;
  int32_t sprite_index = 0;
  int32_t packed_mask_count = 0;
  float playback_speed = 30.0f;
  int32_t playback_speed_kind = 0;
  int32_t kind = SPRITE_KIND_BITMAP;
  bool precise = true;  // collisions use the masks
  bool rotated_rectangle = false;  // the record asked for the rotated-rectangle kind
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool separate_masks = true;
  bool entries_owned = false;
  bool masks_built = false;

 private:
  // Sets the pixels of the rectangle, ellipse or diamond over the box.
  void FillShape(uint8_t* bytes, int32_t mask_kind) const;
  void FreeOwnedEntries();
  void FreeFrameBitmaps();
  void FreeFrameTextures();
  bool ReadBitmapBody(const DataImage& image, uint64_t body, int32_t frames);
  bool ReadVectorBody(const DataImage& image, uint64_t body);
  bool ReadSequence(const DataImage& image, uint64_t at);
  // The frame's quad: the page entry's, else the texture id's. False (with
  // the console line) when it cannot be drawn.
  bool DrawFrameTransformed(int32_t frame, float xorigin, float yorigin, float x, float y,
                            float xscale, float yscale, float rotation, uint32_t colour,
                            float alpha);
  void ReportDrawFailure() const;
  // True when the circle cannot touch the visible rectangle.
  bool Culled(float x, float y, float radius) const;
};

// The remainder of value by divisor in [0, divisor); the value itself for a
// divisor of 0 or less.
float Math_FModPositive(float value, float divisor);
// A frame index (any number) reduced into 0 .. count - 1, negative indices
// wrapping to the end; count must be at least 1.
int32_t Sprite_WrapFrame(double frame, int32_t count);
// The sprite facts and mask tests of the instances' sprite services.
void SpriteCollision_InstallServices();
// The shutdown step of the sprites; it does nothing.
void Sprite_FreeAllHook();
