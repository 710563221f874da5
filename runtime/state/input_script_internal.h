// Input scripts: the directive record and what the module's tests read.
#pragma once

#include <cstdint>

#include "runtime/state/input_script.h"

enum : int32_t {
  INPUT_SCRIPT_MAX_DIRECTIVES = 4096,
  INPUT_SCRIPT_PLAYERS = 6,
  INPUT_SCRIPT_PATH = 260,      // path bytes with the NUL
  INPUT_SCRIPT_LINE_MAX = 255,  // characters of a line without its ending
};

// Directive kinds, in keyword order (PLAYER takes no slot).
enum InputScriptKind : int32_t {
  ISK_WAIT = 0,
  ISK_HOLD = 1,
  ISK_RELEASE = 2,
  ISK_PRESS = 3,
  ISK_ASSERT_RAM8 = 4,
  ISK_WAIT_RAM8 = 5,
  ISK_ASSERT_RAM16 = 6,
  ISK_WAIT_RAM16 = 7,
  ISK_WRITE_RAM8 = 8,
  ISK_WRITE_RAM16 = 9,
  ISK_WRITE_RAM32 = 10,
  ISK_WRITE_CPU_A7 = 11,
  ISK_RESTART_GAME = 12,
  ISK_SCREENSHOT = 13,
  ISK_SAVE_STATE = 14,
  ISK_LOAD_STATE = 15,
  ISK_DUMP_RAM = 16,
  ISK_DUMP_VRAM = 17,
  ISK_EXIT = 18,
};

struct InputScriptDirective {
  int32_t kind;                    // InputScriptKind
  uint32_t arg0;                   // frames, player index 0-5, guest address or exit code
  uint32_t arg1;                   // value, or PRESS's duration
  uint8_t buttons;                 // GenesisPadBits low byte
  int32_t line;                    // source line, 1-based
  char path[INPUT_SCRIPT_PATH];    // NUL-terminated
};

// The directives of the last load, in file order; *count of them.
const InputScriptDirective* input_script_directives(int32_t* count);
