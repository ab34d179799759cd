// The external-call rows of the Misc group (only while the Steam flag is
// clear) and its extension_get_string row.
#pragma once

void External_RegisterFunctions();
void External_RegisterOptionFunctions();
