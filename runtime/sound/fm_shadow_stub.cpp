// Stand-in for the enhanced FM path until it is built: always disarmed, so
// every call is a no-op and the native FM block is never touched.
#include "runtime/sound/fm_shadow.h"

int fm_shadow_init(void) { return 0; }
int fm_shadow_enabled(void) { return 0; }
int fm_shadow_active(void) { return 0; }
void fm_shadow_write(uint8_t, uint8_t) {}
void fm_shadow_advance(uint32_t) {}
void fm_shadow_verify_and_substitute(int16_t*, size_t) {}
void fm_shadow_reset(void) {}
