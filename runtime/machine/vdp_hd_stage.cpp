// The HD recorder's row stage, alone in its file: the renderer's inline span
// path reads and writes it, and tests that stand a fake in for the recorder
// link it without the real recorder (their rows never open it).
#include "runtime/machine/vdp_hd_internal.h"

HdRowStage g_hd_stage;
