// The generated cycles unit's names for a program without whole-function
// code: no rows. A program that links a game's cycles unit (as objects)
// defines both names, and this archive member is then never pulled in.
#include "runtime/cpu/ferrox_dispatch.h"

// Never read: the table has no rows.
const InsnCost g_game_insn_costs[1] = {{0, 0}};
const uint64_t g_game_insn_cost_count = 0;
