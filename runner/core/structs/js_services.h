// The struct runtime's entries in the services of the layers below it (the
// number, text call and dispose call of objects; the exception struct of
// runtime errors) and its prototypes, registered with the collector as
// permanent objects. Start-up installs them once, before any script runs.
#pragma once

void JS_InstallServices();
// The struct runtime's state back to its start: no prototypes, no global
// object or scope, no exception unwinding, no unhandled-exception handler,
// return code 0.
void JS_ResetState();
