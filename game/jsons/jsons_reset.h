// The library's once-flags: each constructor stores its static methods on
// the first construction of a run. A new game (and each test) starts with
// new static structs, so the flags start over with it.
#pragma once

void Jsons_Reset();
void JsonStruct_Reset();
