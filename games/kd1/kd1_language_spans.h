// Game 1's language span table, apart from the record so that the hub's
// settings run, which runs no game, asks the same table as the game.
#pragma once

#include <cstdint>

#include "games/common/language_patch.h"

extern const LanguageSpan* const kd1_language_spans;  // null when empty
extern const uint64_t kd1_language_span_count;
// Whether the table has spans, so that English can be had; known before any
// initialiser runs, for the descriptor.
int kd1_language_has_spans(void);
