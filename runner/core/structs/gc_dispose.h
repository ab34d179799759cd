// The "dispose" call of plain structs that the collector makes before it
// frees them (object runtime only); the collector reaches both through its
// object services.
#pragma once

struct RValue;
class KKObjectBase;

// The callable "dispose" member of a plain struct (through its prototype
// chain), or unset: also unset unless the object runtime is on, the struct
// has no slot array and its "dispose" has not been called yet.
void KKObjectBase_GetDisposeMethod(RValue* out, KKObjectBase* object);
// Calls a plain struct's "dispose" when it has a callable one and sets its
// dispose-called flag; true when it was called.
bool GC_CallDispose(KKObjectBase* object);
