/*
 * Backs the whole 24-bit address space with plain bytes, so that the glue and the interpreter run
 * without a real machine. Bus calls mask the address, count a stray for a byte not listed by
 * put_word, and end in at(), which picks ROM, RAM or the filler between them. Bus writes also go
 * through store(), which logs the address and, while journalling is on, the old byte; undo() and
 * forget_written() work from those logs. Direct use of at(), word() or fill() leaves no trace in
 * them.
 */
#include "tests/cpu/interp_flat.h"

#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "tests/support/test_game.h"

GenesisMachine g_machine;

namespace flat {

namespace {

enum : uint32_t { HOLE_BASE = 0x400000, RAM_BASE = 0xFF0000, SPACE = 0x1000000 };

std::vector<uint8_t> s_hole(RAM_BASE - HOLE_BASE);
std::vector<uint8_t> s_listed(SPACE);

void touch(uint32_t a) {
  a &= 0xFFFFFFu;
  if (s_listed[a]) return;
  if (!track.stray) track.first_stray = a;
  track.stray++;
}

// The old byte is logged before it is overwritten. A stray write is still carried out and does not
// list the address, so a later access counts again.
void store(uint32_t a, uint8_t v) {
  a &= 0xFFFFFFu;
  touch(a);
  uint8_t& b = at(a);
  if (track.journalling) track.journal.push_back({a, b});
  b = v;
  track.written.push_back(a);
}

}  // namespace

Tracking track;
int (*instruction_hook)(uint32_t pc);
int (*dispatch_miss)(uint32_t pc);

uint8_t& at(uint32_t a) {
  a &= 0xFFFFFFu;
  if (a < HOLE_BASE) return g_rom[a];
  if (a >= RAM_BASE) return g_ram[a & 0xFFFFu];
  return s_hole[a - HOLE_BASE];
}

uint16_t word(uint32_t a) { return (uint16_t)((at(a) << 8) | at(a + 1)); }

void put_word(uint32_t a, uint16_t v, bool listed) {
  at(a) = (uint8_t)(v >> 8);
  at(a + 1) = (uint8_t)v;
  if (listed) s_listed[a & 0xFFFFFFu] = s_listed[(a + 1) & 0xFFFFFFu] = 1;
}

void unlist(uint32_t a) { s_listed[a & 0xFFFFFFu] = 0; }

void fill(uint64_t seed) {
  // Xorshift never leaves zero, so the lowest bit is forced on.
  uint64_t x = seed | 1;
  for (uint32_t a = 0; a < SPACE; a += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    for (uint32_t k = 0; k < 8; ++k) at(a + k) = (uint8_t)(x >> (8 * k));
  }
}

void undo(void) {
  // Newest first: a byte changed from 5 to 6 to 7 goes back to 6 and then to 5.
  for (size_t i = track.journal.size(); i-- > 0;) at(track.journal[i].first) = track.journal[i].second;
  track.journal.clear();
}

void forget_written(void) {
  for (uint32_t a : track.written) {
    at(a) = 0;
    s_listed[a] = 0;
  }
  track.written.clear();
}

}  // namespace flat

// ---- The memory map and machine services the glue calls ----------------------

uint32_t gbus_read16(GenesisBus*, uint32_t a) {
  a &= 0xFFFFFEu;
  flat::touch(a);
  flat::touch(a + 1);
  return flat::word(a);
}

uint8_t gbus_read8(GenesisBus*, uint32_t a) {
  flat::touch(a);
  return flat::at(a);
}

void gbus_write16(GenesisBus*, uint32_t a, uint16_t v) {
  a &= 0xFFFFFEu;
  flat::store(a, (uint8_t)(v >> 8));
  flat::store(a + 1, (uint8_t)v);
}

void gbus_write8(GenesisBus*, uint32_t a, uint8_t v) { flat::store(a, v); }

uint32_t gbus_peek16(GenesisBus* bus, uint32_t a) { return gbus_read16(bus, a); }
uint8_t gbus_peek8(GenesisBus* bus, uint32_t a) { return gbus_read8(bus, a); }

uint32_t machine_z80_stamp(void) { return 0; }
uint32_t machine_z80_pc(void) { return 0; }
void gvdp_hd_reset(void) {}

// The spec is const, so it holds this forwarder, and a test can swap flat::instruction_hook at run
// time.
static int t_instruction_hook(uint32_t pc) { return flat::instruction_hook ? flat::instruction_hook(pc) : 0; }
static int t_dispatch_miss(uint32_t pc) { return flat::dispatch_miss ? flat::dispatch_miss(pc) : 0; }

static GameSpec make_spec(void) {
  GameSpec s = test_game_spec("InterpTest", nullptr);
  s.instruction_hook = t_instruction_hook;
  s.dispatch_miss = t_dispatch_miss;
  s.rom_size = flat::kRomSize;
  return s;
}
const GameSpec g_game_spec = make_spec();
