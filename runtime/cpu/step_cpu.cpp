// Step CPU: row execution, the accessor protocol, exception processing.
//
// Sections: faults and bus calls; data-region fast path; accessors; exception
// entry and processor control; execution; module search; further execute
// variants; set-up and reset.
//
// The exit out of a failing access is a C++ exception of a private type, thrown
// by the accessor and caught only by step_execute_body. It unwinds frames of the
// same stack only (accessor, step function, perhaps a re-entering bus callback),
// so fiber switches made inside a bus callback before the failure do not disturb
// it, and the path that succeeds costs nothing.
#include "runtime/cpu/step_cpu.h"

#include <cstring>

#include "runtime/cpu/compiler.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/cpu/step_cpu_internal.h"
#include "runtime/cpu/step_execute_internal.h"

// The adapter copies g_cpu into and out of a StepCpu as one block.
static_assert(sizeof(M68kCpu) == STEP_CPU_REGISTER_BLOCK);
static_assert(offsetof(StepCpu, d) == offsetof(M68kCpu, d) && offsetof(StepCpu, a) == offsetof(M68kCpu, a) &&
              offsetof(StepCpu, sr) == offsetof(M68kCpu, sr) && offsetof(StepCpu, pc) == offsetof(M68kCpu, pc) &&
              offsetof(StepCpu, usp) == offsetof(M68kCpu, usp));

namespace {

constexpr uint64_t ADDRESS_END = 0x1000000;
constexpr uint16_t SR_S = 0x2000;
constexpr uint16_t SR_MASK = 0xA71F;  // bits the 68000 implements
constexpr uint32_t MAX_WORDS = 11;

}  // namespace

using step_cpu_detail::ADDRESS_MASK;
using step_cpu_detail::SR_T;
using step_cpu_detail::StepFault;

// ---- Faults and bus calls ---------------------------------------------------

static void regions_clear(StepCpu* cpu) {
  cpu->read_region = StepRegion{0, 0, nullptr};
  cpu->write_region = StepRegion{0, 0, nullptr};
}

// Stores only when tracking was on: the per-instruction path stays free of
// stores that change nothing.
static void tracking_off(StepCpu* cpu) {
  if (cpu->tracking) {
    regions_clear(cpu);
    cpu->tracking = 0;
  }
}

// Latches a fault; inside an instruction it does not return.
static void fault_raise(StepCpu* cpu, int code, uint32_t address) {
  cpu->fault = static_cast<uint8_t>(code);
  cpu->fault_address = address;
  tracking_off(cpu);
  if (cpu->jump) throw StepFault{cpu};
}

// A callback may remap memory or re-enter the accessors, so while tracking is on
// the region caches are dropped around it.
template <class Call>
static int bus_call(StepCpu* cpu, Call call) {
  if (!cpu->tracking) return call();
  uint32_t tracking = cpu->tracking;
  regions_clear(cpu);
  cpu->tracking = 0;
  int status = call();
  cpu->tracking = tracking;
  regions_clear(cpu);
  return status;
}

// The wait-and-retry protocol after a slot answered `status`. 1 done, 0 faulted
// (outside an instruction only).
template <class Call>
static int bus_resolve(StepCpu* cpu, uint32_t address, int is_write, Call call, int status) {
  for (;;) {
    if (status == 1) return 1;
    if (status == 2) {
      StepWaitFn wait = cpu->bus_table.wait;
      // No retry limit: the wait slot decides.
      if (wait && bus_call(cpu, [&] { return wait(cpu->user, address, is_write); })) {
        status = bus_call(cpu, call);
        continue;
      }
      fault_raise(cpu, STEP_WAIT_FAILED, address);
      return 0;
    }
    fault_raise(cpu, STEP_BUS_ERROR, address);
    return 0;
  }
}

template <class Call>
static int bus_access(StepCpu* cpu, uint32_t address, int is_write, Call call) {
  return bus_resolve(cpu, address, is_write, call, bus_call(cpu, call));
}

// ---- Data-region fast path --------------------------------------------------

static uint8_t* data_pointer(StepCpu* cpu, uint32_t address, uint32_t size, int is_write) {
  if (!cpu->tracking) return nullptr;
  StepRegion* cache = is_write ? &cpu->write_region : &cpu->read_region;
  if (cache->host && address >= cache->base) {
    uint64_t offset = address - cache->base;
    if (offset < cache->length && cache->length - offset >= size) return cache->host + offset;
  }
  if (!cpu->data_region) return nullptr;
  StepRegion window{0, 0, nullptr};
  if (!cpu->data_region(cpu->user, address, size, is_write, &window)) return nullptr;
  // base is checked first, so the end test cannot wrap whatever length the callback gave.
  if (!window.host || window.base > ADDRESS_MASK || window.length > ADDRESS_END - window.base ||
      address < window.base)
    return nullptr;
  uint64_t offset = address - window.base;
  if (offset >= window.length || window.length - offset < size) return nullptr;
  *cache = window;
  return window.host + offset;
}

// ---- Accessors --------------------------------------------------------------

// Sub-steps 1 and 2 of the protocol: a word access at an odd address faults
// with 4 before anything else, an empty slot with 3. false when it faulted.
static bool access_allowed(StepCpu* cpu, uint32_t address, bool word, bool has_slot) {
  if (word && (address & 1)) {
    fault_raise(cpu, STEP_ADDRESS_ERROR, address);
    return false;
  }
  if (!has_slot) {
    fault_raise(cpu, STEP_BUS_ERROR, address);
    return false;
  }
  return true;
}

// The full protocol of each access; the public accessors below take a short
// way when nothing but the slot call can happen (no tracking, a slot, an
// aligned word) and come here otherwise.
VASK_NOINLINE static uint32_t read8_full(StepCpu* cpu, uint32_t address) {
  StepRead8Fn slot = cpu->bus_table.read8;
  if (!access_allowed(cpu, address, false, slot != nullptr)) return 0;
  if (cpu->tracking) {
    if (const uint8_t* p = data_pointer(cpu, address, 1, 0)) return p[0];
  }
  uint8_t value = 0;
  bus_access(cpu, address, 0, [&] { return slot(cpu->user, address, &value); });
  return value;
}

VASK_NOINLINE static uint32_t read16_full(StepCpu* cpu, uint32_t address) {
  StepRead16Fn slot = cpu->bus_table.read16;
  if (!access_allowed(cpu, address, true, slot != nullptr)) return 0;
  if (cpu->tracking) {
    if (const uint8_t* p = data_pointer(cpu, address, 2, 0))
      return static_cast<uint32_t>(p[0]) << 8 | p[1];
  }
  uint16_t value = 0;
  bus_access(cpu, address, 0, [&] { return slot(cpu->user, address, &value); });
  return value;
}

VASK_NOINLINE static void write8_full(StepCpu* cpu, uint32_t address, uint8_t byte) {
  StepWrite8Fn slot = cpu->bus_table.write8;
  if (!access_allowed(cpu, address, false, slot != nullptr)) return;
  if (cpu->tracking) {
    if (uint8_t* p = data_pointer(cpu, address, 1, 1)) {
      p[0] = byte;
      return;
    }
  }
  bus_access(cpu, address, 1, [&] { return slot(cpu->user, address, byte); });
}

VASK_NOINLINE static void write16_full(StepCpu* cpu, uint32_t address, uint16_t word) {
  StepWrite16Fn slot = cpu->bus_table.write16;
  if (!access_allowed(cpu, address, true, slot != nullptr)) return;
  if (cpu->tracking) {
    if (uint8_t* p = data_pointer(cpu, address, 2, 1)) {
      p[0] = static_cast<uint8_t>(word >> 8);
      p[1] = static_cast<uint8_t>(word);
      return;
    }
  }
  bus_access(cpu, address, 1, [&] { return slot(cpu->user, address, word); });
}

// After a slot answered `status` (other than 1) to a call made with tracking
// off: the rest of the wait-and-retry protocol, calling the slot again with
// the same value argument (a pointer for reads, the data for writes). Out of
// line, so the short ways below stay small.
template <class Slot, class Arg>
VASK_NOINLINE static void access_retry(StepCpu* cpu, uint32_t address, int is_write, Slot slot, Arg arg,
                                           int status) {
  bus_resolve(cpu, address, is_write, [&] { return slot(cpu->user, address, arg); }, status);
}

// Short ways: the slot is called as bus_access would call it with tracking
// off; an answer other than 1 continues through the wait-and-retry protocol.
static inline uint32_t read16_direct(StepCpu* cpu, uint32_t address) {
  address &= ADDRESS_MASK;
  StepRead16Fn slot = cpu->bus_table.read16;
  if (!slot || (address & 1) || cpu->tracking) return read16_full(cpu, address);
  uint16_t value = 0;
  int status = slot(cpu->user, address, &value);
  if (status != 1) access_retry(cpu, address, 0, slot, &value, status);
  return value;
}

static inline void write16_direct(StepCpu* cpu, uint32_t address, uint16_t word) {
  address &= ADDRESS_MASK;
  StepWrite16Fn slot = cpu->bus_table.write16;
  if (!slot || (address & 1) || cpu->tracking) return write16_full(cpu, address, word);
  int status = slot(cpu->user, address, word);
  if (status != 1) access_retry(cpu, address, 1, slot, word, status);
}

uint32_t m68k_step_read8(StepCpu* cpu, uint32_t address) {
  address &= ADDRESS_MASK;
  StepRead8Fn slot = cpu->bus_table.read8;
  if (!slot || cpu->tracking) return read8_full(cpu, address);
  uint8_t value = 0;
  int status = slot(cpu->user, address, &value);
  if (status != 1) access_retry(cpu, address, 0, slot, &value, status);
  return value;
}

uint32_t m68k_step_read16(StepCpu* cpu, uint32_t address) { return read16_direct(cpu, address); }

uint32_t m68k_step_read32_words(StepCpu* cpu, uint32_t address) {
  uint32_t high = read16_direct(cpu, address);
  if (cpu->fault) return high << 16;  // outside an instruction: keep the first fault
  uint32_t low = read16_direct(cpu, address + 2);
  return high << 16 | low;
}

void m68k_step_write8(StepCpu* cpu, uint32_t address, uint32_t value) {
  address &= ADDRESS_MASK;
  uint8_t byte = static_cast<uint8_t>(value);
  StepWrite8Fn slot = cpu->bus_table.write8;
  if (!slot || cpu->tracking) return write8_full(cpu, address, byte);
  int status = slot(cpu->user, address, byte);
  if (status != 1) access_retry(cpu, address, 1, slot, byte, status);
}

void m68k_step_write16(StepCpu* cpu, uint32_t address, uint32_t value) {
  write16_direct(cpu, address, static_cast<uint16_t>(value));
}

void m68k_step_write32_words(StepCpu* cpu, uint32_t address, uint32_t value) {
  write16_direct(cpu, address, static_cast<uint16_t>(value >> 16));
  if (cpu->fault) return;
  write16_direct(cpu, address + 2, static_cast<uint16_t>(value & 0xFFFF));
}

uint32_t m68k_step_fetch16(StepCpu* cpu, uint32_t address) {
  address &= ADDRESS_MASK;
  StepRead16Fn slot = cpu->bus_table.fetch16;
  if (!access_allowed(cpu, address, true, slot != nullptr)) return 0;
  uint16_t value = 0;
  bus_access(cpu, address, 0, [&] { return slot(cpu->user, address, &value); });
  return value;
}

int m68k_step_owned_rmw(StepCpu* cpu, uint32_t address, uint32_t size, StepRmw* out) {
  if (!cpu || !out || !cpu->jump || !cpu->tracking) return 0;
  address &= ADDRESS_MASK;
  const StepBus& bus = cpu->bus_table;
  if (size == 1) {
    if (!bus.read8 || !bus.write8) return 0;
  } else if (size == 2 || size == 4) {
    if ((address & 1) || address + size > ADDRESS_END || !bus.read16 || !bus.write16) return 0;
  } else {
    return 0;
  }
  const uint8_t* read = data_pointer(cpu, address, size, 0);
  if (!read) return 0;
  uint8_t* write = data_pointer(cpu, address, size, 1);
  if (!write) return 0;
  out->read = read;
  out->write = write;
  cpu->owned_rmw_count++;
  return 1;
}

// ---- Exception entry and processor control ------------------------------------

// Builds the 68000 short frame (SR at A7, PC at A7 + 2) and loads PC from the
// vector. Outside an instruction a fault stops it where it happened.
static void enter_exception(StepCpu* cpu, uint32_t vector, uint32_t pushed_pc) {
  uint16_t old_sr = cpu->sr;
  uint16_t new_sr = static_cast<uint16_t>((old_sr & 0x071F) | SR_S);
  uint32_t stack;
  if (old_sr & SR_S) {
    stack = cpu->a[7];
  } else {
    cpu->usp = cpu->a[7];
    stack = cpu->ssp;
  }
  cpu->a[7] = stack - 4;
  cpu->sr = new_sr;
  m68k_step_write16(cpu, stack - 4, pushed_pc >> 16);
  if (cpu->fault) return;
  m68k_step_write16(cpu, stack - 2, pushed_pc & 0xFFFF);
  if (cpu->fault) return;
  cpu->a[7] = stack - 6;
  m68k_step_write16(cpu, stack - 6, old_sr);
  if (cpu->fault) return;
  vector &= 0xFF;
  uint32_t high = m68k_step_read16(cpu, vector * 4);
  if (cpu->fault) return;
  uint32_t low = m68k_step_read16(cpu, vector * 4 + 2);
  if (cpu->fault) return;
  // An odd handler address is not checked here; the next fetch faults.
  cpu->pc = (high << 16 | low) & ADDRESS_MASK;
  cpu->stopped = 0;
  cpu->vector = static_cast<uint8_t>(vector);
}

static void privilege_violation(StepCpu* cpu) {
  cpu->insn_cycles = 34;
  enter_exception(cpu, 8, cpu->insn_pc);
}

// Swaps A7 with the inactive stack pointer when S changes.
static void swap_stacks(StepCpu* cpu, uint16_t old_sr, uint16_t new_sr) {
  if ((old_sr & SR_S) && !(new_sr & SR_S)) {
    cpu->ssp = cpu->a[7];
    cpu->a[7] = cpu->usp;
  } else if (!(old_sr & SR_S) && (new_sr & SR_S)) {
    cpu->usp = cpu->a[7];
    cpu->a[7] = cpu->ssp;
  }
}

void m68k_step_exception(StepCpu* cpu, uint32_t vector, uint32_t pushed_pc, uint32_t cycles) {
  cpu->insn_cycles = cycles;
  enter_exception(cpu, vector, pushed_pc);
}

int m68k_step_supervisor(StepCpu* cpu) {
  if (cpu->sr & SR_S) return 1;
  privilege_violation(cpu);
  return 0;
}

void m68k_step_set_sr(StepCpu* cpu, uint32_t value) {
  uint16_t new_sr = static_cast<uint16_t>(value & SR_MASK);
  swap_stacks(cpu, cpu->sr, new_sr);
  cpu->sr = new_sr;
}

void m68k_step_rte(StepCpu* cpu) {
  if (!(cpu->sr & SR_S)) {
    privilege_violation(cpu);
    return;
  }
  uint32_t stack = cpu->a[7];
  uint32_t sr = m68k_step_read16(cpu, stack);
  uint32_t high = m68k_step_read16(cpu, stack + 2);
  uint32_t low = m68k_step_read16(cpu, stack + 4);
  cpu->a[7] = stack + 6;
  uint16_t new_sr = static_cast<uint16_t>(sr & SR_MASK);
  if (!(new_sr & SR_S)) {
    cpu->ssp = cpu->a[7];
    cpu->a[7] = cpu->usp;
  }
  cpu->pc = (high << 16 | low) & ADDRESS_MASK;
  cpu->sr = new_sr;
}

void m68k_step_stop(StepCpu* cpu, uint32_t immediate) {
  if (!(cpu->sr & SR_S)) {
    privilege_violation(cpu);
    return;
  }
  m68k_step_set_sr(cpu, immediate);
  cpu->stopped = 1;
}

void m68k_step_reset_devices(StepCpu* cpu) {
  if (!(cpu->sr & SR_S)) {
    privilege_violation(cpu);
    return;
  }
  StepResetDevicesFn slot = cpu->bus_table.reset_devices;
  if (slot) bus_call(cpu, [&] {
      slot(cpu->user);
      return 1;
    });
}

void m68k_step_illegal(StepCpu* cpu) {
  uint32_t vector;
  switch (cpu->opcode >> 12) {
    case 0xA: vector = 10; break;  // line A emulator
    case 0xF: vector = 11; break;  // line F emulator
    default: vector = 4; break;
  }
  cpu->insn_cycles = 34;
  enter_exception(cpu, vector, cpu->insn_pc);
}

void m68k_step_unimplemented(StepCpu* cpu) {
  fault_raise(cpu, STEP_UNIMPLEMENTED, cpu->insn_pc);
}

int m68k_step_interrupt(StepCpu* cpu, unsigned level) {
  if (cpu->jump || cpu->fault || level > 7) return 0;
  unsigned previous = cpu->irq_level;
  cpu->irq_level = static_cast<uint8_t>(level);
  if (level == 0) return 0;
  if (level == 7) {
    // Level 7 cannot be masked but is edge-triggered: a held request is taken once.
    if (previous == 7) return 0;
  } else if (level <= ((cpu->sr >> 8) & 7u)) {
    return 0;
  }
  uint32_t vector = 24 + level;
  if (StepAckInterruptFn ack = cpu->bus_table.ack_interrupt) {
    int answer = bus_call(cpu, [&] { return ack(cpu->user, static_cast<int>(level)); });
    if (answer == 256)
      vector = 24 + level;
    else if (answer == 0)
      vector = 15;  // uninitialised interrupt
    else
      vector = static_cast<uint32_t>(answer) & 0xFF;
  }
  enter_exception(cpu, vector, cpu->pc);
  if (cpu->fault) return 0;
  cpu->cycles += 44;
  cpu->sr = static_cast<uint16_t>((cpu->sr & ~0x0700u) | level << 8);
  return 1;
}

// ---- Execution --------------------------------------------------------------

static bool row_usable(const StepOperation* row, uint32_t pc) {
  return (row->cycles & 0xFFFF) != 0 && row->word_count >= 1 && row->word_count <= MAX_WORDS &&
         row->pc == pc;
}

// Validation through the fetch slot, one call per word.
static bool words_fetched_match(StepCpu* cpu, const StepOperation* row) {
  uint32_t pc = cpu->pc;
  uint32_t n = row->word_count;
  if (pc & 1) return m68k_step_fetch16(cpu, pc) == row->words[0];  // faults with 4
  // The fetch slot is called directly (tracking is off here); an answer other
  // than 1 continues through the full protocol.
  StepRead16Fn fetch = cpu->bus_table.fetch16;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t address = (pc + 2 * i) & ADDRESS_MASK;
    uint16_t word = 0;
    int status = fetch(cpu->user, address, &word);
    if (status != 1)
      bus_resolve(cpu, address, 0, [&] { return fetch(cpu->user, address, &word); }, status);
    if (word != row->words[i]) return false;
  }
  return true;
}

// The hot path of every instruction. word_count is 1-11 here (row_usable), so
// an even pc whose words end at or below $1000000 also lies below it.
static inline bool words_match(StepCpu* cpu, const StepOperation* row) {
  const uint32_t pc = cpu->pc;
  const uint32_t n = row->word_count;
  if (StepCodeSpanFn span = cpu->code_span) {
    if (!(pc & 1) && static_cast<uint64_t>(pc) + 2 * n <= ADDRESS_END) {
      if (const uint8_t* bytes = span(cpu->user, pc, 2 * n)) return step_words_equal(row->words, n, bytes);
    }
  }
  return words_fetched_match(cpu, row);
}

// The common body of the execute operations; row may be null only for the live
// form. The two flags are template arguments so that each operation gets its
// own copy with the tests it does not need folded away.
template <bool track, bool skip_validation>
static int execute_operation(StepCpu* cpu, const StepOperation* row, StepFunction step) {
  if (cpu->jump) return STEP_REENTERED;
  if (cpu->fault) return cpu->fault;  // a latched fault repeats until reset
  if (cpu->stopped) return STEP_STOPPED;
  if (!step || !cpu->bus_table.fetch16) return STEP_NOT_HANDLED;
  if (row && !row_usable(row, cpu->pc)) return STEP_NOT_HANDLED;
  tracking_off(cpu);
  return step_execute_body(
      cpu,
      [&] {
        if (row && !skip_validation && !words_match(cpu, row)) return false;
        uint16_t sr_before = cpu->sr;
        if (row) {
          step_row_start(cpu, row);
        } else {
          cpu->insn_pc = cpu->pc;
          cpu->vector = 0;
          cpu->opcode = static_cast<uint16_t>(m68k_step_fetch16(cpu, cpu->pc));
          cpu->pc = (cpu->pc + 2) & ADDRESS_MASK;
          cpu->insn_cycles = 4;
        }
        // tracking is 0 here (tracking_off above).
        if (track && cpu->data_region && !(sr_before & SR_T)) cpu->tracking = 1;
        step(cpu);
        tracking_off(cpu);
        // Trace follows an instruction that ran with T set and took no exception itself.
        if ((sr_before & SR_T) && cpu->vector == 0) {
          enter_exception(cpu, 9, cpu->pc);
          cpu->insn_cycles += 34;
        }
        return true;
      },
      [cpu] { tracking_off(cpu); });
}

int m68k_step_execute(StepCpu* cpu, const StepOperation* row) {
  return execute_operation<false, false>(cpu, row, row ? row->step : nullptr);
}

// ---- Module search ------------------------------------------------------------

const StepOperation* m68k_step_module_find(const StepModule* module, uint32_t pc) {
  uint64_t lower = 0;
  uint64_t upper = module->row_count;
  const StepOperation* rows = module->rows;
  while (lower < upper) {
    uint64_t middle = lower + (upper - lower) / 2;
    uint32_t row_pc = rows[middle].pc;
    if (row_pc < pc)
      lower = middle + 1;
    else if (row_pc > pc)
      upper = middle;
    else
      return &rows[middle];
  }
  return nullptr;
}

int m68k_step_module_execute(StepCpu* cpu, const StepModule* module) {
  if (!module || !module->rows || module->row_count == 0) return STEP_NOT_HANDLED;
  // Refused from inside a running instruction even when PC has no row.
  if (cpu->jump) return STEP_REENTERED;
  const StepOperation* row = m68k_step_module_find(module, cpu->pc);
  if (!row) return STEP_NOT_HANDLED;
  return execute_operation<false, false>(cpu, row, row->step);
}

int m68k_step_module_valid(const StepModule* module) {
  if (!module || !module->name || module->code_size == 0 || module->code_base > ADDRESS_MASK) return 0;
  uint64_t end = static_cast<uint64_t>(module->code_base) + module->code_size;
  if (end > ADDRESS_END) return 0;
  if (module->row_count == 0) return 1;
  if (!module->rows) return 0;
  for (uint64_t i = 0; i < module->row_count; i++) {
    const StepOperation& row = module->rows[i];
    if (!row.step || row.word_count < 1 || row.word_count > MAX_WORDS || (row.cycles & 0xFFFF) == 0)
      return 0;
    if ((row.pc & 1) || row.pc < module->code_base || row.pc >= end) return 0;
    if (row.pc + 2ull * row.word_count > end) return 0;
    if (i > 0 && row.pc <= module->rows[i - 1].pc) return 0;
  }
  return 1;
}

// ---- Further execute variants -----------------------------------------------------

int m68k_step_execute_tracked(StepCpu* cpu, const StepOperation* row) {
  return execute_operation<true, false>(cpu, row, row ? row->step : nullptr);
}

int m68k_step_execute_validated(StepCpu* cpu, const StepOperation* row, int track) {
  return track ? execute_operation<true, true>(cpu, row, row ? row->step : nullptr)
               : execute_operation<false, true>(cpu, row, row ? row->step : nullptr);
}

int m68k_step_execute_live(StepCpu* cpu, StepFunction step) {
  return execute_operation<false, true>(cpu, nullptr, step);
}

// Checks 1-3 of every execute operation; STEP_EXECUTED means "go on".
static int execute_preconditions(const StepCpu* cpu) {
  if (cpu->jump) return STEP_REENTERED;
  if (cpu->fault) return cpu->fault;
  if (cpu->stopped) return STEP_STOPPED;
  return STEP_EXECUTED;
}

// The forms without an exit point skip trace, so they refuse to run with T set.
// needs_span: the form compares words through code_span, or (register forms)
// requires the callback even when the caller has checked the words.
static bool plain_context(const StepCpu* cpu, bool needs_span) {
  return (cpu->code_span || !needs_span) && !(cpu->sr & SR_T) && !(cpu->pc & 1) && cpu->pc <= ADDRESS_MASK;
}

static void begin_row(StepCpu* cpu, const StepOperation* row) {
  cpu->insn_pc = row->pc;
  cpu->vector = 0;
  cpu->opcode = row->words[0];
  cpu->pc = (row->pc + 2u * row->word_count) & ADDRESS_MASK;
  cpu->insn_cycles = row->cycles & 0xFFFF;
}

static int execute_register(StepCpu* cpu, const StepOperation* row, bool compare) {
  int pre = execute_preconditions(cpu);
  if (pre != STEP_EXECUTED) return pre;
  if (!row || !row->step || !row_usable(row, cpu->pc) || !plain_context(cpu, true)) return STEP_NOT_HANDLED;
  uint32_t bytes = 2u * row->word_count;
  if (cpu->pc + bytes > ADDRESS_END) return STEP_NOT_HANDLED;
  if (compare) {
    const uint8_t* code = cpu->code_span(cpu->user, cpu->pc, bytes);
    if (!code || !step_words_equal(row->words, row->word_count, code)) return STEP_NOT_HANDLED;
  }
  tracking_off(cpu);
  begin_row(cpu, row);
  row->step(cpu);
  // Such rows touch no memory; should one fail an access anyway, it is not counted.
  if (cpu->fault) return cpu->fault;
  cpu->cycles += cpu->insn_cycles;
  cpu->instructions++;
  return STEP_EXECUTED;
}

int m68k_step_execute_register(StepCpu* cpu, const StepOperation* row) {
  return execute_register(cpu, row, true);
}

int m68k_step_execute_validated_register(StepCpu* cpu, const StepOperation* row) {
  return execute_register(cpu, row, false);
}

static int execute_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance, bool compare, bool flow) {
  int pre = execute_preconditions(cpu);
  if (pre != STEP_EXECUTED) return pre;
  if (!span || !span->rows || !span->function || span->row_count < 2 || span->row_count > 8 ||
      !plain_context(cpu, compare))
    return STEP_NOT_HANDLED;
  uint32_t address = cpu->pc;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < span->row_count; i++) {
    const StepOperation* row = span->rows[i];
    if (!row || !row_usable(row, address)) return STEP_NOT_HANDLED;
    sum += row->cycles & 0xFFFF;
    address += 2u * row->word_count;
  }
  if (address > ADDRESS_END) return STEP_NOT_HANDLED;
  if (flow ? span->total_cycles < sum : span->total_cycles != sum) return STEP_NOT_HANDLED;
  if (span->total_cycles > allowance) return STEP_NOT_HANDLED;
  if (compare) {
    uint32_t bytes = address - cpu->pc;
    const uint8_t* code = cpu->code_span(cpu->user, cpu->pc, bytes);
    if (!code) return STEP_NOT_HANDLED;
    for (uint32_t i = 0; i < span->row_count; i++) {
      const StepOperation* row = span->rows[i];
      if (!step_words_equal(row->words, row->word_count, code + (row->pc - cpu->pc))) return STEP_NOT_HANDLED;
    }
  }
  tracking_off(cpu);
  const StepOperation* last = span->rows[span->row_count - 1];
  uint32_t last_cycles = last->cycles & 0xFFFF;
  if (flow) begin_row(cpu, last);
  span->function(cpu);
  if (cpu->fault) return cpu->fault;
  if (flow) {
    cpu->cycles += sum - last_cycles + cpu->insn_cycles;
  } else {
    begin_row(cpu, last);
    cpu->cycles += span->total_cycles;
  }
  cpu->instructions += span->row_count;
  return STEP_EXECUTED;
}

int m68k_step_execute_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance) {
  return execute_span(cpu, span, allowance, true, false);
}

int m68k_step_execute_validated_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance) {
  return execute_span(cpu, span, allowance, false, false);
}

int m68k_step_execute_flow_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance) {
  return execute_span(cpu, span, allowance, true, true);
}

int m68k_step_execute_validated_flow_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance) {
  return execute_span(cpu, span, allowance, false, true);
}

// ---- Set-up and reset -------------------------------------------------------------

void m68k_step_init(StepCpu* cpu, const StepBus* bus, void* user) {
  std::memset(cpu, 0, sizeof *cpu);
  if (bus) cpu->bus_table = *bus;
  cpu->user = user;
}

int m68k_step_reset(StepCpu* cpu) {
  if (cpu->jump) return STEP_REENTERED;
  tracking_off(cpu);
  std::memset(cpu->d, 0, sizeof cpu->d);
  std::memset(cpu->a, 0, sizeof cpu->a);
  cpu->sr_pad = 0;
  cpu->pc = 0;
  cpu->usp = 0;
  cpu->ssp = 0;
  cpu->cycles = 0;
  cpu->instructions = 0;
  cpu->insn_pc = 0;
  cpu->fault_address = 0;
  cpu->opcode = 0;
  cpu->stopped = 0;
  cpu->irq_level = 0;
  cpu->fault = 0;
  cpu->vector = 0;
  cpu->sr = 0x2700;
  uint32_t stack = m68k_step_read32(cpu, 0);
  if (cpu->fault) return cpu->fault;
  cpu->a[7] = stack;
  cpu->ssp = stack;
  uint32_t pc = m68k_step_read32(cpu, 4);
  if (cpu->fault) return cpu->fault;
  cpu->pc = pc & ADDRESS_MASK;
  if (cpu->pc & 1) {
    cpu->fault = STEP_ADDRESS_ERROR;
    cpu->fault_address = cpu->pc;
    return STEP_ADDRESS_ERROR;
  }
  return cpu->fault;
}

int m68k_step_code_span(StepCpu* cpu, StepCodeSpanFn callback) {
  if (!cpu || cpu->jump) return 0;
  cpu->code_span = callback;
  return 1;
}

int m68k_step_data_regions(StepCpu* cpu, StepDataRegionFn callback) {
  if (!cpu || cpu->jump || cpu->tracking) return 0;
  cpu->data_region = callback;
  return 1;
}
