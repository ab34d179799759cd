// The loader's named steps where a platform prepares for the loaded image
// and takes its file options from "options.ini". This one needs neither,
// so both do nothing.
#pragma once

#include <cstdint>

class IniFile;

void Platform_OnGameDataLoaded(uint8_t* image, int32_t size);
void LoadSave_ApplyIniOptions(IniFile* options);
