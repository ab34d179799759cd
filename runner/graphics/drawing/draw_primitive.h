// Primitives that scripts build vertex by vertex: a kind and a texture at
// the begin, up to 1,001 vertices, and the end that hands them to the
// batch (again at every end until the next begin).
#pragma once

#include <cstdint>

struct TexturePageEntry;
struct Vertex24;

constexpr int32_t PRIMITIVE_MAX_VERTICES = 1001;

struct UserPrimitive {
  int32_t kind = 0;  // as given, unchecked
  int32_t count = 0;
  int32_t texture_id = -1;
  const TexturePageEntry* page_entry = nullptr;
  float page_width = 0.0f;  // of the texture behind the page entry
  float page_height = 0.0f;
  Vertex24* vertices = nullptr;  // PRIMITIVE_MAX_VERTICES, made on first use
};
extern UserPrimitive g_UserPrimitive;

// texture: -1 for none, a live texture id, or a known page entry's address;
// anything else raises "Illegal texture supplied." and leaves the primitive
// untextured.
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Maps 0..1 into the page entry's rectangle on its page; unchanged without
// one.
void Draw_MapPrimitiveUV(float out[2], float u, float v);
void Draw_PrimitiveEnd();
// Frees the vertex store and forgets the primitive (shutdown, tests).
void UserPrimitive_Free();
