// The sequence system's entries in the world's service tables (removing the
// sequence instance of a layer element that goes, emptying the tables at
// shutdown) and its readers of the ACRV and SEQN chunks.
#pragma once

void Sequences_InstallServices();
// Every table, list and counter of the sequence system back to its start
// (tests); objects still alive are left to the collector.
void Sequences_Reset();
