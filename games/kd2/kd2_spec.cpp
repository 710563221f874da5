// Game 2's descriptor g_game_spec, with the accepted alternate ROM revision;
// the save-state refusal and the runtime-settings rows are both games'
// (games/common/game_entries.h). The layout is kd2_layout.cpp's, or the
// generated kd2special_layout unit's.
//
// The controller slots reach the runner's controller profiles; the settings,
// runtime-setting, game-UI and input slots reach the adapter's own hooks
// (kd2_ui.cpp); the diagnostic and frame-end slots to the achievement
// session; the video slot to the video producer's table (kd2_video.cpp). An
// empty slot switches its feature off.
#include "games/common/game_entries.h"
#include "games/features/achievement_session.h"
#include "games/features/game_ui_routes.h"
#include "games/kd2/kd2.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/controller_profiles.h"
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
  s.video = &kd2_video;
  s.video_default = "16:9";
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.players = 0;
  s.settings = kd2::settings;
  s.game_mods = vask::game_mods;
  s.snapshot_reason = vask::snapshot_reason;
  s.title = "Vaskorin 2 Special";
  s.region = "NTSC-J (Japan)";
  s.runtime_items = vask::language_items(kd2_language_has_spans());
  s.runtime_item_count = vask::LANGUAGE_ITEM_COUNT;
  s.game_runtime_get = vask::game_runtime_get;
  s.game_runtime_set = vask::game_runtime_set;
  s.game_ui_action = vask::game_ui_action;
  s.title_active = kd2::title_active;
  s.game_ui_open = vask::game_ui_open;
  s.game_ui_active = kd2::game_ui_active;
  s.game_ui_input = vask::game_ui_input;
  s.game_ui_render = kd2::game_ui_render;
  s.diagnostic_session = vask_achievement_session_diagnostic;
  s.controller_prepare = vask_controller_prepare;
  s.controller_mask = vask_controller_mask;
  s.controller_removed = vask_controller_removed;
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
  s.frame_end = vask_achievement_session_frame;
  s.game_input_filter = kd2::game_input_filter;
  s.menu_tick = vask::menu_tick;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
