// The camera and view builtins (camera_create ... view_set_surface_id).
#pragma once

void Camera_RegisterFunctions();
