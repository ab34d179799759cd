/*
 * Defines the one global flags record that header loading and linking set.
 */
#include "runner/data/game_header_flags.h"

GameHeaderFlags g_GameHeaderFlags;
