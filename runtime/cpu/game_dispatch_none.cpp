// The generated dispatch unit's names for a program without whole-function
// code: no dispatch rows and no hook sites. A program that links a game's
// dispatch unit (as objects) defines all four names, and this archive member
// is then never pulled in; a test with its own table or hook sites does the
// same.
#include "runtime/cpu/ferrox_dispatch.h"

static void no_function(void) {}

// Never read: the table has no rows.
const DispatchEntry s_dispatch_table[1] = {{0, no_function}};

uint32_t game_dispatch_table_size(void) { return 0; }
uint32_t game_dispatch_table_addr(uint32_t) { return 0; }
int game_instruction_hook_site(uint32_t) { return 0; }
