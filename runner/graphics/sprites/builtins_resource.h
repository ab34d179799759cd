// The resource group's families kept in the graphics layer (sprites,
// texture groups, fonts, asset identity, tags); the group's order is the
// application's (app/builtin_registration.cpp).
#pragma once

void Function_Sprite_Register();
void Function_TextureGroup_Register();
void Function_Font_Register();
void Function_Asset_Register();
void Function_Tag_Register();
// Puts the asset tables behind the constant look-up by name.
void Resource_InstallServices();
