// Game 1's language span table.
//
// The spans and their payloads are game text: the bytes every revision of the
// image holds in its text spans. None is kept in this repository, so the
// table is empty and the entry tries no patch: the image runs in its own
// language (English only for variant 1's image).
#include "games/kd1/kd1_language_spans.h"

const LanguageSpan* const kd1_language_spans = nullptr;
const uint64_t kd1_language_span_count = 0;

int kd1_language_has_spans(void) { return kd1_language_span_count != 0 ? 1 : 0; }
