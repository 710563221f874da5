// The flat harness's game layout (every stack top at $FFFFFE), an archive
// member of its own: a test program that links generated whole-function units
// gets their layout instead.
#include "runtime/cpu/glue_layout.h"
#include "tests/support/test_game.h"

const GameLayout g_game_layout = test_game_layout();
