// Game 1's descriptor g_game_spec and layout g_game_layout, with the accepted
// alternate ROM revisions. The slots both games fill alike are filled by
// games/features/shared_slots.h; an empty slot switches its feature off.
#include "games/features/shared_slots.h"
#include "games/kd1/kd1.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_video.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/game_spec.h"

namespace kd1 {
namespace {

enum : uint32_t {
  STACK_TOP = 0xFFFFFE,
  MASTER_CLOCK_HZ = 53693175,
  CYCLES_PER_FRAME = 896040,
};

// In the table's fixed order; the CRC-32s are those of the dumps the build
// has images of (0: not known here).
const char* const kAliasLabels[ALIAS_ROWS] = {
    "Japanese original",
    "English text repairs (partial)",
    "English v0.2 map-label repairs (partial)",
    "English previous text repairs (partial)",
    "English speech repairs (partial)",
};

GameRomAlias alias_rows[ALIAS_ROWS];

// Only known rows are listed: a CRC-32 of 0 would accept nothing real.
AliasTable make_aliases(void) {
  const uint32_t crcs[ALIAS_ROWS] = {kd1jp_module.rom_crc, 0, 0, 0, 0};
  uint64_t count = 0;
  for (uint32_t i = 0; i < ALIAS_ROWS; ++i)
    if (crcs[i] != 0) alias_rows[count++] = {kAliasLabels[i], crcs[i], 0};
  return {alias_rows, count};
}

}  // namespace

const AliasTable kd1_aliases = make_aliases();

}  // namespace kd1

int kd1_translated_code_present(void) { return kd1step_module.row_count != 0 ? 1 : 0; }

namespace {
// What retire searches: the reference image's rows, then the Japanese ones.
const StepModule* const kModules[] = {&kd1step_module, &kd1jp_module};
const GlueProgramCode kCode = {kModules, 2, nullptr, 0, nullptr, 0};
}  // namespace

const GlueProgramCode* kd1_program_code(void) { return &kCode; }

namespace {

// The step code is valid for one image only: the one the generator
// translated, whose CRC-32 it recorded in the module.
GameSpec make_spec(void) {
  GameSpec s = {};
  vask::fill_shared_slots(&s, kd1_language_has_spans());
  s.video = &kd1_video;
  s.video_default = "16:9";
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.players = 0;
  s.settings = kd1::settings;
  s.title = "Vaskorin";
  s.region = "NTSC-J (Japan)";
  s.title_active = kd1::title_active;
  s.game_ui_active = kd1::game_ui_active;
  s.game_ui_render = kd1::game_ui_render;
  s.exe_id = "Vaskorin1AOT";
  s.rom_crc32 = kd1step_module.rom_crc;
  s.rom_size = kd1::ROM_SIZE;
  s.rom_aliases = kd1::kd1_aliases.count ? kd1::kd1_aliases.rows : nullptr;
  s.rom_alias_count = kd1::kd1_aliases.count;
  s.pacing_default = "accurate";
  s.master_clock_hz = kd1::MASTER_CLOCK_HZ;
  s.cycles_per_frame = kd1::CYCLES_PER_FRAME;
  s.entry = kd1::entry;
  s.vint = kd1::vint;
  s.hint = kd1::hint;
  s.game_input_filter = kd1::game_input_filter;
  return s;
}

// No mode byte, frame counter or widescreen columns; every stack top at the
// top word of work RAM.
GameLayout make_layout(void) {
  GameLayout l = {};
  l.resume_stack_top = kd1::STACK_TOP;
  l.second_stack_top = kd1::STACK_TOP;
  l.irq_stack_top = kd1::STACK_TOP;
  return l;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = make_layout();
