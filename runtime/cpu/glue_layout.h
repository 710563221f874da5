// The generated game layout: per-game guest addresses the execution core, the
// runner and the command server read. Defined by the game's generated layout
// unit (tests define their own). Every field 0 means none; addresses are guest
// addresses whose low 16 bits index work RAM where they are used as offsets.
#pragma once

#include <cstdint>

struct GameLayout {
  uint32_t game_mode_addr;          // byte: the game's mode
  uint32_t frame_counter_addr;      // long: the game's frame counter
  uint32_t vblank_flag_addr;        // byte: 0 ends a vblank wait early
  uint32_t vblank_routine_addr;     // word: non-zero enables the vblank-wait hook
  uint32_t resume_stack_top;        // A7 of a restarted fiber; A7 ceiling in vblank waits
  uint32_t second_stack_top;        // equal to resume_stack_top; unread
  uint32_t irq_stack_top;           // A7 of a handler delivered outside an instruction scope
  uint32_t first_object_addr;       // two bytes shown by the frame logs
  uint8_t gameplay_modes[16];       // mode values (AND $7F) that count as gameplay
  uint32_t gameplay_mode_count;
  uint8_t ws_enable;                // runner's own widescreen columns
  uint32_t ws_width_addr;           // word: extra width in pixels
  uint32_t ws_cell_limit;           // 0 = no limit
  uint8_t ws_modes[16];
  uint32_t ws_mode_count;
  uint32_t ws_on_flag_addr;         // byte that must be non-zero
  uint32_t ws_off_word_addr;        // word that must be zero
  uint32_t ws_switch_on_addr;       // byte set to 1 when the width becomes non-zero
};

extern const GameLayout g_game_layout;
