// Stand-in for the HD raster recorder's reset (called by VDP init and reset)
// until the recorder exists. Kept apart from the recording stand-ins so a test
// that fakes the reset can still link the renderer. Delete with the stand-ins.
#include "runtime/machine/vdp_internal.h"

void gvdp_hd_reset(void) {}
