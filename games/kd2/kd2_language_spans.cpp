// Game 2's language span table.
//
// The spans and their two payloads are game text: the Japanese bytes are the
// player's own image, the English ones a translation made from it. Neither is
// kept in this repository, so the table is empty and English is out of
// reach: the entry tries no patch and the image runs in its own language,
// which the language store takes as the choice. Should a table come, the
// Japanese payload is cut from the player's image at build time into the
// build tree, never committed.
#include "games/kd2/kd2_language_spans.h"

const LanguageSpan* const kd2_language_spans = nullptr;
const uint64_t kd2_language_span_count = 0;

int kd2_language_has_spans(void) { return kd2_language_span_count != 0 ? 1 : 0; }
