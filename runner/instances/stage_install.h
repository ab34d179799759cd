// The frame stages the instance world owns, entered into the frame step's
// stage table.
#pragma once

void Instances_InstallFrameStages();
