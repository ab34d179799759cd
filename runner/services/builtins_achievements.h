// The achievement, cloud, advertising and analytics rows of the "Vael.."
// group.
#pragma once

void Platform_RegisterAchievementFunctions();
