// The instance world's entries in the script runtime's target services:
// what target numbers name, with and variable access on instances. Start-up
// installs them once, before any script runs.
#pragma once

void Instances_InstallServices();
