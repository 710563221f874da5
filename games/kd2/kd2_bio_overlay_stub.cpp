// Stand-in until the bio-overlay module lands: no overlay is drawn.
#include "games/kd2/kd2_bio_overlay_stub.h"

void kd2_bio_overlay_observe(uint32_t) {}

void kd2_bio_overlay_reset(void) {}

void kd2_bio_overlay_row(const GenesisVdp*, int32_t, uint32_t*, int32_t, int32_t) {}

void kd2_bio_overlay_scanline(const GenesisVdp*, int32_t, uint32_t*, int32_t) {}
