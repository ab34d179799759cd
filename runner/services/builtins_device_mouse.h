// The device-mouse rows of the "Vael.." group.
#pragma once

void Platform_RegisterDeviceMouseFunctions();
