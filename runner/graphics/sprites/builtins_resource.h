// The resource family's builtins: the registrar of the "Resource.." group's
// rows up to asset identity, and the families kept in the graphics layer
// (sprites, textures and texture groups, fonts, asset identity, tags).
#pragma once

// Sprites ... asset identity. The sequence and curve rows lie in a layer
// above; in the newer runtime they come in after asset identity, then the
// tags (Function_Tag_Register).
void Function_Resource_Register();
void Function_Sprite_Register();
void Function_TextureGroup_Register();
void Function_Font_Register();
void Function_Asset_Register();
void Function_Tag_Register();
// Puts the registrar in its builtin group and the asset tables behind the
// constant look-up by name.
void Resource_InstallServices();
