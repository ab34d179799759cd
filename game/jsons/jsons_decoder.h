// What the decoder's functions share: the parse state's members and the
// script `<=` of their loops.
#pragma once

struct RValue;

const RValue* JsonsState_Text(const RValue* state);
const RValue* JsonsState_Pos(const RValue* state);
void JsonsState_SetPos(const RValue* state, const RValue* position);

bool Jsons_LessOrEqual(const RValue* a, const RValue* b);
// Whether the whitespace test holds for a character below 128 (the set's
// only members there are 9 to 13 and 32).
bool Jsons_IsAsciiWhitespace(char c);
