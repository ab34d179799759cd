// The instance world's entries in the services of the layers below: what
// target numbers name, with and variable access on instances (script
// runtime), object names in error reports, and the object table's part in
// loading the data file, the event and alarm rows of the miscellaneous
// builtins. Start-up installs them once, before the data file
// is read.
#pragma once

void Instances_InstallServices();
