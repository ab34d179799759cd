// The header lines of an HTTP request, made from a script's ds_map.
#pragma once

#include <cstdint>

// "Name: value\r\n" for each pair of the map in its iteration order, keys
// and values as builtin arguments read them; the empty text for an id that
// names no map. A "Content-Length" pair is written as *body_length (the
// body's bytes) clamped by its value to 0..*body_length, and *body_length
// becomes that. Null (a request the caller refuses) when a name or value
// holds CR or LF, which would add lines of the script's choosing, or a
// name is empty or holds ':'. The caller frees the text with MM_Free.
char* Http_BuildHeaderText(int32_t map_id, int32_t* body_length);
