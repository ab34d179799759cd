// The legacy table of ten highscores, kept in "hiscore.dat" in the save area:
// loaded as the builtins are registered, written at shutdown when changed.
#pragma once

#include <cstdint>

constexpr int32_t HIGHSCORE_COUNT = 10;

// Resets the table and clears the changed flag.
void HighScore_Init();
// Every name a copy of "<nobody>", every score 0; the changed flag stays.
void HighScore_Clear();
// Inserts before the first entry with a strictly lower score (a tie goes
// after the equal ones), dropping the tenth, and marks the table changed;
// nothing happens when no entry is lower. The name (null for none) is copied.
void HighScore_Add(const char* name, int32_t score);
// Entry index, 1 to 10; outside that range the name is null and the score 0.
// The name is null for an entry without one.
const char* HighScore_GetName(int32_t index);
int32_t HighScore_GetValue(int32_t index);
bool HighScore_Changed();

// Reads the table from the file at path: a missing or malformed file leaves
// it as it is, an entry running past the file's end stops the reading there.
// The changed flag is cleared in every case.
void HighScore_ReadFile(const char* path);
// Writes the table to the file at path in one step (the old file stays whole
// when the write fails) and clears the changed flag in every case.
void HighScore_WriteFile(const char* path);
// "hiscore.dat" in the save area through the two above; the save only when
// the table changed since the last load or save.
void HighScore_Load();
void HighScore_Save();

// The platform's hooks behind show_image, show_video and show_text and their
// splash forms: this platform shows nothing and reports success.
bool Platform_ShowImage(const char* file);
bool Platform_ShowVideo(const char* file);
bool Platform_ShowText(const char* file);
