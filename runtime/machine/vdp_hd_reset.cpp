// gvdp_hd_reset, in a file of its own: tests that count resets with a fake of
// their own still link the real recorder for everything else.
#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_hd_internal.h"

void gvdp_hd_reset(void) { hd_recorder_reset(); }
