// Stand-in for the lookups of a game's generated dispatch unit while no
// whole-function code is linked: a game without hook sites. A program that
// links a dispatch unit (or a test that lists hook sites of its own) defines
// the same name, and this file is then not linked.
#include "runtime/cpu/glue_internal.h"

int game_instruction_hook_site(uint32_t) { return 0; }
