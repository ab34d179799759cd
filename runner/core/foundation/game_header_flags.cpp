/*
 * Defines the single header-flags record the loader sets and others read.
 */
#include "runner/core/foundation/game_header_flags.h"

GameHeaderFlags g_GameHeaderFlags;
