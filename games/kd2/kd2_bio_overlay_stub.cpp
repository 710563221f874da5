// Stand-in until the bio-overlay module lands: no overlay is drawn.
#include "games/kd2/kd2_bio_overlay_stub.h"

void kd2_bio_overlay_observe(uint32_t) {}
