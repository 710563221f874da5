// Step CPU: runs the guest 68000 one instruction at a time through generated
// step functions, each checked against guest memory before it runs.
//
// A row (StepOperation) ties a guest address to the instruction words it was
// generated from and to its step function; the rows of one code span form a
// StepModule. Everything outside the register file goes through the bus table
// (StepBus) the caller supplies.
//
// Faulting accesses: a memory access that fails inside a running step function
// latches the fault in the record and leaves the step function at once by a
// C++ exception that only the execute operation catches. Step functions are
// therefore plain code: they must hold no object with a destructor, must not
// catch exceptions, and must be built with unwind tables (the x86-64 default,
// also under -fno-exceptions). A bus callback may switch fibers and come back
// on the same stack before the access fails; the exit stays valid.
//
// Sections: records and results; set-up; execution; services for step
// functions; further execute variants. All defined in step_cpu.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct M68kCpu;
struct StepCpu;

// ---- Records --------------------------------------------------------------

// A step function performs one guest instruction on the running record.
typedef void (*StepFunction)(StepCpu* cpu);

// Bus slots. Every slot gets the record's user pointer first; addresses are
// 24-bit. Access slots answer 1 success, 2 wait and retry, anything else a bus
// error.
typedef int (*StepRead8Fn)(void* user, uint32_t address, uint8_t* out);
typedef int (*StepRead16Fn)(void* user, uint32_t address, uint16_t* out);
typedef int (*StepWrite8Fn)(void* user, uint32_t address, uint8_t value);
typedef int (*StepWrite16Fn)(void* user, uint32_t address, uint16_t value);
typedef int (*StepRead32Fn)(void* user, uint32_t address, uint32_t* out);
typedef int (*StepWrite32Fn)(void* user, uint32_t address, uint32_t value);
// is_write: 0 for reads and fetches, 1 for writes. Nonzero: retry; 0: give up.
typedef int (*StepWaitFn)(void* user, uint32_t address, int is_write);
// level 1-7 -> vector number; 256 asks for the autovector, 0 selects vector 15.
typedef int (*StepAckInterruptFn)(void* user, int level);
typedef void (*StepResetDevicesFn)(void* user);

struct StepBus {
  StepRead8Fn read8;
  StepRead16Fn read16;           // even address
  StepWrite8Fn write8;
  StepWrite16Fn write16;         // even address
  StepRead16Fn fetch16;          // even address; side-effect-free instruction word read
  StepWaitFn wait;
  StepAckInterruptFn ack_interrupt;
  StepResetDevicesFn reset_devices;
  // Optional long accesses at an even address: what read16 (write16) at the
  // address and then at address + 2 would do when both answer 1, in one
  // call. 1 done; any other answer: nothing was done, and the two word
  // accesses follow. Taken only where the word accesses would have no other
  // way to go (data-region fast path off, no latched fault).
  StepRead32Fn read32;
  StepWrite32Fn write32;
};

// A host window of guest memory, bytes in guest order (a word at an even
// offset high byte first). host == nullptr marks it empty.
struct StepRegion {
  uint32_t base;
  uint64_t length;
  uint8_t* host;
};

// Optional: host pointer to `length` bytes of guest memory at `address`, in
// guest byte order, or nullptr.
typedef const uint8_t* (*StepCodeSpanFn)(void* user, uint32_t address, uint32_t length);
// Optional: nonzero when a host window covers the access; fills *window.
typedef int (*StepDataRegionFn)(void* user, uint32_t address, uint32_t size, int is_write,
                                StepRegion* window);

struct StepCpu {
  // The M68kCpu register file, same order and widths (copied as one block).
  uint32_t d[8];
  uint32_t a[8];       // a[7] is the active stack pointer
  uint16_t sr;         // T 15, S 13, mask 8-10, X N Z V C 4-0
  uint16_t sr_pad;     // unused, zero
  uint32_t pc;         // 24 significant bits
  uint32_t usp;        // user stack pointer while in supervisor mode
  // Step CPU state.
  uint32_t ssp;               // supervisor stack pointer while in user mode
  uint64_t cycles;            // completed instructions' insn_cycles + 44 per interrupt entry
  uint64_t instructions;      // completed instructions
  uint32_t insn_pc;           // address of the instruction now executing
  uint32_t fault_address;     // 24-bit address of the access / reset vector / instruction that faulted
  uint16_t opcode;            // first word of the instruction now executing
  uint8_t stopped;            // 1 after STOP until the next exception entry
  uint8_t irq_level;          // level of the last m68k_step_interrupt past its first checks
  uint8_t fault;              // latched fault: 0, or result 3, 4, 5 or 7
  uint8_t vector;             // exception vector taken by the running instruction (0 none)
  StepBus bus_table;          // copied at m68k_step_init
  void* user;                 // first argument of every callback
  void* jump;                 // exit point of the running instruction; null between instructions
  uint32_t insn_cycles;       // cycles of the running instruction (row value, overwritten by steps)
  StepCodeSpanFn code_span;   // optional
  StepDataRegionFn data_region;  // optional
  StepRegion read_region;     // window last used for reads
  StepRegion write_region;    // window last used for writes
  uint32_t tracking;          // nonzero while the data-region fast path is active
  uint64_t owned_rmw_count;   // windows granted by m68k_step_owned_rmw
};

// Size of the M68kCpu block at the start of StepCpu.
enum : size_t { STEP_CPU_REGISTER_BLOCK = 76 };
static_assert(offsetof(StepCpu, a) == 32 && offsetof(StepCpu, sr) == 64 &&
              offsetof(StepCpu, pc) == 68 && offsetof(StepCpu, usp) == 72 &&
              offsetof(StepCpu, ssp) == STEP_CPU_REGISTER_BLOCK,
              "StepCpu must begin with the M68kCpu register file");

// Copies the register file (the M68kCpu block) out of a StepCpu.
inline void m68k_step_registers_out(M68kCpu* out, const StepCpu* cpu) {
  std::memcpy(out, cpu, STEP_CPU_REGISTER_BLOCK);
}

// One row: constant generated data.
struct StepOperation {
  uint32_t pc;          // guest address of the instruction
  uint16_t words[11];   // instruction words as generated; unused tail zero
  uint8_t word_count;   // 1-11
  uint32_t cycles;      // base cycles; the low 16 bits are used and must be non-zero
  StepFunction step;    // m68k_step_illegal for undecodable words
};
static_assert(offsetof(StepOperation, words) == 4 && offsetof(StepOperation, word_count) == 26 &&
              offsetof(StepOperation, cycles) == 28 && offsetof(StepOperation, step) == 32 &&
              sizeof(StepOperation) == 40, "StepOperation layout");

// The rows of one guest code span: constant generated data.
struct StepModule {
  const char* name;
  uint32_t code_base;           // first guest address covered
  uint32_t code_size;           // byte length of the span
  uint32_t rom_crc;             // CRC-32 of the image bytes generated from; not read here
  const StepOperation* rows;    // sorted by pc, strictly ascending
  uint64_t row_count;
};

// Several consecutive rows run by one span function (no caller in this system).
struct StepSpan {
  const StepOperation* const* rows;  // row_count row pointers, consecutive from PC
  StepFunction function;             // performs all the rows
  uint32_t row_count;                // 2-8
  uint32_t total_cycles;             // cycles of the whole span
};

// Results of the execute operations and m68k_step_reset; also the values of `fault`.
enum StepResult : int {
  STEP_EXECUTED = 0,       // instruction executed
  STEP_NOT_HANDLED = 1,    // no usable row / words differ from memory; nothing changed
  STEP_STOPPED = 2,        // stopped by STOP; nothing executed
  STEP_BUS_ERROR = 3,      // empty slot or failure status
  STEP_ADDRESS_ERROR = 4,  // word access or fetch at an odd address, odd reset PC
  STEP_WAIT_FAILED = 5,    // status 2 without a wait slot, or wait gave up
  STEP_REENTERED = 6,      // an instruction is already running on this record
  STEP_UNIMPLEMENTED = 7,  // m68k_step_unimplemented ran
};

// Host pointers granted by m68k_step_owned_rmw.
struct StepRmw {
  const uint8_t* read;
  uint8_t* write;
};

// ---- Set-up ---------------------------------------------------------------

// Clears the whole record, copies the bus slots (when bus is given), stores user.
void m68k_step_init(StepCpu* cpu, const StepBus* bus, void* user);
// 68000 power-on reset through the bus (SSP from $0, PC from $4). Result code.
int m68k_step_reset(StepCpu* cpu);
// Install the optional callbacks. 1, or 0 (nothing changed) when cpu is null or
// an instruction runs (data regions: also while tracking is on).
int m68k_step_code_span(StepCpu* cpu, StepCodeSpanFn callback);
int m68k_step_data_regions(StepCpu* cpu, StepDataRegionFn callback);

// ---- Execution (each returns a StepResult) ---------------------------------

// Runs one row after comparing its words with guest memory at PC.
int m68k_step_execute(StepCpu* cpu, const StepOperation* row);
// Finds the row at PC by binary search and runs it; 1 when there is none.
int m68k_step_module_execute(StepCpu* cpu, const StepModule* module);
// 1 when the module is consistent (sorted, rows inside the span, ...), else 0.
int m68k_step_module_valid(const StepModule* module);
// Offers an interrupt request at an instruction boundary: 1 taken, 0 not.
int m68k_step_interrupt(StepCpu* cpu, unsigned level);

// ---- Services for step functions --------------------------------------------
// Called from inside a running step function. A failing access does not return.

uint32_t m68k_step_read8(StepCpu* cpu, uint32_t address);
uint32_t m68k_step_read16(StepCpu* cpu, uint32_t address);
inline uint32_t m68k_step_read32(StepCpu* cpu, uint32_t address);   // two words, high first
void m68k_step_write8(StepCpu* cpu, uint32_t address, uint32_t value);    // low 8 bits
void m68k_step_write16(StepCpu* cpu, uint32_t address, uint32_t value);   // low 16 bits
inline void m68k_step_write32(StepCpu* cpu, uint32_t address, uint32_t value);   // two words, high first
// An instruction word through fetch16.
uint32_t m68k_step_fetch16(StepCpu* cpu, uint32_t address);
// For size 1, 2 or 4: host read and write pointers to the guest bytes when both
// data regions cover them. 1 granted, 0 refused.
int m68k_step_owned_rmw(StepCpu* cpu, uint32_t address, uint32_t size, StepRmw* out);
// Takes exception `vector`, pushing pushed_pc; insn_cycles := cycles (the whole
// cost). Used for zero divide (5), CHK (6), TRAP #n (32 + n) as the last action.
void m68k_step_exception(StepCpu* cpu, uint32_t vector, uint32_t pushed_pc, uint32_t cycles);
// 1 in supervisor mode; else raises the privilege violation (vector 8, 34
// cycles, own address pushed) and returns 0: the step function returns at once.
int m68k_step_supervisor(StepCpu* cpu);
// Writes SR (masked with $A71F), swapping A7 with the inactive stack pointer
// when S changes. No privilege check.
void m68k_step_set_sr(StepCpu* cpu, uint32_t value);
// RTE, STOP #imm, RESET, each with its own privilege check. They do not set
// insn_cycles: write the instruction's cycles first, so that a violation's 34
// replaces them.
void m68k_step_rte(StepCpu* cpu);
void m68k_step_stop(StepCpu* cpu, uint32_t immediate);
void m68k_step_reset_devices(StepCpu* cpu);
// Step functions for rows: illegal words (vector 4, line A 10, line F 11;
// 34 cycles) and an unimplemented instruction (fault 7).
void m68k_step_illegal(StepCpu* cpu);
void m68k_step_unimplemented(StepCpu* cpu);

// The long accesses as two word accesses, without the long slots: the rest
// of m68k_step_read32 and m68k_step_write32, whose usual way (the long slot)
// is inline below.
uint32_t m68k_step_read32_words(StepCpu* cpu, uint32_t address);
void m68k_step_write32_words(StepCpu* cpu, uint32_t address, uint32_t value);

inline uint32_t m68k_step_read32(StepCpu* cpu, uint32_t address) {
  StepRead32Fn slot = cpu->bus_table.read32;
  if (slot && cpu->bus_table.read16 && !(address & 1) && !cpu->tracking && !cpu->fault) [[likely]] {
    uint32_t value = 0;
    if (slot(cpu->user, address & 0xFFFFFFu, &value) == 1) return value;
  }
  return m68k_step_read32_words(cpu, address);
}

inline void m68k_step_write32(StepCpu* cpu, uint32_t address, uint32_t value) {
  StepWrite32Fn slot = cpu->bus_table.write32;
  if (slot && cpu->bus_table.write16 && !(address & 1) && !cpu->tracking && !cpu->fault) [[likely]] {
    if (slot(cpu->user, address & 0xFFFFFFu, value) == 1) return;
  }
  m68k_step_write32_words(cpu, address, value);
}

// ---- Further execute variants (no caller in this system) -----------------

// As m68k_step_execute with the data-region fast path.
int m68k_step_execute_tracked(StepCpu* cpu, const StepOperation* row);
// Without the word comparison (the caller has checked); tracking as given.
int m68k_step_execute_validated(StepCpu* cpu, const StepOperation* row, int track);
// Without a row: opcode fetched at PC, one word, 4 cycles.
int m68k_step_execute_live(StepCpu* cpu, StepFunction step);
// Register-only rows: no exit point, no trace; need code_span, T clear and an
// even 24-bit PC; words compared through code_span (the validated form skips it).
int m68k_step_execute_register(StepCpu* cpu, const StepOperation* row);
int m68k_step_execute_validated_register(StepCpu* cpu, const StepOperation* row);
// 2-8 consecutive rows by one span function whose cycles add up to total_cycles
// exactly, total at most allowance; words compared by one code_span call (the
// validated forms need no code_span). No exit point, no trace: 1 while T is set.
int m68k_step_execute_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance);
int m68k_step_execute_validated_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance);
// As the span forms, but the last row may transfer control: total at least the
// rows' sum; the last row's PC, insn_pc, opcode and insn_cycles are set before
// the span function runs.
int m68k_step_execute_flow_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance);
int m68k_step_execute_validated_flow_span(StepCpu* cpu, const StepSpan* span, uint32_t allowance);
