// Stand-ins until the HD renderer lands (see genesis_hd_stub.h).
#include "runtime/machine/genesis_hd_stub.h"

#include "runtime/state/stub_journal.h"

int genesis_hd_scale(int) { return 1; }
SDL_Renderer* genesis_hd_create_renderer(SDL_Window*, uint32_t) { return nullptr; }
void genesis_hd_gpu_destroy(GenesisHdGpu*) { stub_journal_note("genesis_hd_gpu_destroy"); }
