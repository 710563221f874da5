// Game 2's adapter: what its own files and its tests share.
//
// Functions and data, by file:
//   kd2_spec.cpp      g_game_spec and its tables
//   kd2_layout.cpp    g_game_layout of a program without the generated units
//   kd2_run.cpp       entry, retire, vint, hint, main_cpu
//   kd2_language.cpp  kd2_language_image (over kd2_language_spans.h)
//   kd2_rb.cpp        rb_save, rb_load (the blob's game section)
//   kd2_ui.cpp        the settings, game-UI and input hooks
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/common/language_patch.h"
#include "games/kd2/kd2_language_spans.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"


// CRC-32 of the English-patched image, the alias row's; 0 when the build
// knows none (the row then matches nothing and the descriptor counts no
// alias). Defined by the program: configured from VASK_KD2_ENGLISH_CRC, or
// computed at build time from a test image.
extern const uint32_t kd2_english_crc32;

// The language record of the game-2 image: variant 0 the translated image
// (the ROM module's CRC-32), variant 1 the English one (kd2_english_crc32).
// No span table is kept, so no patch can reach variant 1.
extern const LanguageImage kd2_language_image;

namespace kd2 {

enum : uint32_t {
  ROM_SIZE = 0x280000,
  // The game's fixed addresses.
  START_PC = 0x000738,
  VINT_HANDLER = 0x00044A,
  HINT_HANDLER = 0x00068C,
  RAM_RTS = 0xFF0070,
};

// The step CPU's bus table: the core's, over the guest accessors (reads and
// writes with their side effects, fetches peeked, the interrupt acknowledge
// clearing the core's latch and asking for the autovector; no wait, no device
// reset, the user pointer unused).
inline const StepBus& bus = glue_step_bus;

// The main step CPU: initialised by entry and passed to the step main loop
// as retire's argument.
extern StepCpu main_cpu;

// The descriptor's start routine: patches the image's language, sets the
// console version to domestic NTSC and enters the step main loop at $000738.
// Never returns.
[[noreturn]] void entry(void);
// The step main loop's per-instruction hook on the step CPU `user`: feeds the
// observers with the PC of g_cpu, on main_cpu takes a latched interrupt as a
// real exception, then runs the instruction's row. 1 with *cycles set (4 for
// a stopped CPU); 0 after printing the missing-operation line.
int retire(void* user, uint32_t* cycles);
// The descriptor's interrupt routines: the shared runner
// (games/common/step_adapter.h) at $00044A for level 6 and at $00068C for
// level 4, through retire.
void vint(void);
void hint(void);

// The descriptor's "game" section of the machine-state blob (kd2_rb.md): the
// main step CPU's state outside its register block. Null buffer -> size.
enum : size_t { RB_GAME_SECTION = 24 };
size_t rb_save(void* buffer, size_t capacity);
// 1, or 0 and nothing changed for a wrong length or an out-of-range field.
int rb_load(const void* bytes, size_t length);

// ---- kd2_ui.cpp: the descriptor's hooks ---------------------------------------

// Loads game 2's option files beside the settings file (language, display,
// progress folder, achievement profile, Extras with the guide folder under
// the program's folder), then sets game 2's controller and display defaults
// and reads the settings file again so that its values win; last the
// controller profiles.
void settings(const char* settings_path);
// The video producer's title-screen test on g_machine.
int title_active(void);
// 1 while Extras is open, achievements show (list or toast) or a
// saved-progress prompt shows.
int game_ui_active(void);
// Draws the saved-progress prompt (kind 2: the ending's save prompt), then
// the achievements, then Extras, into the ARGB frame (pitch in bytes).
void game_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// Port 0 or 1's pad bits through saved progress.
uint16_t game_input_filter(int32_t port, uint16_t pad_bits);

}  // namespace kd2
