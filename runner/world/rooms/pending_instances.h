// The deferred step between the frame's stages: the activation, object and
// depth changes that script code made during a stage, applied once the
// lists the stage walked are no longer being walked.
#pragma once

// Applies the activation changes, the object changes and the depth changes,
// each only when listed, and empties their lists.
void ProcessPendingInstances();
