#include "runner/services/achievements.h"

#include "runner/base/platform_services.h"

void Achievement_ProcessQueue() {}

void AchievementCache_Flush() { Platform_ShutdownAchievements(); }
