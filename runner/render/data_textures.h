// The game data's textures, made when the loader has kept "TXTR", and the
// render layer's entry in the loader's table services.
#pragma once

struct DataImage;

// One texture per kept record (the ids go to g_TextureChunks.texture_ids);
// then every "TPAG" entry's texture number becomes that texture's id (low
// 16 bits). A number outside the records leaves its entry as it is.
void GR_Texture_CreateDataTextures(const DataImage& image);
// Installs GR_Texture_CreateDataTextures as the loader's texture step.
void Render_InstallServices();
