// The room family of the resource builtins: queries and edits of the room
// table's template rooms.
#pragma once

void Function_Room_Register();
