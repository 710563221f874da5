// The enhanced FM path as it was before it was built: always disarmed, every
// call a no-op. Linked into cart_run_disarmed in place of the real module, so
// that a process comparison shows the real module disarmed changes nothing.
#include "runtime/sound/fm_shadow.h"

int fm_shadow_init(void) { return 0; }
int fm_shadow_enabled(void) { return 0; }
int fm_shadow_active(void) { return 0; }
void fm_shadow_write(uint8_t, uint8_t) {}
void fm_shadow_advance(uint32_t) {}
void fm_shadow_verify_and_substitute(int16_t*, size_t) {}
void fm_shadow_reset(void) {}
void fm_shadow_take_native(const uint8_t*, size_t, uint32_t) {}
