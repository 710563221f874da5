// Stand-ins for the HD raster recorder's recording calls until the recorder
// exists: recording is never active, so the renderer produces no spans, and
// every call does nothing. Delete this file when the recorder lands.
#include "runtime/machine/vdp_render_internal.h"

int g_gvdp_hd_capture_active = 0;

void gvdp_hd_begin_row(const GenesisVdp*, int, int, int, int, int, int, int, int) {}
void gvdp_hd_set_diagnostic(int, uint32_t, uint32_t) {}
void gvdp_hd_emit(int, int, int, uint32_t, int, int, int, int, int) {}
void gvdp_hd_operator(int, int, int) {}
void gvdp_hd_end_row(void) {}
void gvdp_hd_ineligible(void) {}
