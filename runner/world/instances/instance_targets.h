// The instance world's entries in the services of the layers below: what
// target numbers name, with and variable access on instances (script
// runtime), object and timeline names in error reports, the path, timeline
// and object tables' part in loading the data file, and the event and alarm
// rows of the miscellaneous builtins. Start-up installs them once, before
// the data file is read.
#pragma once

void Instances_InstallServices();
