// Game 1's adapter: what the game-1 program's main calls. The descriptor
// itself is g_game_spec (runtime/host/game_spec.h).
#pragma once

// 1 when the program was linked with translated game code (a game-1 image was
// configured), 0 with the empty stand-in modules. The program's first act.
int kd1_translated_code_present(void);
// The step code the program runs, for the core's checks of stored and
// scripted addresses (glue_program_code_set).
struct GlueProgramCode;
const GlueProgramCode* kd1_program_code(void);
