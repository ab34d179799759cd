// The resource group's families kept with the world's asset tables:
// paths, timelines and object classes.
#pragma once

void Function_Path_Register();
void Function_TimeLine_Register();
void Function_Object_Register();
