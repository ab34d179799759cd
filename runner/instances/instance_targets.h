// The instance world's entries in the services of the layers below: what
// target numbers name, with and variable access on instances (script
// runtime), object and timeline names in error reports, and the path,
// timeline and object tables' part in loading the data file. Start-up installs them once, before the data file
// is read.
#pragma once

void Instances_InstallServices();
