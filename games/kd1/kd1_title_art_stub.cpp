// Stand-in until the title art lands: no logo, no title art, never identified.
#include "games/kd1/kd1_title_art_stub.h"

int kd1_original_title_render(const GenesisVdp*, uint32_t*, int32_t, int32_t, int32_t, int, int) { return 0; }

int kd1_original_title_active(const GenesisVdp*, int, int) { return 0; }

void kd1_title_art_geometry(int32_t, int32_t, int32_t) {}

int kd1_title_art_identified(const GenesisVdp*) { return 0; }

uint32_t kd1_title_art_background_pixel(const GenesisVdp*, int32_t, int32_t) { return 0; }

void kd1_title_art_row(const GenesisVdp*, int32_t, uint32_t*, int32_t, int32_t, int) {}
