// The resource families kept with the world's asset tables: paths,
// timelines and object classes. The resource registrar calls them in the
// group's order.
#pragma once

void Function_Path_Register();
void Function_TimeLine_Register();
void Function_Object_Register();
