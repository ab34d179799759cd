// Drawing particle systems: each particle as its type's sprite frame, the
// game's embedded image of its shape, or the built-in shape texture, with
// the blend mode switched only where additive and normal types alternate.
// Also the shape textures and the depth walk of rooms without layers.
#pragma once

#include <cstdint>

struct D3DTexture;

// Draws whatever the automatic-draw flag says.
void ParticleSystem_Draw(int32_t system);
// The layer element renderer: only with automatic draw.
void ParticleSystem_DrawElement(int32_t system);
// In handle order, every automatic-draw system within 0.01 of the depth.
void ParticleSystem_DrawAtDepth(float depth);
// The greatest depth among automatic-draw systems (below the given one);
// -1e9 when there is none.
float ParticleSystem_MaxDepth();
float ParticleSystem_NextDepthBelow(float depth);

// The 15 shape slots: the 14 shapes of the built-in image table and a plain
// white 64 x 64 texture.
void Particle_CreateShapeTextures();
// The game's embedded images whose names contain the shapes' names.
void Particle_FindShapeImages();
void Particle_FreeShapeTextures();
// Slot 0..14; null before the textures are made.
D3DTexture* Particle_ShapeTexture(int32_t slot);
