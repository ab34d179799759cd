// The instance rows, first of the game group ("Game..").
#pragma once

void Function_Instance_Register();
