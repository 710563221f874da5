// Stand-in until the glyph-text module lands: no text cells are drawn.
#include "games/kd2/kd2_glyph_text_stub.h"

void kd2_glyph_text_observe(uint32_t) {}
