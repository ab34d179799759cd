// The frame stages the instance world owns, registered with the frame step.
#pragma once

void World_RegisterFrameStages();
