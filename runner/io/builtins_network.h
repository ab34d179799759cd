// The network builtins, the per-frame poll of every socket and server, and
// the release of every row at shutdown.
#pragma once

// Clears the socket table and registers the seventeen builtins.
void Network_Register();
void Network_Poll();
void Network_FreeAll();
