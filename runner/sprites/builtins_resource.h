// The resource family's builtins: the registrar that adds every family of
// the "Resource.." group in its fixed order, and the families kept in the
// graphics layer (sprites, textures and texture groups, fonts, asset
// identity, tags).
#pragma once

// The sequence and curve rows lie in a layer above; in the newer runtime
// they come in after asset identity.
void Function_Resource_Register(void (*sequence_rows)() = nullptr);
void Function_Sprite_Register();
void Function_TextureGroup_Register();
void Function_Font_Register();
void Function_Asset_Register();
void Function_Tag_Register();
// Puts the registrar in its builtin group and the asset tables behind the
// constant look-up by name.
void Resource_InstallServices();
