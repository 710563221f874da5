/*
 * Supplies the machine, game descriptor and layout that the glue is linked against, and records
 * what the glue does with them. Bus calls from the glue arrive in the gbus functions, which take
 * their data from one shared decoder and note each access for the tests to check. Game hooks go
 * through fixed functions to pointers that a test may change at any time. A test calls start first
 * and sets its hooks afterwards, because start clears them, and ends with stop.
 */
#include "tests/cpu/glue_fake.h"

#include <cstring>

#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"
#include "tests/support/test_game.h"

GenesisMachine g_machine;

namespace gt {

std::vector<MapAccess> map_log;
uint64_t map_reads;
uint64_t map_peeks;
uint32_t z80_stamp;
int hd_resets;
void (*entry)(void);
void (*vint)(void);
void (*hint)(void);
void (*resume)(uint32_t);
void (*vblank_wait)(void);
uint32_t divisor = 1;

// Big-endian vectors as the 68000 reads them. The initialiser lists eight bytes and the language
// zeroes the other eight.
const uint8_t rom_image[16] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};

// The descriptor is constant and holds this function, so the test's pointer is looked up at each
// call. With no pointer set the entry simply returns, which the glue treats as a game that ended
// unexpectedly.
static void t_entry(void) {
  if (entry) entry();
}
static void t_vint(void) {
  if (vint) vint();
}
static void t_hint(void) {
  if (hint) hint();
}
static void t_resume(uint32_t pc) {
  if (resume) resume(pc);
}
static void t_vblank_wait(void) {
  if (vblank_wait) vblank_wait();
}
// Ignores its argument and reads the variable at each call, so a test can change the divisor
// between two chunks.
static uint32_t t_chunk(uint32_t) { return divisor; }

static uint16_t decode_read(uint32_t a) {
  // Clears bit 0 and cuts the address to 24 bits. The result is the whole aligned word, from which
  // the byte readers pick their half.
  a &= 0xFFFFFEu;
  if (a < GLUE_ROM_SIZE) return (uint16_t)((g_rom[a] << 8) | g_rom[a + 1]);
  if (a >= 0xFF0000u) return (uint16_t)((g_ram[a & 0xFFFF] << 8) | g_ram[(a + 1) & 0xFFFF]);
  // Matches $A00000-$A01FFF. An address such as $A04000 has bit 14 set and falls through to $FFFF.
  if ((a & 0xFF0000u) == 0xA00000u && (a & 0xE000u) == 0) {
    const uint8_t* z = g_machine.bus_io.z80_ram;
    return (uint16_t)((z[a & 0x1FFF] << 8) | z[(a + 1) & 0x1FFF]);
  }
  return 0xFFFF;
}

// Needed before every test because the glue keeps its state in globals that outlive a test. The
// ROM buffer is not touched here.
void reset_all(void) {
  map_log.clear();
  map_reads = map_peeks = 0;
  z80_stamp = 0;
  hd_resets = 0;
  entry = nullptr;
  vint = hint = nullptr;
  resume = nullptr;
  vblank_wait = nullptr;
  divisor = 1;
  memset(&g_machine, 0, sizeof g_machine);
  memset(g_ram, 0, sizeof g_ram);
  memset(&g_cpu, 0, sizeof g_cpu);

  g_native_insn_count = 0;
  g_cycle_accumulator = 0;
  // A few variables start at something other than zero: this threshold, the pacing mode, the cycle
  // divisor and the pointer to the pending RTE flag.
  g_vblank_threshold = GLUE_VBLANK_THRESHOLD;
  g_audio_cycle_counter = 0;
  g_frame_count = 0;
  g_native_register_budget = 0;
  g_hybrid_cycle_counter = 0;
  g_chunk_yield_count = 0;
  g_68k_stamp_rebase = 0;
  g_pace_snap = GluePaceSnap{};
  g_controller1_buttons = g_controller2_buttons = 0;
  g_early_return = 0;
  g_ws_margin = 0;
  g_pacing_mode = 1;
  g_mem_write_trace_fn = nullptr;
  s_io_log_enabled = 0;
  s_io_log_count = 0;
  g_spin_yields = g_z80poll_yields = g_z80poll_fallback_hits = 0;

  s_game_fiber_resume_pc = 0;
  s_yield_site = 0;
  s_chunk_running = 0;
  s_irq_native_active = 0;
  s_chunk_cycles = 0;
  s_chunk_remaining = 0;
  s_chunk_audio_mark = 0;
  s_cycle_divisor = 1;
  s_main_cpu_clock = 0;
  s_main_cpu_stalls = 0;
  s_irq_cycle_debt = 0;
  s_irq_cycle_debt_level = 0;
  s_game_yielded_vblank = 0;
  s_state_requested = 0;
  s_state_parked = 0;
  s_vblank_fired_this_frame = 0;
  s_vblank_executed_this_frame = 0;
  s_watchdog_counter = 0;

  memset(s_bus_ring, 0, sizeof s_bus_ring);
  s_bus_ring_total = 0;
  s_spin_addr = s_spin_count = 0;
  s_z80poll_last_addr = s_z80poll_streak = 0;

  s_own_vint_latched = s_own_hint_latched = 0;
  s_pending_irq = 0;
  s_irq_in_progress = 0;
  s_native_full_program = 0;
  s_native_pc_scope = 0;
  s_native_instruction_open = 0;
  s_native_vblank_completed = 0;
  s_rte_real = s_rte_dummy = 0;
  // Points back at the real flag, so that a target left over from an earlier test does not carry
  // over.
  g_rte_pending_ptr = &s_rte_real;
  g_split_sp_popped = 0;
  s_in_floor = 0;
  ferrox_tail_frame_set(nullptr);
}

int start(void) {
  // The reset has to come first, since it would wipe out whatever glue_init sets up.
  reset_all();
  return glue_init(rom_image, sizeof rom_image);
}

void stop(void) { glue_shutdown(); }

}  // namespace gt

// ---- Neighbours the glue calls ---------------------------------------------

uint32_t gbus_read16(GenesisBus*, uint32_t address) {
  gt::map_reads += 1;
  uint16_t v = gt::decode_read(address);
  // The address is logged as it arrived, before the decoder masks it, so a test can tell whether
  // the glue did its own masking.
  gt::map_log.push_back({'r', address, v});
  return v;
}

uint8_t gbus_read8(GenesisBus*, uint32_t address) {
  gt::map_reads += 1;
  uint16_t w = gt::decode_read(address);
  // Big-endian order: an even address is the high half of the word, an odd one the low half.
  uint8_t v = (address & 1) ? (uint8_t)w : (uint8_t)(w >> 8);
  gt::map_log.push_back({'b', address, v});
  return v;
}

void gbus_write16(GenesisBus*, uint32_t address, uint16_t value) {
  gt::map_log.push_back({'w', address, value});
  // Writes below work RAM are logged but change nothing, Z80 RAM included. A byte that does appear
  // there was stored by the glue directly.
  if (address >= 0xFF0000u) {
    g_ram[address & 0xFFFF] = (uint8_t)(value >> 8);
    g_ram[(address + 1) & 0xFFFF] = (uint8_t)value;
  }
}

void gbus_write8(GenesisBus*, uint32_t address, uint8_t value) {
  gt::map_log.push_back({'B', address, value});
  if (address >= 0xFF0000u) g_ram[address & 0xFFFF] = value;
}

uint32_t gbus_peek16(GenesisBus*, uint32_t address) {
  // Counted apart from the reads and left out of the log, so a test can prove that a peek caused
  // no ordinary access.
  gt::map_peeks += 1;
  return gt::decode_read(address);
}

uint8_t gbus_peek8(GenesisBus*, uint32_t address) {
  gt::map_peeks += 1;
  uint16_t w = gt::decode_read(address);
  return (address & 1) ? (uint8_t)w : (uint8_t)(w >> 8);
}

uint32_t machine_z80_stamp(void) { return gt::z80_stamp; }
// A fixed, recognisable value that the instruction watchdog test looks for in the diagnostic line.
uint32_t machine_z80_pc(void) { return 0x0123; }
void gvdp_hd_reset(void) { gt::hd_resets += 1; }

// ---- Test descriptor and layout ---------------------------------------------

static GameSpec make_spec(void) {
  // Starts from the shared test descriptor and replaces the hooks these tests drive; the other
  // fields keep their defaults.
  GameSpec s = test_game_spec("GlueTest", gt::t_entry);
  s.title = "Glue Test";
  s.vint = gt::t_vint;
  s.hint = gt::t_hint;
  s.resume = gt::t_resume;
  s.vblank_wait = gt::t_vblank_wait;
  s.chunk_runner = gt::t_chunk;
  return s;
}
const GameSpec g_game_spec = make_spec();

static GameLayout make_layout(void) {
  GameLayout l = test_game_layout();
  l.vblank_routine_addr = gt::kVblankRoutine;
  l.game_mode_addr = gt::kGameMode;
  l.frame_counter_addr = gt::kFrameCounter;
  l.vblank_flag_addr = gt::kVblankFlag;
  l.first_object_addr = gt::kFirstObject;
  return l;
}
const GameLayout g_game_layout = make_layout();
