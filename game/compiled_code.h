// The compiled game's link record: its scripts, event handlers and
// struct constructors with the variable and function names they use.
#pragma once

struct VSLLinkRecord;

void LinkCompiledCode(VSLLinkRecord* record);
