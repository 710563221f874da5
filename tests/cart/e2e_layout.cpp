// The game layout of cart_run, the end-to-end tests and the benchmark: none,
// every field 0 switches its reader off. A program that links the
// cartridge's generated whole-function units takes their layout instead (this
// archive member is then never pulled in).
#include "runtime/cpu/glue_layout.h"

const GameLayout g_game_layout = {};
