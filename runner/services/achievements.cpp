#include "runner/services/achievements.h"

void Achievement_ProcessQueue() {}

void AchievementCache_Flush() {}
