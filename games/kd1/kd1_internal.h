// Game 1's adapter: what its own files and its tests share.
//
// Functions and data, by file:
//   kd1_spec.cpp      g_game_spec, g_game_layout, kd1_aliases
//   kd1_run.cpp       entry, retire, vint, hint, main_cpu, the title and
//                     navigation records, title_cursor, push_title_menu,
//                     report_navigation
//   kd1_hooks.cpp     settings, game_input_filter, game_ui_render,
//                     game_ui_active, title_active
//   kd1_language.cpp  kd1_language_image (over kd1_language_spans.h)
//   (build tree)      kd1_language_sha256 (kd1_sha256.cmake)
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/common/language_patch.h"
#include "games/kd1/kd1_language_spans.h"
#include "runtime/cpu/glue.h"
#include "games/kd1/kd1_password_nav.h"
#include "games/kd1/kd1_title_menu.h"
#include "runtime/cpu/step_cpu.h"

struct GameRomAlias;

namespace kd1 {

enum : uint32_t {
  ROM_SIZE = 0x100000,
  GAME_NUMBER = 1,
  LANGUAGE_VARIANTS = 6,
  ALIAS_ROWS = 5,
  // The game's fixed addresses.
  START_PC = 0x000200,
  VINT_HANDLER = 0x000312,
  HINT_HANDLER = 0x000340,
  LZ_ROUTINE = 0x009828,
};

// The step CPU's bus table: the core's, over the guest accessors.
inline const StepBus& bus = glue_step_bus;

// The main step CPU: initialised by entry and passed to the step main loop
// as retire's argument.
extern StepCpu main_cpu;

// The level navigation and the host title-menu item (reset by entry).
extern PasswordNav password_nav;
extern TitleMenu title_menu;
// Set when the game's title menu was entered ($01CB30); set when its cursor
// routine ran after that (the menu is settled); both cleared where the game
// leaves the menu.
extern uint32_t native_title_entered;
extern uint32_t native_title_mature;

// The game's title-menu cursor word ($FF00FE).
uint32_t title_cursor(void);
// Hands the title menu's selection (or -1) and modal flag to the producer.
void push_title_menu(void);
// Reports a new navigation state: a non-zero one to saved progress (6..8 as
// a failure) and as "[level-nav] ..." on standard error.
void report_navigation(void);

// The descriptor's start routine: patches the image's language, hands saved
// progress the accepted identities, sets the console version to domestic
// NTSC and enters the step main loop at $000200. Never returns.
[[noreturn]] void entry(void);
// The step main loop's per-instruction hook on the step CPU `user`: feeds the
// achievement, progress and video observers with the PC of g_cpu, on main_cpu
// takes a latched interrupt as a real exception, then runs the instruction's
// row from kd1step, else from kd1jp. 1 with *cycles set (4 for a stopped
// CPU); 0 after printing why.
int retire(void* user, uint32_t* cycles);
// The descriptor's interrupt routines: the shared runner
// (games/common/step_adapter.h) at $000312 for level 6 and at $000340 for
// level 4, through retire.
void vint(void);
void hint(void);

// The descriptor's hooks (kd1_hooks.cpp).
void settings(const char* settings_path);
uint16_t game_input_filter(int32_t port, uint16_t buttons);
void game_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
int game_ui_active(void);
int title_active(void);

// The accepted alternate revisions the build knows, in their fixed order
// (only rows with a known CRC-32 are listed).
struct AliasTable {
  GameRomAlias* rows;
  uint64_t count;
};
extern const AliasTable kd1_aliases;

}  // namespace kd1

// The language record of the game-1 image: six variants; variant 2 the
// translated image (the kd1step module's CRC-32), variant 0 the Japanese
// original (kd1jp's, 0 without a Japanese image); the others' CRC-32s are not
// known here. No span table is kept, so no patch changes the image.
extern const LanguageImage kd1_language_image;

// SHA-256 of each configured image (64 lowercase hexadecimal digits): the
// translated image's, then the Japanese image's; the rest null. Made at build
// time from the images (kd1_sha256.cmake); count the texts present.
extern const char* const kd1_language_sha256[kd1::LANGUAGE_VARIANTS];
extern const uint32_t kd1_language_sha256_count;
