// Game 2's descriptor g_game_spec, with the accepted alternate ROM revision.
// The layout is kd2_layout.cpp's, or the generated kd2special_layout unit's.
//
// The slots both games fill alike are filled by games/features/
// shared_slots.h; the settings, title, game-UI and input-filter slots reach
// the adapter's own hooks (kd2_ui.cpp); the video slot the video producer's
// table (kd2_video.cpp). An empty slot switches its feature off.
#include "games/features/shared_slots.h"
#include "games/kd2/kd2.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/game_spec.h"

namespace kd2 {
namespace {

enum : uint32_t {
  MASTER_CLOCK_HZ = 53693175,
  CYCLES_PER_FRAME = 896040,
};

// An image that already carries the English patch passes the identity check.
const GameRomAlias english_prompts_alias[] = {
    {"English gameplay prompts (partial)", kd2_english_crc32, 0},
};

}  // namespace
}  // namespace kd2

int kd2_translated_code_present(void) { return kd2step_module.row_count != 0 ? 1 : 0; }

namespace {
// What retire searches: the ROM code, the work-RAM routine, the RTS at $FF0070.
const StepModule* const kModules[] = {&kd2step_module, &kd2overlay_module};
const StepOperation* const kRows[] = {&vask_kd2_ram_return};
const GlueProgramCode kCode = {kModules, 2, kRows, 1, nullptr, 0};
}  // namespace

const GlueProgramCode* kd2_program_code(void) { return &kCode; }

namespace {

// The step code is valid for one image only: the one the generator
// translated, whose CRC-32 it recorded in the module.
GameSpec make_spec(void) {
  GameSpec s = {};
  vask::fill_shared_slots(&s, kd2_language_has_spans());
  s.video = &kd2_video;
  s.video_default = "16:9";
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.players = 0;
  s.settings = kd2::settings;
  s.title = "Vaskorin 2 Special";
  s.region = "NTSC-J (Japan)";
  s.title_active = kd2::title_active;
  s.game_ui_active = kd2::game_ui_active;
  s.game_ui_render = kd2::game_ui_render;
  s.exe_id = "Vaskorin2AOT";
  s.rom_crc32 = kd2step_module.rom_crc;
  s.rom_size = kd2::ROM_SIZE;
  s.rom_aliases = kd2::english_prompts_alias;
  s.rom_alias_count = kd2_english_crc32 != 0 ? 1 : 0;
  s.pacing_default = "accurate";
  s.master_clock_hz = kd2::MASTER_CLOCK_HZ;
  s.cycles_per_frame = kd2::CYCLES_PER_FRAME;
  s.entry = kd2::entry;
  s.vint = kd2::vint;
  s.hint = kd2::hint;
  s.rb_save = kd2::rb_save;
  s.rb_load = kd2::rb_load;
  s.game_input_filter = kd2::game_input_filter;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
