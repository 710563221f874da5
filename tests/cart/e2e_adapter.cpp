// The end-to-end cartridge's game adapter, shaped like a game's: the start
// routine that enters the step main loop, the per-instruction retire hook
// over the cartridge's two step modules (ROM code and the routine the
// cartridge copies into work RAM) through the games' own retire step and
// interrupt runner (glue_retire.h). The step CPUs use the core's bus table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/compiler.h"
#include "runtime/cpu/glue_mainloop.h"
#include "runtime/cpu/glue_retire.h"
#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"

extern const StepModule gamestep_module;  // ROM code, $200-$5FFF
extern const StepModule gameram_module;   // the work-RAM routine at $FF8000
extern const uint32_t gamestep_starts[];  // the instruction starts of its ROM code
extern const uint64_t gamestep_start_count;

namespace {

enum : uint32_t {
  VECTOR_LEVEL4 = 0x70,
  VECTOR_LEVEL6 = 0x78,
};

StepCpu s_main_cpu;
int s_cached_lookup = 1;
// 1 when the ROM module passed m68k_step_module_valid at start: it then has
// no row outside its span, and a pc there (the work-RAM routine) need not be
// searched for in it.
int s_rom_module_valid;
// VASK_E2E_MISS_FRAME=n: from serviced frame n on, the main CPU's retire
// finds no row (a forced step-code miss); 0 never.
uint64_t s_miss_frame;
// 1 when the lookup is cached, the ROM module valid and no miss is forced.
int s_plain_run;

// The cartridge's lookup: ROM code, then the routine in work RAM.
inline int run_instruction(StepCpu* cpu) {
  const uint32_t rom_offset = cpu->pc - gamestep_module.code_base;
  int result = STEP_NOT_HANDLED;
  if (s_plain_run) [[likely]] {
    // The usual run: the lookup cache, a valid ROM module, no forced miss.
    if (rom_offset < gamestep_module.code_size || cpu->jump) result = vask_step_cached(cpu, &gamestep_module);
    if (result == STEP_NOT_HANDLED) result = vask_step_cached(cpu, &gameram_module);
  } else if (!(s_miss_frame && g_frame_count >= s_miss_frame && cpu == &s_main_cpu)) {
    if (!s_rom_module_valid || rom_offset < gamestep_module.code_size || cpu->jump)
      result = vask_step_lookup_execute(cpu, &gamestep_module, !s_cached_lookup);
    if (result == STEP_NOT_HANDLED) result = vask_step_lookup_execute(cpu, &gameram_module, !s_cached_lookup);
  }
  return result;
}

// Inline into the step main loop (with the main CPU) and the interrupt
// runner. Nothing observes the cartridge's PCs: a stopped main CPU is quiet.
VASK_ALWAYS_INLINE inline int retire(void* user, uint32_t* cycles) {
  return glue_retire_step(static_cast<StepCpu*>(user), &s_main_cpu, cycles, [] { return true; }, run_instruction);
}

// Only used when the core delivers an interrupt natively (never while the
// step main loop runs).
void vint(void) { glue_retire_interrupt(glue_peek32(VECTOR_LEVEL6), 6, retire, &s_main_cpu); }
void hint(void) { glue_retire_interrupt(glue_peek32(VECTOR_LEVEL4), 4, retire, &s_main_cpu); }

[[noreturn]] void run_from(uint32_t pc) {
  s_cached_lookup = vask_step_lookup_binary_from_env() ? 0 : 1;
  s_rom_module_valid = m68k_step_module_valid(&gamestep_module);
  const char* miss = getenv("VASK_E2E_MISS_FRAME");
  s_miss_frame = miss ? strtoull(miss, nullptr, 10) : 0;
  s_plain_run = s_cached_lookup && s_rom_module_valid && s_miss_frame == 0;
  glue_retire_start();
  vask_step_cache_clear();
  vask_step_cache_fixed_code(glue_step_fixed_code);
  m68k_step_init(&s_main_cpu, &glue_step_bus, nullptr);
  m68k_step_code_span(&s_main_cpu, glue_step_code_span);
  genesis_native_mainloop_with(pc, [](uint32_t* cycles) { return retire(&s_main_cpu, cycles); });
}

// The cartridge starts where its reset vector points.
[[noreturn]] void entry(void) { run_from(glue_peek32(4) & 0xFFFFFFu); }

}  // namespace

// The "game" rollback section: the main step CPU's guest state in a fixed
// little-endian layout (e2e_cart.md), with what an instruction in progress
// holds: a frame can end with the game fiber parked inside an instruction
// (a Z80 mailbox poll), and the step function then resumes on this record.
// Its host fields are not stored, so two identical runs store identical
// bytes: the bus table and code-span hook (set at start, never changed), the
// user pointer (null), the data-region hook and its windows (this adapter
// installs none, so the windows stay empty and tracking 0) and the exit
// point, kept as a flag (only its being set counts: the restored fiber's own
// frame clears it when the instruction ends).
namespace {

enum : size_t {
  RB_REGISTERS = 0,        // 76: d0-d7, a0-a7 (u32), sr (u16), zero (u16), pc, usp (u32)
  RB_SSP = 76,             // u32 supervisor stack pointer while in user mode
  RB_CYCLES = 80,          // u64 cycle total
  RB_INSTRUCTIONS = 88,    // u64 completed instructions
  RB_INSN_PC = 96,         // u32 address of the instruction in progress
  RB_FAULT_ADDRESS = 100,  // u32 address of the last fault
  RB_INSN_CYCLES = 104,    // u32 cycles of the instruction in progress
  RB_OPCODE = 108,         // u16 its first word
  RB_STOPPED = 110,        // u8 1 while sleeping in STOP
  RB_IRQ_LEVEL = 111,      // u8 0-7, level of the last interrupt offered
  RB_FAULT = 112,          // u8 latched fault: 0, 3, 4, 5 or 7
  RB_VECTOR = 113,         // u8 exception vector taken by the instruction in progress
  RB_INSIDE = 114,         // u8 1 while an instruction is in progress
  RB_ZERO = 115,           // 5 zero bytes
  RB_OWNED_RMW = 120,      // u64 windows granted by m68k_step_owned_rmw
  RB_GAME_BYTES = 128,
};
static_assert(size_t(RB_SSP) == size_t(STEP_CPU_REGISTER_BLOCK) && RB_ZERO + 5 == RB_OWNED_RMW &&
                  RB_OWNED_RMW + 8 == RB_GAME_BYTES,
              "game section layout");
static_assert(sizeof(s_main_cpu.ssp) == 4 && sizeof(s_main_cpu.cycles) == 8 && sizeof(s_main_cpu.instructions) == 8 &&
                  sizeof(s_main_cpu.insn_pc) == 4 && sizeof(s_main_cpu.fault_address) == 4 &&
                  sizeof(s_main_cpu.insn_cycles) == 4 && sizeof(s_main_cpu.opcode) == 2 &&
                  sizeof(s_main_cpu.stopped) == 1 && sizeof(s_main_cpu.irq_level) == 1 &&
                  sizeof(s_main_cpu.fault) == 1 && sizeof(s_main_cpu.vector) == 1 &&
                  sizeof(s_main_cpu.owned_rmw_count) == 8,
              "game section fields");

// A non-null exit point for a record restored inside an instruction.
unsigned char s_restored_exit_point;

void put_le(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t get_le(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

bool valid_fault(uint8_t fault) {
  return fault == 0 || fault == STEP_BUS_ERROR || fault == STEP_ADDRESS_ERROR || fault == STEP_WAIT_FAILED ||
         fault == STEP_UNIMPLEMENTED;
}

}  // namespace

size_t e2e_adapter_rb_save(void* buffer, size_t size) {
  if (!buffer) return RB_GAME_BYTES;
  if (size < RB_GAME_BYTES) return 0;
  const StepCpu& c = s_main_cpu;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  memset(out, 0, RB_GAME_BYTES);
  for (int i = 0; i < 8; ++i) {
    put_le(out + RB_REGISTERS + 4 * i, c.d[i], 4);
    put_le(out + RB_REGISTERS + 32 + 4 * i, c.a[i], 4);
  }
  put_le(out + RB_REGISTERS + 64, c.sr, 2);
  put_le(out + RB_REGISTERS + 68, c.pc, 4);
  put_le(out + RB_REGISTERS + 72, c.usp, 4);
  put_le(out + RB_SSP, c.ssp, 4);
  put_le(out + RB_CYCLES, c.cycles, 8);
  put_le(out + RB_INSTRUCTIONS, c.instructions, 8);
  put_le(out + RB_INSN_PC, c.insn_pc, 4);
  put_le(out + RB_FAULT_ADDRESS, c.fault_address, 4);
  put_le(out + RB_INSN_CYCLES, c.insn_cycles, 4);
  put_le(out + RB_OPCODE, c.opcode, 2);
  out[RB_STOPPED] = c.stopped ? 1 : 0;
  out[RB_IRQ_LEVEL] = c.irq_level;
  out[RB_FAULT] = c.fault;
  out[RB_VECTOR] = c.vector;
  out[RB_INSIDE] = c.jump ? 1 : 0;
  put_le(out + RB_OWNED_RMW, c.owned_rmw_count, 8);
  return RB_GAME_BYTES;
}

int e2e_adapter_rb_load(const void* buffer, size_t size) {
  if (!buffer || size != RB_GAME_BYTES) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  bool ok = in[RB_STOPPED] <= 1 && in[RB_IRQ_LEVEL] <= 7 && valid_fault(in[RB_FAULT]) && in[RB_INSIDE] <= 1 &&
            get_le(in + RB_REGISTERS + 66, 2) == 0;
  for (size_t i = RB_ZERO; ok && i < RB_OWNED_RMW; ++i) ok = in[i] == 0;
  if (!ok) return 0;
  StepCpu& c = s_main_cpu;
  for (int i = 0; i < 8; ++i) {
    c.d[i] = uint32_t(get_le(in + RB_REGISTERS + 4 * i, 4));
    c.a[i] = uint32_t(get_le(in + RB_REGISTERS + 32 + 4 * i, 4));
  }
  c.sr = uint16_t(get_le(in + RB_REGISTERS + 64, 2));
  c.sr_pad = 0;
  c.pc = uint32_t(get_le(in + RB_REGISTERS + 68, 4));
  c.usp = uint32_t(get_le(in + RB_REGISTERS + 72, 4));
  c.ssp = uint32_t(get_le(in + RB_SSP, 4));
  c.cycles = get_le(in + RB_CYCLES, 8);
  c.instructions = get_le(in + RB_INSTRUCTIONS, 8);
  c.insn_pc = uint32_t(get_le(in + RB_INSN_PC, 4));
  c.fault_address = uint32_t(get_le(in + RB_FAULT_ADDRESS, 4));
  c.insn_cycles = uint32_t(get_le(in + RB_INSN_CYCLES, 4));
  c.opcode = uint16_t(get_le(in + RB_OPCODE, 2));
  c.stopped = in[RB_STOPPED];
  c.irq_level = in[RB_IRQ_LEVEL];
  c.fault = in[RB_FAULT];
  c.vector = in[RB_VECTOR];
  c.jump = in[RB_INSIDE] ? &s_restored_exit_point : nullptr;
  c.owned_rmw_count = get_le(in + RB_OWNED_RMW, 8);
  return 1;
}

uint64_t e2e_adapter_main_instructions(void) { return s_main_cpu.instructions; }

void e2e_adapter_entry(void) { entry(); }
void e2e_adapter_vint(void) { vint(); }
void e2e_adapter_hint(void) { hint(); }
void e2e_adapter_resume(uint32_t pc) {
  g_cpu.sr = 0x2700;
  run_from(pc);
}
int e2e_adapter_retire(uint32_t* cycles) { return retire(&s_main_cpu, cycles); }

namespace {
const StepModule* const kModules[] = {&gamestep_module, &gameram_module};
const GlueProgramCode kCode = {kModules, 2, nullptr, 0, gamestep_starts, gamestep_start_count};
}  // namespace

const GlueProgramCode* e2e_adapter_program_code(void) { return &kCode; }
