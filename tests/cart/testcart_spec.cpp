// TestcartAOT's descriptor: the end-to-end cartridge's adapter as a game
// program sees it, with the identity of the image computed at build time,
// one alias row (the one-byte variant), title detection over the flag the
// cartridge sets, a resume for restarts of the game fiber, two rows of its own for the in-game menu, its rollback
// part and a controller-removed hook that notes each call in the call
// journal (shutdown calls it for every slot). Built with TESTCART_MENU_HOOKS
// it also fills the menu-tick and the game-UI slots (TestcartAOT_menu); built
// with TESTCART_FIXTURE (testcart_fixture), the frame-begin slot with the
// fixture's frame trace, the SRAM slots (the file name from
// VASK_TESTCART_SRAM_NAME and a line for each SRAM notice), a command row
// "pause" that shadows the built-in one and answers through the command
// server's services, a row "dump_live" that answers with the live work RAM
// and VRAM as hexadecimal text, a row "record_blocks" that fills the crash
// report's block trail, a snapshot refusal while VASK_FAKE_STATES_REFUSED is
// set, and the title detection and the rollback part's save go through the
// fixture. Built with TESTCART_WIDE it fills the
// video slot with a test table (testcart_wide.cpp: TestcartAOT_wide); with
// TESTCART_COLUMNS its game layout offers the runner's own side columns
// (TestcartAOT_columns).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "runtime/state/cmd_server.h"
#include "tests/support/call_journal.h"
#include "tests/cart/e2e_cart.h"
#include "tests/cart/testcart_wide.h"
#include "testcart_identity.h"

#ifdef TESTCART_FIXTURE
// testcart_fixture.cpp: the frame trace, the title detection it may hold
// back and the rollback part's save it may refuse.
void testcart_fixture_frame_begin(uint32_t tick);
int testcart_fixture_title_active(int flag);
size_t testcart_fixture_rb_save(void* buffer, size_t size);
#endif

namespace {

const GameRomAlias kAliases[] = {{"Synthetic Test Cart (variant byte)", TESTCART_ALIAS_CRC32, 0}};

const FerroxRuntimeUiItem kItems[] = {
    {"host.settings", "Settings", "Full Settings", "Open the launcher settings in this game window.", FERROX_RUNTIME_UI_ACTION,
     0, 0, 1, nullptr, 0, nullptr},
    {"vask.quit_game", "System", "Quit Game", "Close this game.", FERROX_RUNTIME_UI_ACTION, 0, 0, 1, nullptr, 0, nullptr},
};

int title_active(void) {
  const int flag = glue_peek16(E2E_RAM_TITLE_FLAG) != 0;
#ifdef TESTCART_FIXTURE
  return testcart_fixture_title_active(flag);
#else
  return flag;
#endif
}

void controller_removed(int32_t) { call_journal_note("controller_removed"); }

#ifdef TESTCART_MENU_HOOKS
// The menu opens with Start held and closes with it; nothing else drives it.
int32_t menu_tick(uint32_t mask, int32_t menu_open, uint64_t, int32_t* blocked) {
  static uint32_t s_previous;
  const uint32_t start = 0x080;
  const int pressed = (mask & start) && !(s_previous & start);
  s_previous = mask;
  if (blocked) *blocked = menu_open ? 1 : 0;
  return pressed ? FERROX_UI_TOGGLE_MENU : -1;
}
int game_ui_open(void) { return 0; }
int game_ui_active(void) { return 0; }
void game_ui_input(int32_t, int32_t, int32_t) {}
void game_ui_render(uint32_t*, int32_t, int32_t, int32_t) {}
#endif

#ifdef TESTCART_FIXTURE
const char* sram_name(void) { return getenv("VASK_TESTCART_SRAM_NAME"); }
// VASK_FAKE_STATES_REFUSED: the game refuses save states, as game 2 does.
const char* snapshot_reason(void) {
  return getenv("VASK_FAKE_STATES_REFUSED") ? "Save states are off in this test." : nullptr;
}
// Byte 1 is the cartridge's frame counter (its SRAM window's first odd byte).
void sram_loaded(const char* path, const uint8_t* bytes, uint32_t size, int32_t flag) {
  fprintf(stderr, "[testcart] sram_loaded %s size=%u flag=%d byte1=%u\n", path, size, flag, size > 1 ? bytes[1] : 0);
}
void sram_flushed(const char* path, const uint8_t* bytes, uint32_t size) {
  fprintf(stderr, "[testcart] sram_flushed %s size=%u byte1=%u\n", path, size, size > 1 ? bytes[1] : 0);
}

// The frame, A7 and the long at the sprite position ($FF0006: X, then Y).
void game_pause(int32_t id, const char*) {
  char reply[160];
  snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":true,\"game\":\"pause\",\"frame\":%u,\"a7\":%u,\"sprite\":%u}", id,
           cmd_server_current_frame(), cmd_server_current_a7(), cmd_server_stack_read32(E2E_RAM_SPRITE_X));
  cmd_send_response(reply);
}
std::string hex_of(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}
void game_dump_live(int32_t id, const char*) {
  const std::string reply = "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"wram\":\"" +
                            hex_of(g_ram, sizeof g_ram) + "\",\"vram\":\"" +
                            hex_of(g_machine.vdp.vram, sizeof g_machine.vdp.vram) + "\"}";
  cmd_send_response(reply.c_str());
}
// Records "count" block transitions in the crash report's trail, at "first"
// and every "step" bytes on (decimal numbers).
uint32_t number_after(const char* line, const char* key) {
  const char* p = strstr(line, key);
  return p ? uint32_t(strtoul(p + strlen(key), nullptr, 10)) : 0;
}
void game_record_blocks(int32_t id, const char* line) {
  const uint32_t first = number_after(line, "\"first\":");
  const uint32_t step = number_after(line, "\"step\":");
  const uint32_t count = number_after(line, "\"count\":");
  for (uint32_t i = 0; i < count; ++i) crash_report_record_block(first + i * step);
  char reply[64];
  snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":true}", id);
  cmd_send_response(reply);
}
const GameCommand kCommands[] = {
    {"pause", game_pause}, {"dump_live", game_dump_live}, {"record_blocks", game_record_blocks}};
#endif

GameSpec make_spec(void) {
  GameSpec s = {};
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.players = 2;
  s.title = "Synthetic Test Cart";
  s.runtime_items = kItems;
  s.runtime_item_count = sizeof kItems / sizeof kItems[0];
  s.title_active = title_active;
  s.controller_removed = controller_removed;
  s.exe_id = "TestcartAOT";
  s.rom_crc32 = TESTCART_ROM_CRC32;
  s.rom_size = TESTCART_ROM_SIZE;
  s.rom_aliases = kAliases;
  s.rom_alias_count = 1;
  s.pacing_default = "accurate";
  s.master_clock_hz = 53693175;
  s.cycles_per_frame = 896040;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.resume = e2e_adapter_resume;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
#ifdef TESTCART_MENU_HOOKS
  s.exe_id = "TestcartAOT_menu";
  s.game_ui_open = game_ui_open;
  s.game_ui_active = game_ui_active;
  s.game_ui_input = game_ui_input;
  s.game_ui_render = game_ui_render;
  s.menu_tick = menu_tick;
#endif
#ifdef TESTCART_WIDE
  s.video = &g_testcart_wide_video;
  s.exe_id = "TestcartAOT_wide";
#endif
#ifdef TESTCART_COLUMNS
  s.exe_id = "TestcartAOT_columns";
#endif
#ifdef TESTCART_FIXTURE
  s.frame_begin = testcart_fixture_frame_begin;
  s.rb_save = testcart_fixture_rb_save;
  s.sram_name = sram_name;
  s.snapshot_reason = snapshot_reason;
  s.sram_loaded = sram_loaded;
  s.sram_flushed = sram_flushed;
  s.commands = kCommands;
  s.command_count = sizeof kCommands / sizeof kCommands[0];
#endif
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();

#ifdef TESTCART_COLUMNS
namespace {

// The runner's side columns offered (eight cells a side at most), enabled
// by the low byte of the title flag (set once start-up is done), their
// margin written to $FF0030 and a notice to $FF0032. With
// VASK_FAKE_COLUMNS_BUSY the title flag's word is the busy word as well: the
// columns are then never drawn and the bars stay.
GameLayout columns_layout(void) {
  GameLayout l = {};
  l.ws_enable = 1;
  l.ws_cell_limit = 8;
  l.ws_on_flag_addr = E2E_RAM_TITLE_FLAG + 1;
  l.ws_width_addr = 0xFF0030;
  l.ws_switch_on_addr = 0xFF0032;
  if (getenv("VASK_FAKE_COLUMNS_BUSY")) l.ws_off_word_addr = E2E_RAM_TITLE_FLAG;
  return l;
}

}  // namespace

const GameLayout g_game_layout = columns_layout();
#else
// No game layout: every field 0 switches its reader off.
const GameLayout g_game_layout = {};
#endif
