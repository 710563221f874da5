// Stand-ins for the whole-function runtime, which is not part of this build
// yet: the tail-frame chain (saved by "exec"), the force-interpreter switch
// and the descriptor's instruction hook. Its own module replaces this file
// under the same names.
#include <cstdio>
#include <cstdlib>

#include "runtime/cpu/glue_internal.h"
#include "runtime/host/game_spec.h"

static TailFrame* g_ferrox_native_frame;

uint32_t g_split_sp_popped;
uint32_t s_in_floor;

TailFrame* ferrox_tail_frame_get(void) { return g_ferrox_native_frame; }

void ferrox_tail_frame_set(TailFrame* frame) { g_ferrox_native_frame = frame; }

void ferrox_tail_frame_walk(void (*visit)(uint32_t pending, uint32_t target, void* user), void* user) {
  if (!visit) return;
  for (TailFrame* f = g_ferrox_native_frame; f; f = f->outer) visit(f->pending, f->target, user);
}

// No whole-function code is linked: every address is a dispatch miss.
TailFrame* ferrox_call_addr(uint32_t address) {
  fprintf(stderr, "dispatch miss: $%06X (frame %llu)\n", address & 0xFFFFFFu, (unsigned long long)g_frame_count);
  return g_ferrox_native_frame;
}

int genesis_force_interp(void) {
  static int cached = -1;
  if (cached < 0) {
    const char* v = getenv("GENESIS_FORCE_INTERP");
    cached = (v && v[0] && v[0] != '0') ? 1 : 0;
    if (cached) fprintf(stderr, "[FORCE_INTERP] enabled \xE2\x80\x94 m68k_interp drives the game\n");
  }
  return cached;
}

int genesis_game_instruction_hook(uint32_t pc) {
  return g_game_spec.instruction_hook ? g_game_spec.instruction_hook(pc) : 0;
}
