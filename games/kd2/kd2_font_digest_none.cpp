// The font digest of a build without a configured game-2 image: none, so
// the host font is never ready and the English bio and glyph text stay off.
#include "games/kd2/kd2_text_internal.h"

const uint64_t kd2_font_digest = 0;
const int kd2_font_digest_known = 0;
