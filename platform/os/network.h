// Whether the machine has a network connection: some interface other than
// the loopback is up and has an address.
#pragma once

bool PlatNetwork_IsConnected();
// Tests answer for the system; null goes back to asking it.
void PlatNetwork_SetProbe(bool (*probe)());
